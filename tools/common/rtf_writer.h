// Saving a log pane as a rich-text document, as the tools' log panes save themselves.
#pragma once

#include <QColor>
#include <QString>

#include <span>
#include <string>
#include <vector>

namespace tools {

// A piece of a paragraph in one colour; an invalid colour is the reader's own text colour.
struct RtfRun {
    QString text;
    QColor colour;
};
using RtfParagraph = std::vector<RtfRun>;

// Plain text as paragraphs, one per line (CR LF or LF), with no colour.
std::vector<RtfParagraph> plainParagraphs(const QString& text);

// An RTF document holding the paragraphs: the colours in a colour table, characters beyond
// ASCII as \uN escapes (so Chinese text survives any reader's code page), \ { } escaped.
std::string rtfDocument(std::span<const RtfParagraph> paragraphs, const QString& fontName);

// Writes the document to `path` as named (no extension added, an existing file replaced).
// False when the file cannot be written.
bool saveRtf(const QString& path, std::span<const RtfParagraph> paragraphs, const QString& fontName);

}  // namespace tools
