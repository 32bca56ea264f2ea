// Exports of the usb library (usb.so, usb.dll).
#include "usb.h"

#include "transport/hid/hid_bus.h"
#include "usb_over_hid/usb_exchange.h"

namespace {

reader::usb_over_hid::UsbExchange& exchange()
{
    // Built on the first call to either export and bound to the system HID bus; both exports share
    // its stored reply.
    static reader::usb_over_hid::UsbExchange instance(reader::transport::systemHidBus());
    return instance;
}

}  // namespace

extern "C" USB_API int USB_CALL hidWriteData(int device, int count, unsigned char* bytes)
{
    try {
        return exchange().write(device, count, bytes);
    } catch (...) {
        return 0;
    }
}

extern "C" USB_API int USB_CALL hidReadData(int device, int count, unsigned char* buffer)
{
    try {
        return exchange().read(device, count, buffer);
    } catch (...) {
        return 0;
    }
}
