// The system-commands and MIFARE Classic pages: every button's frame and report, the
// failure, no-reply and garbled-reply reports, Edit22, the address radios, the write guard
// and the repeat loops.
#include "cardbench_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QElapsedTimer>
#include <QTabWidget>

using namespace tools_test;

class Pages : public CardbenchTest {};

TEST_F(Pages, SystemCommandsSendTheirFramesAndReport)
{
    runCases(1, {
        {"Button12", "AA 00 02 81 00 83 BB", {"波特率设置成功   T", ""}},
        {"Button4", "AA 00 01 83 82 BB", {"系统地址为 : %4-4%   T", ""}},
        {"Button14", "AA 00 01 83 82 BB", {"读序列号成功   T", "地址为：%4-4%", "序列号为：%5-12%", ""}},
        {"Button13", "AA 00 09 82 FF FF FF FF FF FF FF FF 8B BB", {"机器序列号设置成功   T", ""}},
        {"Button20", "AA 00 03 88 16 03 9E BB", {"设置LED操作成功   T", ""}},
        {"Button23", "AA 00 03 87 16 03 91 BB", {"设置LED-R操作成功   T", ""}},
        {"Button21", "AA 00 03 89 16 03 9F BB", {"设置BUZ操作成功   T", ""}},
        {"Button11", "AA 00 02 80 00 82 BB", {"读写器地址设置成功   T", ""}},
        {"Button52", "AA 00 02 0F 01 0C BB", {}},
        {"Button53", "AA 00 02 0F 02 0F BB", {}},
    });
}

TEST_F(Pages, SystemReportsTakeTheirFieldsFromTheReply)
{
    selectPage(1);
    const char* reply = "script reply AA000A0007112233445566778885BB";
    simControl(reply);
    click("Button14");
    simControl(reply);
    click("Button4");
    EXPECT_EQ(newLogLines(), QStringList({u8("读序列号成功   T"), u8("地址为：07"), u8("序列号为：1122334455667788"), "",
                                          u8("系统地址为 : 07   T"), ""}));

    // Baud texts: one of the five gives its code, any other no data byte.
    auto* baud = find<QComboBox>("ComboBox5");
    baud->setCurrentText("115200");
    click("Button12");
    baud->setCurrentText("4800");
    click("Button12");
    auto frames = requests();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2], "AA0002810487BB");
    EXPECT_EQ(frames.back(), "AA00018180BB");
}

TEST_F(Pages, FailureNoReplyAndGarbledReplies)
{
    selectPage(1);
    newLogLines();
    simControl("script failure 86");  // a code without a text
    click("Button11");
    simControl("script failure 8A");
    click("Button11");
    simControl("script wrongbcc");
    click("Button11");
    simControl("script reply AA00010201BB");  // a status that is neither 00 nor 01
    click("Button11");
    simControl("script reply AA00010001BC");  // status 00, but no end byte BB
    click("Button11");
    const QString garbled = u8("数据丢包，流水校验出错   T");
    EXPECT_EQ(newLogLines(), QStringList({u8("读写器地址设置失败   T"), "", "", u8("读写器地址设置失败   T"),
                                          u8("在块初始化中出现错误..."), "", garbled, "", garbled, "", garbled, ""}));

    // No device: the no-device line, the whole wait, the no-reply line; then a normal report.
    simControl("script shortwrite");
    QElapsedTimer clock;
    clock.start();
    click("Button11");
    EXPECT_GE(clock.elapsed(), 300);
    simControl("script readnothing");
    click("Button11");
    click("Button11");
    EXPECT_EQ(newLogLines(), QStringList({u8("无有效数据，请检查设备是否联接...."), u8("通讯错误，没有接收到数据..   T"), "",
                                          u8("通讯错误，没有接收到数据..   T"), "", u8("读写器地址设置成功   T"), ""}));

    // The read-mode buttons only send: with no device, only the exchange's own line.
    simControl("script shortwrite");
    click("Button52");
    EXPECT_EQ(newLogLines(), QStringList{u8("无有效数据，请检查设备是否联接....")});
}

TEST_F(Pages, UsbDataDebugModeLogsBothFrames)
{
    find<QRadioButton>("RadioButton4")->setChecked(true);
    selectPage(1);
    click("Button11");
    const QString reply = QString::fromStdString(simControl("last reply"));
    EXPECT_EQ(newLogLines(), QStringList({u8("发送...AA0002800082BB"), u8("接收...") + reply, u8("读写器地址设置成功   T"), ""}));
    find<QRadioButton>("RadioButton3")->setChecked(true);
    click("Button11");
    EXPECT_EQ(newLogLines(), QStringList({u8("读写器地址设置成功   T"), ""}));
}

