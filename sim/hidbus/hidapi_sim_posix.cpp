// The virtual reader behind the hidapi calls that libfunction.so makes, built as
// libhidapi-hidraw.so.0 in lib/sim/hidraw/. With that folder first on LD_LIBRARY_PATH a
// program linked with libfunction.so talks to the virtual reader instead of a real one:
// one reader (vendor FFFF, product 0035) whose field READER_SIM_FIELD describes.
#include "sim/field_description.h"
#include "sim/hidbus/hid_test_bus.h"

#include <hidapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>

#define SIM_HIDAPI_EXPORT extern "C" __attribute__((visibility("default")))

struct hid_device_ {
    std::unique_ptr<reader::transport::HidInterfaceList> list;
    std::unique_ptr<reader::transport::HidDevice> device;
};

namespace {

constexpr char kPath[] = "virtual-reader";

struct Bus {
    std::mutex mutex;
    std::unique_ptr<sim::VirtualReader> reader;  // none when READER_SIM_FIELD is malformed
    sim::HidTestBus bus;
    Bus() : reader(sim::readerFromEnvironment("hidapi (virtual reader)"))
    {
        if (reader) bus.addReader(*reader);
    }
};

Bus& theBus()
{
    static Bus b;
    return b;
}

int featureResult(reader::transport::HidIoResult result, std::size_t length)
{
    if (result.ok) return static_cast<int>(length);
    errno = static_cast<int>(result.error);
    return -1;
}

}  // namespace

SIM_HIDAPI_EXPORT int hid_init(void) { return 0; }
SIM_HIDAPI_EXPORT int hid_exit(void) { return 0; }

SIM_HIDAPI_EXPORT hid_device_info* hid_enumerate(unsigned short vendorId, unsigned short productId)
{
    Bus& b = theBus();
    if (!b.reader) return nullptr;
    if ((vendorId && vendorId != 0xFFFF) || (productId && productId != 0x0035)) return nullptr;
    auto* info = new (std::nothrow) hid_device_info{};
    if (!info) return nullptr;
    info->path = strdup(kPath);
    info->vendor_id = 0xFFFF;
    info->product_id = 0x0035;
    return info;
}

SIM_HIDAPI_EXPORT void hid_free_enumeration(hid_device_info* list)
{
    while (list) {
        hid_device_info* next = list->next;
        std::free(list->path);
        delete list;
        list = next;
    }
}

SIM_HIDAPI_EXPORT hid_device* hid_open_path(const char* path)
{
    Bus& b = theBus();
    if (!path || std::strcmp(path, kPath) != 0) return nullptr;
    std::lock_guard lock(b.mutex);
    auto opened = std::make_unique<hid_device_>();
    opened->list = b.bus.presentInterfaces();
    if (!opened->list || opened->list->open(0, opened->device) != reader::transport::HidInterfaceList::Entry::Opened)
        return nullptr;
    return opened.release();
}

SIM_HIDAPI_EXPORT void hid_close(hid_device* device)
{
    std::lock_guard lock(theBus().mutex);
    delete device;
}

SIM_HIDAPI_EXPORT int hid_send_feature_report(hid_device* device, const unsigned char* data, size_t length)
{
    if (!device || !data) return -1;
    std::lock_guard lock(theBus().mutex);
    return featureResult(device->device->setFeature(std::span<const std::uint8_t>(data, length)), length);
}

SIM_HIDAPI_EXPORT int hid_get_feature_report(hid_device* device, unsigned char* data, size_t length)
{
    if (!device || !data) return -1;
    std::lock_guard lock(theBus().mutex);
    return featureResult(device->device->getFeature(std::span<std::uint8_t>(data, length)), length);
}
