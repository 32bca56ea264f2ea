#include "sim/field_description.h"

#include "sim/classic_card.h"
#include "sim/iso15693_tag.h"
#include "sim/typeb_card.h"
#include "sim/ultralight_card.h"

#include "protocol/hex_text.h"

#include <algorithm>

namespace sim {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::unique_ptr<Card> makeCard(std::string_view description)
{
    description = trim(description);
    auto blank = description.find_first_of(" \t");
    std::string_view kind = description.substr(0, blank);
    std::string_view rest = blank == std::string_view::npos ? std::string_view{} : description.substr(blank);
    std::string digits = reader::keepHexDigits(rest);
    if (digits.size() % 2 != 0) return nullptr;
    Bytes id = reader::hexPairsToBytes(digits);

    if (kind == "classic1k" || kind == "classic4k") {
        if (id.size() != 4) return nullptr;
        return std::make_unique<ClassicCard>(ClassicCard::Uid{id[0], id[1], id[2], id[3]}, kind == "classic4k");
    }
    if (kind == "ultralight") {
        UltralightCard::Uid uid;
        if (id.size() != uid.size()) return nullptr;
        std::copy(id.begin(), id.end(), uid.begin());
        return std::make_unique<UltralightCard>(uid);
    }
    if (kind == "iso15693") {
        Iso15693Tag::Uid uid;
        if (id.size() != uid.size()) return nullptr;
        std::copy(id.begin(), id.end(), uid.begin());
        return std::make_unique<Iso15693Tag>(uid);
    }
    if (kind == "typeb-plain") {
        TypeBCard::Pupi pupi;
        if (id.size() != pupi.size()) return nullptr;
        std::copy(id.begin(), id.end(), pupi.begin());
        return TypeBCard::plain(pupi);
    }
    if (kind == "typeb") {
        TypeBCard::IdNumber serial = TypeBCard::DefaultSerial;
        if (id.empty()) return std::make_unique<TypeBCard>();
        if (id.size() != serial.size()) return nullptr;
        std::copy(id.begin(), id.end(), serial.begin());
        return std::make_unique<TypeBCard>(serial);
    }
    return nullptr;
}

std::optional<std::vector<std::unique_ptr<Card>>> parseField(std::string_view text)
{
    std::vector<std::unique_ptr<Card>> cards;
    if (trim(text) == "empty") return cards;
    while (!text.empty()) {
        auto end = text.find(';');
        std::string_view one = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (one.empty()) continue;
        auto card = makeCard(one);
        if (!card) return std::nullopt;
        cards.push_back(std::move(card));
    }
    return cards;
}

bool placeField(VirtualReader& reader, std::string_view text)
{
    auto cards = parseField(text);
    if (!cards) return false;
    reader.clearField();
    for (auto& card : *cards) reader.addCard(std::move(card));
    return true;
}

}  // namespace sim