TEST_F(Pages, TheLoopWaitTimeStaysAWholeNumber)
{
    auto* wait = find<QLineEdit>("Edit22");
    EXPECT_EQ(wait->text(), "100");
    struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"", "100"}, {"-5", "100"}, {"abc", "100"}, {"0", "0"}, {"250", "250"}, {"12x", "100"}};
    for (const auto& c : cases) {
        wait->setText(c.typed);
        EXPECT_EQ(wait->text(), c.kept) << c.typed;
    }
}

TEST_F(Pages, ClassicOperationsSendTheirFramesAndReport)
{
    const char* key = "FF FF FF FF FF FF ";
    const std::string write = std::string("AA 00 1A 21 00 01 10 ") + key + key + "FF FF FF FF FF FF FF FF FF FF 2A BB";
    runCases(2, {
        {"Button8", "AA 00 0A 20 00 04 10 FF FF FF FF FF FF 3E BB",
         {"操作成功   T", "卡号为:%4-7%", "卡的数据为:%8--1%", ""}},
        {"Button9", write.c_str(), {"操作成功   T", "卡号为:%4-7%"}},
        {"Button29", "AA 00 03 25 26 00 00 BB",
         {"操作成功   T", "", "返回卡号为:%5-8%", "检测到的卡的数量为一张卡..", ""}},
        {"Button26", "AA 00 0D 22 00 01 FF FF FF FF FF FF 00 88 00 00 A6 BB", {"操作成功   T", "返回卡ID号为:%4-7%", ""}},
        {"Button10", "AA 00 0D 24 00 01 FF FF FF FF FF FF 00 20 00 00 08 BB",
         {"操作成功   T", "返回卡ID号为:%4-7%", "剩余值为为: %8-11%", ""}},
        {"Button15", "AA 00 0D 23 00 01 FF FF FF FF FF FF 00 20 00 00 0F BB",
         {"操作成功   T", "返回卡ID号为:%4-7%", "剩余值为为: %8-11%", ""}},
        {"Button16", "AA 00 01 06 07 BB", {"HALT操作成功   T", ""}},  // last: the card is halted then
    });
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u8("卡号为:A1B2C3D4")));
    EXPECT_TRUE(lines.contains(u8("剩余值为为: 00A80000")));  // 0x8800 + 0x2000, low byte first
    for (const QString& line : lines) {
        if (line.startsWith(u8("卡的数据为:"))) {
            EXPECT_EQ(line.size(), u8("卡的数据为:").size() + 128);
        }
    }
}

TEST_F(Pages, ClassicModeRadiosAndCardNumberChoices)
{
    selectPage(2);
    click("reqa");
    click("keyb");
    click("Button8");
    click("reqi");
    click("Button8");
    click("keya");
    click("reqa");
    click("Button8");
    click("reqa5");
    click("yeshalt");
    simControl("script reply AA00060002A1B2C3D400BB");  // byte 4 neither 00 nor 01: no count line
    newLogLines();
    click("Button29");
    EXPECT_EQ(newLogLines(), QStringList({u8("操作成功   T"), "", u8("返回卡号为:A1B2C3D4")}));
    EXPECT_EQ(requests(), (std::vector<std::string>{"AA000A20030410FFFFFFFFFFFF3DBB", "AA000A20020410FFFFFFFFFFFF3CBB",
                                                    "AA000A20010410FFFFFFFFFFFF3FBB", "AA000325520175BB"}));
}

TEST_F(Pages, AddressRadiosChooseTheAddressOfEveryFrame)
{
    selectPage(2);
    click("RadioButton2");
    click("Button16");
    EXPECT_EQ(find<QComboBox>("setadd")->currentText(), "10");
    click("RadioButton1");
    click("Button16");
    selectPage(1);
    click("Button14");
    EXPECT_EQ(requests(), (std::vector<std::string>{"AA10010617BB", "AA11010616BB", "AA11018393BB"}));
}

