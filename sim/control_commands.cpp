/*
 * Runs one control command text against a virtual reader by matching it to a row of a fixed table
 * and running that row. Rows are tried in order and the first match decides: readArgument reads
 * the row's argument into a ControlCall, and the row's run function gives the answer. Commands
 * that need usb faults or the serial line refuse when the ControlTarget leaves them null. An empty
 * string answers success with nothing to report; no answer means refused.
 */
#include "sim/control_commands.h"

#include "sim/field_description.h"

#include "protocol/frame.h"
#include "protocol/hex_text.h"

#include <charconv>
#include <utility>

namespace sim {

namespace {

// True when `word` starts `text` and is followed either by the end of the text or by a space.
// `rest` then holds what follows, with its leading spaces dropped. The space check keeps "script
// replyX" from matching "script reply".
bool startsWith(std::string_view text, std::string_view word, std::string_view& rest)
{
    if (text.substr(0, word.size()) != word) return false;
    rest = text.substr(word.size());
    if (!rest.empty() && rest.front() != ' ') return false;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return true;
}

// Refuses an argument whose kept hex digits are none or odd in number, since bytes are read as
// pairs.
std::optional<Bytes> hexArgument(std::string_view text)
{
    std::string digits = reader::keepHexDigits(text);
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    return reader::hexPairsToBytes(digits);
}

// A decimal count up to `largest`.
std::optional<std::size_t> countArgument(std::string_view text, std::size_t largest)
{
    // The whole text must be the number, so trailing characters, an empty text, a sign or a value
    // above `largest` all refuse. With largest 65536, "65536" is taken and "65537" is refused.
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n > largest) return std::nullopt;
    return n;
}

using ControlAnswer = std::optional<std::string>;  // nothing: refused

// A control command with its argument read, and what it acts on.
struct ControlCall {
    const ControlTarget& target;
    VirtualReader& r;
    // Byte rows reach their run function only with exactly one byte here, so their bytes[0] is in
    // range.
    Bytes bytes{};           // Hex, Byte (its one byte)
    std::size_t count = 0;   // Count
    std::string_view text{}; // Text
};

// Sets one of the usb library's faults; refused by a front end that has none.
template <class Set>
ControlAnswer onUsb(const ControlCall& c, Set set)
{
    // A null usb pointer refuses before anything is set.
    if (!c.target.usb) return std::nullopt;
    set(*c.target.usb);
    return "";
}

enum class Argument { None, Hex, Byte, Count, Text };

// One control command: its words, the argument after them, and what it does.
struct ControlCommand {
    std::string_view words;
    Argument argument = Argument::None;
    std::size_t largest = 0;  // the largest Count taken
    // Each row's captureless lambda converts to this pointer. In `return x(), ""` the comma
    // operator runs the action and then answers with the empty success text.
    ControlAnswer (*run)(ControlCall&);
};

constexpr ControlCommand kControlCommands[] = {
    {.words = "field empty", .run = [](ControlCall& c) -> ControlAnswer { return c.r.clearField(), ""; }},
    {.words = "field add", .argument = Argument::Text, .run = [](ControlCall& c) -> ControlAnswer {
         // An unusable description refuses the command and leaves the field as it was.
         auto card = makeCard(c.text);
         if (!card) return std::nullopt;
         c.r.addCard(std::move(card));
         return "";
     }},
    {.words = "requests", .run = [](ControlCall& c) -> ControlAnswer {
         std::string text;
         for (const auto& request : c.r.requests()) text += reader::bytesToHex(request) + "\n";
         // Drops the newline after the last request; with no requests the answer is empty.
         if (!text.empty()) text.pop_back();
         return text;
     }},
    {.words = "requests clear", .run = [](ControlCall& c) -> ControlAnswer { return c.r.clearRequests(), ""; }},
    {.words = "last reply", .run = [](ControlCall& c) -> ControlAnswer { return reader::bytesToHex(c.r.lastReply()); }},
    {.words = "script noreply", .run = [](ControlCall& c) -> ControlAnswer { return c.r.scriptNoReply(), ""; }},
    {.words = "script wrongbcc", .run = [](ControlCall& c) -> ControlAnswer { return c.r.scriptWrongBcc(), ""; }},
    {.words = "script shortwrite",
     .run = [](ControlCall& c) { return onUsb(c, [](UsbFaults& f) { f.shortWrite = true; }); }},
    {.words = "script readnothing",
     .run = [](ControlCall& c) { return onUsb(c, [](UsbFaults& f) { f.readNothing = true; }); }},
    {.words = "script clear", .run = [](ControlCall& c) -> ControlAnswer { return c.r.clearScript(), ""; }},
    {.words = "script shortread", .argument = Argument::Count, .largest = reader::kHidFrameBytes,
     .run = [](ControlCall& c) { return onUsb(c, [n = c.count](UsbFaults& f) { f.readShort = n; }); }},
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
         // Null when the front end has no serial line. The line is opened only once, and a later
         // "serial open" answers the same port name. A failed open leaves it null, so the command
         // can be tried again.
         std::unique_ptr<ReaderLine>* line = c.target.line;
         if (!line) return std::nullopt;
         if (!*line) *line = openReaderLine(c.r);
         if (!*line) return std::nullopt;
         return (*line)->portName();
     }},
    {.words = "serial send", .argument = Argument::Hex, .run = [](ControlCall& c) -> ControlAnswer {
         // Refused until "serial open" has made the line.
         if (!c.target.line || !*c.target.line) return std::nullopt;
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
    // Reached only by a value outside the enumeration.
    return false;
}

}  // namespace

std::optional<std::string> runControlCommand(const ControlTarget& target, std::string_view command)
{
    for (const ControlCommand& row : kControlCommands) {
        std::string_view arg;
        // Rows without an argument need an exact match, so "requests" and "requests clear" never
        // shadow each other. Rows with an argument match on their leading words.
        if (row.argument == Argument::None ? command != row.words : !startsWith(command, row.words, arg)) continue;
        ControlCall call{target, target.reader};
        // A matched row with a malformed argument refuses at once; later rows are not tried.
        if (!readArgument(row, arg, call)) return std::nullopt;
        return row.run(call);
    }
    return std::nullopt;
}

}  // namespace sim
