// The HID bus through SetupAPI and the HID class driver.
#include "transport/hid/hid_bus.h"

#include <windows.h>
// windows.h first: the device-setup headers need its types. hidsdi.h declares C functions
// without saying so.
extern "C" {
#include <hidsdi.h>
}
#include <setupapi.h>

#include <vector>

namespace reader::transport {

namespace {

// Reads GetLastError at once, so it must run straight after the failing call, before another
// system call can overwrite the code.
HidIoResult lastFailure()
{
    return HidIoResult::failure(static_cast<std::uint32_t>(GetLastError()));
}

class SetupApiDevice final : public HidDevice {
public:
    // Takes ownership of the handle and closes it on destruction; copying is deleted so the handle
    // is closed exactly once.
    explicit SetupApiDevice(HANDLE handle) : handle_(handle) {}
    ~SetupApiDevice() override { CloseHandle(handle_); }
    SetupApiDevice(const SetupApiDevice&) = delete;
    SetupApiDevice& operator=(const SetupApiDevice&) = delete;

    std::optional<HidAttributes> attributes() override
    {
        HIDD_ATTRIBUTES ids{};
        // HidD_GetAttributes needs Size set to the structure's size before the call; nothing means
        // the ids could not be read and the caller skips this interface.
        ids.Size = sizeof ids;
        if (!HidD_GetAttributes(handle_, &ids)) return std::nullopt;
        return HidAttributes{ids.VendorID, ids.ProductID};
    }

    HidIoResult setFeature(std::span<const std::uint8_t> report) override
    {
        // The driver only reads the buffer; the API takes it without const.
        auto* bytes = const_cast<std::uint8_t*>(report.data());
        if (!HidD_SetFeature(handle_, bytes, static_cast<ULONG>(report.size()))) return lastFailure();
        return HidIoResult::success();
    }

    HidIoResult getFeature(std::span<std::uint8_t> report) override
    {
        if (!HidD_GetFeature(handle_, report.data(), static_cast<ULONG>(report.size()))) return lastFailure();
        return HidIoResult::success();
    }

private:
    HANDLE handle_;
};

class SetupApiInterfaceList final : public HidInterfaceList {
public:
    // Owns the device-information list and keeps the HID class GUID that open enumerates against;
    // the list lives as long as this object.
    SetupApiInterfaceList(HDEVINFO list, GUID hidClass) : list_(list), hidClass_(hidClass) {}
    ~SetupApiInterfaceList() override { SetupDiDestroyDeviceInfoList(list_); }
    SetupApiInterfaceList(const SetupApiInterfaceList&) = delete;
    SetupApiInterfaceList& operator=(const SetupApiInterfaceList&) = delete;

    Entry open(std::size_t index, std::unique_ptr<HidDevice>& device) override
    {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        // The index walks the class's interfaces; any failing enumeration, past the last one or
        // otherwise, is reported as End, which ends the search in HidTransfer.
        if (!SetupDiEnumDeviceInterfaces(list_, nullptr, &hidClass_, static_cast<DWORD>(index), &data)) {
            return Entry::End;
        }
        // First call for the size, second into a record of that size; freed on return.
        DWORD size = 0;
        // This call fails for the missing buffer by design; only the size it writes matters. A
        // size below the fixed header means nothing usable came back, so the interface is skipped
        // rather than ending the search.
        SetupDiGetDeviceInterfaceDetailA(list_, &data, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return Entry::Skipped;
        std::vector<std::uint8_t> record(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(record.data());
        // cbSize takes the size of the fixed structure, not of the whole record; the device path
        // fills the rest of the record.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (!SetupDiGetDeviceInterfaceDetailA(list_, &data, detail, size, nullptr, nullptr)) {
            return Entry::Skipped;
        }
        // Opened read-write and shared, without the overlapped flag, so feature-report calls run
        // synchronously and other holders of the interface are not shut out.
        HANDLE handle = CreateFileA(detail->DevicePath, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return Entry::Skipped;  // e.g. a keyboard the system holds
        // If making the device object throws, the handle would have no owner, so it is closed here
        // before the exception goes on.
        try {
            device = std::make_unique<SetupApiDevice>(handle);
        } catch (...) {
            CloseHandle(handle);
            throw;
        }
        return Entry::Opened;
    }

private:
    HDEVINFO list_;
    GUID hidClass_;
};

class SetupApiBus final : public HidBus {
public:
    std::unique_ptr<HidInterfaceList> presentInterfaces() override
    {
        GUID hidClass;
        HidD_GetHidGuid(&hidClass);
        // Only present interfaces of the HID class are listed; an invalid list gives null, which
        // HidTransfer reports as the list refused.
        HDEVINFO list = SetupDiGetClassDevsA(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (list == INVALID_HANDLE_VALUE) return nullptr;
        // As in open: should the list object fail to be made, the device-information list is
        // destroyed before the exception goes on.
        try {
            return std::make_unique<SetupApiInterfaceList>(list, hidClass);
        } catch (...) {
            SetupDiDestroyDeviceInfoList(list);
            throw;
        }
    }
};

}  // namespace

HidBus& systemHidBus()
{
    static SetupApiBus bus;
    return bus;
}

}  // namespace reader::transport
