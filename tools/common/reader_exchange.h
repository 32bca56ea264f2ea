// One exchange with the reader through the `usb` library, as both desk tools make it: the
// frame text goes out as bytes with hidWriteData, the reply comes back with hidReadData and is
// kept as uppercase hexadecimal text (ReplyHex).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tools {

// Bytes asked of hidReadData, and the reply buffer it writes into.
inline constexpr std::size_t kReplyReadSize = 245;
inline constexpr std::size_t kReplyBufferSize = 257;

// A reply as the tools keep it: the frame that LEN describes, and whether its start byte,
// end byte and BCC are right.
struct ReplyText {
    std::string hex;
    bool intact = false;
};

// The reply frame that a read left in `bytesRead` (the bytes hidReadData was asked for, set
// to 00 before the read). Nothing when the read left no frame: no start byte, or the frame
// that LEN describes has no end byte inside the bytes read. A read that stores nothing is
// therefore never taken for a reply of zeros.
std::optional<ReplyText> replyFromRead(std::span<const std::uint8_t> bytesRead);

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
    Exchanged, // sent and read; replyHex() holds the reply, or is empty when none came
};

class ReaderExchange {
public:
    using LogLine = std::function<void(const QString&)>;

    ReaderExchange(ExchangeTexts texts, LogLine log);

    // Send: frames the command text for `address` and exchanges it.
    SendOutcome send(std::uint8_t address, std::string_view commandText);
    // SendHex: exchanges a whole frame text (non-digits ignored, a last odd digit dropped).
    SendOutcome sendHex(std::string_view frameText);

    // ReplyHex: empty from the start of an exchange until a reply arrives.
    const std::string& replyHex() const { return reply_.hex; }
    bool replyIntact() const { return reply_.intact; }
    void clearReply() { reply_ = {}; }
    // Bytes that arrive another way (the workbench's serial port) join the reply text, as
    // uppercase hexadecimal. A text made of them alone is no intact reply.
    void appendToReply(std::string_view hex) { reply_.hex += hex; }
    // When the reply text ends in `tail`, that end is replaced by `replacement`; false otherwise.
    bool replaceReplyTail(std::string_view tail, std::string_view replacement);

    // Debug mode logs both frames of every exchange.
    void setDebugMode(bool on) { debugMode_ = on; }
    bool debugMode() const { return debugMode_; }

private:
    void log(const QString& line) const;

    ExchangeTexts texts_;
    LogLine log_;
    ReplyText reply_;
    bool debugMode_ = false;
};

}  // namespace tools
