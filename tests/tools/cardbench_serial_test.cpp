// The serial side of page 0's hidden groups against the virtual reader's serial line: the
// port opened from the hidden panel, card reports in auto-detect mode (whole, split, after
// stray bytes), the mode radios, and the raw-frame area.
#include "cardbench_fixture.h"
#include "test_platform.h"

#include "tools/cardbench/card_report.h"

#include "protocol/hex_text.h"
#include "transport/serial/serial_port.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

using namespace tools_test;

namespace {

// The report decoder on its own: what it finds and how many bytes it takes.
TEST(CardReports, WholeSplitJoinedAndStray)
{
    struct Case {
        const char* hex;
        std::vector<std::string> ids;  // type code + id of each report found
        std::size_t consumed;
    } cases[] = {
        {"0201A1B2C3D4", {"01A1B2C3D4"}, 6},
        {"0201A1B2", {}, 0},              // the id is still to come
        {"02", {}, 0},                    // the type too
        {"0201", {}, 0},
        {"7F0201A1B2C3D4", {"01A1B2C3D4"}, 7},
        {"0207AABB0205", {}, 4},          // unknown type 07: passed over up to the next start
        {"0202041122334455660204", {"0204112233445566"}, 9},
        {"0203413000100204" "0123456789ABCDEF" "02050102030405060708",
         {"0341300010", "040123456789ABCDEF", "050102030405060708"}, 26},
        {"FFFF", {}, 2},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> received = reader::hexPairsToBytes(c.hex);
        const auto decoded = cardbench::decodeCardReports(received);
        std::vector<std::string> ids;
        for (const auto& r : decoded.reports) {
            std::string id;
            reader::appendHex(id, r.type->code);
            ids.push_back(id + reader::bytesToHex(r.id));
        }
        EXPECT_EQ(ids, c.ids) << c.hex;
        EXPECT_EQ(decoded.consumed, c.consumed) << c.hex;
    }
}

}  // namespace

class SerialSide : public CardbenchTest {
protected:
    void SetUp() override
    {
        CardbenchTest::SetUp();
        linePort = portAsChosen(QString::fromStdString(simControl("serial open")));
        ASSERT_FALSE(linePort.isEmpty());
    }
    // ComboBox1Change with the virtual reader's line chosen: close, then open.
    void openLine()
    {
        auto* ports = find<QComboBox>("ComboBox1");
        ports->addItem(linePort);
        ports->setCurrentIndex(ports->count() - 1);
        emit ports->activated(ports->currentIndex());
        ASSERT_FALSE(find<QAbstractButton>("Button1")->isEnabled());
        ASSERT_TRUE(find<QAbstractButton>("Button2")->isEnabled());
    }
    // The lines logged within `ms`, once `count` have come (or the time is up).
    QStringList linesWithin(int count, int ms = 5000)
    {
        QStringList lines;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QTest::qWait(20);
            lines += newLogLines();
            if (lines.size() >= count) break;
        }
        return lines;
    }
    static QStringList report(const char* first, const char* idLine) { return {u8(first), u8(idLine), ""}; }

    QString linePort;  // as the user picks it
};

TEST_F(SerialSide, AutoDetectReportsEachCardKind)
{
    openLine();
    click("RadioButton19");
    click("Button52");  // the system page switches the reader to active reading (over usb)
    EXPECT_EQ(linesWithin(3), report("检测到S50/S70卡", "卡的ID号码为： A1B2C3D4"));

    struct {
        const char* card;
        QStringList lines;
    } cards[] = {
        {"classic4k 11223344", report("检测到S50/S70卡", "卡的ID号码为： 11223344")},
        {"ultralight 04112233445566", report("检测到Ultralight/desfire卡", "卡的ID号码为： 04112233445566")},
        {"typeb-plain 41300A10", report("检测到ISO 14443 B卡", "卡的ID号码为： 41300A10")},
        {"typeb 1122334455667788", report("中华人民共和国第二代身份证..", "身份证卡的ID号码为： 1122334455667788")},
        {"iso15693 0102030405060708", report("检测到ISO 15693卡", "卡的ID号码为： 0102030405060708")},
    };
    for (const auto& c : cards) {
        simControl(std::string("field add ") + c.card);
        EXPECT_EQ(linesWithin(3), c.lines) << c.card;
    }
}

