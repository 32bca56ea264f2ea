/*
 * Writes coloured paragraphs as an RTF document. rtfDocument first gathers every distinct run
 * colour into a colour table. It then writes the font table, the colour table and each paragraph,
 * with \cfN switches, escaping text through appendEscaped. saveRtf writes the result through
 * QSaveFile, so the target changes only when the whole write commits. plainParagraphs builds
 * uncoloured paragraphs from plain text.
 */
#include "tools/common/rtf_writer.h"

#include <QSaveFile>

#include <algorithm>
#include <cstdint>

namespace tools {

namespace {

void appendEscaped(std::string& out, const QString& text)
{
    // Control characters other than tab and the Unicode line separator, and DEL (0x7F), match no
    // branch and are dropped.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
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

std::vector<RtfParagraph> plainParagraphs(const QString& text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::vector<RtfParagraph> paragraphs;
    // split keeps empty parts, so a text that ends in a newline gives a final empty paragraph.
    for (const QString& line : normalized.split(u'\n')) paragraphs.push_back({{line, QColor()}});
    return paragraphs;
}

std::string rtfDocument(std::span<const RtfParagraph> paragraphs, const QString& fontName)
{
    // \cf0 is the reader's own colour; the table's entries count from 1, in order of use.
    std::vector<QRgb> colours;
    auto colourIndex = [&colours](const QColor& colour) -> std::size_t {
        if (!colour.isValid()) return 0;
        // rgb() always reports an opaque alpha, so colours that differ only in alpha share one
        // table entry.
        auto found = std::find(colours.begin(), colours.end(), colour.rgb());
        if (found == colours.end()) found = colours.insert(colours.end(), colour.rgb());
        return static_cast<std::size_t>(found - colours.begin()) + 1;
    };
    // This first pass only fills the table, so it can be written before any text. Lookups in the
    // second pass find each colour and add nothing.
    for (const RtfParagraph& paragraph : paragraphs)
        for (const RtfRun& run : paragraph) colourIndex(run.colour);

    std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 ";
    // The font name is escaped, so a brace in it cannot close the font table early.
    appendEscaped(out, fontName);
    out += ";}}\r\n";
    if (!colours.empty()) {
        out += "{\\colortbl ;";
        for (QRgb c : colours)
            out += "\\red" + std::to_string(qRed(c)) + "\\green" + std::to_string(qGreen(c)) + "\\blue" +
                   std::to_string(qBlue(c)) + ";";
        out += "}\r\n";
    }
    out += "\\viewkind4\\uc1\\pard\\f0\\fs20 ";

    std::size_t current = 0;
    for (const RtfParagraph& paragraph : paragraphs) {
        for (const RtfRun& run : paragraph) {
            const std::size_t index = colourIndex(run.colour);
            // A \cf switch is written only when the colour changes, so consecutive runs in one
            // colour share a single switch.
            if (index != current) {
                out += "\\cf" + std::to_string(index) + " ";
                current = index;
            }
            appendEscaped(out, run.text);
        }
        // Each paragraph ends in the reader's own colour, so a colour never runs past its line.
        if (current != 0) {
            out += "\\cf0";
            current = 0;
        }
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

bool saveRtf(const QString& path, std::span<const RtfParagraph> paragraphs, const QString& fontName)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const std::string document = rtfDocument(paragraphs, fontName);
    file.write(document.data(), static_cast<qint64>(document.size()));
    // commit returns false if the open file's write failed or the rename fails, and it discards
    // the temporary file, leaving any earlier file untouched.
    return file.commit();
}

}  // namespace tools
