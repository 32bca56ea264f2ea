// ReaderFrame: start, address, LEN, command or status, data, BCC, end.
// LEN counts the command (or status) byte and the data; a frame is LEN + 5 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace reader {

// The serial line frames with 02 ... 03; the usb library and HID feature reports with AA ... BB.
enum class Carrier : std::uint8_t { Serial, Usb };

struct Delimiters {
    std::uint8_t start;
    std::uint8_t end;
};

inline constexpr Delimiters kSerialDelimiters{0x02, 0x03};
inline constexpr Delimiters kUsbDelimiters{0xAA, 0xBB};

constexpr Delimiters delimiters(Carrier carrier)
{
    return carrier == Carrier::Serial ? kSerialDelimiters : kUsbDelimiters;
}

inline constexpr std::size_t kFrameOverhead = 5;    // start, address, LEN, BCC, end
inline constexpr std::size_t kMaxLen = 0xFF;        // LEN is one byte
// The send and reply buffers of every link.
inline constexpr std::size_t kLinkBufferSize = 256;
// The frame bytes one HID feature report carries, and what the usb library's read asks for.
inline constexpr std::size_t kHidFrameBytes = 248;
inline constexpr std::size_t kHidMaxLen = kHidFrameBytes - kFrameOverhead;  // F3

// Byte positions inside a frame.
namespace frame_pos {
inline constexpr std::size_t Start = 0;
inline constexpr std::size_t Address = 1;
inline constexpr std::size_t Len = 2;
inline constexpr std::size_t Status = 3;  // the command byte in a request
inline constexpr std::size_t Data = 4;
}  // namespace frame_pos

// XOR of the given bytes.
std::uint8_t xorOf(std::span<const std::uint8_t> bytes);

// Builds a request frame byte by byte into a caller's buffer, keeping the running
// check byte. Nothing is ever written past the buffer: a byte that does not fit sets
// the overflow mark instead, and the frame must then be refused by the caller.
class FrameWriter {
public:
    FrameWriter(std::span<std::uint8_t> buffer, Carrier carrier);

    // Start byte, then the address through put(). Resets count, check byte and overflow mark.
    void begin(std::uint8_t address);
    void put(std::uint8_t byte);
    void put(std::span<const std::uint8_t> bytes);
    // The running check byte as the BCC (leaving the check byte at 00), then the end byte.
    void finish();

    bool overflowed() const { return overflow_; }
    std::size_t size() const { return count_; }
    std::span<const std::uint8_t> bytes() const { return buffer_.first(count_); }

private:
    void append(std::uint8_t byte);

    std::span<std::uint8_t> buffer_;
    Delimiters delimiters_;
    std::size_t count_ = 0;
    std::uint8_t check_ = 0;
    bool overflow_ = false;
};

// A whole request: start, address, LEN = 1 + data size, command, data, BCC, end.
// Returns the frame size, or nothing when LEN would exceed one byte or `out` is too small
// (then `out` may hold a partial frame and must not be sent).
std::optional<std::size_t> buildFrame(Carrier carrier, std::uint8_t address, std::uint8_t command,
                                      std::span<const std::uint8_t> data, std::span<std::uint8_t> out);

// The same into a new vector; empty when LEN would exceed one byte.
std::vector<std::uint8_t> buildFrame(Carrier carrier, std::uint8_t address, std::uint8_t command,
                                     std::span<const std::uint8_t> data = {});

// The reply data r[4] .. r[2+LEN], cut to the bytes actually received.
// Empty when fewer than 5 bytes arrived or LEN is below 2.
std::span<const std::uint8_t> replyData(std::span<const std::uint8_t> received);

// --- Reply checks, one per receiver ---

// Serial line: XOR of every received byte but the last, XOR 02, must be 00 or 10.
// Fewer than two bytes fail.
bool serialReplyPasses(std::span<const std::uint8_t> received);

// A reply that holds as many bytes as its LEN announces (LEN + 5 or more) and LEN 01 or
// more. Anything shorter stopped before its end, and LEN 00 leaves no status byte.
bool replyCoversLen(std::span<const std::uint8_t> received);

// usb library: the reply frame at the start of a read buffer, LEN + 5 bytes, when LEN is 01
// or more and the end byte BB stands at byte LEN + 4 inside the buffer; empty otherwise.
// The buffer is filled with a byte other than BB before each read, so a read that stopped
// short (whatever count it reports) leaves no end byte where its LEN puts it.
std::span<const std::uint8_t> usbReplyFrame(std::span<const std::uint8_t> buffer);

enum class HidReplyCheck : std::uint8_t {
    Ok,
    FrameError,  // start/end pair wrong, LEN 00 or above F3, or the frame runs past the bytes received
    BccError,
};

// HID feature report: AA ... BB or 02 ... 03, LEN 01 to F3 inside the bytes received,
// and the BCC equal to the XOR of bytes 1 to 2+LEN.
HidReplyCheck checkHidReply(std::span<const std::uint8_t> received);

}  // namespace reader
