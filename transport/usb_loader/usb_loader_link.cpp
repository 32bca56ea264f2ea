/*
 * Frames the request into the send buffer, then loads the usb library for this one exchange,
 * writes the frame and reads the reply. The library is freed when usb leaves scope, which is after
 * both calls.
 */
#include "transport/usb_loader/usb_loader_link.h"

#include "transport/usb_loader/dynamic_library.h"
#include "usb.h"

#include <algorithm>

namespace reader::transport {

UsbLoaderLink::UsbLoaderLink() : writer_(send_, Carrier::Usb) {}

LinkReply UsbLoaderLink::exchange(std::uint8_t address, std::span<const std::uint8_t> request, Timing)
{
    writer_.begin(address);
    writer_.put(static_cast<std::uint8_t>(request.size()));
    writer_.put(request);
    writer_.finish();
    // Checked before anything is loaded, so an oversized request sends nothing.
    if (writer_.overflowed()) return LinkReply::failed(api_status::OutOfRange);

    LoadedLibrary usb = loadUsbLibrary();
    // Both procedures must be there before either is called.
    auto write = reinterpret_cast<hidWriteDataProc>(usb.procedure("hidWriteData"));
    auto read = reinterpret_cast<hidReadDataProc>(usb.procedure("hidReadData"));
    // Filled before any return below, because the read's count is ignored: every byte the read
    // does not overwrite keeps this mark.
    reply_.fill(kUnread);
    if (!write || !read) return LinkReply::received({});
    int count = static_cast<int>(writer_.size());
    if (write(0, count, send_.data()) != count) return LinkReply::received({});
    read(0, static_cast<int>(kHidFrameBytes), reply_.data());
    return LinkReply::received(usbReplyFrame(std::span(reply_).first(kHidFrameBytes)));
}

UsbLoaderLink& usbLoaderLink()
{
    static UsbLoaderLink link;
    return link;
}

}  // namespace reader::transport
