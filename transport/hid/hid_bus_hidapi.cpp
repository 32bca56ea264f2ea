// The HID bus through hidapi's hidraw backend. The ids come from the enumeration, which
// hidraw takes from the device's own descriptor, as the HID class driver reports them.
#include "transport/hid/hid_bus.h"

#include <hidapi.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace reader::transport {

namespace {

// hid_exit on every way out of a search that has not handed the session to its list: a
// failed init, or running out of memory while the list is made.
struct HidapiSession {
    bool handedOver = false;
    HidapiSession() = default;
    HidapiSession(const HidapiSession&) = delete;
    HidapiSession& operator=(const HidapiSession&) = delete;
    ~HidapiSession()
    {
        if (!handedOver) hid_exit();
    }
};

using DeviceHandle = std::unique_ptr<hid_device, decltype(&hid_close)>;

struct InterfaceEntry {
    std::string path;
    HidAttributes ids;
};

HidIoResult lastFailure()
{
    int error = errno;
    return HidIoResult::failure(static_cast<std::uint32_t>(error > 0 ? error : EIO));
}

class HidapiDevice final : public HidDevice {
public:
    HidapiDevice(hid_device* device, HidAttributes ids) : device_(device), ids_(ids) {}
    ~HidapiDevice() override { hid_close(device_); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    std::optional<HidAttributes> attributes() override { return ids_; }

    HidIoResult setFeature(std::span<const std::uint8_t> report) override
    {
        errno = 0;
        if (hid_send_feature_report(device_, report.data(), report.size()) < 0) return lastFailure();
        return HidIoResult::success();
    }

    HidIoResult getFeature(std::span<std::uint8_t> report) override
    {
        errno = 0;
        if (hid_get_feature_report(device_, report.data(), report.size()) < 0) return lastFailure();
        return HidIoResult::success();
    }

private:
    hid_device* device_;
    HidAttributes ids_;
};

class HidapiInterfaceList final : public HidInterfaceList {
public:
    explicit HidapiInterfaceList(std::vector<InterfaceEntry> entries) : entries_(std::move(entries)) {}
    // hidapi keeps its last error text until hid_exit; the library may be unloaded after
    // the exchange, so nothing of hidapi's is kept past the search either.
    ~HidapiInterfaceList() override { hid_exit(); }
    HidapiInterfaceList(const HidapiInterfaceList&) = delete;
    HidapiInterfaceList& operator=(const HidapiInterfaceList&) = delete;

    Entry open(std::size_t index, std::unique_ptr<HidDevice>& device) override
    {
        if (index >= entries_.size()) return Entry::End;
        const InterfaceEntry& entry = entries_[index];
        DeviceHandle opened(hid_open_path(entry.path.c_str()), &hid_close);
        if (!opened) return Entry::Skipped;
        device = std::make_unique<HidapiDevice>(opened.get(), entry.ids);
        opened.release();  // the device closes it now
        return Entry::Opened;
    }

private:
    std::vector<InterfaceEntry> entries_;
};

class HidapiBus final : public HidBus {
public:
    std::unique_ptr<HidInterfaceList> presentInterfaces() override
    {
        HidapiSession session;
        if (hid_init() != 0) return nullptr;
        // Every present interface, not only the reader's ids: the search itself picks.
        std::vector<InterfaceEntry> entries;
        std::unique_ptr<hid_device_info, decltype(&hid_free_enumeration)> list(hid_enumerate(0, 0),
                                                                              &hid_free_enumeration);
        for (hid_device_info* info = list.get(); info; info = info->next) {
            if (!info->path) continue;
            entries.push_back({info->path, {info->vendor_id, info->product_id}});
        }
        auto interfaces = std::make_unique<HidapiInterfaceList>(std::move(entries));
        session.handedOver = true;
        return interfaces;
    }
};

}  // namespace

HidBus& systemHidBus()
{
    static HidapiBus bus;
    return bus;
}

}  // namespace reader::transport