TEST_F(SerialSide, SplitReportsWaitForTheirIdAndStrayBytesBlockNothing)
{
    openLine();
    click("RadioButton19");
    // Split in two receive events: nothing until the whole id is there.
    simControl("serial send 02 01");
    EXPECT_EQ(linesWithin(1, 300), QStringList());
    simControl("serial send A1 B2 C3 D4");
    EXPECT_EQ(linesWithin(3), report("检测到S50/S70卡", "卡的ID号码为： A1B2C3D4"));

    // A stray byte, and a report of an unknown type, before a report.
    simControl("serial send 7F");
    EXPECT_EQ(linesWithin(1, 300), QStringList());
    simControl("serial send 02 07 55 66 02 02 04 11 22 33 44 55 66");
    EXPECT_EQ(linesWithin(3), report("检测到Ultralight/desfire卡", "卡的ID号码为： 04112233445566"));

    // The reply text the reports came through is empty again: a USB exchange reports normally.
    selectPage(1);
    click("Button14");
    const QStringList lines = linesWithin(4);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), u8("读序列号成功   T"));
}

// Card reports are assembled apart from the exchange's reply: half a report that arrives while
// the inventory waits for a reply that does not come neither ends that wait nor is taken for a
// reply, and the rest of it completes the report.
TEST_F(SerialSide, AReportArrivingDuringAWaitLeavesTheExchangeAlone)
{
    openLine();
    for (const char* mode : {"RadioButton3", "RadioButton19"}) {
        SCOPED_TRACE(mode);
        click(mode);
        simControl("script readnothing");
        after(200, [] { simControl("serial send 02 01"); });
        QElapsedTimer clock;
        clock.start();
        click("Button37");  // the ISO 15693 inventory: 1000 ms
        EXPECT_GE(clock.elapsed(), 1000);
        EXPECT_EQ(newLogLines(), QStringList({u8("通讯错误，没有接收到数据..   T"), ""}));
        simControl("serial send A1 B2 C3 D4");
        const bool reports = std::string(mode) == "RadioButton19";
        EXPECT_EQ(linesWithin(3, reports ? 5000 : 300),
                  reports ? report("检测到S50/S70卡", "卡的ID号码为： A1B2C3D4") : QStringList());
    }
}

