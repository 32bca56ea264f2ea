// The card reports a reader sends unasked in active reading mode, as the workbench reads them
// from the received bytes' hexadecimal text: 02, a card type code, the card id (its length set
// by the type).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardbench {

struct CardReportType {
    const char* code;       // two uppercase hex digits
    const char* firstLine;  // logged when a report of this type is found
    std::size_t idBytes;
    const char* idLabel;
};

// The type codes the workbench knows, or nothing.
const CardReportType* cardReportType(std::string_view code);

struct CardReport {
    const CardReportType* type;
    std::string id;  // 2 * type->idBytes hex digits
};

struct DecodedCardReports {
    std::vector<CardReport> reports;  // the complete reports, in the order received
    std::size_t consumed = 0;         // characters at the front taken by them and by bytes between
                                      // them that cannot start a report
};

// Decodes the reports at the front of a text of received bytes (two hex digits per byte).
// A report whose id has not all arrived stays unconsumed, to be completed by the bytes that
// follow; a byte that cannot start a known report (no 02, or 02 with an unknown type after
// it) is consumed, so that it does not hold up the reports behind it.
DecodedCardReports decodeCardReports(std::string_view hex);

}  // namespace cardbench
