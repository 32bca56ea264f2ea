#include "tools/common/rtf_writer.h"

#include <QFile>
#include <QSaveFile>

namespace tools {

namespace {

void appendEscaped(std::string& out, const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
        } else if (u >= 0x80) {
            // RTF takes a signed 16-bit number; the escaped "?" is what readers without Unicode
            // show (a plain "?" makes some readers skip the character after it as well).
            out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "\\'3f";
        }
    }
}

}  // namespace

std::string rtfDocument(const QString& text, const QString& fontName)
{
    std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 ";
    appendEscaped(out, fontName);
    out += ";}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const auto lines = normalized.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        appendEscaped(out, lines[i]);
        if (i + 1 < lines.size()) out += "\\par\r\n";
    }
    out += "\\par\r\n}\r\n";
    return out;
}

bool saveRtf(const QString& path, const QString& text, const QString& fontName)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const std::string document = rtfDocument(text, fontName);
    file.write(document.data(), static_cast<qint64>(document.size()));
    return file.commit();
}

}  // namespace tools
