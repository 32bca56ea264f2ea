/*
 * Carries out reader exchanges. send frames a command text with frameText and passes it to
 * sendHex. sendHex turns a frame text into bytes and writes them with hidWriteData. It then reads
 * kReplyReadSize bytes with hidReadData into a zeroed buffer, and replyFromRead cuts out the frame
 * that LEN describes. The latest reply lives in reply_, which is cleared at the start of every
 * exchange. Log lines go through the callback only when their text is non-empty.
 */
#include "tools/common/reader_exchange.h"

#include "tools/common/frame_text.h"

#include "protocol/frame.h"
#include "protocol/hex_text.h"
#include "transport/usb_loader/dynamic_library.h"
#include "usb.h"

#include <array>

namespace tools {

namespace {

struct UsbProcedures {
    hidWriteDataProc write = nullptr;
    hidReadDataProc read = nullptr;
};

// The library is loaded by name once and kept until the program ends; a library that is
// missing, or lacks a procedure, is looked for again at the next exchange.
UsbProcedures usbProcedures()
{
    static std::optional<reader::transport::LoadedLibrary> library;
    // The optional is rebuilt only while no library is loaded, so a library found once is kept
    // from then on.
    if (!library || !library->loaded()) library.emplace(reader::transport::loadUsbLibrary());
    return {reinterpret_cast<hidWriteDataProc>(library->procedure("hidWriteData")),
            reinterpret_cast<hidReadDataProc>(library->procedure("hidReadData"))};
}

}  // namespace

std::optional<std::uint8_t> Reply::status() const
{
    // A frame of exactly kFrameOverhead bytes has LEN 0. Anything longer holds its status byte at
    // frame_pos::Status.
    if (frame_.size() <= reader::kFrameOverhead) return std::nullopt;  // LEN 0: no status byte
    return frame_[reader::frame_pos::Status];
}

std::span<const std::uint8_t> Reply::dataBytes(std::size_t first, std::size_t last) const
{
    const std::span<const std::uint8_t> data = reader::replyData(frame_);
    if (first < reader::frame_pos::Data || last < first) return {};
    const std::size_t from = first - reader::frame_pos::Data;
    if (from >= data.size()) return {};
    // first and last count from the start byte, and subtracting frame_pos::Data maps them onto the
    // data span. Example: with five data bytes, first = frame_pos::Data + 2 and last = SIZE_MAX
    // give from 2 and min(huge, 3), which is 3 bytes.
    return data.subspan(from, std::min(last - first + 1, data.size() - from));
}

std::string Reply::dataHex(std::size_t first, std::size_t last) const { return reader::bytesToHex(dataBytes(first, last)); }

std::string Reply::hex() const { return reader::bytesToHex(frame_); }

Reply replyFromRead(std::span<const std::uint8_t> bytesRead)
{
    using namespace reader;
    constexpr std::uint8_t kUnwritten = 0x00;
    // A start byte still 00 means the read did not write there, so no reply is taken.
    if (bytesRead.size() < kFrameOverhead || bytesRead[frame_pos::Start] == kUnwritten) return {};
    const std::size_t size = bytesRead[frame_pos::Len] + kFrameOverhead;
    // LEN plus the overhead gives the frame size. A size beyond the bytes read, or a last byte
    // still 00, means the frame did not arrive whole.
    if (size > bytesRead.size() || bytesRead[size - 1] == kUnwritten) return {};

    auto frame = bytesRead.first(size);
    // The XOR of every byte between the delimiters, the BCC included, is 0 when the BCC matches. A
    // frame that fails this check is still kept, marked not intact.
    const bool intact = frame.front() == kUsbDelimiters.start && frame.back() == kUsbDelimiters.end &&
                        xorOf(frame.subspan(1, size - 2)) == 0;
    return Reply(frame, intact);
}

ReaderExchange::ReaderExchange(ExchangeTexts texts, LogLine log) : texts_(std::move(texts)), log_(std::move(log)) {}

void ReaderExchange::log(const QString& line) const
{
    if (!line.isEmpty() && log_) log_(line);
}

SendOutcome ReaderExchange::send(std::uint8_t address, std::string_view commandText)
{
    std::optional<std::string> frame = frameText(address, commandText);
    if (!frame) {
        // sendHex, which would clear reply_, is not reached on this path, so reply_ is cleared
        // here.
        reply_ = {};
        log(texts_.tooLong);
        return SendOutcome::Refused;
    }
    return sendHex(*frame);
}

SendOutcome ReaderExchange::sendHex(std::string_view frameText)
{
    reply_ = {};
    std::string digits = reader::keepHexDigits(frameText);
    digits.resize(digits.size() / 2 * 2);
    // The debug line is logged before the length check, so a refused frame is still shown.
    if (debugMode_ && !texts_.sentPrefix.isEmpty()) log(texts_.sentPrefix + QString::fromStdString(digits));
    // The limit is the whole 255-byte buffer, not frameText's 250 command bytes, because a frame
    // text already includes the framing bytes.
    if (digits.size() / 2 > kTransmitBufferSize) {
        log(texts_.tooLong);
        return SendOutcome::Refused;
    }

    std::array<std::uint8_t, kTransmitBufferSize> frame{};
    const int count = static_cast<int>(reader::hexPairsToBytes(digits, frame));

    UsbProcedures usb = usbProcedures();
    if (!usb.write || !usb.read) {
        log(texts_.libraryMissing);
        return SendOutcome::NotSent;
    }
    // A write that returns anything other than count is treated as not accepted, and no read is
    // made.
    if (usb.write(0, count, frame.data()) != count) {
        log(texts_.notAccepted);
        return SendOutcome::NotSent;
    }

    std::array<std::uint8_t, kReplyBufferSize> buffer{};
    usb.read(0, static_cast<int>(kReplyReadSize), buffer.data());
    // replyFromRead decides from the zeroed buffer whether a frame arrived. Only the bytes
    // actually asked for are examined.
    reply_ = replyFromRead(std::span(buffer).first(kReplyReadSize));

    if (debugMode_ && !texts_.receivedPrefix.isEmpty())
        log(texts_.receivedPrefix + QString::fromStdString(reply_.hex()));
    return SendOutcome::Exchanged;
}

}  // namespace tools
