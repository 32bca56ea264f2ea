// Which card in the field answers a command, per card family: the reader's part between a
// request and the card classes. Each family's routing sits beside its cards.
#pragma once

#include "protocol/codes.h"
#include "sim/card.h"

#include <memory>
#include <span>
#include <vector>

namespace sim {

using Field = std::vector<std::unique_ptr<Card>>;

bool isClassic(const Card& card);

// ISO 14443 A (type_a_routing.cpp): MIFARE Classic and Ultralight. `selected` is the card
// last selected, which halt (06) halts.
Answer routeTypeA(Field& field, Card*& selected, reader::Command command, std::span<const std::uint8_t> data);

// ISO 14443 B (type_b_routing.cpp).
Answer routeTypeB(Field& field, reader::Command command, std::span<const std::uint8_t> data);

// ISO 15693 (iso15693_routing.cpp); the selected state lives in the tags.
Answer routeIso15693(Field& field, reader::Command command, std::span<const std::uint8_t> data);

}  // namespace sim
