// The text commands that script a virtual reader through the control entry point of a
// simulated library (simUsbControl of the usb library build, simHidControl of the Windows
// hid.dll stand-in): one table of the reader's own commands (its field, its fault script,
// what it received), to which each front end adds the rows of its carrier. sim/README.md
// lists the commands.
#pragma once

#include "sim/virtual_reader.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sim {

using ControlAnswer = std::optional<std::string>;  // nothing: refused

enum class ControlArgument { None, Hex, Byte, Count, Text };

// A control command with its argument read, and the reader it acts on.
struct ControlCall {
    VirtualReader& reader;
    Bytes bytes{};            // Hex, Byte (its one byte)
    std::size_t count = 0;    // Count
    std::string_view text{};  // Text
};

// One control command: its words, the argument after them, and what it does.
struct ControlCommand {
    std::string_view words;
    ControlArgument argument = ControlArgument::None;
    std::size_t largest = 0;  // the largest Count taken
    ControlAnswer (*run)(ControlCall&);
};

// The reader's own commands: field empty, field add, script noreply, wrongbcc, clear, reply,
// foreign, failure, status, toolong, requests, requests clear, last reply.
std::span<const ControlCommand> readerControlCommands();

// Runs the row that `command` names, looked for among the front end's `own` rows first,
// then among the reader's; nothing when no row names it or its argument is missing or
// malformed, and then nothing changed.
ControlAnswer runControl(std::span<const ControlCommand> own, VirtualReader& reader, std::string_view command);

// Hands an answer out as the control entry points do: zero-terminated into `out`, cut to
// `outSize` - 1 characters. Returns the characters written, or -1 for a refused command.
int handOutControlAnswer(const ControlAnswer& answer, char* out, int outSize);

}  // namespace sim
