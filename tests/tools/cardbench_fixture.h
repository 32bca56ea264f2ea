// The workbench's main window against the simulated reader: find widgets by their form names,
// click them, read the log pane with its times made checkable.
#pragma once

#include "tools/cardbench/main_window.h"

#include "qt_helpers.h"
#include "sim_reader.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace tools_test {

// One button of a page: the frame it sends and the report it logs.
struct ButtonCase {
    const char* button;
    const char* frame;               // spaced hex
    std::vector<const char*> lines;  // the report, the time as "T"; "%a-b%" reply bytes a to b
};

// The report lines of a case, "%a-b%" filled from the reply (b = -1: up to the BCC).
QStringList expectedLines(const std::vector<const char*>& lines, const QString& replyHex);

class CardbenchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    template <typename W = QWidget>
    W* find(const char* name) const
    {
        return findControl<W>(*window, name);
    }
    // A real mouse click on the control, as a user's.
    void click(const char* name);
    void setText(const char* name, const QString& text);
    void selectPage(int index);
    // Clicks each case's button on the page, checks the one frame it sent and its report.
    void runCases(int page, const std::vector<ButtonCase>& cases);

    // The log pane's lines; every time of day replaced by "T".
    QStringList logLines() const;
    // The log pane's lines added since the last call.
    QStringList newLogLines();

    // No device from now on: every write is refused (re-armed while the window waits).
    void unplugReader();
    void plugReader();

    // Runs `action` once the virtual reader has received `count` requests (polled while the
    // window waits), so that loops are ended by what they did, not by the machine's speed.
    void whenRequests(std::size_t count, std::function<void()> action);

    // Runs `action` `ms` from now, during whatever wait the window is in.
    static void after(int ms, std::function<void()> action);

    std::unique_ptr<cardbench::MainWindow> window;

private:
    qsizetype seenLines_ = 0;
    std::unique_ptr<QTimer> unplugged_;
    std::vector<std::unique_ptr<QTimer>> watches_;
};

// The text with its time of day ("hh:mm:ss AM/PM") replaced by "T"; exactly one is expected.
QString withTimeAsT(const QString& line);
QString u8(const char* text);

}  // namespace tools_test