// Bytes that come in on the serial line while a reply is read stay out of its result lines:
// a field ends with the reply's last data byte.
TEST_F(SerialSide, ResultLinesCarryTheReplysDataBytesOnly)
{
    openLine();
    struct Case {
        const char* card;
        const char* button;
        std::vector<const char*> lines;
    } cases[] = {
        {"iso15693 0102030405060708", "Button38", {"操作成功   T", "标志位为：00", "读卡返回数据为：%5--1%", ""}},
        {"iso15693 0102030405060708", "Button49", {"操作成功   T", "标志位为：05", "块安全位状态为：%5--1%", ""}},
        {"iso15693 0102030405060708", "Button48",
         {"操作成功   T", "  Flags值为： 00", "  INFO Flags值为： 0F", "  卡UID值为： 0102030405060708",
          "  DSFID值为： %14-14%", "  AFI值为： %15-15%", "  Other fields值为： %16--1%", ""}},
        {"iso15693 0102030405060708", "Button37",
         {"操作成功   T", "域内的卡片数量为：01", "域内的卡片数据为：%5--1%", "第1张卡卡号为：08 07 06 05 04 03 02 01 ",
          "", ""}},
        {"typeb", "Button31", {"操作成功   T", "", "卡片复位数据的长度为:50", "返回操作后的数据为:%5--1%", ""}},
        {"typeb", "Button36", {"操作成功   T", "操作后的数据串为：%4--1%", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        simControl("field empty");
        simControl(std::string("field add ") + c.card);
        newLogLines();
        // The bytes wait on the line until the reply's wait handles events.
        simControl("serial send 02 01 A1 B2");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        click(c.button);
        const QString reply = QString::fromStdString(simControl("last reply"));
        EXPECT_EQ(newLogLines(), expectedLines(c.lines, reply));
    }
}

TEST_F(SerialSide, ReadWriteModeLogsNothingDebugModeLogsTheBytes)
{
    openLine();
    // Read/write mode: the bytes are passed over; they do not join the exchange's reply.
    simControl("serial send 02 01 A1 B2 C3 D4");
    QTest::qWait(300);
    EXPECT_TRUE(window->workbench().reply().empty());
    EXPECT_EQ(newLogLines(), QStringList());

    // Each receive event is one line; the line may deliver the bytes in more than one.
    click("RadioButton4");
    simControl("serial send 02 01 A1 B2 C3 D4");
    QString received;
    QElapsedTimer clock;
    clock.start();
    while (received.size() < 18 && clock.elapsed() < 3000) received += linesWithin(1, 100).join(QString());
    EXPECT_EQ(received, " 02 01 A1 B2 C3 D4");
    // The exchange logs both frames too.
    selectPage(1);
    click("Button53");
    EXPECT_EQ(linesWithin(2), QStringList({u8("发送...AA00020f020FBB"), u8("接收...AA00010001BB")}));
}

TEST_F(SerialSide, PortButtonsAndChoices)
{
    auto* open = find<QAbstractButton>("Button1");
    auto* close = find<QAbstractButton>("Button2");
    // Closing a closed port only swaps the buttons.
    close->click();
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(close->isEnabled());

    // A port that does not exist: the system's reason in the error box captioned "RFID", the
    // buttons as they were.
    auto* ports = find<QComboBox>("ComboBox1");
    ports->addItem("/nonexistent/ttyNONE");
    QString caption;
    QString reason;
    whenModal([&caption, &reason](QWidget* box) {
        caption = box->windowTitle();
        if (auto* message = qobject_cast<QMessageBox*>(box)) reason = message->text();
        box->close();
    });
    emit ports->activated(0);
    EXPECT_EQ(caption, "RFID");
    const auto missing = reader::transport::serial_port::open("/nonexistent/ttyNONE", 9600);
    ASSERT_EQ(missing.handle, 0);
    EXPECT_EQ(reason, QString::fromStdString(reader::transport::serial_port::errorText(missing.systemError)));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(close->isEnabled());

    // The line, then another baud rate: closed and opened again, still receiving.
    openLine();
    auto* bauds = find<QComboBox>("ComboBox2");
    EXPECT_EQ(bauds->currentText(), "9600");
    bauds->setCurrentIndex(4);
    emit bauds->activated(4);
    EXPECT_FALSE(open->isEnabled());
    click("RadioButton19");
    simControl("serial send 02 05 0102030405060708");
    EXPECT_EQ(linesWithin(3), report("检测到ISO 15693卡", "卡的ID号码为： 0102030405060708"));
    close->click();
    EXPECT_TRUE(open->isEnabled());
}

// The port is read on a thread of its own and its bytes handed to the window by events: bytes
// already handed over when the port closes are not delivered after the close, not even to the
// port opened again at once.
TEST_F(SerialSide, NoBytesOfAClosedOpeningAreDelivered)
{
    openLine();
    click("RadioButton4");
    auto* open = find<QAbstractButton>("Button1");
    auto* close = find<QAbstractButton>("Button2");
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "opened again" : "closed");
        if (open->isEnabled()) open->click();
        simControl("serial send 02 01");
        // No events are handled meanwhile: the bytes are read and wait to be delivered.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        close->click();
        if (reopen) open->click();
        EXPECT_EQ(linesWithin(1, 300), QStringList());
    }
    simControl("serial send A1 B2");
    EXPECT_EQ(linesWithin(1), QStringList({" A1 B2"}));
}

// One receive event carries at most 2048 bytes; a longer burst comes in several, in order.
TEST_F(SerialSide, ALongBurstComesInEventsOfAtMost2048Bytes)
{
    openLine();
    click("RadioButton4");
    std::string hex;
    QString expected;
    for (int n = 0; n < 3000; ++n) {
        const auto byte = std::uint8_t(n * 7);
        reader::appendHex(hex, byte);
        expected += QLatin1Char(' ') + QString::fromStdString(hex.substr(hex.size() - 2));
    }
    simControl("serial send " + hex);
    QStringList events;
    QElapsedTimer clock;
    clock.start();
    while (events.join(QString()).size() < expected.size() && clock.elapsed() < 5000) events += linesWithin(1, 100);
    EXPECT_GE(events.size(), 2);
    for (const QString& event : events) EXPECT_LE(event.size(), 2048 * 3);
    EXPECT_EQ(events.join(QString()), expected);
}

