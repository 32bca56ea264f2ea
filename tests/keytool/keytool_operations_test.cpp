// Read, Write and AUTO against the virtual reader's MIFARE Classic 1K card: the frames that go
// out, the log lines, the result panel, and the trailer guard.
#include "keytool_fixture.h"
#include "sim_reader.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QPlainTextEdit>

using namespace keytool_test;
using tools_test::compact;
using tools_test::requests;
using tools_test::simControl;
namespace colour = keytool::panel_colour;

namespace {

// Every trailer of the card under test starts with this key, so Read with the form's default
// present key succeeds on every sector.
const QString kTransportKey = "FF FF FF FF FF FF";
const QString kNewKeyA = "3C 9E 51 D7 28 6B";  // the form's default new keys
const QString kNewKeyB = "B7 4D 0E 92 C6 1A";

// Anchors the pattern at both ends, so a pattern matches a line only as a whole and never a longer
// line that merely contains it.
QRegularExpression exactly(const QString& pattern)
{
    return QRegularExpression("^" + pattern + "$");
}

// Lines of the log that match the pattern, whole.
QStringList matching(const QStringList& lines, const QString& pattern)
{
    // Because the match is whole-line, a count of 1 also rules out the same text turning up a
    // second time inside another line.
    return lines.filter(exactly(pattern));
}

// Runs `step` each time the log changes, from inside the operation that changed it.
class OnLogChange {
public:
    // Connects a functor within one thread, so `step` runs synchronously on each textChanged while
    // the clicked operation is still in its loop. This lets a test act between the sectors of a
    // single click.
    OnLogChange(QPlainTextEdit* log, std::function<void()> step)
        : connection_(QObject::connect(log, &QPlainTextEdit::textChanged, std::move(step)))
    {
    }
    // Disconnects when the object goes out of scope, so a lambda that captures the test's locals
    // by reference cannot run once they are gone.
    ~OnLogChange() { QObject::disconnect(connection_); }

private:
    QMetaObject::Connection connection_;
};

}  // namespace

class KeytoolOperations : public KeytoolTest {};

TEST_F(KeytoolOperations, FramesOfTheExamples)
{
    struct Case {
        const char* what;
        const char* sector;
        const char* button;
        const char* keyRadio;
        QString key;
        const char* frame;
    } cases[] = {
        {"read 00 with Key A", "00", "Button1", "RadioButton1", kTransportKey, "AA 00 0A 20 00 01 03 FF FF FF FF FF FF 28 BB"},
        {"read 15 with Key B", "15", "Button1", "RadioButton2", kTransportKey, "AA 00 0A 20 02 01 3F FF FF FF FF FF FF 16 BB"},
        {"lower-case key digits", "15", "Button1", "RadioButton2", "ff ff ff ff ff ff", "AA 00 0A 20 02 01 3F FF FF FF FF FF FF 16 BB"},
        {"write 01 with Key A", "01", "Button2", "RadioButton3", kTransportKey,
         "AA 00 1A 21 00 01 07 FF FF FF FF FF FF FF FF FF FF FF FF FF 07 80 69 FF FF FF FF FF FF 2C BB"},
    };
    // Each case resets the reader first. The one-element vector comparison therefore fails on any
    // extra frame, any missing frame or a leftover from an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools_test::resetReader();
        chooseSector(c.sector);
        click(c.keyRadio);
        // The read key for Key B is taken from rkeyb and the one for Key A from miyao. The write
        // case checks RadioButton3 and so fills miyao.
        const bool keyB = std::string(c.keyRadio) == "RadioButton2";
        setFieldText(keyB ? "rkeyb" : "miyao", c.key);
        // A Write frame carries the present key, then new Key A from keya, the access bytes from
        // wcontrolb and new Key B from wkeyb. Setting both new keys to the case key gives the
        // expected run of FF bytes.
        if (std::string(c.button) == "Button2") {
            setFieldText("keya", c.key);
            setFieldText("wkeyb", c.key);
        }
        // The lower-case case expects the same frame as the upper-case Key B case, so key digits
        // are read without regard to case.
        click(c.button);
        EXPECT_EQ(requests(), std::vector<std::string>{compact(c.frame)});
    }
}

