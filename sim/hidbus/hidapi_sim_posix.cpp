// The virtual reader behind the hidapi calls that libfunction.so makes, built as
// libhidapi-hidraw.so.0 in lib/sim/hidraw/. With that folder first on LD_LIBRARY_PATH a
// program linked with libfunction.so talks to the virtual reader instead of a real one:
// one reader with the reader's own ids, whose field READER_SIM_FIELD describes.
#include "sim/entry_point.h"
#include "sim/hidbus/hid_test_bus.h"

#include <hidapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>

// Default visibility keeps these entry points exported from the shared library even when the build
// hides symbols by default.
#define SIM_HIDAPI_EXPORT extern "C" __attribute__((visibility("default")))

// Holds the list the device came from alongside the device. Members are destroyed in reverse
// order, so the device goes before the list.
struct hid_device_ {
    std::unique_ptr<reader::transport::HidInterfaceList> list;
    std::unique_ptr<reader::transport::HidDevice> device;
};

namespace {

using reader::transport::kReaderProductId;
using reader::transport::kReaderVendorId;

// The only path enumeration reports and the only one hid_open_path accepts.
constexpr char kPath[] = "virtual-reader";

struct Bus {
    std::mutex mutex;
    sim::EnvironmentBus simulated{"hidapi (virtual reader)"};
};

Bus& theBus()
{
    // Built on first use, which is when READER_SIM_FIELD is read. Its initialisation is
    // thread-safe as a function-local static.
    static Bus b;
    return b;
}

int featureResult(reader::transport::HidIoResult result, std::size_t length)
{
    // On success the whole requested length is reported. On failure the bus error goes to errno
    // and the call returns -1.
    if (result.ok) return static_cast<int>(length);
    errno = static_cast<int>(result.error);
    return -1;
}

}  // namespace

SIM_HIDAPI_EXPORT int hid_init(void) { return 0; }
SIM_HIDAPI_EXPORT int hid_exit(void) { return 0; }

SIM_HIDAPI_EXPORT hid_device_info* hid_enumerate(unsigned short vendorId, unsigned short productId)
{
    return sim::guardedEntry([&]() -> hid_device_info* {
        Bus& b = theBus();
        if (!b.simulated.reader) return nullptr;
        // Zero for either id matches any value, so hid_enumerate(0, 0) lists the reader, while a
        // nonzero id other than the reader's lists nothing.
        if ((vendorId && vendorId != kReaderVendorId) || (productId && productId != kReaderProductId)) return nullptr;
        // Value-initialised, so next is null and the list has exactly one entry.
        auto* info = new (std::nothrow) hid_device_info{};
        if (!info) return nullptr;
        info->path = strdup(kPath);
        info->vendor_id = kReaderVendorId;
        info->product_id = kReaderProductId;
        return info;
    }, nullptr);
}

SIM_HIDAPI_EXPORT void hid_free_enumeration(hid_device_info* list)
{
    while (list) {
        hid_device_info* next = list->next;
        // The path came from strdup, so it is released with free. The entry itself came from new.
        std::free(list->path);
        delete list;
        list = next;
    }
}

SIM_HIDAPI_EXPORT hid_device* hid_open_path(const char* path)
{
    return sim::guardedEntry([&]() -> hid_device* {
        Bus& b = theBus();
        if (!path || std::strcmp(path, kPath) != 0) return nullptr;
        std::lock_guard lock(b.mutex);
        auto opened = std::make_unique<hid_device_>();
        // Each open takes a fresh list and opens index 0, the one interface EnvironmentBus adds.
        // Without a reader, open returns End and the partly built handle is freed by its
        // unique_ptr.
        opened->list = b.simulated.bus.presentInterfaces();
        if (!opened->list || opened->list->open(0, opened->device) != reader::transport::HidInterfaceList::Entry::Opened)
            return nullptr;
        return opened.release();
    }, nullptr);
}

SIM_HIDAPI_EXPORT void hid_close(hid_device* device)
{
    sim::guardedEntry([&] {
        std::lock_guard lock(theBus().mutex);
        // Held under the mutex because the destructors change the bus's open counters.
        delete device;
    });
}

SIM_HIDAPI_EXPORT int hid_send_feature_report(hid_device* device, const unsigned char* data, size_t length)
{
    return sim::guardedEntry([&] {
        if (!device || !data) return -1;
        std::lock_guard lock(theBus().mutex);
        // The mutex serialises sends and fetches, since a send stores the reply that the following
        // fetch reads.
        return featureResult(device->device->setFeature(std::span<const std::uint8_t>(data, length)), length);
    }, -1);
}

SIM_HIDAPI_EXPORT int hid_get_feature_report(hid_device* device, unsigned char* data, size_t length)
{
    return sim::guardedEntry([&] {
        if (!device || !data) return -1;
        std::lock_guard lock(theBus().mutex);
        return featureResult(device->device->getFeature(std::span<std::uint8_t>(data, length)), length);
    }, -1);
}
