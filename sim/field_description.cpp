/*
 * Builds simulated cards from short text descriptions and places them in a virtual reader's field.
 * makeCard reads one "<kind> <serial hex>" description, and parseField splits a ';'-separated list
 * into cards. placeField swaps the reader's field for that list, and readerFromEnvironment builds
 * a reader from environment variables. Failures come back as null or nothing, with the reason
 * written to the optional problem string.
 */
#include "sim/field_description.h"

#include "sim/classic_card.h"
#include "sim/iso15693_tag.h"
#include "sim/typeb_card.h"
#include "sim/ultralight_card.h"

#include "protocol/hex_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {

// Only spaces and tabs are stripped.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

namespace {

constexpr std::string_view kKinds = "classic1k, classic4k, ultralight, iso15693, typeb or typeb-plain";

// Returns null so that callers can write `return fail(...)`. The problem text is stored only when
// a string was given.
std::unique_ptr<Card> fail(std::string* problem, std::string text)
{
    if (problem) *problem = std::move(text);
    return nullptr;
}

std::string sizeProblem(std::string_view description, std::string_view kind, std::size_t want,
                        std::size_t got)
{
    // A size of 8 reads "an 8-byte", any other size "a". For example, classic1k with A1B2C3 gives
    // "classic1k takes a 4-byte serial number (8 hex digits), not 3 bytes".
    return "card \"" + std::string(description) + "\": " + std::string(kind) + (want == 8 ? " takes an " : " takes a ") +
           std::to_string(want) + "-byte serial number (" + std::to_string(want * 2) +
           " hex digits), not " + std::to_string(got) + " bytes";
}

}  // namespace

std::unique_ptr<Card> makeCard(std::string_view description, std::string* problem)
{
    description = trim(description);
    // The kind is the first word and is compared exactly. Everything after the first blank is read
    // as the serial number.
    auto blank = description.find_first_of(" \t");
    std::string_view kind = description.substr(0, blank);
    std::string_view rest = blank == std::string_view::npos ? std::string_view{} : description.substr(blank);
    std::string digits = reader::keepHexDigits(rest);
    // Odd digit counts are refused before conversion, since bytes are read as pairs.
    if (digits.size() % 2 != 0) {
        return fail(problem, "card \"" + std::string(description) + "\": the serial number has an odd number (" +
                                 std::to_string(digits.size()) + ") of hex digits; write two per byte");
    }
    Bytes id = reader::hexPairsToBytes(digits);

    if (kind == "classic1k" || kind == "classic4k") {
        if (id.size() != 4) return fail(problem, sizeProblem(description, kind, 4, id.size()));
        // Both Classic kinds take a 4-byte UID and differ only in the 4K flag.
        return std::make_unique<ClassicCard>(ClassicCard::Uid{id[0], id[1], id[2], id[3]}, kind == "classic4k");
    }
    if (kind == "ultralight") {
        UltralightCard::Uid uid;
        if (id.size() != uid.size()) return fail(problem, sizeProblem(description, kind, uid.size(), id.size()));
        std::copy(id.begin(), id.end(), uid.begin());
        return std::make_unique<UltralightCard>(uid);
    }
    if (kind == "iso15693") {
        Iso15693Tag::Uid uid;
        if (id.size() != uid.size()) return fail(problem, sizeProblem(description, kind, uid.size(), id.size()));
        std::copy(id.begin(), id.end(), uid.begin());
        return std::make_unique<Iso15693Tag>(uid);
    }
    if (kind == "typeb-plain") {
        TypeBCard::Pupi pupi;
        if (id.size() != pupi.size()) return fail(problem, sizeProblem(description, kind, pupi.size(), id.size()));
        std::copy(id.begin(), id.end(), pupi.begin());
        return TypeBCard::plain(pupi);
    }
    if (kind == "typeb") {
        // A typeb without a serial number is built by the default constructor. Otherwise exactly
        // as many bytes as DefaultSerial holds must be given, and they are copied over it.
        TypeBCard::IdNumber serial = TypeBCard::DefaultSerial;
        if (id.empty()) return std::make_unique<TypeBCard>();
        if (id.size() != serial.size()) {
            return fail(problem, "card \"" + std::string(description) +
                                     "\": typeb takes no serial number or an 8-byte one (16 hex digits), not " +
                                     std::to_string(id.size()) + " bytes");
        }
        std::copy(id.begin(), id.end(), serial.begin());
        return std::make_unique<TypeBCard>(serial);
    }
    return fail(problem, "card \"" + std::string(description) + "\": unknown kind \"" + std::string(kind) +
                             "\"; the kinds are " + std::string(kKinds));
}

std::optional<std::vector<std::unique_ptr<Card>>> parseField(std::string_view text, std::string* problem)
{
    std::vector<std::unique_ptr<Card>> cards;
    // Only the whole text "empty" means no cards. An empty text also gives none, because the loop
    // never runs.
    if (trim(text) == "empty") return cards;
    while (!text.empty()) {
        auto end = text.find(';');
        std::string_view one = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Empty pieces are skipped, so a trailing ';' or ';;' does no harm.
        if (one.empty()) continue;
        auto card = makeCard(one, problem);
        // The first bad card fails the whole list and keeps makeCard's problem text.
        if (!card) return std::nullopt;
        cards.push_back(std::move(card));
    }
    return cards;
}

bool placeField(VirtualReader& reader, std::string_view text, std::string* problem)
{
    // The list is parsed before the field is cleared, so a bad text leaves the reader's cards
    // unchanged.
    auto cards = parseField(text, problem);
    if (!cards) return false;
    reader.clearField();
    for (auto& card : *cards) reader.addCard(std::move(card));
    return true;
}

std::string fieldProblemText(std::string_view problem)
{
    return std::string(problem) + "\nexpected \"empty\" or cards separated by ';', each \"<kind> <serial hex>\" with kind " +
           std::string(kKinds) + ", e.g. \"classic1k A1B2C3D4; iso15693 0102030405060708\"";
}

std::unique_ptr<VirtualReader> readerFromEnvironment(const char* who)
{
    auto reader = std::make_unique<VirtualReader>();
    const char* field = std::getenv("READER_SIM_FIELD");
    std::string problem;
    // An unset or empty READER_SIM_FIELD gives an empty field. A bad one prints the reason with
    // the usage hint and yields no reader.
    if (field && *field && !placeField(*reader, field, &problem)) {
        std::fprintf(stderr, "%s: READER_SIM_FIELD: %s\n", who, fieldProblemText(problem).c_str());
        return nullptr;
    }
    // Tracing starts only when READER_SIM_TRACE is set and not empty.
    if (const char* trace = std::getenv("READER_SIM_TRACE"); trace && *trace) reader->traceTo(trace);
    return reader;
}

}  // namespace sim
