/*
 * Does the same on Windows: LoadLibraryA by bare name through the system search order,
 * GetProcAddress for exports, and FreeLibrary when the handle goes.
 */
#include "transport/usb_loader/dynamic_library.h"

#include <windows.h>

namespace reader::transport {

LoadedLibrary::~LoadedLibrary()
{
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedLibrary::procedure(const char* name) const
{
    if (!handle_) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

LoadedLibrary loadUsbLibrary()
{
    return LoadedLibrary(LoadLibraryA("USB.dll"));
}

}  // namespace reader::transport
