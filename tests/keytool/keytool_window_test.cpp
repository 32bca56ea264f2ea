// The key-change utility's window: controls and defaults, the blinking result panel, the clock,
// the TIME field, the log's popup menu and saving the log as RTF.
#include "keytool_fixture.h"
#include "rtf_read_back.h"
#include "sim_reader.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QPlainTextEdit>
#include <QTimer>

using namespace keytool_test;
namespace colour = keytool::panel_colour;

class KeytoolWindow : public KeytoolTest {};

TEST_F(KeytoolWindow, ShowsTheFormsControlsWithTheirDefaults)
{
    EXPECT_EQ(window_->size(), QSize(750, 573));
    // Centred on the screen, give or take the window frame.
    const QPoint offCentre = window_->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    // Allows up to 8 pixels of Manhattan distance, so a window frame of a few pixels on each side
    // still counts as centred.
    EXPECT_LE(offCentre.manhattanLength(), 8) << offCentre.x() << "," << offCentre.y();
    EXPECT_EQ(window_->windowTitle(), "S50 Change Mirare KEY");
    EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(widget<QLabel>("Label8")->text(), "Change Mifare Key A and KeyB Code ");

    struct Text {
        const char* name;
        const char* text;
    } texts[] = {
        {"rcontrolb", "FF 07 80 69"}, {"miyao", "FF FF FF FF FF FF"}, {"rkeyb", "FF FF FF FF FF FF"},
        {"wcontrolb", "FF 07 80 69"}, {"keya", "3C 9E 51 D7 28 6B"}, {"wkeyb", "B7 4D 0E 92 C6 1A"},
        {"Edit1", "0"},              {"Edit5", ""},
    };
    // A name may be an editable combo box or a plain line edit. Each combo box holds the same
    // three keys as items, whatever its current text.
    for (const Text& t : texts) {
        auto* combo = window_->findChild<QComboBox*>(t.name);
        const QString shown = combo ? combo->currentText() : widget<QLineEdit>(t.name)->text();
        EXPECT_EQ(shown, t.text) << t.name;
        if (combo) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
            EXPECT_EQ(items, QStringList({"FF FF FF FF FF FF", "3C 9E 51 D7 28 6B", "B7 4D 0E 92 C6 1A"})) << t.name;
            EXPECT_TRUE(combo->isEditable()) << t.name;
        }
    }
    // These must exist and be visible, while the next four must exist but be hidden. A missing
    // child fails either check, because of the null test.
    for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4", "GroupBox5", "Button1", "Button2",
                             "CheckBox1", "ListBox1", "Panel1", "Memo1", "StatusBar1"})
        EXPECT_TRUE(window_->findChild<QWidget*>(name) && window_->findChild<QWidget*>(name)->isVisible()) << name;
    for (const char* name : {"ComboBox1", "ComboBox2", "Button4", "Edit5"})
        EXPECT_TRUE(window_->findChild<QWidget*>(name) && window_->findChild<QWidget*>(name)->isHidden()) << name;

    EXPECT_TRUE(widget<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_TRUE(widget<QRadioButton>("RadioButton3")->isChecked());
    EXPECT_FALSE(widget<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_TRUE(widget<QPlainTextEdit>("Memo1")->isReadOnly());

    auto* list = widget<QListWidget>("ListBox1");
    // 17 items: ALL first, then sectors 00 to 15. Row 1, sector 00, is current at start, not ALL.
    ASSERT_EQ(list->count(), 17);
    EXPECT_EQ(list->item(0)->text(), "ALL");
    EXPECT_EQ(list->item(1)->text(), "00");
    EXPECT_EQ(list->item(16)->text(), "15");
    EXPECT_EQ(list->currentRow(), 1);

    EXPECT_EQ(panelCaption(), "RESULT");
    EXPECT_EQ(panelColour(), colour::GradientActiveCaption);

    QStringList panels;
    for (auto* label : widget<QStatusBar>("StatusBar1")->findChildren<QLabel*>()) panels << label->text();
    // Exactly four labels. The second is left unchecked, and the fourth must show the date and the
    // running clock.
    ASSERT_EQ(panels.size(), 4);
    EXPECT_EQ(panels[0], " ");
    EXPECT_EQ(panels[2], "    TOOLS V1.2  2006.04");
    EXPECT_TRUE(panels[3].contains(QRegularExpression(QString(R"(^   \d{4}\.\d\d\.\d\d   %1   $)").arg(kTimePattern))))
        << panels[3].toStdString();
}


// The fields' texts show: a field whose font draws nothing (a missing font behind the
// family asked for) leaves the key boxes blank while their texts are right.
TEST_F(KeytoolWindow, FieldTextsShowInTheTextColour)
{
    for (const char* name : {"miyao", "keya", "wkeyb"}) {
        QLineEdit* field = widget<QComboBox>(name)->lineEdit();
        ASSERT_TRUE(field) << name;
        // Insets by 3 pixels to keep the frame out of the count. At least 10 pixels with the text
        // and none once it is cleared tie the count to the glyphs alone.
        const QRect inside = field->rect().adjusted(3, 3, -3, -3);
        EXPECT_GE(tools_test::inkPixels(*field, inside, QPalette::Text, QPalette::Base), 10) << name;
        const QString text = field->text();
        field->clear();
        EXPECT_EQ(tools_test::inkPixels(*field, inside, QPalette::Text, QPalette::Base), 0) << name << " (empty)";
        // Restores the text so the field is left as the form had it.
        field->setText(text);
    }
}
TEST_F(KeytoolWindow, ResultPanelBlinksFromStartUp)
{
    // Timer2 runs from start-up with a 600 ms period. Each flip must come within 1500 ms, so
    // seeing both flips proves the panel toggles both ways.
    EXPECT_TRUE(panelBlinking());
    EXPECT_EQ(widget<QTimer>("Timer2")->interval(), 600);
    const bool first = panelVisible();
    QTRY_COMPARE_WITH_TIMEOUT(panelVisible(), !first, 1500);
    QTRY_COMPARE_WITH_TIMEOUT(panelVisible(), first, 1500);
}

TEST_F(KeytoolWindow, ClickingASectorSetsThePanelWaiting)
{
    // A Read first turns the panel Lime, so the later check shows that choosing a sector resets
    // the panel.
    chooseSector("01");
    click("Button1");
    ASSERT_EQ(panelColour(), colour::Lime);
    chooseSector("ALL");
    EXPECT_EQ(panelCaption(), "waiting...");
    EXPECT_EQ(panelColour(), colour::GradientActiveCaption);
}

TEST_F(KeytoolWindow, TimeFieldTakesIntegersAndResetsEverythingElse)
{
    struct Case {
        const char* typed;
        const char* message;  // nullptr: no message box
        const char* after;
    } cases[] = {
        {"250", nullptr, "250"},
        {"-5", nullptr, "-5"},
        {"  $1F", nullptr, "  $1F"},
        {"abc", "abc  is error data!", "600"},
        {"12 ", "12   is error data!", "600"},
        {"99999999999", "99999999999  is error data!", "600"},
        {"", "the time can not equal to 0!", "600"},
    };
    auto* edit = widget<QLineEdit>("Edit1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts each case from 0, so the typed text is always a change.
        edit->setText("0");
        QString message;
        // The watcher keeps the text of one box and answers it with OK. A case that shows no box
        // leaves message empty.
        auto answer = answerMessageBox(message);
        edit->setText(c.typed);
        EXPECT_EQ(message, c.message ? c.message : "");
        // Integers, negatives and $-prefixed hex keep their text, leading blanks included.
        // Trailing blanks, other text, overflow and empty text show a box and reset the field to
        // 600.
        EXPECT_EQ(edit->text(), c.after);
    }
}

TEST_F(KeytoolWindow, PopupMenuClearsCopiesAndLeavesTheReadOnlyLogAlone)
{
    chooseSector("00");
    click("Button1");
    auto* log = widget<QPlainTextEdit>("Memo1");
    const QString before = log->toPlainText();
    ASSERT_FALSE(before.isEmpty());
    // Triggers the actions by object name, N1 to N7, without opening the menu.
    auto trigger = [this](const char* name) { widget<QMenu>("PopupMenu1")->findChild<QAction*>(name)->trigger(); };

    QStringList items;
    for (QAction* a : widget<QMenu>("PopupMenu1")->actions()) items << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, QStringList({"Clear", "Save", "Select all", "-", "Copy", "Paste", "Cut"}));

    // The clipboard is filled first, so the unchanged log after Paste and after Cut shows the
    // read-only log ignores both. Copy then takes the whole selection, and Clear still empties the
    // log.
    QApplication::clipboard()->setText("pasted");
    trigger("N5");  // Paste
    EXPECT_EQ(log->toPlainText(), before);
    trigger("N7");  // Select all
    trigger("N6");  // Cut
    EXPECT_EQ(log->toPlainText(), before);
    trigger("N4");  // Copy
    EXPECT_EQ(QApplication::clipboard()->text(), before);
    trigger("N1");  // Clear
    EXPECT_EQ(log->toPlainText(), "");
}

