// An ISO 14443 B card; by default the resident ID card, which also gives its 8-byte ID card
// serial number (26) and file id number (27). Transparent card commands (0D) get canned
// answers: GET CHALLENGE (00 84 00 00 n) n fixed bytes and 90 00, SELECT (00 A4 ...) 90 00,
// anything else 6D 00.
#pragma once

#include "sim/card.h"

#include <array>
#include <memory>

namespace sim {

class TypeBCard : public Card {
public:
    using Pupi = std::array<std::uint8_t, 4>;
    using IdNumber = std::array<std::uint8_t, 8>;
    static constexpr Pupi DefaultPupi = {0x00, 0x00, 0x00, 0x00};
    static constexpr IdNumber DefaultSerial = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    static constexpr IdNumber DefaultFileId = {0x20, 0x26, 0x12, 0x14, 0x00, 0x00, 0x00, 0x01};

    // A resident ID card.
    explicit TypeBCard(IdNumber serial = DefaultSerial, IdNumber fileId = DefaultFileId, Pupi pupi = DefaultPupi);
    // A plain type B card that does not know commands 26 and 27.
    static std::unique_ptr<TypeBCard> plain(Pupi pupi);

    CardKind kind() const override { return CardKind::TypeB; }
    Bytes uid() const override { return {pupi_.begin(), pupi_.end()}; }
    reader::ReportedCard reportType() const override
    {
        return residentId_ ? reader::ReportedCard::ResidentId : reader::ReportedCard::TypeB;
    }
    Bytes reportId() const override { return residentId_ ? Bytes(serial_.begin(), serial_.end()) : uid(); }
    Answer handle(std::uint8_t command, std::span<const std::uint8_t> data) override;

    // Answer to request: 50, the PUPI, application data 4, protocol information 3.
    Bytes atqb() const;

private:
    Pupi pupi_;
    IdNumber serial_;
    IdNumber fileId_;
    bool residentId_ = true;
};

}  // namespace sim