TEST_F(KeytoolOperations, ReadOfOneSectorLogsTheTrailer)
{
    chooseSector("03");
    click("Button1");
    const QString time = kTimePattern;
    EXPECT_EQ(matching(logLines(), "success\\.\\.\\.\\.the block is 03").size(), 1);
    // Trailer fields are logged as bare hex digits, so the card's access bytes FF 07 80 69 appear
    // as FF078069.
    EXPECT_EQ(matching(logLines(), "Control Byte is FF078069").size(), 1);
    EXPECT_EQ(matching(logLines(), "Key B is FFFFFFFFFFFF         " + time).size(), 1);
    EXPECT_EQ(logLines().last(), "");  // the line with the time closes the report
    EXPECT_EQ(panelCaption(), "success");
    EXPECT_EQ(panelColour(), colour::Lime);
}

TEST_F(KeytoolOperations, ReadOfAllOnATransportCardSucceedsSixteenTimes)
{
    chooseSector("ALL");
    click("Button1");
    const QStringList lines = logLines();
    for (int sector = 0; sector < 16; ++sector)
        EXPECT_EQ(matching(lines, QString("success,the block is  %1").arg(sector)).size(), 1) << sector;
    EXPECT_EQ(matching(lines, "Control Byte is FF078069").size(), 16);
    EXPECT_EQ(matching(lines, "Key B is FFFFFFFFFFFF         " + QString(kTimePattern)).size(), 16);
    EXPECT_EQ(panelCaption(), "success,the block is  15");
    EXPECT_EQ(panelColour(), colour::Lime);
    // Exactly 16 requests: one frame per sector, with no retries.
    EXPECT_EQ(requests().size(), 16u);
}

TEST_F(KeytoolOperations, WriteOfAllChangesEveryKey)
{
    chooseSector("ALL");
    click("Button2");
    const QStringList written = logLines();
    for (int sector = 0; sector < 16; ++sector)
        EXPECT_EQ(matching(written, QString("success!\\.\\.the block is %1     %2").arg(sector).arg(kTimePattern)).size(), 1)
            << sector;
    EXPECT_EQ(panelCaption(), "success");
    EXPECT_EQ(panelColour(), colour::Lime);
    EXPECT_TRUE(panelBlinking());

    // The new Key A opens every sector; the old one none.
    setFieldText("miyao", kNewKeyA);
    // Clearing the log first means the counts below see only the second Read.
    widget<QPlainTextEdit>("Memo1")->clear();
    click("Button1");
    EXPECT_EQ(matching(logLines(), "success,the block is  \\d+").size(), 16);
    // Access bytes FF 07 80 leave Key B readable.
    EXPECT_EQ(matching(logLines(), QString("Key B is B74D0E92C61A         ") + kTimePattern).size(), 16);

    setFieldText("miyao", kTransportKey);
    widget<QPlainTextEdit>("Memo1")->clear();
    click("Button1");
    // With the old key every sector fails. There is no success line, there are 16 block lines and
    // 16 authentication texts, and the caption ends on sector 15.
    EXPECT_EQ(matching(logLines(), "success.*").size(), 0);
    EXPECT_EQ(matching(logLines(), "the block is  \\d+").size(), 16);
    EXPECT_EQ(matching(logLines(), "The authentication failure\\.\\.\\.\\.").size(), 16);
    EXPECT_EQ(panelCaption(), "key error,the block is  15");
    EXPECT_EQ(panelColour(), colour::GradientActiveCaption);
}

TEST_F(KeytoolOperations, WriteOfAllStopsAtASectorWithAnotherKey)
{
    // Sector 5 gets the form's new keys; then all sectors are to get others.
    chooseSector("05");
    click("Button2");
    ASSERT_EQ(panelCaption(), "success");
    setFieldText("keya", "A0 A1 A2 A3 A4 A5");
    setFieldText("wkeyb", "B0 B1 B2 B3 B4 B5");
    // Forgets the frames sent so far, so the request count below covers only the ALL write.
    simControl("requests clear");
    widget<QPlainTextEdit>("Memo1")->clear();

    chooseSector("ALL");
    // Sectors 0 to 4 still open with the transport key. Sector 5 now needs the form's earlier new
    // keys, so its write fails authentication and the loop ends there. Five successful frames plus
    // the refused one make the 6 requests.
    click("Button2");
    const QStringList lines = logLines();
    for (int sector = 0; sector < 5; ++sector)
        EXPECT_EQ(matching(lines, QString("success!\\.\\.the block is %1     %2").arg(sector).arg(kTimePattern)).size(), 1);
    EXPECT_EQ(matching(lines, "success!\\.\\.the block is 5.*").size(), 0);
    EXPECT_EQ(matching(lines, "The authentication failure\\.\\.\\.\\.").size(), 1);
    EXPECT_EQ(panelCaption(), "key error,block is 5");
    EXPECT_EQ(panelColour(), colour::GradientActiveCaption);
    EXPECT_TRUE(panelBlinking());
    EXPECT_EQ(requests().size(), 6u) << "sectors 6 to 15 are not written";

    // Sectors 6 to 15 still open with the transport key and keep their trailer.
    chooseSector("ALL");
    setFieldText("miyao", kTransportKey);
    widget<QPlainTextEdit>("Memo1")->clear();
    click("Button1");
    for (int sector = 6; sector < 16; ++sector)
        EXPECT_EQ(matching(logLines(), QString("success,the block is  %1").arg(sector)).size(), 1) << sector;
    EXPECT_EQ(matching(logLines(), "Control Byte is FF078069").size(), 10);
}

