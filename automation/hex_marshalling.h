// Byte arrays as they cross the ReadWrite interface: uppercase hexadecimal text, two digits
// per byte, no separators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace reader::automation {

// Bytes HexToBytes makes of a text of `length` characters: one for a single character,
// else one per pair (a last unpaired digit is dropped).
constexpr std::size_t hexByteCount(std::size_t length) { return length == 1 ? 1 : length / 2; }

// The interface's reading of a text: a single character is one byte of that digit's value,
// otherwise pairs of digits, high digit first. Only 0-9 and A-F are digits; any other
// character counts as 0 (methods refuse such texts before they get here, see isHexText).
// Writes at most destination.size() bytes and returns the number written.
std::size_t HexToBytes(std::string_view text, std::span<std::uint8_t> destination);

// Two uppercase digits per byte.
std::string BytesToHex(std::span<const std::uint8_t> bytes);

// True when every character is 0-9 or A-F (the empty text too).
bool isHexText(std::string_view text);

}  // namespace reader::automation
