#include "sim/routing.h"

#include <optional>

namespace sim {

using reader::Command;

bool isClassic(const Card& c) { return c.kind() == CardKind::Classic1K || c.kind() == CardKind::Classic4K; }

namespace {

// Whether a request code asks for all cards (52) or idle ones only (26); nothing for any
// other byte.
std::optional<bool> requestsAll(std::uint8_t byte)
{
    switch (reader::RequestCode{byte}) {
    case reader::RequestCode::All: return true;
    case reader::RequestCode::Idle: return false;
    }
    return std::nullopt;
}

}  // namespace

// ISO 14443 A: MIFARE Classic (03 to 06, 20 to 25, 28) and Ultralight (E0, E1, E3). The reader runs
// request, anticollision and select itself before a block command; a halted card answers
// only a request for all cards.
Answer routeTypeA(Field& field_, Card*& selected_, Command command, std::span<const std::uint8_t> d)
{
    const auto isUltralight = [](const Card& c) { return c.kind() == CardKind::Ultralight; };
    // The cards of a kind that answer a request for all cards or idle ones only. A request
    // for all cards wakes every halted one, not just the card that is then selected.
    const auto answering = [&](auto wanted, bool all) {
        std::vector<Card*> cards;
        for (auto& c : field_)
            if (wanted(*c) && (all || !c->halted)) cards.push_back(c.get());
        for (Card* c : cards) c->halted = false;
        return cards;
    };
    const auto wake = [&](Card* c) {
        c->halted = false;
        selected_ = c;
    };

    switch (command) {
    case Command::MF_Request: {  // request: 26 idle, 52 all -> ATQA
        const auto all = d.size() == 1 ? requestsAll(d[0]) : std::nullopt;
        if (!all) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        auto cards = answering([](const Card& c) { return !c.atqa().empty(); }, *all);
        if (cards.empty()) return Answer::fail(ReaderErrorCode::NoCard);
        return Answer::ok(cards.front()->atqa());
    }
    case Command::MF_Anticoll: {  // anticollision -> one-or-several, serial number
        if (!d.empty()) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        auto cards = answering(isClassic, false);
        if (cards.empty()) return Answer::fail(ReaderErrorCode::NoCard);
        Bytes out{static_cast<std::uint8_t>(cards.size() > 1 ? 0x01 : 0x00)};
        Bytes uid = cards.front()->uid();
        out.insert(out.end(), uid.begin(), uid.end());
        return Answer::ok(std::move(out));
    }
    case Command::MF_Select: {  // select by serial number -> the serial number
        if (d.size() != 4) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        for (Card* c : answering(isClassic, false))
            if (c->uid() == Bytes(d.begin(), d.end())) {
                wake(c);
                return Answer::ok(c->uid());
            }
        return Answer::fail(ReaderErrorCode::NoCard);
    }
    case Command::MF_Halt:  // halt the selected card
        if (!d.empty()) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        if (!selected_ || selected_->halted) return Answer::fail(ReaderErrorCode::NoCard);
        selected_->halted = true;
        selected_ = nullptr;
        return Answer::ok();
    case Command::MF_Getsnr: {  // request code, halt -> one-or-several, serial number
        const auto all = d.size() == 2 ? requestsAll(d[0]) : std::nullopt;
        if (!all || d[1] > code(reader::Halt::HaltAfterRead)) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        auto cards = answering(isClassic, *all);
        if (cards.empty()) return Answer::fail(ReaderErrorCode::NoCard);
        Card* c = cards.front();
        wake(c);
        Bytes out{static_cast<std::uint8_t>(cards.size() > 1 ? 0x01 : 0x00)};
        Bytes uid = c->uid();
        out.insert(out.end(), uid.begin(), uid.end());
        if (d[1] == code(reader::Halt::HaltAfterRead)) {
            c->halted = true;
            selected_ = nullptr;
        }
        return Answer::ok(std::move(out));
    }
    case Command::MF_Restore:
        return Answer::fail(ReaderErrorCode::CardUnsupported);  // no card here knows it
    case Command::UL_HLRead:
    case Command::UL_HLWrite:
    case Command::UL_Request: {  // Ultralight: mode 00 idle, 01 all
        const std::uint8_t all = code(reader::UltralightMode::All);
        if (d.empty() || d[0] > all) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        auto cards = answering(isUltralight, d[0] == all);
        if (cards.empty()) return Answer::fail(ReaderErrorCode::NoCard);
        wake(cards.front());
        return cards.front()->handle(code(command), d);
    }
    default: {  // MF_Read to MF_Inc (20 to 24): MifareMode first, bit 0 all cards
        constexpr std::uint8_t known = reader::mifare_mode::AllCards | reader::mifare_mode::KeyB;
        if (d.empty() || d[0] > known) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        auto cards = answering(isClassic, (d[0] & reader::mifare_mode::AllCards) != 0);
        if (cards.empty()) return Answer::fail(ReaderErrorCode::NoCard);
        wake(cards.front());
        return cards.front()->handle(code(command), d);
    }
    }
}

}  // namespace sim
