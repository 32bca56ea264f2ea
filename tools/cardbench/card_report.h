// The card reports a reader sends unasked in active reading mode: 02, a card type code, the
// card id (its length set by the type).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cardbench {

struct CardReportType {
    std::uint8_t code;
    const char* firstLine;  // logged when a report of this type is found
    std::size_t idBytes;
    const char* idLabel;
};

// The type codes the workbench knows, or nothing.
const CardReportType* cardReportType(std::uint8_t code);

struct CardReport {
    const CardReportType* type;
    std::span<const std::uint8_t> id;  // type->idBytes bytes, within the bytes decoded
};

struct DecodedCardReports {
    std::vector<CardReport> reports;  // the complete reports, in the order received
    std::size_t consumed = 0;         // bytes at the front taken by them and by bytes between
                                      // them that cannot start a report
};

// Decodes the reports at the front of the received bytes. A report whose id has not all
// arrived stays unconsumed, to be completed by the bytes that follow; a byte that cannot start
// a known report (no 02, or 02 with an unknown type after it) is consumed, so that it does not
// hold up the reports behind it.
DecodedCardReports decodeCardReports(std::span<const std::uint8_t> received);

}  // namespace cardbench
