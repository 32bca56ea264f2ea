/*
 * Turns a command text into the tools' hexadecimal frame text, and splits a hex text into
 * two-digit groups taken from its end.
 */
#include "tools/common/frame_text.h"

#include "protocol/hex_text.h"

#include <array>

namespace tools {

std::optional<std::string> frameText(std::uint8_t address, std::string_view commandText)
{
    std::string digits = reader::keepHexDigits(commandText);
    // A trailing odd digit is dropped here: "0A1" becomes "0A", which is one byte.
    digits.resize(digits.size() / 2 * 2);
    const std::size_t len = digits.size() / 2;
    if (len > kMaxCommandBytes) return std::nullopt;

    std::array<std::uint8_t, kMaxCommandBytes> command{};
    reader::hexPairsToBytes(digits, command);
    const auto lenByte = static_cast<std::uint8_t>(len);
    // The BCC is the XOR of the address, LEN and each command byte. Only the first len bytes of
    // the zeroed array are included.
    const std::uint8_t bcc = address ^ lenByte ^ reader::xorOf(std::span(command).first(len));

    std::string text = "AA";
    reader::appendHex(text, address);
    reader::appendHex(text, lenByte);
    text += digits;
    reader::appendHex(text, bcc);
    text += "BB";
    return text;
}

std::string reversedByteGroups(std::string_view hexText)
{
    std::string groups;
    // The condition is checked before each step down, so at end 1 or 0 the loop stops and the
    // leading odd character is skipped.
    for (std::size_t end = hexText.size(); end >= 2; end -= 2) {
        groups += hexText.substr(end - 2, 2);
        groups += ' ';
    }
    return groups;
}

}  // namespace tools
