// What both desk tools offer ready-made: the preset keys, the transport access bytes, the baud
// rates the reader takes, and a command or code byte as the two hex digits a command text holds.
#pragma once

#include "protocol/codes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace tools {

inline constexpr const char* kTransportKey = "FF FF FF FF FF FF";
// The transport key first, then the two keys the key-change utility writes by default.
inline constexpr std::array<const char*, 3> kPresetKeys = {kTransportKey, "3C 9E 51 D7 28 6B", "B7 4D 0E 92 C6 1A"};
// Key A and Key B readable and writable with Key A: a card's access bytes as delivered.
inline constexpr const char* kTransportAccessBytes = "FF 07 80 69";

// A byte as two uppercase hexadecimal digits.
inline QString byteText(std::uint8_t byte) { return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(); }
inline QString commandText(reader::Command command) { return byteText(reader::code(command)); }
template <typename Code>
QString codeText(Code code)
{
    return byteText(static_cast<std::uint8_t>(code));
}

// The baud rates of the reader's baud-rate codes, in code order: "9600" ... "115200".
inline QStringList baudRateItems()
{
    QStringList items;
    for (std::uint8_t code = 0; std::optional<unsigned> baud = reader::baudForCode(code); ++code)
        items << QString::number(*baud);
    return items;
}

// BaudRateCode of a baud text as typed: its two digits, or empty for a text that is none of
// the reader's baud rates exactly.
inline QString baudRateCodeText(const QString& baud)
{
    if (!baudRateItems().contains(baud)) return {};
    const std::optional<reader::BaudRateCode> code = reader::codeForBaud(baud.toUInt());
    return code ? codeText(*code) : QString();
}

}  // namespace tools
