// The main window: start state, status bar clock, menus, skins, help box, the log pane's
// popup menu and the saved log read back by a real RTF reader.
#include "cardbench_fixture.h"
#include "rtf_read_back.h"

#include "tools/cardbench/log_pane.h"
#include "tools/cardbench/skins.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace tools_test;


// Checks the window as it first comes up: title, size, position, the six pages with tabs on the
// first three only, the address list, the hidden group box, the empty log and the status bar
// panels.
TEST_F(CardbenchTest, StartsOnTheKeyChangePageWithAnEmptyLog)
{
    EXPECT_EQ(window->windowTitle(), u8("修改卡密码 2017.09"));
    EXPECT_EQ(window->size(), QSize(858, 651));
    // Centred on the screen, give or take the window frame.
    const QPoint offCentre = window->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    // The Manhattan length adds the x and y offsets, so a frame shift of 3 across and 5 down still
    // passes at 8, while 5 and 4 would fail.
    EXPECT_LE(offCentre.manhattanLength(), 8) << offCentre.x() << "," << offCentre.y();
    auto* pages = find<QTabWidget>("PageControl1");
    ASSERT_EQ(pages->count(), 6);
    EXPECT_EQ(pages->currentIndex(), 0);
    const char* captions[] = {"修改卡密码设置", "系统命令", "S50/S70", "Ultralight", "ISO14443B", "ISO15693"};
    const char* sheets[] = {"TabSheet1", "TabSheet4", "TabSheet2", "TabSheet3", "TabSheet5", "TabSheet6"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pages->tabText(i), u8(captions[i]));
        EXPECT_EQ(pages->widget(i)->objectName(), sheets[i]);
        // Pages 3 to 5 exist in the widget but report no visible tab.
        EXPECT_EQ(pages->isTabVisible(i), i < 3) << i;
    }
    EXPECT_EQ(find<QComboBox>("setadd")->currentText(), "00");
    EXPECT_EQ(find<QComboBox>("setadd")->count(), 33);
    // isVisibleTo asks about the window itself, so the group box counts as hidden whether or not
    // the window is on screen yet.
    EXPECT_FALSE(find("GroupBox1")->isVisibleTo(window.get()));
    EXPECT_TRUE(window->logPane().toPlainText().isEmpty());

    EXPECT_EQ(find<QLabel>("StatusPanel0")->text(), "  RFID");
    EXPECT_EQ(find<QLabel>("StatusPanel2")->text(), u8(" 修改卡密码 V 2.0"));
    // The clock panel stays empty until the first tick, one second after the start.
    {
        // A window built here has had no time to tick, so its clock panel must still be empty; the
        // fixture's window may already show a time.
        cardbench::MainWindow fresh;
        EXPECT_TRUE(fresh.findChild<QLabel*>("StatusPanel3")->text().isEmpty());
    }
    auto* clock = find<QLabel>("StatusPanel3");
    // Polls for up to 3000 ms, leaving room around the one-second first tick on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!clock->text().isEmpty(), 3000);
    // Three spaces, a dotted four-two-two digit date, three spaces, a 12-hour time with AM or PM,
    // three spaces: an hour of 00 or 13 fails, 01 to 12 passes.
    static const QRegularExpression pattern(
        QStringLiteral("^   \\d{4}\\.\\d{2}\\.\\d{2}   (0[1-9]|1[0-2]):[0-5]\\d:[0-5]\\d (AM|PM)   $"));
    EXPECT_TRUE(pattern.match(clock->text()).hasMatch()) << clock->text().toStdString();
}

TEST_F(CardbenchTest, SixSkinsTheFifthAtStart)
{
    // Skins are counted from 0, so index 4 is the fifth.
    EXPECT_EQ(cardbench::currentSkin(), 4);
    EXPECT_EQ(cardbench::skinName(4), "Skin5");
    QStringList sheets;
    const char* items[] = {"N11", "N12", "N13", "N14", "N51", "N61"};
    for (int i = 0; i < 6; ++i) {
        // The six menu items select skins 0 to 5 in order, and each replaces the application's
        // style sheet.
        find<QAction>(items[i])->trigger();
        EXPECT_EQ(cardbench::currentSkin(), i);
        sheets << qApp->styleSheet();
    }
    // Six distinct entries in the set show that no two skins share a sheet.
    EXPECT_EQ(QSet<QString>(sheets.begin(), sheets.end()).size(), 6);
    find<QAction>("N13")->trigger();
    // Skin names differ in case: index 2 is "skin3", while index 4 is "Skin5".
    EXPECT_EQ(cardbench::skinName(cardbench::currentSkin()), "skin3");
    // The style sheet belongs to qApp and would otherwise carry over into later tests.
    cardbench::applySkin(cardbench::kStartSkin);
}

TEST_F(CardbenchTest, HelpBoxShowsEachTime)
{
    // Two rounds show that the box appears on every trigger, not just the first.
    for (int time = 0; time < 2; ++time) {
        QString caption, line;
        whenModal([&](QWidget* modal) {
            caption = modal->windowTitle();
            if (auto* label = modal->findChild<QLabel*>("Label1")) line = label->text();
            EXPECT_EQ(modal->objectName(), "Form2");
            EXPECT_EQ(modal->size(), QSize(448, 261));
            static_cast<QDialog*>(modal)->accept();
        });
        find<QAction>("N5")->trigger();
        EXPECT_EQ(caption, "RFID") << time;
        // The label's trailing spaces are part of the expected text.
        EXPECT_EQ(line, u8("USB 读卡器智能设置              ")) << time;
    }
}

