// The Windows side of the usb library build (usb.dll).
#include "sim/usb_sim.h"

#include <windows.h>

namespace sim {

void keepUsbLibraryLoaded()
{
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(&keepUsbLibraryLoaded), &self);
}

const char* const kUsbLibraryName = "usb.dll";

}  // namespace sim
