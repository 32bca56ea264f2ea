// Bytes and frames for tests: hexadecimal text both ways, request and reply frames, and
// caller buffers that show which bytes an export wrote.
#pragma once

#include "protocol/frame.h"
#include "protocol/hex_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// Pairs of hexadecimal digits; anything else between them is ignored.
inline Bytes hex(std::string_view text) { return reader::hexPairsToBytes(text); }
// Two uppercase digits per byte.
inline std::string hexOf(std::span<const std::uint8_t> bytes) { return reader::bytesToHex(bytes); }
inline std::string hexOf(const std::uint8_t* bytes, std::size_t count) { return hexOf(std::span(bytes, count)); }

// A frame on the serial line (02 ... 03) or to the usb library (AA ... BB, address 00): the
// command (or a reply's status) and its data.
inline Bytes serialFrame(std::uint8_t address, std::uint8_t command, const Bytes& data = {})
{
    return reader::buildFrame(reader::Carrier::Serial, address, command, data);
}
inline Bytes usbFrame(std::uint8_t command, const Bytes& data = {})
{
    return reader::buildFrame(reader::Carrier::Usb, 0x00, command, data);
}
// A usb frame from "LEN CMD DATA" as written, whatever LEN says: AA 00, the bytes, BCC, BB.
inline Bytes usbFrameWithLen(std::string_view lenCommandData)
{
    Bytes frame{reader::kUsbDelimiters.start, 0x00};
    Bytes body = hex(lenCommandData);
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(reader::xorOf(std::span(frame).subspan(1)));
    frame.push_back(reader::kUsbDelimiters.end);
    return frame;
}

// Caller buffers, filled with EE so that untouched bytes show.
inline constexpr std::uint8_t kUntouched = 0xEE;

struct Buffers {
    std::array<std::uint8_t, 300> a;
    std::array<std::uint8_t, 300> b;
    int n = -12345;
    Buffers()
    {
        a.fill(kUntouched);
        b.fill(kUntouched);
    }
    bool untouched() const
    {
        auto same = [](const auto& v) {
            return std::all_of(v.begin(), v.end(), [](std::uint8_t x) { return x == kUntouched; });
        };
        return same(a) && same(b);
    }
};

}  // namespace test_support