TEST_F(CardbenchTest, LogPopupMenuEditsAndSavesTheLogAsRtf)
{
    cardbench::WorkbenchLogPane& log = window->logPane();
    log.addLine(u8("扇区0密码修改成功   10:00:00 AM"));
    log.addLine(u8("修改卡密码已经完成\r\n"));
    // Each addLine ends its line with one "\n", and a trailing "\r\n" in the input adds no empty
    // line.
    EXPECT_EQ(log.toPlainText(), u8("扇区0密码修改成功   10:00:00 AM\n修改卡密码已经完成\n"));
    auto action = [&](const char* name) { find<QAction>(name)->trigger(); };
    auto* popup = find<QMenu>("PopupMenu1");
    QStringList captions;
    for (QAction* a : popup->actions()) captions << a->text();
    // The empty captions are the separators.
    EXPECT_EQ(captions, QStringList({u8("清空"), u8("保存"), "", u8("撤消"), u8("全选"), "", u8("剪切"), u8("复制"),
                                     u8("粘贴...")}));

    // Save: the dialog's title, the name typed, no extension added, RTF whatever the name.
    QTemporaryDir dir;
    // The ".txt" name is kept as typed, even though the content written is RTF.
    const QString path = dir.filePath("log.txt");
    QString title;
    whenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(path);
        static_cast<QDialog*>(modal)->accept();
    });
    action("MenuItem2");
    EXPECT_EQ(title, u8("保存接收数据！"));
    {
        QFile saved(path);  // closed again before the file is removed, which Windows refuses while it is open
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // "{\rtf1" is the header every RTF document starts with.
        EXPECT_TRUE(saved.readAll().startsWith("{\\rtf1"));
    }
    // Read back through an RTF reader, the three spaces before the time come out as one.
    EXPECT_EQ(rtfLines(path), QStringList({u8("扇区0密码修改成功 10:00:00 AM"), u8("修改卡密码已经完成")}));

    // Cancelling writes nothing.
    whenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    // The file is removed first, so its presence after a cancel would mean a write happened
    // anyway.
    QFile::remove(path);
    action("MenuItem2");
    EXPECT_FALSE(QFile::exists(path));

    // From here the log's state tracks each action: after the first two the clipboard holds the
    // whole log; the third empties the log, the fourth restores it, MenuItem1 empties it again,
    // and the last puts the copied text back.
    action("N20");
    action("N18");
    // Paragraph separators in the clipboard text are mapped to "\n" before comparing with the
    // plain text.
    EXPECT_EQ(QApplication::clipboard()->text().replace(QChar::ParagraphSeparator, u'\n'), log.toPlainText());
    action("N17");
    EXPECT_TRUE(log.toPlainText().isEmpty());
    action("N15");
    EXPECT_FALSE(log.toPlainText().isEmpty());
    action("MenuItem1");
    EXPECT_TRUE(log.toPlainText().isEmpty());
    action("N19");
    EXPECT_TRUE(log.toPlainText().contains(u8("修改卡密码已经完成")));
}


// Pages 3 to 5 have no tab: no key or wheel of the user's reaches them, only the program's code.
TEST_F(CardbenchTest, TheUserCannotReachThePagesWithoutTabs)
{
    auto* pages = find<QTabWidget>("PageControl1");
    QTabBar* tabs = pages->tabBar();
    const auto shownPage = [&] { return pages->currentIndex(); };

    selectPage(2);
    auto* edit = find<QLineEdit>("Edit3");
    edit->setFocus();
    // Ctrl+Tab from page 2 wraps round to page 0, skipping pages 3 to 5.
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(shownPage(), 0) << "Ctrl+Tab on the S50/S70 page";

    find<QLineEdit>("Edit23")->setFocus();
    // Ctrl+Shift+Tab from page 0 wraps back to page 2, the last page with a tab.
    QTest::keyClick(find<QLineEdit>("Edit23"), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shownPage(), 2) << "Ctrl+Shift+Tab on page 0";

    tabs->setFocus();
    // Right on the last visible tab does not move on to hidden page 3.
    QTest::keyClick(tabs, Qt::Key_Right);
    EXPECT_EQ(shownPage(), 2) << "Right on the tab bar from S50/S70";
    QTest::keyClick(tabs, Qt::Key_Home);
    // Home then End ends on page 2, the last visible tab.
    QTest::keyClick(tabs, Qt::Key_End);
    EXPECT_EQ(shownPage(), 2) << "End on the tab bar";

    for (int step = 0; step < 8; ++step) {
        const QPoint at = tabs->tabRect(pages->currentIndex()).center();
        // An angle delta of -120 is one standard wheel notch, sent over the current tab eight
        // times.
        QWheelEvent down(at, tabs->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs, &down);
        EXPECT_LT(shownPage(), 3) << "wheel, step " << step;
    }

    // The program's own code still selects them; their controls stay usable.
    selectPage(4);
    EXPECT_EQ(shownPage(), 4);
    EXPECT_TRUE(find("Button31")->isEnabled());

    // No caption of a hidden tab shows behind the tab row: the bar looks the same whichever of
    // those pages is shown.
    const QImage withTypeB = tabs->grab().toImage();
    // The grabbed images are compared pixel for pixel.
    selectPage(3);
    EXPECT_EQ(tabs->grab().toImage(), withTypeB) << "Ultralight against ISO14443B";
    selectPage(5);
    EXPECT_EQ(tabs->grab().toImage(), withTypeB) << "ISO15693 against ISO14443B";
}
