// MIFARE Ultralight: 7-byte serial number, 16 pages of 4 bytes. Pages 0 and 1 and the first
// half of page 2 hold the serial number and its check bytes; page 2's last two bytes are the
// lock bits of pages 3 to 15 and the block-locking bits that freeze them, page 3 is one-time
// programmable (bits can only be set).
#pragma once

#include "sim/card.h"

#include <array>

namespace sim {

class UltralightCard : public Card {
public:
    using Uid = std::array<std::uint8_t, 7>;
    static constexpr std::size_t Pages = 16;
    static constexpr std::size_t PageSize = 4;

    explicit UltralightCard(Uid uid);

    CardKind kind() const override { return CardKind::Ultralight; }
    Bytes uid() const override { return {uid_.begin(), uid_.end()}; }
    reader::ReportedCard reportType() const override { return reader::ReportedCard::Ultralight; }
    Bytes atqa() const override { return {0x44, 0x00}; }
    // E0: mode, page -> 16 bytes from the page (wrapping after page 15), serial number.
    // E1: mode, 01, page, 4 bytes -> serial number.  E3: mode -> serial number.
    Answer handle(std::uint8_t command, std::span<const std::uint8_t> data) override;

    Bytes page(std::size_t index) const;
    void setPage(std::size_t index, std::span<const std::uint8_t, PageSize> bytes);

private:
    bool pageLocked(std::size_t index) const;

    Uid uid_;
    std::array<std::array<std::uint8_t, PageSize>, Pages> pages_{};
};

}  // namespace sim
