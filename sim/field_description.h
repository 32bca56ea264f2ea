// Cards described as text, for simUsbControl, READER_SIM_FIELD and reader-sim.
//
// One card: "<kind> <serial number hex>", kinds classic1k, classic4k (4 bytes), ultralight
// (7 bytes), iso15693 (8 bytes, lowest byte first as the inventory delivers it) and typeb
// (the resident ID card; no serial number, or its 8-byte ID card serial number) and
// typeb-plain (a type B card that is no ID card; its 4-byte PUPI). Non-hex
// characters between the digits are ignored, so "A1 B2 C3 D4" and "a1b2c3d4" are the same.
//
// A field: "empty", or cards separated by ';', e.g.
//   READER_SIM_FIELD="classic1k A1B2C3D4; iso15693 08070605040302E0"
#pragma once

#include "sim/card.h"
#include "sim/virtual_reader.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Nothing for an unknown kind or a serial number of the wrong size; `problem` then names
// the card and what is wrong with it.
std::unique_ptr<Card> makeCard(std::string_view description, std::string* problem = nullptr);

// Nothing when any card is malformed (`problem` as above); an empty list for "empty".
std::optional<std::vector<std::unique_ptr<Card>>> parseField(std::string_view text,
                                                               std::string* problem = nullptr);

// Replaces the reader's field with the cards the text describes; false, with the field
// untouched, when any card is malformed.
bool placeField(VirtualReader& reader, std::string_view text, std::string* problem = nullptr);

// A problem from the calls above followed by the form a field description takes: the
// message reader-sim and the simulated libraries print for a malformed READER_SIM_FIELD.
std::string fieldProblemText(std::string_view problem);

// A fresh reader whose field READER_SIM_FIELD describes (the default field when it is unset
// or empty). For a malformed value it prints "<who>: READER_SIM_FIELD: " and the problem
// text on stderr and returns nothing: no reader answers, as reader-sim refuses to start.
std::unique_ptr<VirtualReader> readerFromEnvironment(const char* who);

}  // namespace sim
