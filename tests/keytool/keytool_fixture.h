// The key-change utility's window on Qt's offscreen platform, driven as a user drives it:
// real clicks on its controls, found by the form's component names.
#pragma once

#include "tools/keytool/key_change_window.h"

#include "qt_helpers.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QTimer;

namespace keytool_test {

// "hh:mm:ss AM" or "... PM".
inline constexpr const char* kTimePattern = R"(\d\d:\d\d:\d\d [AP]M)";

class KeytoolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class W>
    W* widget(const char* objectName) const
    {
        return tools_test::findControl<W>(*window_, objectName);
    }

    void chooseSector(const QString& item);  // a click on the list item
    void click(const char* objectName);      // a click on a button or check box
    void setFieldText(const char* objectName, const QString& text);  // edit or combo box

    // The log's lines (its paragraphs), and those written in red.
    QStringList logLines() const;
    QStringList redLogLines() const;

    QString panelCaption() const;
    QColor panelColour() const;
    bool panelVisible() const;
    bool panelBlinking() const;  // Timer2 runs

    std::unique_ptr<keytool::KeyChangeWindow> window_;
};

// Runs `answer` on the next modal dialog once it is open, from the dialog's own event loop,
// for as long as the returned watcher lives.
std::unique_ptr<QTimer> whenModalOpens(std::function<void(QDialog*)> answer);

// Keeps the text of the next message box in `text` and answers it with OK.
std::unique_ptr<QTimer> answerMessageBox(QString& text);

}  // namespace keytool_test
