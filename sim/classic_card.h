// MIFARE Classic 1K (S50) and 4K (S70): sectors with trailers, keys, access conditions
// and value blocks, answering the reader's block commands 20 to 24.
#pragma once

#include "sim/card.h"

#include <array>
#include <cstddef>
#include <optional>

namespace sim {

class ClassicCard : public Card {
public:
    using Uid = std::array<std::uint8_t, 4>;
    static constexpr std::size_t BlockSize = 16;
    // Key A FF x6, access bytes FF 07 80 69, Key B FF x6.
    static const std::array<std::uint8_t, BlockSize> TransportTrailer;

    // A card in transport state: data blocks zero, every trailer TransportTrailer.
    ClassicCard(Uid uid, bool fourK = false);

    CardKind kind() const override { return fourK_ ? CardKind::Classic4K : CardKind::Classic1K; }
    Bytes uid() const override { return {uid_.begin(), uid_.end()}; }
    reader::ReportedCard reportType() const override { return reader::ReportedCard::Classic; }
    Bytes atqa() const override { return fourK_ ? Bytes{0x02, 0x00} : Bytes{0x04, 0x00}; }
    Answer handle(std::uint8_t command, std::span<const std::uint8_t> data) override;

    std::size_t blockCount() const { return blocks_.size(); }
    // Raw memory, for tests and for preparing a card; no access rules apply.
    Bytes block(std::size_t index) const;
    void setBlock(std::size_t index, std::span<const std::uint8_t> bytes);

private:
    using Block = std::array<std::uint8_t, BlockSize>;
    struct Session;  // one authenticated pass of a command over its blocks

    Answer read(std::span<const std::uint8_t> data);
    Answer write(std::span<const std::uint8_t> data);
    Answer value(std::uint8_t command, std::span<const std::uint8_t> data);

    Uid uid_;
    bool fourK_;
    std::vector<Block> blocks_;
};

// Access conditions of one sector as the card decodes them from trailer bytes 6 to 8.
class AccessConditions {
public:
    // Nothing when the bytes do not carry their own inverted copy: the card then
    // refuses every access to the sector.
    static std::optional<AccessConditions> decode(std::span<const std::uint8_t, 3> bytes);
    // The three bytes 6 to 8 for the given C1C2C3 codes of groups 0 to 3 (3 is the trailer).
    static std::array<std::uint8_t, 3> encode(const std::array<std::uint8_t, 4>& codes);

    // C1C2C3 of a group as a number 0 to 7 (C1 the high bit).
    std::uint8_t code(std::size_t group) const { return codes_[group]; }

    // Data blocks (groups 0 to 2).
    bool mayRead(std::size_t group, bool keyB) const;
    bool mayWrite(std::size_t group, bool keyB) const;
    bool mayIncrement(std::size_t group, bool keyB) const;
    bool mayDecrement(std::size_t group, bool keyB) const;  // also transfer and restore
    // Sector trailer (group 3).
    bool keyBReadable() const;  // then Key B cannot serve for authentication
    bool mayReadAccessBits(bool keyB) const;
    bool mayWriteKeyA(bool keyB) const;
    bool mayWriteAccessBits(bool keyB) const;
    bool mayReadKeyB(bool keyB) const;
    bool mayWriteKeyB(bool keyB) const;

private:
    std::array<std::uint8_t, 4> codes_{};
};

}  // namespace sim
