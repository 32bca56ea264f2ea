// One exchange with the reader through the `usb` library, as both desk tools make it: the
// frame text goes out as bytes with hidWriteData, the reply comes back with hidReadData and is
// kept as bytes; it becomes hexadecimal text (ReplyHex) only where it is shown.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Bytes asked of hidReadData, and the reply buffer it writes into.
inline constexpr std::size_t kReplyReadSize = 245;
inline constexpr std::size_t kReplyBufferSize = 257;

// A reply as the tools keep it: the frame that LEN describes, and whether its start byte,
// end byte and BCC are right. Empty: no reply came.
class Reply {
public:
    Reply() = default;
    Reply(std::span<const std::uint8_t> frame, bool intact) : frame_(frame.begin(), frame.end()), intact_(intact) {}

    bool empty() const { return frame_.empty(); }
    bool intact() const { return intact_; }
    // ReaderStatus: the first of the LEN bytes; nothing when LEN is 0.
    std::optional<std::uint8_t> status() const;
    // Reply bytes first to last, counted from the start byte, within the data bytes 4 to
    // LEN + 2: a shorter reply gives fewer bytes or none. `last` past the data: to its end.
    std::span<const std::uint8_t> dataBytes(std::size_t first, std::size_t last = SIZE_MAX) const;
    // The same as uppercase hexadecimal, two digits a byte.
    std::string dataHex(std::size_t first, std::size_t last = SIZE_MAX) const;
    // ReplyHex: the whole frame as uppercase hexadecimal.
    std::string hex() const;

private:
    std::vector<std::uint8_t> frame_;
    bool intact_ = false;
};

// The reply frame that a read left in `bytesRead` (the bytes hidReadData was asked for, set
// to 00 before the read). Empty when the read left no frame: no start byte, or the frame
// that LEN describes has no end byte inside the bytes read. A read that stores nothing is
// therefore never taken for a reply of zeros.
Reply replyFromRead(std::span<const std::uint8_t> bytesRead);

// Log lines of the exchange; an empty text logs nothing.
struct ExchangeTexts {
    QString notAccepted;     // the library took fewer bytes than the frame has
    QString libraryMissing;  // no usb library, or one of its two procedures missing
    QString tooLong;         // a frame that does not fit the 255-byte transmit buffer
    QString sentPrefix;      // debug mode: the frame sent
    QString receivedPrefix;  // debug mode: the reply received
};

enum class SendOutcome {
    Refused,   // the frame was too long: nothing went out
    NotSent,   // no library, or the frame was not accepted
    Exchanged, // sent and read; reply() holds the reply, or is empty when none came
};

class ReaderExchange {
public:
    using LogLine = std::function<void(const QString&)>;

    ReaderExchange(ExchangeTexts texts, LogLine log);

    // Send: frames the command text for `address` and exchanges it.
    SendOutcome send(std::uint8_t address, std::string_view commandText);
    // SendHex: exchanges a whole frame text (non-digits ignored, a last odd digit dropped).
    SendOutcome sendHex(std::string_view frameText);

    // Empty from the start of an exchange until a reply arrives.
    const Reply& reply() const { return reply_; }
    void clearReply() { reply_ = {}; }

    // Debug mode logs both frames of every exchange.
    void setDebugMode(bool on) { debugMode_ = on; }
    bool debugMode() const { return debugMode_; }

private:
    void log(const QString& line) const;

    ExchangeTexts texts_;
    LogLine log_;
    Reply reply_;
    bool debugMode_ = false;
};

}  // namespace tools
