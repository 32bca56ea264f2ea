// What the tools' tests find differently per platform (test_platform_posix.cpp, _win32.cpp).
#pragma once

#include <QString>

namespace tools_test {

// What `unrtf --html` makes of the file. unrtf is a Linux program: under wine the suite's
// runner reads the file with it.
QString rtfAsHtml(const QString& path);

// A file that opens for writing but takes no bytes, as on a full disk.
QString fullDiskFile();

// The name a user picks in the workbench's port list for the port that the virtual reader's
// `serial open` answers: the pty's path here; on Windows the COM port's own name ("COM12"),
// before which the workbench puts the device prefix itself.
QString portAsChosen(const QString& port);

}  // namespace tools_test