TEST_F(Pages, ClassicWritesThatWouldLockASectorAreRefused)
{
    selectPage(2);
    auto* first = find<QComboBox>("ComboBox7");
    auto* count = find<QComboBox>("ComboBox8");
    struct {
        const char* block;
        const char* count;
        const char* data;
        const char* line;  // nullptr: sent
    } cases[] = {
        {"07", "01", "FF FF FF FF FF FF FF 07 81 69 FF FF FF FF FF FF", "扇区1的控制字节取反校验不符，写入会永久锁死该扇区，未发送   T"},
        {"3f", "01", "FF FF FF FF FF FF FF 07 80 69 FF FF FF FF FF", "扇区15的控制块不是16字节（密码A 6、控制字节4、密码B 6），写入会永久锁死该扇区，未发送   T"},
        {"06", "02", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF FF FF 00 00 00 00 FF FF FF FF FF FF",
         "扇区1的控制字节取反校验不符，写入会永久锁死该扇区，未发送   T"},
        {"07", "01", "A0 A1 A2 A3 A4 A5 FF 07 80 69 B0 B1 B2 B3 B4 B5", nullptr},
        {"04", "01", "00 11 22", nullptr},  // no trailer: the reader judges it
    };
    for (const auto& c : cases) {
        simControl("requests clear");
        newLogLines();
        first->setCurrentText(c.block);
        count->setCurrentText(c.count);
        setText("Edit3", c.data);
        click("Button9");
        if (c.line) {
            EXPECT_TRUE(requests().empty()) << c.data;
            EXPECT_EQ(newLogLines(), QStringList({u8(c.line), ""}));
        } else {
            EXPECT_EQ(requests().size(), 1u) << c.data;
        }
    }
    // The trailer written above took: sector 1 now opens with its new Key A only.
    find<QComboBox>("ComboBox3")->setCurrentText("04");
    find<QComboBox>("ComboBox6")->setCurrentText("01");
    find<QComboBox>("ComboBox4")->setCurrentText("A0 A1 A2 A3 A4 A5");
    newLogLines();
    click("Button8");
    EXPECT_EQ(newLogLines().value(0), u8("操作成功   T"));
}

// Repeat loops: a timer unticks the box (or changes the page) while the loop runs inside
// the click.
TEST_F(Pages, RepeatLoopsRunUntilUntickedWithTheirWaits)
{
    selectPage(2);
    auto* box = find<QCheckBox>("CheckBox2");
    whenRequests(3, [box] { QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center()); });
    QElapsedTimer clock;
    clock.start();
    click("CheckBox2");  // returns when the user's untick has ended the loop
    EXPECT_FALSE(box->isChecked());
    // Each read is followed by Edit22's 100 ms, the third one included.
    EXPECT_GE(clock.elapsed(), 300);
    const auto reads = requests();
    EXPECT_EQ(reads.size(), 3u);
    for (const std::string& frame : reads) EXPECT_EQ(frame.substr(6, 2), "20");

    // Write then read, 110 ms after each.
    simControl("requests clear");
    whenRequests(4, [this] { find<QCheckBox>("CheckBox12")->setChecked(false); });
    clock.restart();
    click("CheckBox12");
    EXPECT_GE(clock.elapsed(), 4 * 110);
    const auto pairs = requests();
    ASSERT_EQ(pairs.size(), 4u);
    for (std::size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(pairs[i].substr(6, 2), i % 2 ? "20" : "21") << i;
}

TEST_F(Pages, APageChangeEndsTheClassicLoopsButNotTheWriteReadOne)
{
    selectPage(2);
    for (const char* loop : {"CheckBox2", "CheckBox1", "CheckBox4"}) {
        simControl("requests clear");
        whenRequests(1, [this] { selectPage(1); });
        click(loop);  // returns once the page change has unticked it, after the pass under way
        EXPECT_FALSE(find<QCheckBox>(loop)->isChecked()) << loop;
        // The card-number loop does not pause while replies come, so it may pass more than once.
        if (std::string(loop) != "CheckBox4") {
            EXPECT_EQ(requests().size(), 1u) << loop;
        }
        selectPage(2);
    }

    bool stillTicked = false;
    simControl("requests clear");
    whenRequests(2, [this] { selectPage(0); });
    whenRequests(4, [&] {
        stillTicked = find<QCheckBox>("CheckBox12")->isChecked();
        find<QCheckBox>("CheckBox12")->setChecked(false);
    });
    click("CheckBox12");
    EXPECT_TRUE(stillTicked);
}

TEST_F(Pages, ACardNumberLoopWithoutRepliesWaitsBetweenPasses)
{
    selectPage(2);
    setText("Edit22", "40");
    unplugReader();
    after(500, [this] { find<QCheckBox>("CheckBox4")->setChecked(false); });
    click("CheckBox4");
    plugReader();
    // 300 ms for each exchange's own wait, then E + 10 = 50 ms.
    const QStringList lines = logLines();
    EXPECT_LE(lines.count(u8("通讯错误，没有接收到数据..   T")), 2);
    EXPECT_GE(lines.count(u8("通讯错误，没有接收到数据..   T")), 1);
}
