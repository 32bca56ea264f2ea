// setupapi.dll for tests, never shipped: the device-setup calls that the project's DLLs make
// to list the HID interfaces present. A list is a snapshot of the interfaces that hid.dll
// (this folder's stand-in, which owns the devices) has present when the list is made, as
// Windows takes one; an interface unplugged later stays in it.
//
// The query the project makes is served: the present interfaces of one class
// (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE), the HID class holding the devices. Arguments it
// never passes (an enumerator, other flags, a device filter or record) are refused with
// ERROR_NOT_SUPPORTED, so that a change which starts passing them shows.
#include "sim/windows_system/standin_link.h"

#include "sim/entry_point.h"

#include <windows.h>
#define _SETUPAPI_  // defined here, not imported
#include <setupapi.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct DeviceInfoList {
    std::vector<std::string> paths;  // of the interfaces, in the order they are enumerated
};

// The lists made and not yet destroyed: a handle that is none of them is refused.
struct Lists {
    std::mutex mutex;
    std::set<const DeviceInfoList*> live;
};

Lists& lists()
{
    static Lists l;
    return l;
}

std::vector<std::string> presentInterfacePaths()
{
    std::string answer(1 << 15, '\0');
    int n = simHidControl(sim::windows_system::kPresentInterfaces, answer.data(), static_cast<int>(answer.size()));
    std::vector<std::string> paths;
    if (n <= 0) return paths;
    std::string_view rest(answer.data(), static_cast<std::size_t>(n));
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        paths.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return paths;
}

// The list behind a handle, or null. Callers must not overlap a use of a list with its
// destruction, as on Windows.
DeviceInfoList* listOf(HDEVINFO handle)
{
    auto* list = static_cast<DeviceInfoList*>(handle);
    std::lock_guard lock(lists().mutex);
    return lists().live.count(list) ? list : nullptr;
}

// Runs a call's body, which gives 0 or the error code: FALSE with the last error set when it
// fails or throws.
template <class Body>
BOOL setupCall(Body body)
{
    DWORD error = sim::guardedEntry(body, DWORD{ERROR_NOT_ENOUGH_MEMORY});
    if (error == 0) return TRUE;
    SetLastError(error);
    return FALSE;
}

}  // namespace

extern "C" HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND, DWORD flags)
{
    HDEVINFO made = INVALID_HANDLE_VALUE;
    BOOL ok = setupCall([&]() -> DWORD {
        if (!classGuid) return ERROR_INVALID_PARAMETER;
        if (enumerator || flags != (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) return ERROR_NOT_SUPPORTED;
        auto list = std::make_unique<DeviceInfoList>();
        if (*classGuid == sim::windows_system::kHidInterfaceClass) list->paths = presentInterfacePaths();
        std::lock_guard lock(lists().mutex);
        lists().live.insert(list.get());
        made = list.release();
        return 0;
    });
    return ok ? made : INVALID_HANDLE_VALUE;
}

// Windows' own DLLs ask for devices of their own when a program has windows: user32 lists
// the monitors for the display configuration that Qt's Windows platform asks for, gdi32 looks
// up display adapters. Their lists are empty and no device is found, as on a machine without
// such devices, so that a program with windows runs over the stand-ins.
namespace {

HDEVINFO emptyList()
{
    HDEVINFO made = INVALID_HANDLE_VALUE;
    BOOL ok = setupCall([&]() -> DWORD {
        auto list = std::make_unique<DeviceInfoList>();
        std::lock_guard lock(lists().mutex);
        lists().live.insert(list.get());
        made = list.release();
        return 0;
    });
    return ok ? made : INVALID_HANDLE_VALUE;
}

}  // namespace

extern "C" HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID*, PCWSTR, HWND, DWORD) { return emptyList(); }

extern "C" HDEVINFO WINAPI SetupDiCreateDeviceInfoList(const GUID*, HWND) { return emptyList(); }

// The lists hold interfaces only, no device records.
extern "C" BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD, PSP_DEVINFO_DATA)
{
    return setupCall([&]() -> DWORD { return listOf(handle) ? ERROR_NO_MORE_ITEMS : ERROR_INVALID_HANDLE; });
}

extern "C" BOOL WINAPI SetupDiOpenDeviceInfoW(HDEVINFO handle, PCWSTR, HWND, DWORD, PSP_DEVINFO_DATA)
{
    return setupCall([&]() -> DWORD { return listOf(handle) ? ERROR_NO_SUCH_DEVINST : ERROR_INVALID_HANDLE; });
}

extern "C" BOOL WINAPI SetupDiGetDevicePropertyW(HDEVINFO, PSP_DEVINFO_DATA, const DEVPROPKEY*, DEVPROPTYPE*, PBYTE,
                                                 DWORD, PDWORD, DWORD)
{
    return setupCall([]() -> DWORD { return ERROR_NO_SUCH_DEVINST; });
}

extern "C" BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA device, const GUID* classGuid,
                                                   DWORD index, PSP_DEVICE_INTERFACE_DATA data)
{
    return setupCall([&]() -> DWORD {
        DeviceInfoList* list = listOf(handle);
        if (!list) return ERROR_INVALID_HANDLE;
        if (device) return ERROR_NOT_SUPPORTED;
        if (!classGuid) return ERROR_INVALID_PARAMETER;
        if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return ERROR_INVALID_USER_BUFFER;
        if (*classGuid != sim::windows_system::kHidInterfaceClass || index >= list->paths.size()) {
            return ERROR_NO_MORE_ITEMS;
        }
        data->InterfaceClassGuid = *classGuid;
        data->Flags = SPINT_ACTIVE;
        data->Reserved = index + 1;  // which interface of the list, for the detail call
        return 0;
    });
}

extern "C" BOOL WINAPI SetupDiGetDeviceInterfaceDetailA(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA data,
                                                        PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                                        PDWORD requiredSize, PSP_DEVINFO_DATA device)
{
    return setupCall([&]() -> DWORD {
        DeviceInfoList* list = listOf(handle);
        if (!list) return ERROR_INVALID_HANDLE;
        if (device) return ERROR_NOT_SUPPORTED;
        if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || data->Reserved == 0 ||
            data->Reserved > list->paths.size()) {
            return ERROR_INVALID_PARAMETER;
        }
        // The record's size is that of the structure for the caller's bitness (packed on
        // 32-bit Windows: 5 bytes, not 8).
        if (detail && detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return ERROR_INVALID_USER_BUFFER;
        if (!detail && detailSize != 0) return ERROR_INVALID_USER_BUFFER;
        const std::string& path = list->paths[data->Reserved - 1];
        DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
        if (requiredSize) *requiredSize = needed;
        if (detailSize < needed) return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
        return 0;
    });
}

extern "C" BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO handle)
{
    return setupCall([&]() -> DWORD {
        auto* list = static_cast<DeviceInfoList*>(handle);
        {
            std::lock_guard lock(lists().mutex);
            if (!lists().live.erase(list)) return ERROR_INVALID_HANDLE;
        }
        delete list;
        return 0;
    });
}
