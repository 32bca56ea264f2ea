/*
 * Converts between the interface's hexadecimal text and bytes, and checks texts before they are
 * parsed. Lowercase a-f count as non-digits here, just as any other character does.
 */
#include "automation/hex_marshalling.h"

#include "protocol/hex_text.h"

#include <algorithm>

namespace reader::automation {

namespace {

// Uppercase digits only: the interface writes nothing else.
int digit(char c) { return c >= 'a' && c <= 'f' ? -1 : hexDigitValue(c); }

// A negative result from digit becomes 0, so "G1" parses as the byte 01.
std::uint8_t digitOrZero(char c) { return static_cast<std::uint8_t>(std::max(digit(c), 0)); }

}  // namespace

std::size_t HexToBytes(std::string_view text, std::span<std::uint8_t> destination)
{
    std::size_t count = std::min(hexByteCount(text.size()), destination.size());
    // "A" alone gives the one byte 0A.
    if (text.size() == 1) {
        if (count == 1) destination[0] = digitOrZero(text[0]);
        return count;
    }
    // With "1F3", count is 1 and the byte is 1F; the unpaired 3 is not read.
    for (std::size_t j = 0; j < count; ++j) {
        destination[j] = static_cast<std::uint8_t>(digitOrZero(text[2 * j]) << 4 | digitOrZero(text[2 * j + 1]));
    }
    return count;
}

std::string BytesToHex(std::span<const std::uint8_t> bytes) { return bytesToHex(bytes); }

bool isHexText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return digit(c) >= 0; });
}

}  // namespace reader::automation
