// MIFARE Classic memory layout and the sector trailer's access bytes, as the card defines them.
// The virtual card and the desk tools' trailer guard read trailers by the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace reader::classic {

inline constexpr std::size_t kBlockSize = 16;
inline constexpr std::size_t kKeySize = 6;  // Key A or Key B
// Sectors 0-31 (all of a 1K card) have 4 blocks; the 4K card's sectors 32-39 have 16.
inline constexpr std::size_t kSmallSectors = 32;
inline constexpr std::size_t kSmallSectorBlocks = 4 * kSmallSectors;
// Trailer bytes: Key A 0-5, access bytes 6-8, general-purpose byte 9, Key B 10-15.
inline constexpr std::size_t kAccessOffset = kKeySize;

constexpr std::size_t sectorOfBlock(std::size_t block)
{
    return block < kSmallSectorBlocks ? block / 4 : kSmallSectors + (block - kSmallSectorBlocks) / 16;
}

constexpr std::size_t trailerOfSector(std::size_t sector)
{
    return sector < kSmallSectors ? sector * 4 + 3 : kSmallSectorBlocks + (sector - kSmallSectors) * 16 + 15;
}

constexpr bool isSectorTrailer(std::size_t block)
{
    return trailerOfSector(sectorOfBlock(block)) == block;
}

// Access bytes 6 to 8 hold every access bit twice, once inverted: byte 6 ~C2|~C1, byte 7 C1|~C3,
// byte 8 C3|C2 (high nibble|low nibble). A card refuses every authentication of a sector whose
// copies disagree, for good.
constexpr bool accessBytesConsistent(std::span<const std::uint8_t, 3> b)
{
    const unsigned notC1 = b[0] & 0x0F, notC2 = b[0] >> 4, c1 = b[1] >> 4, notC3 = b[1] & 0x0F,
                   c3 = b[2] >> 4, c2 = b[2] & 0x0F;
    return (notC1 ^ c1) == 0x0F && (notC2 ^ c2) == 0x0F && (notC3 ^ c3) == 0x0F;
}

}  // namespace reader::classic
