// The tools' suites run under wine here.
#include "test_platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace tools_test {

// unrtf runs outside wine: the suite's runner (tests/sim/wine_suite_run.sh) turns each <n>.rtf
// put in the folder READER_TEST_UNRTF_DROP names into <n>.html, unrtf's HTML of it.
QString rtfAsHtml(const QString& path)
{
    const QString drop = qEnvironmentVariable("READER_TEST_UNRTF_DROP");
    if (drop.isEmpty()) {
        ADD_FAILURE() << "READER_TEST_UNRTF_DROP names no folder: run the suite through wine_suite_run.sh";
        return {};
    }
    static int requests = 0;
    const QString name = QDir(drop).filePath(QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++requests));
    // Renamed once whole, so that the runner never reads half a file.
    if (!QFile::copy(path, name + ".incoming") || !QFile::rename(name + ".incoming", name + ".rtf")) {
        ADD_FAILURE() << "cannot hand " << path.toStdString() << " to the runner's unrtf in " << drop.toStdString();
        return {};
    }
    QFile html(name + ".html");
    for (QDeadlineTimer deadline(20000); !html.exists(); QThread::msleep(20)) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "the runner's unrtf did not answer for " << path.toStdString();
            return {};
        }
    }
    html.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(html.readAll());
    html.remove();
    return text;
}

// Windows has no such file; wine's drive Z: reaches the Linux one.
QString fullDiskFile() { return QStringLiteral("Z:/dev/full"); }

QString portAsChosen(const QString& port)
{
    const QString device = QStringLiteral("\\\\.\\");
    return port.startsWith(device) ? port.mid(device.size()) : port;
}

}  // namespace tools_test
