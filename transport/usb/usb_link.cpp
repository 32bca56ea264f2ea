/*
 * UsbLink builds a frame in its send buffer through the FrameWriter: beginUsbFrame, then the
 * caller's puts, then sendUsbFrame. The frame goes out through hidWriteData and the reply comes
 * back through hidReadData, both found in the loaded usb library. The start of the reply buffer is
 * marked before each send, so bytes that no read overwrote keep the mark.
 */
#include "transport/usb/usb_link.h"

#include "transport/usb/dynamic_library.h"
#include "usb.h"

#include <algorithm>

namespace tavi {

UsbLink::UsbLink() : writer_(send_, reader::Carrier::Usb) {}

void UsbLink::beginUsbFrame()
{
    writer_.begin(0x00);
}

void UsbLink::markNothingRead()
{
    std::fill_n(reply_.begin(), kMarkedBytes, kMark);
}

bool UsbLink::sendUsbFrame()
{
    writer_.finish();
    // False only when the frame overflowed the send buffer; nothing is sent then.
    if (writer_.overflowed()) return false;

    LoadedLibrary usb = loadUsbLibrary();
    // Both procedures must be there before either is called.
    auto write = reinterpret_cast<hidWriteDataProc>(usb.procedure("hidWriteData"));
    auto read = reinterpret_cast<hidReadDataProc>(usb.procedure("hidReadData"));
    markNothingRead();
    // A missing procedure still counts as sent, and the reply stays marked.
    if (!write || !read) return true;

    int count = static_cast<int>(writer_.size());
    // The reply is read only when every byte of the frame was written.
    if (write(0, count, send_.data()) == count) {
        read(0, static_cast<int>(kReadLength), reply_.data());
    }
    return true;
}

bool UsbLink::replyAddressDiffers() const
{
    return !reader::usbReplyAddressOk(reply());
}

UsbLink& usbLink()
{
    static UsbLink link;
    return link;
}

}  // namespace tavi
