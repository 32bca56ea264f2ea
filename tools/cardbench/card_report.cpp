/*
 * Recognises card reports in received bytes. Each type code that follows a report start is looked
 * up in a fixed table, which gives the id length and the lines to log. decodeCardReports walks the
 * bytes once and stops at the first incomplete report, so the caller can keep the unconsumed tail
 * and append later bytes to it.
 */
#include "tools/cardbench/card_report.h"

#include "protocol/codes.h"

#include <array>

namespace cardbench {

namespace {

using reader::ReportedCard;

// Five known types, with ids of 4, 7, 4, 8 and 8 bytes in table order.
constexpr std::array<CardReportType, 5> types{{
    {.code = code(ReportedCard::Classic), .firstLine = "检测到S50/S70卡", .idBytes = 4, .idLabel = "卡的ID号码为： "},
    {.code = code(ReportedCard::Ultralight), .firstLine = "检测到Ultralight/desfire卡", .idBytes = 7, .idLabel = "卡的ID号码为： "},
    {.code = code(ReportedCard::TypeB), .firstLine = "检测到ISO 14443 B卡", .idBytes = 4, .idLabel = "卡的ID号码为： "},
    {.code = code(ReportedCard::ResidentId), .firstLine = "中华人民共和国第二代身份证..", .idBytes = 8,
     .idLabel = "身份证卡的ID号码为： "},
    {.code = code(ReportedCard::Iso15693), .firstLine = "检测到ISO 15693卡", .idBytes = 8, .idLabel = "卡的ID号码为： "},
}};

}  // namespace

const CardReportType* cardReportType(std::uint8_t code)
{
    // A linear search that returns the first entry whose code matches, or nullptr for any other
    // code.
    for (const auto& t : types)
        if (code == t.code) return &t;
    return nullptr;
}

DecodedCardReports decodeCardReports(std::span<const std::uint8_t> received)
{
    DecodedCardReports out;
    std::size_t at = 0;
    while (at < received.size()) {
        const std::span<const std::uint8_t> rest = received.subspan(at);
        if (rest[0] != reader::ReportStart) {
            ++at;
            continue;
        }
        if (rest.size() < 2) break;  // the type code is still to come
        const CardReportType* type = cardReportType(rest[1]);
        // Only the start byte is skipped, so the unknown code after it is examined next as a
        // possible start.
        if (!type) {
            ++at;
            continue;
        }
        // Example: a Classic report is 2 + 4 = 6 bytes. The seven bytes 02, the Classic code, four
        // id bytes and 02 give one report and consumed 6, and the lone 02 is left for later.
        const std::size_t size = 2 + type->idBytes;
        if (rest.size() < size) break;  // the rest of the id is still to come
        out.reports.push_back({type, rest.subspan(2, type->idBytes)});
        at += size;
    }
    out.consumed = at;
    return out;
}

}  // namespace cardbench
