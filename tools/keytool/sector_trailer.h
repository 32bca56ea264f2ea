// The new sector trailer a key change writes: Key A (6 bytes), access bytes (4), Key B (6).
// A trailer whose access bits disagree with their inverted copies makes a real card refuse
// the sector for ever, so such a trailer is never sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tools {

inline constexpr std::size_t kKeySize = 6;
inline constexpr std::size_t kAccessBytesSize = 4;
inline constexpr std::size_t kTrailerSize = kKeySize + kAccessBytesSize + kKeySize;

using SectorTrailer = std::array<std::uint8_t, kTrailerSize>;

// Access bytes 0 to 2 hold C1, C2 and C3 of the four block groups, each also inverted:
// byte 0 = ~C2 ~C1, byte 1 = C1 ~C3, byte 2 = C3 C2 (high nibble, low nibble).
bool accessBitsConsistent(std::span<const std::uint8_t, 3> accessBytes);

enum class TrailerFault : std::uint8_t {
    None,
    WrongLength,        // a field does not hold exactly its bytes as whole digit pairs
    AccessBitsInverted, // an access bit's inverted copy is not its complement
};

struct TrailerCheck {
    TrailerFault fault = TrailerFault::None;
    SectorTrailer bytes{};  // valid when fault is None
};

// The trailer from the texts of its three fields (hexadecimal digits, other characters
// ignored); each field must give exactly 6, 4 and 6 bytes, with no odd digit left over.
TrailerCheck checkTrailer(std::string_view keyA, std::string_view accessBytes, std::string_view keyB);

// True when the text holds exactly `size` bytes as whole digit pairs.
bool holdsExactly(std::string_view text, std::size_t size);

}  // namespace tools
