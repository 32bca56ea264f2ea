// What every link offers its library: one request out to an address, one reply back.
// The serial line, the loaded usb library and HID feature reports all keep this contract,
// so one exchange skeleton in operations/common runs over any of them.
#pragma once

#include <cstdint>
#include <span>

namespace reader::transport {

// How long to wait. Links whose reply is there when the call returns ignore it.
struct Timing {
    constexpr Timing(std::uint32_t wait = 0, std::uint32_t settle = 0) : waitMs(wait), settleMs(settle) {}

    std::uint32_t waitMs;    // for the first reply bytes
    std::uint32_t settleMs;  // sleep after sending, for commands the reader takes long over
};

// The outcome of one exchange: a failure (a library result code: the frame could not be
// sent, or nothing usable came back), or a view of the reply bytes, valid until the link's
// next exchange.
struct LinkReply {
    int failure = 0;
    std::span<const std::uint8_t> bytes;

    static LinkReply failed(int result) { return {result, {}}; }
    static LinkReply received(std::span<const std::uint8_t> bytes) { return {0, bytes}; }
};

}  // namespace reader::transport
