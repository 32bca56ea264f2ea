// Hexadecimal text as the tools and the automation object use it: 0-9, a-f and A-F are
// digits, every other character is ignored; pairs of digits are bytes, high half first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

// Value of a hexadecimal digit (either case), or -1 for any other character.
int hexDigitValue(char c);
inline bool isHexDigit(char c) { return hexDigitValue(c) >= 0; }

// The hexadecimal digits of the text, in order, case kept.
std::string keepHexDigits(std::string_view text);

// Pairs of the text's hexadecimal digits as bytes (non-digits ignored, a last odd digit
// dropped), at most out.size() of them. Returns the number of bytes written.
std::size_t hexPairsToBytes(std::string_view text, std::span<std::uint8_t> out);
std::vector<std::uint8_t> hexPairsToBytes(std::string_view text);

// Two uppercase digits per byte, no separators.
std::string bytesToHex(std::span<const std::uint8_t> bytes);
void appendHex(std::string& text, std::uint8_t byte);

}  // namespace reader
