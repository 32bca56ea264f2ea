/*
 * Answers the ISO 14443 B commands for one virtual card. Request and anticollision return the ATQB
 * built from the PUPI, attrib checks the PUPI, 0C returns the PUPI, and 0D gives canned APDU
 * answers. Commands 26 and 27 return the ID numbers unless plain() turned the resident ID
 * behaviour off; handle() never changes the card's state.
 */
#include "sim/typeb_card.h"

#include <algorithm>
#include <memory>

namespace sim {

TypeBCard::TypeBCard(IdNumber serial, IdNumber fileId, Pupi pupi) : pupi_(pupi), serial_(serial), fileId_(fileId) {}

std::unique_ptr<TypeBCard> TypeBCard::plain(Pupi pupi)
{
    // A plain card keeps the default serial and file id but clears residentId_, so 26 and 27 fail
    // as unsupported, and reports use the type B code and the PUPI.
    auto card = std::make_unique<TypeBCard>(DefaultSerial, DefaultFileId, pupi);
    card->residentId_ = false;
    return card;
}

Bytes TypeBCard::atqb() const
{
    constexpr std::array<std::uint8_t, 7> tail = {0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x71};
    // 1 + 4 + 7 = 12 bytes; the inner copy returns the position just after the PUPI, which is
    // where the tail starts.
    Bytes out(1 + pupi_.size() + tail.size());
    out[0] = 0x50;
    std::copy(tail.begin(), tail.end(), std::copy(pupi_.begin(), pupi_.end(), out.begin() + 1));
    return out;
}

Answer TypeBCard::handle(std::uint8_t command, std::span<const std::uint8_t> d)
{
    switch (command) {
    case 0x09:  // request
    case 0x0A:  // anticollision
        if (!d.empty()) return Answer::fail(error::BadParameter);
        return Answer::ok(atqb());
    case 0x0B:  // attrib the card with this id
        if (d.size() != 4) return Answer::fail(error::BadParameter);
        // Four bytes that differ from this card's PUPI count as no card rather than a bad
        // parameter.
        if (!std::equal(d.begin(), d.end(), pupi_.begin())) return Answer::fail(error::NoCard);
        return Answer::ok();
    case 0x0C:
        if (!d.empty()) return Answer::fail(error::BadParameter);
        return Answer::ok(uid());
    case 0x0D: {  // n, card command
        // d[0] is the APDU length: 05 00 84 00 00 08 is 6 bytes = 1 + 5, and it returns 8 bytes
        // (5A, 45, 64, ...) and 90 00; at most 0x20 bytes are generated.
        if (d.empty() || d.size() != 1u + d[0]) return Answer::fail(error::BadParameter);
        auto apdu = d.subspan(1);
        if (apdu.size() == 5 && apdu[0] == 0x00 && apdu[1] == 0x84 && apdu[4] <= 0x20) {
            Bytes out;
            for (std::uint8_t i = 0; i < apdu[4]; ++i) out.push_back(static_cast<std::uint8_t>(0x5A ^ (i * 0x1F)));
            out.insert(out.end(), {0x90, 0x00});
            return Answer::ok(std::move(out));
        }
        if (apdu.size() >= 4 && apdu[0] == 0x00 && apdu[1] == 0xA4) return Answer::ok({0x90, 0x00});
        return Answer::ok({0x6D, 0x00});
    }
    case 0x26:  // [mode, halt] -> 00, ID card serial number; readers take a bare 26 as well
    case 0x27:  // -> 00, file id number
    {
        if (!residentId_) return Answer::fail(error::Unsupported);
        // Command 26 takes either no data or two bytes; command 27 takes no data.
        if (d.size() != 0u && d.size() != (command == 0x26 ? 2u : 0u)) return Answer::fail(error::BadParameter);
        const IdNumber& id = command == 0x26 ? serial_ : fileId_;
        Bytes out{0x00};
        out.insert(out.end(), id.begin(), id.end());
        return Answer::ok(std::move(out));
    }
    default:
        return Answer::fail(error::Unsupported);
    }
}

}  // namespace sim
