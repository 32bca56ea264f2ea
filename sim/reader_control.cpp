/*
 * Parses a control command into a table row and its argument, runs the row on the virtual reader
 * and copies its answer out to C callers. runControl searches the front end's rows before the
 * reader's table, so a front end row with the same words takes the place of the reader's. The
 * argument is read before run is called, so a malformed one changes nothing.
 */
#include "sim/reader_control.h"

#include "sim/field_description.h"

#include "protocol/hex_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace sim {

namespace {

// The word must be followed by a space or the end, so "script replyX" does not match "script
// reply"; spaces before the argument are dropped.
bool startsWith(std::string_view text, std::string_view word, std::string_view& rest)
{
    if (text.substr(0, word.size()) != word) return false;
    rest = text.substr(word.size());
    if (!rest.empty() && rest.front() != ' ') return false;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return true;
}

std::optional<Bytes> hexArgument(std::string_view text)
{
    std::string digits = reader::keepHexDigits(text);
    // Refuses text with no hex digits or an odd number of them, so bytes always come from whole
    // pairs.
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    return reader::hexPairsToBytes(digits);
}

// A decimal count up to `largest`.
std::optional<std::size_t> countArgument(std::string_view text, std::size_t largest)
{
    std::size_t n = 0;
    // from_chars skips no spaces and takes no sign here, and end must reach the text's end, so "12
    // ", "12x" and empty text are refused, as is a value above largest such as 70000 for script
    // toolong.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n > largest) return std::nullopt;
    return n;
}

// Reads a row's argument into the call; false when it is missing or malformed.
bool readArgument(const ControlCommand& row, std::string_view text, ControlCall& call)
{
    switch (row.argument) {
    case ControlArgument::None: return true;
    case ControlArgument::Hex:
    case ControlArgument::Byte: {
        auto bytes = hexArgument(text);
        // Byte takes exactly one pair, so its run may read bytes[0] without a size check.
        if (!bytes || (row.argument == ControlArgument::Byte && bytes->size() != 1)) return false;
        call.bytes = std::move(*bytes);
        return true;
    }
    case ControlArgument::Count: {
        auto n = countArgument(text, row.largest);
        if (n) call.count = *n;
        return n.has_value();
    }
    // The view points into the command passed to runControl, so it is valid only while that string
    // is.
    case ControlArgument::Text: call.text = text; return true;
    }
    // Reached only for a value outside the listed kinds.
    return false;
}

// The row of `rows` that names `command`, and the argument text after its words.
const ControlCommand* find(std::span<const ControlCommand> rows, std::string_view command, std::string_view& argument)
{
    for (const ControlCommand& row : rows) {
        // A row without argument matches only its exact words, so "requests" and "requests clear"
        // are told apart and trailing text is refused; other rows match as a prefix and leave the
        // argument set.
        if (row.argument == ControlArgument::None ? command == row.words : startsWith(command, row.words, argument)) {
            return &row;
        }
    }
    return nullptr;
}

// Each run answers "" for success without output; the comma expressions call the reader first.
// Lambdas without captures convert to the run function pointer.
constexpr ControlCommand kReaderCommands[] = {
    {.words = "field empty", .run = [](ControlCall& c) -> ControlAnswer { return c.reader.clearField(), ""; }},
    {.words = "field add", .argument = ControlArgument::Text, .run = [](ControlCall& c) -> ControlAnswer {
         auto card = makeCard(c.text);
         // A description makeCard cannot read refuses the command and leaves the field as it was.
         if (!card) return std::nullopt;
         c.reader.addCard(std::move(card));
         return "";
     }},
    {.words = "requests", .run = [](ControlCall& c) -> ControlAnswer {
         std::string text;
         for (const auto& request : c.reader.requests()) text += reader::bytesToHex(request) + "\n";
         // One request per line in hex, with no newline after the last; no requests give an empty
         // answer.
         if (!text.empty()) text.pop_back();
         return text;
     }},
    {.words = "requests clear", .run = [](ControlCall& c) -> ControlAnswer { return c.reader.clearRequests(), ""; }},
    {.words = "last reply", .run = [](ControlCall& c) -> ControlAnswer { return reader::bytesToHex(c.reader.lastReply()); }},
    {.words = "script noreply", .run = [](ControlCall& c) -> ControlAnswer { return c.reader.scriptNoReply(), ""; }},
    {.words = "script wrongbcc", .run = [](ControlCall& c) -> ControlAnswer { return c.reader.scriptWrongBcc(), ""; }},
    {.words = "script clear", .run = [](ControlCall& c) -> ControlAnswer { return c.reader.clearScript(), ""; }},
    {.words = "script reply", .argument = ControlArgument::Hex,
     .run = [](ControlCall& c) -> ControlAnswer { return c.reader.scriptReply(c.bytes), ""; }},
    {.words = "script foreign", .argument = ControlArgument::Byte,
     .run = [](ControlCall& c) -> ControlAnswer { return c.reader.scriptForeignAddress(c.bytes[0]), ""; }},
    {.words = "script failure", .argument = ControlArgument::Byte,
     .run = [](ControlCall& c) -> ControlAnswer { return c.reader.scriptFailure(c.bytes[0]), ""; }},
    {.words = "script status", .argument = ControlArgument::Byte,
     .run = [](ControlCall& c) -> ControlAnswer { return c.reader.scriptStatus(c.bytes[0]), ""; }},
    {.words = "script toolong", .argument = ControlArgument::Count, .largest = 65536,
     .run = [](ControlCall& c) -> ControlAnswer { return c.reader.scriptTooLong(c.count), ""; }},
};

}  // namespace

std::span<const ControlCommand> readerControlCommands() { return kReaderCommands; }

ControlAnswer runControl(std::span<const ControlCommand> own, VirtualReader& reader, std::string_view command)
{
    std::string_view argument;
    const ControlCommand* row = find(own, command, argument);
    if (!row) row = find(kReaderCommands, command, argument);
    if (!row) return std::nullopt;
    // bytes, count and text keep their defaults unless the row's argument kind fills them.
    ControlCall call{reader};
    if (!readArgument(*row, argument, call)) return std::nullopt;
    return row->run(call);
}

int handOutControlAnswer(const ControlAnswer& answer, char* out, int outSize)
{
    if (!answer) return -1;
    // A successful answer with no buffer returns 0, not -1, so success stays distinct from
    // refusal.
    if (!out || outSize <= 0) return 0;
    // One byte is kept for the terminator: outSize 4 and answer "abcdef" write "abc" and return 3.
    std::size_t n = std::min(answer->size(), static_cast<std::size_t>(outSize - 1));
    std::memcpy(out, answer->data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace sim
