/*
 * Builds request frames into a caller's buffer or a new vector, and checks and cuts out replies
 * for the serial line, the usb library and HID reports. FrameWriter keeps the byte count, the
 * running XOR check byte and an overflow mark. Calls must run begin, then put, then finish.
 * Because begin resets all three, one writer can build several frames in turn.
 */
#include "protocol/frame.h"

namespace reader {

std::uint8_t xorOf(std::span<const std::uint8_t> bytes)
{
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) x ^= b;
    return x;
}

FrameWriter::FrameWriter(std::span<std::uint8_t> buffer, Carrier carrier)
    : buffer_(buffer), delimiters_(delimiters(carrier))
{
}

void FrameWriter::append(std::uint8_t byte)
{
    // A byte past the end is dropped, and the mark stays set until the next begin, so a single
    // lost byte still fails the whole frame.
    if (count_ >= buffer_.size()) {
        overflow_ = true;
        return;
    }
    buffer_[count_++] = byte;
}

void FrameWriter::begin(std::uint8_t address)
{
    count_ = 0;
    check_ = 0;
    overflow_ = false;
    // The start byte bypasses put, so it never enters the check byte; the BCC covers address
    // through data only.
    append(delimiters_.start);
    put(address);
}

void FrameWriter::put(std::uint8_t byte)
{
    append(byte);
    check_ ^= byte;
}

void FrameWriter::put(std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes) put(b);
}

void FrameWriter::finish()
{
    put(check_);
    append(delimiters_.end);
}

std::optional<std::size_t> buildFrame(Carrier carrier, std::uint8_t address, std::uint8_t command,
                                      std::span<const std::uint8_t> data, std::span<std::uint8_t> out)
{
    // LEN counts the command byte plus the data, so at most 254 data bytes fit.
    if (data.size() + 1 > kMaxLen) return std::nullopt;
    FrameWriter writer(out, carrier);
    writer.begin(address);
    writer.put(static_cast<std::uint8_t>(data.size() + 1));
    writer.put(command);
    writer.put(data);
    writer.finish();
    if (writer.overflowed()) return std::nullopt;
    return writer.size();
}

std::vector<std::uint8_t> buildFrame(Carrier carrier, std::uint8_t address, std::uint8_t command,
                                     std::span<const std::uint8_t> data)
{
    // Sized exactly for the data, the command byte and the five overhead bytes, so only the LEN
    // limit can make this fail.
    std::vector<std::uint8_t> frame(data.size() + 1 + kFrameOverhead);
    auto size = buildFrame(carrier, address, command, data, frame);
    if (!size) return {};
    frame.resize(*size);
    return frame;
}

std::span<const std::uint8_t> replyData(std::span<const std::uint8_t> received)
{
    if (received.size() <= frame_pos::Data) return {};
    std::size_t len = received[frame_pos::Len];
    // LEN 01 is a status with no data. LEN 03 gives r[4] and r[5], or fewer if the reply stopped
    // short.
    if (len < 2) return {};
    std::size_t count = len - 1;
    std::size_t available = received.size() - frame_pos::Data;
    return received.subspan(frame_pos::Data, count < available ? count : available);
}

bool serialReplyPasses(std::span<const std::uint8_t> received)
{
    if (received.size() < 2) return false;
    // The XOR takes in everything up to and including the BCC, start byte too. XORing 02 again
    // cancels a 02 start, leaving 00 for a correct frame.
    std::uint8_t x = xorOf(received.first(received.size() - 1)) ^ kSerialDelimiters.start;
    // A correct reply gives 00; the reader's firmware also lets 10 through.
    return x == 0x00 || x == 0x10;
}

bool replyCoversLen(std::span<const std::uint8_t> received)
{
    if (received.size() <= frame_pos::Len) return false;
    std::size_t len = received[frame_pos::Len];
    return len >= 1 && received.size() >= len + kFrameOverhead;
}

std::span<const std::uint8_t> usbReplyFrame(std::span<const std::uint8_t> buffer)
{
    if (!replyCoversLen(buffer)) return {};
    // LEN 02 gives a 7-byte frame with BB expected at index 6; replyCoversLen has already placed
    // that index inside the buffer.
    std::size_t frame = std::size_t{buffer[frame_pos::Len]} + kFrameOverhead;
    if (buffer[frame - 1] != kUsbDelimiters.end) return {};
    return buffer.first(frame);
}

HidReplyCheck checkHidReply(std::span<const std::uint8_t> received)
{
    if (received.size() <= frame_pos::Len) return HidReplyCheck::FrameError;
    std::size_t len = received[frame_pos::Len];
    // LEN 00 would leave no status byte; above F3 the frame does not fit one report.
    if (len == 0 || len > kHidMaxLen || len + kFrameOverhead > received.size()) {
        return HidReplyCheck::FrameError;
    }
    std::uint8_t start = received[frame_pos::Start];
    std::uint8_t end = received[4 + len];
    bool paired = (start == kUsbDelimiters.start && end == kUsbDelimiters.end) ||
                  (start == kSerialDelimiters.start && end == kSerialDelimiters.end);
    if (!paired) return HidReplyCheck::FrameError;
    // Bytes 1 to 2+LEN are the address, LEN, status and data. With LEN checked against the size,
    // 3+LEN is the BCC and 4+LEN the end byte.
    if (xorOf(received.subspan(1, 2 + len)) != received[3 + len]) return HidReplyCheck::BccError;
    return HidReplyCheck::Ok;
}

}  // namespace reader
