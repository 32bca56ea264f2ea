#include "sim/ultralight_card.h"

#include <algorithm>

namespace sim {

UltralightCard::UltralightCard(Uid uid) : uid_(uid)
{
    // Serial number bytes 0-2 and check byte 0 (with the cascade tag 88), bytes 3-6, check byte 1.
    pages_[0] = {uid[0], uid[1], uid[2], static_cast<std::uint8_t>(0x88 ^ uid[0] ^ uid[1] ^ uid[2])};
    pages_[1] = {uid[3], uid[4], uid[5], uid[6]};
    pages_[2] = {static_cast<std::uint8_t>(uid[3] ^ uid[4] ^ uid[5] ^ uid[6]), 0x48, 0x00, 0x00};
}

Bytes UltralightCard::page(std::size_t index) const
{
    const auto& p = pages_.at(index);
    return {p.begin(), p.end()};
}

void UltralightCard::setPage(std::size_t index, std::span<const std::uint8_t, PageSize> bytes)
{
    std::copy(bytes.begin(), bytes.end(), pages_.at(index).begin());
}

bool UltralightCard::pageLocked(std::size_t index) const
{
    if (index < 3) return index < 2;  // page 2 itself: only its lock bytes change, by setting bits
    std::uint16_t lockBits = static_cast<std::uint16_t>(pages_[2][2] | pages_[2][3] << 8);
    return (lockBits >> index) & 1;  // bit n locks page n
}

Answer UltralightCard::handle(std::uint8_t command, std::span<const std::uint8_t> d)
{
    switch (command) {
    case 0xE3:
        if (d.size() != 1) return Answer::fail(error::BadParameter);
        return Answer::ok(uid());
    case 0xE0: {
        if (d.size() != 2) return Answer::fail(error::BadParameter);
        if (d[1] >= Pages) return Answer::fail(error::NoSuchBlock);
        // Four pages from the one asked, wrapping after the last, then the serial number.
        constexpr std::size_t pagesRead = 4;
        Bytes out(pagesRead * PageSize + uid_.size());
        auto at = out.begin();
        for (std::size_t i = 0; i < pagesRead; ++i) {
            const auto& p = pages_[(d[1] + i) % Pages];
            at = std::copy(p.begin(), p.end(), at);
        }
        std::copy(uid_.begin(), uid_.end(), at);
        return Answer::ok(std::move(out));
    }
    case 0xE1: {
        if (d.size() != 3 + PageSize || d[1] != 0x01) return Answer::fail(error::BadParameter);
        std::size_t index = d[2];
        if (index >= Pages) return Answer::fail(error::NoSuchBlock);
        if (pageLocked(index)) return Answer::fail(error::Locked);
        auto& p = pages_[index];
        auto bytes = d.subspan(3, PageSize);
        if (index == 2) {
            // Lock bits only add up, and the block-locking bits (byte 2, bits 0 to 2) freeze
            // those of page 3, of pages 4 to 9 and of pages 10 to 15.
            std::uint16_t frozen = 0;
            if (p[2] & 0x01) frozen |= 0x0008;
            if (p[2] & 0x02) frozen |= 0x03F0;
            if (p[2] & 0x04) frozen |= 0xFC00;
            auto added = static_cast<std::uint16_t>((bytes[2] | bytes[3] << 8) & ~frozen);
            p[2] |= static_cast<std::uint8_t>(added);
            p[3] |= static_cast<std::uint8_t>(added >> 8);
        } else if (index == 3) {
            for (std::size_t i = 0; i < PageSize; ++i) p[i] |= bytes[i];
        } else {
            std::copy(bytes.begin(), bytes.end(), p.begin());
        }
        return Answer::ok(uid());
    }
    default:
        return Answer::fail(error::Unsupported);
    }
}

}  // namespace sim
