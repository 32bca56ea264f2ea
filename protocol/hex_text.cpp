/*
 * Converts between text and bytes by hexadecimal digits, skipping every other character;
 * hexDigitValue is the single digit test the other functions rely on.
 */
#include "protocol/hex_text.h"

namespace reader {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string keepHexDigits(std::string_view text)
{
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
        if (isHexDigit(c)) digits.push_back(c);
    }
    return digits;
}

std::size_t hexPairsToBytes(std::string_view text, std::span<std::uint8_t> out)
{
    std::size_t count = 0;
    int high = -1;
    for (char c : text) {
        int v = hexDigitValue(c);
        if (v < 0) continue;
        // The first digit of a pair waits in high; a digit still waiting when the text ends is
        // dropped.
        if (high < 0) {
            high = v;
            continue;
        }
        // The limit is checked only once a further whole pair is found, so a full buffer ends the
        // scan without dropping a written byte.
        if (count == out.size()) break;
        out[count++] = static_cast<std::uint8_t>(high << 4 | v);
        high = -1;
    }
    return count;
}

std::vector<std::uint8_t> hexPairsToBytes(std::string_view text)
{
    // Half the text length bounds the pair count, so "1a 2B" reserves 2 bytes and yields 1A 2B.
    std::vector<std::uint8_t> bytes(text.size() / 2);
    bytes.resize(hexPairsToBytes(text, bytes));
    return bytes;
}

void appendHex(std::string& text, std::uint8_t byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // High half first, so 0x3C gives "3C".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
}

std::string bytesToHex(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) appendHex(text, b);
    return text;
}

}  // namespace reader
