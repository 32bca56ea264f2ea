/*
 * Checks whether a write would store a sector trailer with a wrong length or inconsistent access
 * bytes. unsafeTrailerWrite examines a raw write command's data, and unsafeTrailerFields examines
 * the three text fields a trailer is typed into. Both return the first fault found, or nothing.
 */
#include "tools/common/trailer_guard.h"

#include "protocol/hex_text.h"
#include "protocol/mifare_classic.h"

#include <array>

namespace tools {

namespace {
using reader::classic::accessBytesConsistent;
using reader::classic::isSectorTrailer;
using reader::classic::kAccessOffset;
using reader::classic::kBlockSize;
using reader::classic::kKeySize;
using reader::classic::sectorOfBlock;
constexpr std::size_t kAccessSize = 4;  // three access bytes and the general-purpose byte
constexpr std::size_t kWriteHeader = 3 + kKeySize;  // mode, count, first block, key
}  // namespace

std::optional<TrailerFault> unsafeTrailerWrite(std::span<const std::uint8_t> writeData)
{
    if (writeData.size() < 3) return std::nullopt;  // the reader refuses it: nothing is written
    // The block count and the first block are bytes 1 and 2. Data too short to hold the key gives
    // no block bytes at all.
    const std::size_t count = writeData[1], first = writeData[2];
    const auto blocks = writeData.size() < kWriteHeader ? std::span<const std::uint8_t>{}
                                                        : writeData.subspan(kWriteHeader);
    // Example: count 2 needs exactly 2 × kBlockSize bytes after the header. Any other size makes
    // the first trailer in the range a Length fault.
    const bool exact = blocks.size() == count * kBlockSize;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t block = first + i;
        // Only trailer blocks are checked, so a length mismatch in a write that touches no trailer
        // goes unreported.
        if (!isSectorTrailer(block)) continue;
        const std::size_t sector = sectorOfBlock(block);
        if (!exact) return TrailerFault{sector, TrailerFault::Kind::Length};
        // Only the three access bytes at kAccessOffset are tested; the general-purpose byte after
        // them is not.
        auto access = blocks.subspan(i * kBlockSize + kAccessOffset).first<3>();
        if (!accessBytesConsistent(access)) return TrailerFault{sector, TrailerFault::Kind::AccessBits};
    }
    return std::nullopt;
}

std::optional<TrailerFault::Kind> unsafeTrailerFields(std::string_view keyA, std::string_view access,
                                                      std::string_view keyB)
{
    const std::string accessDigits = reader::keepHexDigits(access);
    // Fields are measured in hex digits after non-digits are stripped, so "FF 07 80 69" counts 8
    // digits, which is 2 × kAccessSize.
    if (reader::keepHexDigits(keyA).size() != 2 * kKeySize || accessDigits.size() != 2 * kAccessSize ||
        reader::keepHexDigits(keyB).size() != 2 * kKeySize)
        return TrailerFault::Kind::Length;
    std::array<std::uint8_t, kAccessSize> bytes{};
    reader::hexPairsToBytes(accessDigits, bytes);
    if (!accessBytesConsistent(std::span(bytes).first<3>())) return TrailerFault::Kind::AccessBits;
    return std::nullopt;
}

}  // namespace tools
