#include "sim/iso15693_tag.h"
#include "sim/routing.h"

namespace sim {

using reader::Command;

// ISO 15693 (10 to 1D). Which tag answers: with flags 22 the one whose UID follows the
// request's fixed parameters (quiet or not); with the select flag (10) the selected one;
// otherwise the first tag that is not quiet.
Answer routeIso15693(Field& field_, Command command, std::span<const std::uint8_t> d)
{
    constexpr std::size_t uidSize = 8;
    constexpr std::uint8_t selectFlag = 0x10;
    constexpr std::size_t maxInventoryRecords = 25;

    std::vector<Iso15693Tag*> tags;
    for (auto& c : field_)
        if (c->kind() == CardKind::Iso15693) tags.push_back(static_cast<Iso15693Tag*>(c.get()));
    const auto byUid = [&](std::span<const std::uint8_t> uid) -> Iso15693Tag* {
        for (Iso15693Tag* t : tags)
            if (t->uid() == Bytes(uid.begin(), uid.end())) return t;
        return nullptr;
    };
    const auto selectedTag = [&]() -> Iso15693Tag* {
        for (Iso15693Tag* t : tags)
            if (t->selected) return t;
        return nullptr;
    };
    const auto deselectAll = [&] {
        for (Iso15693Tag* t : tags) t->selected = false;
    };
    const auto firstAwake = [&]() -> Iso15693Tag* {
        for (Iso15693Tag* t : tags)
            if (!t->halted) return t;
        return nullptr;
    };
    const Answer done = Answer::ok({0x00});

    switch (command) {
    case Command::ISO15693_Inventory: {  // inventory: count, then flags, DSFID, UID per tag
        if (d.size() != 3) return Answer::fail(ReaderErrorCode::CommandFormatWrong);
        Bytes out{0x00};
        for (Iso15693Tag* t : tags) {
            if (t->halted || out[0] == maxInventoryRecords) continue;
            Bytes r = t->inventoryRecord();
            out.insert(out.end(), r.begin(), r.end());
            ++out[0];
        }
        if (out[0] == 0) return Answer::fail(ReaderErrorCode::NoCard);
        return Answer::ok(std::move(out));
    }
    case Command::ISO15693_StayQuiet:  // flags, UID
    case Command::ISO15693_Select: {   // flags, UID
        if (d.size() != 1 + uidSize) return Answer::fail(ReaderErrorCode::CommandFormatWrong);
        Iso15693Tag* t = byUid(d.subspan(1));
        if (!t) return Answer::fail(ReaderErrorCode::NoCard);
        if (command == Command::ISO15693_StayQuiet) {
            t->halted = true;
            t->selected = false;
        } else {
            t->halted = false;
            deselectAll();
            t->selected = true;
        }
        return done;
    }
    case Command::ISO15693_TransCOSCmd: {  // n, raw tag command: flags, code, [UID when the flags carry the address bit], ...
        constexpr std::uint8_t rawInventoryFlag = 0x04, rawAddressFlag = 0x20;
        const std::uint8_t raw = d.size() >= 2 ? d[1] : 0x00;
        Iso15693Tag* t = nullptr;
        if (raw & rawInventoryFlag) t = firstAwake();  // the other flag bits mean other things here
        else if ((raw & rawAddressFlag) && d.size() >= 3 + uidSize) t = byUid(d.subspan(3, uidSize));
        else if (raw & selectFlag) t = selectedTag();
        else t = firstAwake();
        if (!t) return Answer::fail(ReaderErrorCode::NoCard);
        return t->handle(code(command), d);
    }
    default: break;
    }

    // 11 to 13 and 16 to 1C: flags, fixed parameters, [UID], further data (12 only).
    static constexpr std::size_t fixedParameters[] = {2, 2, 1, 0, 0, 0, 1, 0, 1, 0, 0, 2};  // 11 .. 1C
    if (d.empty()) return Answer::fail(ReaderErrorCode::CommandFormatWrong);
    const std::size_t uidAt = 1 + fixedParameters[code(command) - code(Command::ISO15693_Read)];
    Bytes rest(d.begin(), d.end());
    Iso15693Tag* t = nullptr;
    if (reader::iso15693_flags::carriesUid(d[0])) {
        if (d.size() < uidAt + uidSize) return Answer::fail(ReaderErrorCode::CommandFormatWrong);
        t = byUid(d.subspan(uidAt, uidSize));
        auto from = rest.begin() + static_cast<std::ptrdiff_t>(uidAt);
        rest.erase(from, from + uidSize);
    } else if (d[0] & selectFlag) {
        t = selectedTag();
    } else {
        t = firstAwake();
    }
    if (!t) return Answer::fail(ReaderErrorCode::NoCard);
    // Reset to ready; a plain request reaches every tag that is not quiet.
    if (command == Command::ISO15693_ResetToReady) {
        if (rest.size() != 1) return Answer::fail(ReaderErrorCode::CommandFormatWrong);
        t->halted = false;
        const bool plain = !reader::iso15693_flags::carriesUid(d[0]) && !(d[0] & selectFlag);
        if (plain) deselectAll();
        t->selected = false;
        return done;
    }
    return t->handle(code(command), rest);
}

}  // namespace sim
