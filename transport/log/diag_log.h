// The tavi library's diagnostic log: "tavi.log" in the directory that was current when the
// library's entry routine last ran, written only while TAVIDebug is "1" (read at every call).
#pragma once

#include <ctime>
#include <string>

namespace reader::transport::diag {

// Builds the log path from the current directory; called by the library's entry routine.
void captureLogDirectory();

// The path the next line goes to (empty before the entry routine ran).
std::string logPath();

// Appends "<yyyy.mm.dd hh:mm:ss> " and the formatted message when the switch is on.
// Never throws and never reports a failure: the log cannot change a call's result.
void writeLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// --- platform part (diag_log_posix.cpp, diag_log_win32.cpp) ---
namespace platform {
char pathSeparator();
// The local time now.
bool localNow(std::tm& out);
// The whole current directory, however long; empty when it cannot be read.
std::string currentDirectory();
// True exactly when TAVIDebug holds the one-character text "1".
bool switchOn();
}  // namespace platform

}  // namespace reader::transport::diag
