#include "protocol/codes.h"

#include <array>

namespace reader {

namespace {

constexpr std::array<unsigned, 5> kBaudRates = {9600, 19200, 38400, 57600, 115200};

}  // namespace

std::string_view commandName(std::uint8_t command)
{
    switch (command) {
#define READER_COMMAND_NAME(name, byte) \
    case byte: return #name;
        READER_COMMANDS(READER_COMMAND_NAME)
#undef READER_COMMAND_NAME
    default: return {};
    }
}

std::optional<RequestCode> requestCodeForMode(int mode)
{
    switch (mode & 0xFF) {
    case 0: return RequestCode::All;
    case 1: return RequestCode::Idle;
    default: return std::nullopt;
    }
}

std::optional<unsigned> baudForCode(std::uint8_t code)
{
    if (code >= kBaudRates.size()) return std::nullopt;
    return kBaudRates[code];
}

std::optional<BaudRateCode> codeForBaud(unsigned baud)
{
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        if (kBaudRates[i] == baud) return static_cast<BaudRateCode>(i);
    }
    return std::nullopt;
}

}  // namespace reader
