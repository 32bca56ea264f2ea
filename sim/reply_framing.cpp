/*
 * Checks incoming request frames and frames the reader's answers for the serial and usb carriers
 * alike. The start byte chooses the carrier, and the end byte, LEN and BCC must agree with it.
 */
#include "sim/reply_framing.h"

namespace sim {

std::optional<reader::Carrier> requestCarrier(std::span<const std::uint8_t> f)
{
    using namespace reader;
    // Anything shorter than the overhead plus one byte cannot be a frame.
    if (f.size() < kFrameOverhead + 1) return std::nullopt;
    Carrier carrier;
    if (f[0] == kSerialDelimiters.start) carrier = Carrier::Serial;
    else if (f[0] == kUsbDelimiters.start) carrier = Carrier::Usb;
    else return std::nullopt;
    std::size_t len = f[frame_pos::Len];
    if (len == 0 || f.size() != len + kFrameOverhead || f.back() != delimiters(carrier).end) return std::nullopt;
    // The XOR over address through BCC is zero only when BCC equals the XOR of the bytes before
    // it.
    if (xorOf(f.subspan(1, len + 3)) != 0) return std::nullopt;  // address to BCC
    return carrier;
}

reader::Carrier carrierOfStart(std::span<const std::uint8_t> f)
{
    return !f.empty() && f[0] == reader::kUsbDelimiters.start ? reader::Carrier::Usb : reader::Carrier::Serial;
}

std::uint8_t replyAddress(std::span<const std::uint8_t> request, std::uint8_t own)
{
    if (carrierOfStart(request) == reader::Carrier::Serial) return own;
    // A usb request too short to hold an address is answered with 00.
    return request.size() > reader::frame_pos::Address ? request[reader::frame_pos::Address] : 0x00;
}

Bytes frameOf(reader::Carrier carrier, std::uint8_t address, const Answer& a)
{
    return reader::buildFrame(carrier, address, a.status, a.data);
}

}  // namespace sim