TEST_F(SerialSide, RawFrameAreaSendsLoadsSavesAndClears)
{
    auto* memo = find<QPlainTextEdit>("Memo1");
    EXPECT_EQ(memo->toPlainText(), "AA 00 03 85 01 78 ff BB");
    setText("Edit6", "10");
    click("Button3");
    memo->setPlainText("aa 00 03\n85-01-78 FF bb");
    click("Button3");
    EXPECT_EQ(requests(), std::vector<std::string>({"AA0003850178FFBB", "AA0003850178FFBB"}));
    EXPECT_EQ(newLogLines(), QStringList());  // nothing is logged but the exchange's own lines

    // A frame with an odd number of digits, or past the transmit buffer, goes nowhere.
    simControl("requests clear");
    memo->setPlainText("AA 00 03 85 01 78 FF B");
    click("Button3");
    memo->setPlainText(QString("AA").repeated(256));
    click("Button3");
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(newLogLines(), QStringList({u8("发送框中的十六进制数字为奇数个，不是完整的帧，未发送...."),
                                          u8("命令超过255字节的发送缓冲区，未发送....")}));

    // Save as plain text, clear, load back.
    QTemporaryDir dir;
    const QString path = dir.filePath("frame.txt");
    memo->setPlainText("AA 00 01 83 82 BB\nAA 00 01 86 87 BB");
    QString title;
    const auto fillDialog = [&title](const QString& file) {
        whenModal([&title, file](QWidget* dialog) {
            title = dialog->windowTitle();
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(file);
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    fillDialog(path);
    click("Button5");
    EXPECT_EQ(title, u8("保存接收数据！"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "AA 00 01 83 82 BB\r\nAA 00 01 86 87 BB");
    click("Button7");
    EXPECT_EQ(memo->toPlainText(), "");
    fillDialog(path);
    click("Button6");
    EXPECT_EQ(title, u8("载入数据！"));
    EXPECT_EQ(memo->toPlainText(), "AA 00 01 83 82 BB\nAA 00 01 86 87 BB");

    // Saving and loading again and again keeps the lines as they are, an empty last line too.
    for (const QString text : {"AA 00 01 83 82 BB", "AA 00 01 83 82 BB\n", "AA 00 01 83 82 BB\n\nAA 00 01 86 87 BB"}) {
        memo->setPlainText(text);
        for (int cycle = 0; cycle < 3; ++cycle) {
            fillDialog(path);
            click("Button5");
            memo->clear();
            fillDialog(path);
            click("Button6");
        }
        EXPECT_EQ(memo->toPlainText(), text);
    }
}

TEST_F(SerialSide, RawFrameSaveThatFailsShowsTheErrorBox)
{
    auto* memo = find<QPlainTextEdit>("Memo1");
    QTemporaryDir dir;
    // A file that cannot be created, and one that opens but cannot take the bytes (a full disk).
    for (const QString& path : {dir.filePath("no-such-folder/frame.txt"), fullDiskFile()}) {
        QString caption;
        whenModal([path, &caption](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
            static_cast<QDialog*>(dialog)->accept();
            // The error box comes up once the file dialog has closed.
            whenModal([&caption](QWidget* box) {
                if (qobject_cast<QMessageBox*>(box)) caption = box->windowTitle();
                box->close();
            });
        });
        click("Button5");
        EXPECT_EQ(caption, "RFID") << path.toStdString();
        EXPECT_EQ(memo->toPlainText(), "AA 00 03 85 01 78 ff BB");
    }
}

TEST_F(SerialSide, AutoSendRepeatsEveryPeriodUntilAPageChange)
{
    // Each pass waits the period (the raw send's own wait); a page change ends the loop.
    setText("Edit6", "100");
    simControl("requests clear");
    QElapsedTimer clock;
    qint64 thirdSendAfter = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (requests().size() < 3) return;
        thirdSendAfter = clock.elapsed();
        watch.stop();
        selectPage(1);
    });
    watch.start(10);
    clock.start();
    click("CheckBox3");
    EXPECT_FALSE(find<QCheckBox>("CheckBox3")->isChecked());
    EXPECT_GE(requests().size(), 3u);
    EXPECT_GE(thirdSendAfter, 200);

    // A period that is no whole number: the send has gone out, the error box, the loop ends
    // with its box still ticked.
    simControl("requests clear");
    setText("Edit6", "1x");
    QString caption;
    whenModal([&caption](QWidget* box) {
        caption = box->windowTitle();
        box->close();
    });
    click("CheckBox3");
    EXPECT_EQ(caption, "RFID");
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_TRUE(find<QCheckBox>("CheckBox3")->isChecked());
}
