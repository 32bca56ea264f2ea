/*
 * Linux side: unrtf runs directly, /dev/full plays the full disk, and a pty path is chosen as is.
 */
#include "test_platform.h"

#include "tests/support/commands.h"

namespace tools_test {

QString rtfAsHtml(const QString& path)
{
    return QString::fromUtf8(test_support::runCommand("unrtf --html '" + path.toStdString() + "' 2>/dev/null"));
}

QString fullDiskFile() { return QStringLiteral("/dev/full"); }

QString portAsChosen(const QString& port) { return port; }

}  // namespace tools_test
