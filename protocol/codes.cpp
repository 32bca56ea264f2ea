/*
 * Maps command bytes to who serves them, the MF_Request mode argument to a request code, and
 * baud-rate codes to and from baud rates, all from tables fixed at compile time.
 */
#include "protocol/codes.h"

#include <array>

namespace reader {

namespace {

constexpr std::array<unsigned, 5> kBaudRates = {9600, 19200, 38400, 57600, 115200};

struct CommandEntry {
    std::uint8_t byte;
    CommandFamily family;
};

constexpr CommandEntry kCommands[] = {
#define READER_COMMAND_ENTRY(name, byte, family) {byte, CommandFamily::family},
    READER_COMMANDS(READER_COMMAND_ENTRY)
#undef READER_COMMAND_ENTRY
};

// Requiring strictly rising bytes also rules out a byte listed twice, so the first match
// findCommand finds is the only one.
static_assert(
    [] {
        for (std::size_t i = 1; i < std::size(kCommands); ++i)
            if (kCommands[i - 1].byte >= kCommands[i].byte) return false;
        return true;
    }(),
    "each command byte once, in ascending order");

const CommandEntry* findCommand(std::uint8_t command)
{
    for (const CommandEntry& entry : kCommands)
        if (entry.byte == command) return &entry;
    return nullptr;
}

}  // namespace

std::optional<CommandFamily> commandFamily(std::uint8_t command)
{
    const CommandEntry* entry = findCommand(command);
    if (!entry) return std::nullopt;
    return entry->family;
}

std::optional<RequestCode> requestCodeForMode(int mode)
{
    // Only the low byte counts: mode 256 becomes 0 and gives All, mode 257 gives Idle.
    switch (mode & 0xFF) {
    case 0: return RequestCode::All;
    case 1: return RequestCode::Idle;
    default: return std::nullopt;
    }
}

std::optional<unsigned> baudForCode(std::uint8_t code)
{
    // The code is the table index, so code 4 gives 115200 and any code of 5 or above gives
    // nothing.
    if (code >= kBaudRates.size()) return std::nullopt;
    return kBaudRates[code];
}

std::optional<BaudRateCode> codeForBaud(unsigned baud)
{
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        // The index equals the BaudRateCode enumerator, so 38400 at index 2 returns B38400.
        if (kBaudRates[i] == baud) return static_cast<BaudRateCode>(i);
    }
    return std::nullopt;
}

}  // namespace reader
