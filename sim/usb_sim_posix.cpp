// The virtual reader built as the `usb` library (usb.so): hidWriteData exchanges the frame
// with one VirtualReader per process and keeps the reply, hidReadData hands it out, and
// simUsbControl lets tests script the reader and read what it received (see sim/README.md).
#include "sim/entry_point.h"
#include "sim/field_description.h"
#include "sim/pty_peer.h"
#include "sim/virtual_reader.h"

#include "protocol/frame.h"
#include "protocol/hex_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#define SIM_USB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct UsbState {
    std::mutex mutex;
    bool started = false;                        // READER_SIM_FIELD read
    std::unique_ptr<sim::VirtualReader> reader;  // none when READER_SIM_FIELD is malformed
    sim::Bytes reply;           // waiting for hidReadData
    bool shortWrite = false;    // the next write accepts one byte fewer and exchanges nothing
    bool readNothing = false;   // the next read writes nothing
    std::optional<std::size_t> readShort;  // the next read writes only this many bytes
    // The same reader's serial line, opened on request; declared after the reader so that it
    // stops before the reader goes.
    std::unique_ptr<sim::PtyPeer> line;
};

void startReader(UsbState& s)
{
    s.reader = sim::readerFromEnvironment("usb.so (virtual reader)");
    s.started = true;
}

UsbState& state()
{
    static UsbState s;
    return s;
}

// Nothing while READER_SIM_FIELD is malformed.
sim::VirtualReader* readerOf(UsbState& s)
{
    if (!s.started) startReader(s);
    return s.reader.get();
}

bool startsWith(std::string_view text, std::string_view word, std::string_view& rest)
{
    if (text.substr(0, word.size()) != word) return false;
    rest = text.substr(word.size());
    if (!rest.empty() && rest.front() != ' ') return false;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return true;
}

std::optional<sim::Bytes> hexArgument(std::string_view text)
{
    std::string digits = reader::keepHexDigits(text);
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    return reader::hexPairsToBytes(digits);
}

// A decimal count up to `largest`.
std::optional<std::size_t> countArgument(std::string_view text, std::size_t largest)
{
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n > largest) return std::nullopt;
    return n;
}

using ControlAnswer = std::optional<std::string>;  // nothing: refused

// A control command with its argument read, and what it acts on.
struct ControlCall {
    UsbState& s;
    sim::VirtualReader& r;
    sim::Bytes bytes{};      // Hex, Byte (its one byte)
    std::size_t count = 0;   // Count
    std::string_view text{}; // Text
};

enum class Argument { None, Hex, Byte, Count, Text };

// One control command: its words, the argument after them, and what it does.
struct ControlCommand {
    std::string_view words;
    Argument argument = Argument::None;
    std::size_t largest = 0;  // the largest Count taken
    ControlAnswer (*run)(ControlCall&);
};

constexpr ControlCommand kControlCommands[] = {
    {.words = "field empty", .run = [](ControlCall& c) -> ControlAnswer { return c.r.clearField(), ""; }},
    {.words = "field add", .argument = Argument::Text, .run = [](ControlCall& c) -> ControlAnswer {
         auto card = sim::makeCard(c.text);
         if (!card) return std::nullopt;
         c.r.addCard(std::move(card));
         return "";
     }},
    {.words = "requests", .run = [](ControlCall& c) -> ControlAnswer {
         std::string text;
         for (const auto& request : c.r.requests()) text += reader::bytesToHex(request) + "\n";
         if (!text.empty()) text.pop_back();
         return text;
     }},
    {.words = "requests clear", .run = [](ControlCall& c) -> ControlAnswer { return c.r.clearRequests(), ""; }},
    {.words = "last reply", .run = [](ControlCall& c) -> ControlAnswer { return reader::bytesToHex(c.r.lastReply()); }},
    {.words = "script noreply", .run = [](ControlCall& c) -> ControlAnswer { return c.r.scriptNoReply(), ""; }},
    {.words = "script wrongbcc", .run = [](ControlCall& c) -> ControlAnswer { return c.r.scriptWrongBcc(), ""; }},
    {.words = "script shortwrite", .run = [](ControlCall& c) -> ControlAnswer { return c.s.shortWrite = true, ""; }},
    {.words = "script readnothing", .run = [](ControlCall& c) -> ControlAnswer { return c.s.readNothing = true, ""; }},
    {.words = "script clear", .run = [](ControlCall& c) -> ControlAnswer { return c.r.clearScript(), ""; }},
    {.words = "script shortread", .argument = Argument::Count, .largest = reader::kHidFrameBytes,
     .run = [](ControlCall& c) -> ControlAnswer { return c.s.readShort = c.count, ""; }},
    {.words = "script reply", .argument = Argument::Hex,
     .run = [](ControlCall& c) -> ControlAnswer { return c.r.scriptReply(c.bytes), ""; }},
    {.words = "script foreign", .argument = Argument::Byte,
     .run = [](ControlCall& c) -> ControlAnswer { return c.r.scriptForeignAddress(c.bytes[0]), ""; }},
    {.words = "script failure", .argument = Argument::Byte,
     .run = [](ControlCall& c) -> ControlAnswer { return c.r.scriptFailure(c.bytes[0]), ""; }},
    {.words = "script status", .argument = Argument::Byte,
     .run = [](ControlCall& c) -> ControlAnswer { return c.r.scriptStatus(c.bytes[0]), ""; }},
    {.words = "script toolong", .argument = Argument::Count, .largest = 65536,
     .run = [](ControlCall& c) -> ControlAnswer { return c.r.scriptTooLong(c.count), ""; }},
    {.words = "serial open", .run = [](ControlCall& c) -> ControlAnswer {
         if (!c.s.line) c.s.line = std::make_unique<sim::PtyPeer>(c.r);
         return c.s.line->slavePath();
     }},
    {.words = "serial send", .argument = Argument::Hex, .run = [](ControlCall& c) -> ControlAnswer {
         if (!c.s.line) return std::nullopt;
         c.r.sendUnasked(c.bytes);
         return "";
     }},
};

