// Frames as the desk tools write them: hexadecimal text, "AA" ... "BB".
#pragma once

#include "protocol/frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// The tools' transmit buffer holds 255 bytes: at most 250 command and data bytes fit.
inline constexpr std::size_t kTransmitBufferSize = 255;
inline constexpr std::size_t kMaxCommandBytes = kTransmitBufferSize - reader::kFrameOverhead;

// The frame text for a command text (the command byte and its data; every character that is
// not a hexadecimal digit is ignored): "AA", the address, LEN, the command's digits in their
// own case, the BCC, "BB". A last odd digit is dropped first, so LEN and the BCC always
// describe the bytes that go out. Nothing when the command has more than 250 bytes.
std::optional<std::string> frameText(std::uint8_t address, std::string_view commandText);

// Two-digit groups taken from the end of a hexadecimal text, each followed by a blank
// ("E0040100" gives "00 01 04 E0 "); with an odd length the first character is left out.
std::string reversedByteGroups(std::string_view hexText);

}  // namespace tools
