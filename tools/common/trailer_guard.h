// Refusing sector-trailer writes that would lock a MIFARE Classic sector for ever: a trailer
// whose bytes are not exactly 16, or whose access bytes do not carry their own inverted copy,
// makes the card refuse every later authentication of that sector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tools {

struct TrailerFault {
    enum class Kind { Length, AccessBits };
    std::size_t sector;
    Kind kind;
};

// A block write as the reader reads it (command 21's data: mode, count, first block, key 6,
// then 16 bytes a block): the first trailer it covers whose bytes are not all there (the data
// must be exactly 16 bytes a block) or whose access bytes are inconsistent. Nothing when no
// covered trailer is at risk.
std::optional<TrailerFault> unsafeTrailerWrite(std::span<const std::uint8_t> writeData);

// A trailer typed as three fields: Key A, access bytes and Key B must hold exactly 12, 8 and
// 12 hexadecimal digits, and the access bytes must be consistent.
std::optional<TrailerFault::Kind> unsafeTrailerFields(std::string_view keyA, std::string_view access,
                                                      std::string_view keyB);

}  // namespace tools