// Reads a row's argument into the call; false when it is missing or malformed.
bool readArgument(const ControlCommand& row, std::string_view text, ControlCall& call)
{
    switch (row.argument) {
    case Argument::None: return true;
    case Argument::Hex:
    case Argument::Byte: {
        auto bytes = hexArgument(text);
        if (!bytes || (row.argument == Argument::Byte && bytes->size() != 1)) return false;
        call.bytes = std::move(*bytes);
        return true;
    }
    case Argument::Count: {
        auto n = countArgument(text, row.largest);
        if (n) call.count = *n;
        return n.has_value();
    }
    case Argument::Text: call.text = text; return true;
    }
    return false;
}

// The answer text of one command, or nothing for an unknown or malformed command.
ControlAnswer control(UsbState& s, std::string_view command)
{
    if (command == "reset") {  // the one command that needs no reader
        s.line.reset();  // it serves the reader being replaced
        startReader(s);
        s.reply.clear();
        s.shortWrite = s.readNothing = false;
        s.readShort.reset();
        return "";
    }
    sim::VirtualReader* reader = readerOf(s);
    if (!reader) return std::nullopt;
    for (const ControlCommand& row : kControlCommands) {
        std::string_view arg;
        if (row.argument == Argument::None ? command != row.words : !startsWith(command, row.words, arg)) continue;
        ControlCall call{s, *reader};
        if (!readArgument(row, arg, call)) return std::nullopt;
        return row.run(call);
    }
    return std::nullopt;
}

}  // namespace

SIM_USB_EXPORT int hidWriteData(int device, int count, unsigned char* bytes)
{
    (void)device;
    return sim::guardedEntry([&] {
        if (count < 0 || (count > 0 && !bytes)) return 0;
        // Like our usb library: one feature report carries at most 248 frame bytes.
        if (static_cast<std::size_t>(count) > reader::kHidFrameBytes) return 0;
        UsbState& s = state();
        std::unique_lock lock(s.mutex);
        if (s.shortWrite) {
            s.shortWrite = false;
            return count > 0 ? count - 1 : 0;
        }
        sim::VirtualReader* reader = readerOf(s);
        if (!reader) return 0;  // no reader, as with none attached
        sim::Reply reply = reader->exchange(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(count)));
        s.reply = reply.bytes;
        lock.unlock();
        if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
        return count;
    }, 0);
}

SIM_USB_EXPORT int hidReadData(int device, int count, unsigned char* buffer)
{
    (void)device;
    return sim::guardedEntry([&] {
        UsbState& s = state();
        std::lock_guard lock(s.mutex);
        sim::Bytes reply = std::exchange(s.reply, {});
        std::optional<std::size_t> cut = std::exchange(s.readShort, std::nullopt);
        if (std::exchange(s.readNothing, false) || count <= 0 || !buffer) return 0;
        std::size_t n = std::min({reply.size(), static_cast<std::size_t>(count), cut.value_or(reply.size())});
        std::copy_n(reply.begin(), n, buffer);
        return static_cast<int>(n);
    }, 0);
}

SIM_USB_EXPORT int simUsbControl(const char* command, char* out, int outSize)
{
    return sim::guardedEntry([&] {
        if (!command) return -1;
        UsbState& s = state();
        ControlAnswer answer;
        {
            std::lock_guard lock(s.mutex);
            answer = control(s, command);
        }
        if (!answer) return -1;
        if (!out || outSize <= 0) return 0;
        std::size_t n = std::min(answer->size(), static_cast<std::size_t>(outSize - 1));
        std::memcpy(out, answer->data(), n);
        out[n] = '\0';
        return static_cast<int>(n);
    }, -1);
}