TEST_F(KeytoolWindow, SavesTheLogAsRtfUnderTheNameAsTyped)
{
    // A failure line in red and a success report.
    chooseSector("00");
    // The script answers only the first Read. The two clicks give one red no-reply line and a
    // success report, five non-blank lines in all.
    tools_test::simControl("script noreply");
    click("Button1");
    click("Button1");
    const QStringList logged = logLines().filter(QRegularExpression("\\S"));
    ASSERT_EQ(logged.size(), 5);

    QTemporaryDir dir;
    const QString path = dir.filePath("keys log");  // no extension
    QString title;
    // The file dialog is modal, so this answer runs from the dialog's own loop. It records the
    // title, types the path and presses Return.
    auto answer = whenModalOpens([&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_TRUE(files);
        title = files->windowTitle();
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    widget<QMenu>("PopupMenu1")->findChild<QAction*>("N2")->trigger();
    EXPECT_EQ(title, "Save as！");
    ASSERT_TRUE(QFile::exists(path));
    // Only the name as typed exists, so no extension is added.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files) == QStringList{"keys log"});
    // An RTF reader shows the lines (folding runs of blanks); the file keeps the blanks.
    QStringList readBack = tools_test::rtfLines(path), expected;
    for (QString& line : readBack) line = line.simplified();
    for (const QString& line : logged) expected << line.simplified();
    EXPECT_EQ(readBack, expected);
    // The no-reply line is red in the file as in the log.
    ASSERT_EQ(redLogLines().size(), 1);
    // Picks out the red text runs. Exactly one is allowed, the no-reply line.
    const QStringList red = tools_test::rtfTextIn(path, "#ff0000");
    ASSERT_EQ(red.size(), 1);
    EXPECT_EQ(red.front().simplified(), redLogLines().front().simplified());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // The last logged line must appear verbatim in Latin-1, so the blanks inside it are kept in
    // the file.
    EXPECT_TRUE(rtf.contains(logged.last().toLatin1())) << logged.last().toStdString();
}

TEST_F(KeytoolWindow, CancellingTheSaveWritesNothing)
{
    QTemporaryDir dir;
    // Points the dialog at the empty temporary directory before rejecting it, so any file written
    // would show up there.
    auto answer = whenModalOpens([&](QDialog* dialog) {
        qobject_cast<QFileDialog*>(dialog)->setDirectory(dir.path());
        dialog->reject();
    });
    widget<QMenu>("PopupMenu1")->findChild<QAction*>("N2")->trigger();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}
