// Message texts for the reader's error codes, looked up by the code's text.
#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace tools {

struct ErrorText {
    const char* code;     // compared whole and exactly with the code text
    const char* message;  // UTF-8
};

// The first entry whose code equals `code`; empty for none, for "" and for "00".
QString errorMessage(std::span<const ErrorText> table, QStringView code);

// The workbench's texts (mostly Chinese).
std::span<const ErrorText> workbenchErrorTexts();

// The key-change utility's texts (English).
std::span<const ErrorText> keytoolErrorTexts();

}  // namespace tools
