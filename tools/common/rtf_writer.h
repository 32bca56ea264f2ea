// Saving a log pane as a rich-text document, as the tools' log panes save themselves.
#pragma once

#include <QString>

#include <string>

namespace tools {

// An RTF document holding the plain text: one paragraph per line, characters beyond ASCII as
// \uN escapes (so Chinese text survives any reader's code page), \ { } escaped.
std::string rtfDocument(const QString& text, const QString& fontName);

// Writes the document to `path` as named (no extension added, an existing file replaced).
// False when the file cannot be written.
bool saveRtf(const QString& path, const QString& text, const QString& fontName);

}  // namespace tools
