#include "usb_over_hid/usb_exchange.h"

#include "protocol/frame.h"

#include <algorithm>

namespace reader::usb_over_hid {

int UsbExchange::write(int device, int count, const std::uint8_t* bytes)
{
    replySize_ = 0;  // a reply is never handed over for another frame
    if (device != 0 || !bytes || count <= 0 || static_cast<std::size_t>(count) > kHidFrameBytes) {
        return 0;
    }
    std::array<std::uint8_t, kLinkBufferSize> frame{};
    std::copy_n(bytes, count, frame.begin());

    transport::HidReaderDevice record;
    std::array<std::uint8_t, kHidFrameBytes> fetched{};
    int result = transport::HidTransfer(bus_, record, 0, static_cast<std::uint16_t>(count), frame,
                                       kHidFrameBytes, fetched);
    if (result != 0) return 0;
    // A report without a reply frame in it (a reader with no reply ready answers zeros) is
    // no exchange: its zeros would read as a reply from address 00 with status 00. A frame
    // whose BCC is wrong is still handed over; the callers judge it.
    if (checkHidReply(fetched) == HidReplyCheck::FrameError) return 0;

    reply_ = fetched;
    replySize_ = std::size_t{reply_[frame_pos::Len]} + kFrameOverhead;
    return count;
}

int UsbExchange::read(int device, int count, std::uint8_t* buffer)
{
    if (device != 0 || !buffer || count <= 0) return 0;
    std::size_t handed = std::min(static_cast<std::size_t>(count), replySize_);
    std::copy_n(reply_.begin(), handed, buffer);
    replySize_ = 0;
    return static_cast<int>(handed);
}

}  // namespace reader::usb_over_hid
