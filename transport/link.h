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
// next exchange. The bytes are one whole reply frame (LEN 01 or more, at least LEN + 5
// bytes), or none when no reply frame came back and the link has no result of its own for
// that (the usb library).
struct LinkReply {
    int failure = 0;
    std::span<const std::uint8_t> bytes;

    static LinkReply failed(int result) { return {result, {}}; }
    static LinkReply received(std::span<const std::uint8_t> bytes) { return {0, bytes}; }
};

}  // namespace reader::transport

// The library results a link fails with; the operations hand them on as they are. Codes 1
// and 2 mean other things in the tavi builds' operations (operations/common/results.h).
namespace reader::api_status {
inline constexpr int FrameError = 1;   // HID link: start/end byte or LEN
inline constexpr int BccError = 2;     // HID link
inline constexpr int NoPort = 3;       // serial link
inline constexpr int NoReply = 4;      // serial link
inline constexpr int CheckFailed = 7;  // serial link
inline constexpr int OutOfRange = 10;  // a frame that does not fit the link: nothing sent
inline constexpr int HidListRefused = 800016;
inline constexpr int HidReaderMissing = 800018;
inline constexpr int HidReportFailedBase = 900000;  // + the system error code
}  // namespace reader::api_status
