// The Qt helpers both desk tools' suites drive their windows with: find a control by its form
// name, click it as a user does, answer the next modal dialog, print texts readably.
#pragma once

#include <QObject>
#include <QPalette>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

class QAbstractButton;
class QTimer;
class QWidget;

// Readable texts in assertion messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tools_test {

// The control named `name` under `root`; a failed expectation when there is none.
template <typename W>
W* findControl(const QObject& root, const char* name)
{
    W* widget = root.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// A real mouse click near the control's left edge (on a check box's or radio's indicator).
// A control on a page that is not shown is clicked as the program clicks it.
void clickControl(QAbstractButton& control);

// The pixels of the picture of the widget's `area` nearer the palette's `ink` colour than its
// `paper` colour: some for a text that shows, none for one its font leaves blank.
int inkPixels(QWidget& widget, const QRect& area, QPalette::ColorRole ink, QPalette::ColorRole paper);

// Runs `action` on the next modal dialog once it is up, from the dialog's own event loop, for
// as long as the returned watcher lives.
std::unique_ptr<QTimer> whenModalOpens(std::function<void(QWidget*)> action);

// The same, watching for the next two seconds without a watcher to keep.
void whenModal(std::function<void(QWidget*)> action);

// Qt's offscreen platform (or READER_TEST_PLATFORM's), the application and GoogleTest: the
// suites' main().
int runSuite(int argc, char** argv, const QString& applicationName);

}  // namespace tools_test
