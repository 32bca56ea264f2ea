#include "tools/cardbench/card_report.h"

#include <array>

namespace cardbench {

namespace {

constexpr std::string_view reportStart = "02";

constexpr std::array<CardReportType, 5> types{{
    {"01", "检测到S50/S70卡", 4, "卡的ID号码为： "},
    {"02", "检测到Ultralight/desfire卡", 7, "卡的ID号码为： "},
    {"03", "检测到ISO 14443 B卡", 4, "卡的ID号码为： "},
    {"04", "中华人民共和国第二代身份证..", 8, "身份证卡的ID号码为： "},
    {"05", "检测到ISO 15693卡", 8, "卡的ID号码为： "},
}};

}  // namespace

const CardReportType* cardReportType(std::string_view code)
{
    for (const auto& t : types)
        if (code == t.code) return &t;
    return nullptr;
}

DecodedCardReports decodeCardReports(std::string_view hex)
{
    DecodedCardReports out;
    std::size_t at = 0;
    while (hex.size() - at >= 2) {
        std::string_view rest = hex.substr(at);
        if (rest.substr(0, 2) != reportStart) {
            at += 2;
            continue;
        }
        if (rest.size() < 4) break;  // the type code is still to come
        const CardReportType* type = cardReportType(rest.substr(2, 2));
        if (!type) {
            at += 2;
            continue;
        }
        const std::size_t size = 4 + 2 * type->idBytes;
        if (rest.size() < size) break;  // the rest of the id is still to come
        out.reports.push_back({type, std::string(rest.substr(4, 2 * type->idBytes))});
        at += size;
    }
    out.consumed = at;
    return out;
}

}  // namespace cardbench
