/*
 * Fixture code for the workbench window tests. Each test resets the reader and shows a fresh main
 * window, then drives its controls by object name. It compares the request frames recorded by the
 * simulated library and the new log lines, with clock times turned into T, against expectations.
 * Timers either keep a fault scripted or wait for a request count before acting; TearDown drops
 * them before the window. runCases repeats one pattern for each button: clear the requests, mark
 * the log, click, then check the single frame and the lines.
 */
#include "cardbench_fixture.h"

#include "tools/cardbench/log_pane.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace tools_test {

QString u8(const char* text) { return QString::fromUtf8(text); }

QString withTimeAsT(const QString& line)
{
    // Matches 12-hour times such as 09:30:00 AM, with hours 01 to 12 only.
    static const QRegularExpression time(QStringLiteral("(0[1-9]|1[0-2]):[0-5]\\d:[0-5]\\d (AM|PM)"));
    QString copy = line;
    return copy.replace(time, QStringLiteral("T"));
}

void CardbenchTest::SetUp()
{
    resetReader();
    window = std::make_unique<cardbench::MainWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void CardbenchTest::unplugReader()
{
    simControl("script shortwrite");
    unplugged_ = std::make_unique<QTimer>();
    // The short write is scripted again every 5 ms until plugReader destroys the timer.
    QObject::connect(unplugged_.get(), &QTimer::timeout, [] { simControl("script shortwrite"); });
    unplugged_->start(5);
}

void CardbenchTest::plugReader()
{
    unplugged_.reset();
    simControl("script clear");
    resetReader();
}

void CardbenchTest::whenRequests(std::size_t count, std::function<void()> action)
{
    auto watch = std::make_unique<QTimer>();
    QTimer* timer = watch.get();
    QObject::connect(timer, &QTimer::timeout, [timer, count, action] {
        // The action runs once, on the first tick that sees at least count requests. The timer
        // stays in watches_ until TearDown.
        if (requests().size() < count) return;
        timer->stop();
        action();
    });
    timer->start(5);
    watches_.push_back(std::move(watch));
}

void CardbenchTest::TearDown()
{
    watches_.clear();
    unplugged_.reset();
    window.reset();
    QApplication::processEvents();
}

void CardbenchTest::click(const char* name)
{
    if (auto* control = find<QAbstractButton>(name)) clickControl(*control);
}

void CardbenchTest::setText(const char* name, const QString& text)
{
    if (auto* edit = find<QLineEdit>(name)) edit->setText(text);
}

QStringList expectedLines(const std::vector<const char*>& lines, const QString& replyHex)
{
    QStringList out;
    for (const char* line : lines) {
        QString text = u8(line);
        static const QRegularExpression stretch(QStringLiteral("%(\\d+)-(-?\\d+)%"));
        if (auto m = stretch.match(text); m.hasMatch()) {
            const int first = m.captured(1).toInt(), last = m.captured(2).toInt();
            // %F-L% becomes reply bytes F to L as hex. A negative L runs to just before the BCC
            // and end byte; e.g. %4--1% on a 14-digit reply gives mid(8, 2), byte 4.
            const qsizetype to = last < 0 ? replyHex.size() - 4 : 2 * (last + 1);
            text.replace(m.capturedStart(), m.capturedLength(), replyHex.mid(2 * first, to - 2 * first));
        }
        out << text;
    }
    return out;
}

void CardbenchTest::runCases(int page, const std::vector<ButtonCase>& cases)
{
    selectPage(page);
    for (const ButtonCase& c : cases) {
        simControl("requests clear");
        newLogLines();
        click(c.button);
        // Each button must send exactly one frame.
        EXPECT_EQ(requests(), std::vector<std::string>{compact(c.frame)}) << c.button;
        const QString reply = QString::fromStdString(simControl("last reply"));
        EXPECT_EQ(newLogLines(), expectedLines(c.lines, reply)) << c.button;
    }
}

void CardbenchTest::selectPage(int index)
{
    find<QTabWidget>("PageControl1")->setCurrentIndex(index);
}

QStringList CardbenchTest::logLines() const
{
    QStringList lines = window->logPane().toPlainText().split(u'\n');
    for (QString& line : lines) line = withTimeAsT(line);
    return lines;
}

QStringList CardbenchTest::newLogLines()
{
    QStringList lines = logLines();
    // An empty pane splits into one empty string. Counting it as zero lines keeps seenLines_ right
    // once text arrives.
    if (lines == QStringList{QString()}) lines.clear();
    QStringList fresh = lines.mid(seenLines_);
    seenLines_ = lines.size();
    return fresh;
}

void CardbenchTest::after(int ms, std::function<void()> action)
{
    QTimer::singleShot(ms, std::move(action));
}

}  // namespace tools_test

int main(int argc, char** argv) { return tools_test::runSuite(argc, argv, QStringLiteral("RFID")); }
