/*
 * Drives the key-change window as a user would for the Change Key suite. SetUp resets the
 * simulated reader before it builds and shows a fresh window, and TearDown destroys that window,
 * so each test starts from the same state. Helpers find widgets by object name, click list items
 * and buttons through real input, and set combo or line-edit text. They also read back the log,
 * its red lines and the status panel. The modal helpers answer a dialog once it opens, and the
 * message-box helper captures the box's text.
 */
#include "keytool_fixture.h"

#include "sim_reader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QTimer>

namespace keytool_test {

void KeytoolTest::SetUp()
{
    tools_test::resetReader();
    window_ = std::make_unique<keytool::KeyChangeWindow>();
    window_->show();
}

void KeytoolTest::TearDown()
{
    window_.reset();
}

void KeytoolTest::chooseSector(const QString& item)
{
    auto* list = widget<QListWidget>("ListBox1");
    const auto found = list->findItems(item, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << item.toStdString();
    list->scrollToItem(found.front());
    // Scrolled into view first, so the click at the item's centre lands on it and goes through the
    // list's own mouse handling.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    ASSERT_EQ(list->currentItem(), found.front());
}

void KeytoolTest::click(const char* objectName)
{
    auto* button = widget<QAbstractButton>(objectName);
    ASSERT_TRUE(button);
    tools_test::clickControl(*button);
}

void KeytoolTest::setFieldText(const char* objectName, const QString& text)
{
    // A combo box with that name takes the text; a line edit must exist only when there is no such
    // combo box.
    if (auto* combo = window_->findChild<QComboBox*>(objectName)) {
        combo->setEditText(text);
        return;
    }
    auto* edit = widget<QLineEdit>(objectName);
    ASSERT_TRUE(edit);
    edit->setText(text);
}

QStringList KeytoolTest::logLines() const
{
    return widget<QPlainTextEdit>("Memo1")->toPlainText().split(u'\n');
}

QStringList KeytoolTest::redLogLines() const
{
    QStringList red;
    for (QTextBlock b = widget<QPlainTextEdit>("Memo1")->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().isEmpty()) continue;
        const auto fragments = b.textFormats();
        // A line counts as red when its first format run is drawn in the panel's red; empty lines
        // are skipped.
        if (!fragments.isEmpty() && fragments.front().format.foreground().color() == keytool::panel_colour::Red)
            red << b.text();
    }
    return red;
}

QString KeytoolTest::panelCaption() const { return widget<QLabel>("Panel1")->text(); }
QColor KeytoolTest::panelColour() const { return widget<QLabel>("Panel1")->palette().color(QPalette::Window); }
bool KeytoolTest::panelVisible() const { return widget<QLabel>("Panel1")->isVisible(); }
bool KeytoolTest::panelBlinking() const { return widget<QTimer>("Timer2")->isActive(); }

std::unique_ptr<QTimer> whenModalOpens(std::function<void(QDialog*)> answer)
{
    return tools_test::whenModalOpens([answer](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_TRUE(dialog);
        answer(dialog);
    });
}

std::unique_ptr<QTimer> answerMessageBox(QString& text)
{
    // The text is written through a reference, so the caller's string must outlive the returned
    // timer.
    return whenModalOpens([&text](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_TRUE(box);
        text = box->text();
        box->accept();
    });
}

}  // namespace keytool_test

int main(int argc, char** argv) { return tools_test::runSuite(argc, argv, "Change Key"); }