TEST_F(KeytoolOperations, AReadThatDeliversNothingIsNoReply)
{
    // The reader took the frame, but the read left the buffer as it was.
    simControl("script readnothing");
    chooseSector("00");
    click("Button1");
    // A single-sector Read with nothing received logs one red line with the padded sector 00. Its
    // caption, unlike the ALL case, names no sector.
    ASSERT_EQ(redLogLines().size(), 1);
    EXPECT_TRUE(redLogLines().front().contains(exactly(QString("Error\\.\\.\\.no data receive the block is 00     ") + kTimePattern)));
    EXPECT_EQ(panelCaption(), "no data receive!");
    EXPECT_EQ(panelColour(), colour::Red);
    EXPECT_EQ(matching(logLines(), "success.*").size(), 0);
}

TEST_F(KeytoolOperations, GarbledRepliesAreCheckSumErrors)
{
    struct Case {
        const char* script;
        const char* what;
    } cases[] = {
        {"script wrongbcc", "wrong BCC"},
        {"script reply AB 00 01 00 01 BB", "wrong start byte"},
        {"script reply AA 00 01 00 01 BC", "wrong end byte"},
        {"script status 05", "status neither 00 nor 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        widget<QPlainTextEdit>("Memo1")->clear();
        chooseSector("01");
        // A script answers one request; the next test queues 16 of them for 16 reads. So the same
        // script is given again before the Write.
        simControl(c.script);
        click("Button1");
        // The same bad reply ends a Read with "check sum error!" on GradientActiveCaption and no
        // log text. It ends a Write with "check sum error" on Yellow and one logged line.
        EXPECT_EQ(panelCaption(), "check sum error!");
        EXPECT_EQ(panelColour(), colour::GradientActiveCaption);
        EXPECT_EQ(widget<QPlainTextEdit>("Memo1")->toPlainText(), "") << "a Read logs nothing for it";

        simControl(c.script);
        click("Button2");
        EXPECT_EQ(panelCaption(), "check sum error");
        EXPECT_EQ(panelColour(), colour::Yellow);
        EXPECT_EQ(matching(logLines(), QString("check sum error!\\.\\.\\.     ") + kTimePattern).size(), 1);
        EXPECT_EQ(matching(logLines(), "success.*").size(), 0);
    }
}

TEST_F(KeytoolOperations, ReadOfAllLeavesPanelAndLogAloneForGarbledReplies)
{
    chooseSector("ALL");
    // Alternates a wrong BCC and a bad status, one script per sector, so every one of the 16
    // replies is garbled.
    for (int sector = 0; sector < 16; ++sector) simControl(sector % 2 ? "script status 05" : "script wrongbcc");
    click("Button1");
    EXPECT_EQ(requests().size(), 16u);
    // Choosing ALL set "waiting...". During an ALL Read a garbled reply touches neither the panel
    // nor the log, so that state lasts through all 16 requests.
    EXPECT_EQ(panelCaption(), "waiting...");
    EXPECT_EQ(panelColour(), colour::GradientActiveCaption);
    EXPECT_EQ(widget<QPlainTextEdit>("Memo1")->toPlainText(), "");
}

TEST_F(KeytoolOperations, WriteOfAllEndingOnACheckSumErrorLeavesThePanelSteady)
{
    auto* log = widget<QPlainTextEdit>("Memo1");
    bool scripted = false;
    // Queues the wrong-BCC script only once sector 2's success line appears, from inside the
    // running Write, so sector 3 is the first garbled reply. The flag stops later log changes from
    // queuing more.
    OnLogChange scriptSector3(log, [&] {
        if (!scripted && log->toPlainText().contains("success!..the block is 2 ")) {
            scripted = true;
            simControl("script wrongbcc");
        }
    });
    chooseSector("ALL");
    click("Button2");
    EXPECT_EQ(matching(logLines(), "success!\\.\\.the block is \\d .*").size(), 3);
    EXPECT_EQ(matching(logLines(), QString("check sum error!\\.\\.\\.     ") + kTimePattern).size(), 1);
    // Sectors 0 to 2 succeed and sector 3 fails, after which no further sector is sent.
    EXPECT_EQ(requests().size(), 4u);
    EXPECT_EQ(panelCaption(), "check sum error");
    EXPECT_EQ(panelColour(), colour::Yellow);
    // Ending on a check-sum error stops the blinking and leaves the panel shown. A key error, as
    // in the earlier test, keeps it blinking.
    EXPECT_FALSE(panelBlinking());
    EXPECT_TRUE(panelVisible());
}

TEST_F(KeytoolOperations, FailureCodesAndTheirTexts)
{
    struct Case {
        const char* code;
        const char* text;  // nullptr: no text line
    } cases[] = {
        {"8C", "The authentication failure...."},
        {"83", "the card do not exist...."},
        {"91", "The Foarmat Of  The Command Erro...."},
        {"86", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto* log = widget<QPlainTextEdit>("Memo1");
        log->clear();
        chooseSector("07");
        // Scripts a failure status carrying the code. Code 86 has no text, so that case logs only
        // the block line.
        simControl(std::string("script failure ") + c.code);
        click("Button1");
        // A Read logs the block line first, then the code's text and a blank line when the code
        // has one.
        QStringList expected{"the block is 07"};
        if (c.text) expected << c.text << "";
        EXPECT_EQ(logLines(), expected);
        EXPECT_EQ(panelCaption(), "key error!");
        EXPECT_EQ(panelColour(), colour::GradientActiveCaption);

        log->clear();
        simControl(std::string("script failure ") + c.code);
        click("Button2");
        // A Write logs no block line, only the code's text and a line break, and its caption names
        // the sector instead.
        EXPECT_EQ(log->toPlainText(), c.text ? QString(c.text) + "\n" : QString());
        EXPECT_EQ(panelCaption(), "key error,block is 07");
    }
}

TEST_F(KeytoolOperations, ThePauseFollowsEveryEvaluatedReply)
{
    setFieldText("Edit1", "$64");  // 100 ms
    chooseSector("02");
    QElapsedTimer clock;
    clock.start();
    click("Button2");
    // The pause runs before the click returns, even for a single-sector Write, so the elapsed time
    // must cover it.
    EXPECT_GE(clock.elapsed(), 100);
    ASSERT_EQ(panelCaption(), "success");
}

TEST_F(KeytoolOperations, AutoWritesUntilUnticked)
{
    auto* log = widget<QPlainTextEdit>("Memo1");
    int writes = 0;
    // Counts the distinct success lines for sector 4 and unticks the box from inside the running
    // loop when the third appears. The early return skips log changes that add no new success
    // line.
    OnLogChange untickAfterThree(log, [&] {
        const int now = log->toPlainText().count("success!...the block is 04");
        if (now == writes) return;
        writes = now;
        if (writes == 3) click("CheckBox1");
    });
    chooseSector("04");
    setFieldText("keya", kTransportKey);  // the card can be written again and again
    setFieldText("wkeyb", kTransportKey);
    click("CheckBox1");  // returns when the box is unticked
    EXPECT_FALSE(widget<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(writes, 3);
    // One frame per write, so no frame follows the untick.
    EXPECT_EQ(requests().size(), 3u);
}

TEST_F(KeytoolOperations, TheGuardRefusesTrailersThatWouldLockASector)
{
    struct Case {
        const char* what;
        const char* presentKey;
        const char* keyA;
        const char* access;
        const char* keyB;
        const char* reason;
    } cases[] = {
        {"access bits without their inverted copy", "FF FF FF FF FF FF", "3C 9E 51 D7 28 6B", "FF 07 81 69", "B7 4D 0E 92 C6 1A",
         "Control Byte FF078169 would lock the sector for ever"},
        {"Key A of five bytes", "FF FF FF FF FF FF", "3C 9E 51 D7 28", "FF 07 80 69", "B7 4D 0E 92 C6 1A",
         "Key A, Control Byte and Key B must be 6, 4 and 6 bytes"},
        {"Key B of seven bytes", "FF FF FF FF FF FF", "3C 9E 51 D7 28 6B", "FF 07 80 69", "B7 4D 0E 92 C6 1A 00",
         "Key A, Control Byte and Key B must be 6, 4 and 6 bytes"},
        {"three access bytes", "FF FF FF FF FF FF", "3C 9E 51 D7 28 6B", "FF 07 80", "B7 4D 0E 92 C6 1A",
         "Key A, Control Byte and Key B must be 6, 4 and 6 bytes"},
        {"an odd digit in Key A", "FF FF FF FF FF FF", "3C 9E 51 D7 28 6B 1", "FF 07 80 69", "B7 4D 0E 92 C6 1A",
         "Key A, Control Byte and Key B must be 6, 4 and 6 bytes"},
        {"a present key of eleven digits", "FF FF FF FF FF F", "3C 9E 51 D7 28 6B", "FF 07 80 69", "B7 4D 0E 92 C6 1A",
         "the present key must be 6 bytes"},
    };
    // Every case runs once for sector 01 and once for ALL. ALL reports block 0, so the guard stops
    // the whole run before its first sector.
    for (const char* sector : {"01", "ALL"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", sector " + sector);
            widget<QPlainTextEdit>("Memo1")->clear();
            chooseSector(sector);
            setFieldText("miyao", c.presentKey);
            setFieldText("keya", c.keyA);
            setFieldText("wcontrolb", c.access);
            setFieldText("wkeyb", c.keyB);
            // The guard checks the present key and the new trailer before anything is sent, so
            // each refused case must leave requests() empty.
            click("Button2");
            const QString block = std::string(sector) == "ALL" ? "0" : sector;
            ASSERT_EQ(redLogLines().size(), 1);
            // The reason is escaped so its dots and commas match only themselves.
            EXPECT_TRUE(redLogLines().front().contains(
                exactly(QString("refused\\.\\.\\.block is %1: %2!     %3")
                            .arg(block, QRegularExpression::escape(c.reason), kTimePattern))))
                << redLogLines().front().toStdString();
            EXPECT_EQ(panelCaption(), "refused!block is " + block);
            EXPECT_EQ(panelColour(), colour::Red);
            EXPECT_TRUE(requests().empty()) << "nothing is sent";
        }
    }
}

TEST_F(KeytoolOperations, ARefusedWriteEndsAuto)
{
    chooseSector("02");
    setFieldText("wcontrolb", "00 00 00 00");
    click("CheckBox1");  // would never return if the refusal repeated
    // Access bytes 00 00 00 00 fail the guard on AUTO's first write. The loop must then untick the
    // box itself, with one red line and nothing sent.
    EXPECT_FALSE(widget<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(redLogLines().size(), 1);
    EXPECT_TRUE(requests().empty());
}

TEST_F(KeytoolOperations, AFrameBeyondTheTransmitBufferIsRefused)
{
    // Command, mode, count and block leave 246 bytes of key within the 255-byte frame; the usb
    // library itself carries one feature report (248 frame bytes), so 239 is what reaches the reader.
    chooseSector("00");
    // 239 key bytes are sent in full. 247 is one byte beyond the 246 that fit, so the frame would
    // pass 255 and is refused unsent.
    for (int keyBytes : {239, 247}) {
        SCOPED_TRACE(keyBytes);
        // Resetting the reader drops the request from the previous round, so each round's count
        // stands alone.
        tools_test::resetReader();
        widget<QPlainTextEdit>("Memo1")->clear();
        setFieldText("miyao", QString("FF").repeated(keyBytes));
        click("Button1");
        if (keyBytes == 239) {
            ASSERT_EQ(requests().size(), 1u);
            // Requests are held as hex text of two characters per byte, so a 248-byte frame is 496
            // characters.
            EXPECT_EQ(requests().front().size(), 2u * 248);
            EXPECT_TRUE(redLogLines().isEmpty());
        } else {
            EXPECT_TRUE(requests().empty());
            EXPECT_EQ(matching(redLogLines(), "refused\\.\\.\\.the frame would pass 255 bytes, nothing sent!     " +
                                                  QString(kTimePattern)).size(), 1);
        }
    }
}
