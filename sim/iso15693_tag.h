// An ISO 15693 vicinity tag: 8-byte UID, 28 blocks of 4 bytes with per-block locks, AFI and
// DSFID with their locks. The reader's field decides which tag a request reaches (addressed,
// selected or the first one not quiet; iso15693_routing.cpp) and handles stay quiet, select
// and reset to ready.
#pragma once

#include "sim/card.h"

#include <array>

namespace sim {

class Iso15693Tag : public Card {
public:
    using Uid = std::array<std::uint8_t, 8>;  // lowest byte first
    static constexpr std::size_t Blocks = 28;
    static constexpr std::size_t BlockSize = 4;

    explicit Iso15693Tag(Uid uid);

    CardKind kind() const override { return CardKind::Iso15693; }
    Bytes uid() const override { return {uid_.begin(), uid_.end()}; }
    reader::ReportedCard reportType() const override { return reader::ReportedCard::Iso15693; }
    // 11 to 13, 17 to 1C: the flags byte first, the UID taken out. 1D: n, then a raw tag command.
    Answer handle(std::uint8_t command, std::span<const std::uint8_t> data) override;

    // One inventory record: response flags, DSFID, UID.
    Bytes inventoryRecord() const;

    Bytes block(std::size_t index) const;
    bool blockLocked(std::size_t index) const { return locked_.at(index); }
    std::uint8_t afi() const { return afi_; }
    std::uint8_t dsfid() const { return dsfid_; }

    // The ISO 15693 selected state; the field keeps at most one tag selected.
    bool selected = false;

private:
    Answer transparent(std::span<const std::uint8_t> data);

    Uid uid_;
    std::array<std::array<std::uint8_t, BlockSize>, Blocks> blocks_{};
    std::array<bool, Blocks> locked_{};
    std::uint8_t afi_ = 0x00;
    std::uint8_t dsfid_ = 0x00;
    bool afiLocked_ = false;
    bool dsfidLocked_ = false;
};

}  // namespace sim
