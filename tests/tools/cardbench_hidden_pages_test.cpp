// The pages the form carries with hidden tabs: Ultralight, ISO 14443 B with the resident ID
// card, ISO 15693. Every button's frame and report against the virtual cards, the ISO 15693
// UID rule, the raw transfer's own frame, report and error list, and their repeat loops.
#include "cardbench_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace tools_test;

namespace {

constexpr int kUltralightPage = 3;
constexpr int kTypeBPage = 4;
constexpr int kIso15693Page = 5;

// The command and data bytes of a request frame (without start, address, LEN, BCC and end).
std::string commandOf(const std::string& frame) { return frame.size() < 10 ? std::string() : frame.substr(6, frame.size() - 10); }

}  // namespace

class HiddenPages : public CardbenchTest {
protected:
    void placeOnly(const char* card)
    {
        simControl("field empty");
        simControl(std::string("field add ") + card);
        simControl("requests clear");
    }
    void choose(const char* list, const char* item)
    {
        auto* l = find<QListWidget>(list);
        l->setCurrentItem(l->findItems(item, Qt::MatchExactly).value(0));
    }
    // Clicks one button and returns the one frame it sent.
    std::string frameOf(const char* button)
    {
        simControl("requests clear");
        click(button);
        const auto sent = requests();
        EXPECT_EQ(sent.size(), 1u) << button;
        return sent.empty() ? std::string() : sent.back();
    }
};

// --- Ultralight ---

TEST_F(HiddenPages, UltralightButtonsSendTheirFramesAndReport)
{
    placeOnly("ultralight 04112233445566");
    runCases(kUltralightPage, {
        {"Button55", "AA 00 02 E3 00 E1 BB", {"读卡号 操作成功   T", "卡号为:04112233445566", ""}},
        {"Button18", "AA 00 03 E0 00 00 E3 BB",
         {"读卡 操作成功   T", "读卡返回数据为: %4-19%", "卡ID号为:04112233445566", ""}},
        {"Button54", "AA 00 08 E1 00 01 04 00 00 00 00 EC BB", {"写卡操作成功   T", "卡号为:04112233445566", ""}},
        {"Button17", "AA 00 01 06 07 BB", {"HALT操作成功   T", ""}},
    });
    // The halted card answers a request for all cards only.
    runCases(kUltralightPage, {{"Button55", "AA 00 02 E3 00 E1 BB", {"读卡ID号操作失败   T", "卡不存在....", ""}}});
    click("Ula");
    runCases(kUltralightPage, {{"Button55", "AA 00 02 E3 01 E0 BB", {"读卡号 操作成功   T", "卡号为:04112233445566", ""}}});
}

TEST_F(HiddenPages, UltralightWritesAPageAndReadsItBack)
{
    placeOnly("ultralight 04112233445566");
    selectPage(kUltralightPage);
    // The list items are decimal page numbers: "10" is page 0A.
    choose("ListBox2", "10");
    setText("Edit56", "de ad-be ef");
    EXPECT_EQ(frameOf("Button54"), "AA0008E100010ADEADBEEFC0BB");
    choose("ListBox1", "10");
    EXPECT_EQ(frameOf("Button18"), "AA0003E0000AE9BB");
    const QStringList lines = newLogLines();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(lines.size() - 4, 2),
              QStringList({u8("读卡 操作成功   T"), u8("读卡返回数据为: DEADBEEF000000000000000000000000")}));

    choose("ListBox1", "15");
    EXPECT_EQ(commandOf(frameOf("Button18")), "E0000F");

    // A reply with no data: the label stands alone (the BCC and end byte are no data).
    newLogLines();
    simControl("script reply AA 00 01 00 01 BB");
    click("Button55");
    EXPECT_EQ(newLogLines(), QStringList({u8("读卡号 操作成功   T"), u8("卡号为:"), ""}));
}

// --- ISO 14443 B and the resident ID card ---

TEST_F(HiddenPages, TypeBButtonsSendTheirFramesAndReport)
{
    placeOnly("typeb");
    runCases(kTypeBPage, {
        {"Button31", "AA 00 01 09 08 BB",
         {"操作成功   T", "", "卡片复位数据的长度为:50", "返回操作后的数据为:%5--1%", ""}},
        {"Button33", "AA 00 05 0B 41 30 0A 10 65 BB", {"操作失败   T", "卡不存在....", ""}},
        {"Button19", "AA 00 01 26 27 BB", {"操作成功   T", "返回卡号为:0123456789ABCDEF", ""}},
        {"Button22", "AA 00 01 27 26 BB", {"操作成功   T", "返回卡号为:2026121400000001", ""}},
        {"Button36", "AA 00 05 0D 03 05 00 00 0E BB", {"操作成功   T", "操作后的数据串为：6D00", ""}},
    });

    // The disabled buttons' handlers, as the program would run them.
    find<QAbstractButton>("Button32")->setEnabled(true);
    find<QAbstractButton>("Button34")->setEnabled(true);
    runCases(kTypeBPage, {
        {"Button32", "AA 00 01 09 08 BB",
         {"操作成功   T", "", "卡片复位数据的长度为:50", "返回操作后的数据为:%5--1%", ""}},
        {"Button34", "AA 00 01 0C 0D BB", {"操作成功   T", "", "卡的序列号为：00000000", ""}},
    });
    // The reset put the card's serial number into Edit76: the attrib now reaches the card.
    EXPECT_EQ(find<QLineEdit>("Edit76")->text(), "00000000");
    runCases(kTypeBPage, {{"Button33", "AA 00 05 0B 00 00 00 00 0E BB", {"操作成功、复位成功   T", ""}}});

    // A failed reset leaves Edit76 as it was.
    simControl("script failure 83");
    click("Button34");
    EXPECT_EQ(find<QLineEdit>("Edit76")->text(), "00000000");

    // A card that is no ID card.
    placeOnly("typeb-plain 41300A10");
    setText("Edit76", "41 30 0A 10");
    runCases(kTypeBPage, {
        {"Button33", "AA 00 05 0B 41 30 0A 10 65 BB", {"操作成功、复位成功   T", ""}},
        {"Button19", "AA 00 01 26 27 BB", {"读卡号操作失败   T", "卡不支持这个命令....", ""}},
    });
}

TEST_F(HiddenPages, RawTransferHasItsOwnFrameReportAndErrorList)
{
    placeOnly("typeb");
    selectPage(kTypeBPage);
    newLogLines();
    // Its list against the general one: 80 and 8F differ, 86 has no text in either.
    struct {
        const char* code;
        const char* rawLine;
        const char* generalLine;
    } codes[] = {{"80", "参数设置成功.....", "命令创作成功....."},
                 {"8F", "Reader received unknown command....", "读写设备接收到了未定义的命令....."},
                 {"86", nullptr, ""}};
    for (const auto& c : codes) {
        simControl(std::string("script failure ") + c.code);
        click("Button36");
        QStringList raw{u8("操作失败   T")};
        if (c.rawLine) raw << u8(c.rawLine) << "";
        EXPECT_EQ(newLogLines(), raw) << c.code;
        simControl(std::string("script failure ") + c.code);
        click("Button31");
        EXPECT_EQ(newLogLines(), QStringList({u8("操作失败   T"), u8(c.generalLine), ""})) << c.code;
    }

    // Any other status: the failure line and byte 4's text when the list has one.
    simControl("script reply AA 00 02 05 83 84 BB");
    click("Button36");
    simControl("script status 07");
    click("Button36");
    // No device: the exchange's line, the failure line and "nothing received".
    simControl("script shortwrite");
    click("Button36");
    // A garbled reply is never a success.
    simControl("script wrongbcc");
    click("Button36");
    EXPECT_EQ(newLogLines(), QStringList({u8("操作失败   T"), u8("卡不存在...."), "", u8("操作失败   T"),
                                          u8("无有效数据，请检查设备是否联接...."), u8("操作失败   T"), u8("无数据接收.."),
                                          "", u8("数据丢包，流水校验出错   T"), ""}));

    // The frame: empty data, the address chosen on the S50/S70 page, an odd digit left out of
    // the count and the data alike, and data past the transmit buffer refused.
    setText("Edit77", "");
    EXPECT_EQ(frameOf("Button36"), "AA00020D000FBB");
    find<QComboBox>("setadd")->setCurrentIndex(0x10);
    setText("Edit77", "05 00 00");
    EXPECT_EQ(frameOf("Button36"), "AA10050D030500001EBB");
    find<QComboBox>("setadd")->setCurrentIndex(0);
    setText("Edit77", "05 00 0");
    EXPECT_EQ(frameOf("Button36"), "AA00040D0205000EBB");
    // The usb library carries one feature report (248 frame bytes) at most.
    setText("Edit77", QString("00").repeated(241));
    EXPECT_EQ(frameOf("Button36").size(), 2u * 248);
    newLogLines();
    simControl("requests clear");
    setText("Edit77", QString("00").repeated(249));
    click("Button36");
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(newLogLines(), QStringList{u8("命令超过255字节的发送缓冲区，未发送....")});
}

// --- ISO 15693 ---

TEST_F(HiddenPages, Iso15693ButtonsSendTheirFramesAndReport)
{
    placeOnly("iso15693 0102030405060708");
    runCases(kIso15693Page, {
        {"Button37", "AA 00 04 10 06 00 00 12 BB",
         {"操作成功   T", "域内的卡片数量为：01", "域内的卡片数据为：00000102030405060708",
          "第1张卡卡号为：08 07 06 05 04 03 02 01 ", "", ""}},
        {"Button38", "AA 00 04 11 02 01 05 13 BB", {"操作成功   T", "标志位为：00", "读卡返回数据为：%5--1%", ""}},
        {"Button39", "AA 00 08 12 42 05 01 11 22 33 44 18 BB", {"写卡操作成功   T", "", ""}},
        {"Button40", "AA 00 03 13 02 05 17 BB", {"锁操作成功   T", "", ""}},
        {"Button42", "AA 00 02 15 22 35 BB", {"选择卡操作失败   T", "命令格式有错误....", ""}},
        {"Button44", "AA 00 03 17 02 06 10 BB", {"写AFI操作成功   T", "", ""}},
        {"Button45", "AA 00 02 18 02 18 BB", {"锁定AFI操作成功   T", "", ""}},
        {"Button46", "AA 00 03 19 02 08 10 BB", {"写DSFID操作成功   T", "", ""}},
        {"Button47", "AA 00 02 1A 02 1A BB", {"锁定DSFID操作成功   T", "", ""}},
        {"Button48", "AA 00 02 1B 02 1B BB",
         {"操作成功   T", "  Flags值为： 00", "  INFO Flags值为： 0F", "  卡UID值为： 0102030405060708",
          "  DSFID值为： 08", "  AFI值为： 06", "  Other fields值为： 1B0301", ""}},
        {"Button49", "AA 00 04 1C 02 00 05 1F BB", {"操作成功   T", "标志位为：05", "块安全位状态为：0000000000", ""}},
    });
    // The locked block 05 shows in the security status; the write to it is refused.
    setText("Edit21", "03");
    setText("Edit20", "03");
    runCases(kIso15693Page, {
        {"Button49", "AA 00 04 1C 02 03 03 1A BB", {"操作成功   T", "标志位为：03", "块安全位状态为：000001", ""}},
        {"Button39", "AA 00 08 12 42 05 01 11 22 33 44 18 BB",
         {"写卡失败   T", "要操作的对象已经别锁定，不能进行修改....", ""}},
    });
}

// The UID field goes into the command exactly when the flags item is "uid" (22), at its row's
// place; select always sends its UID field, and the lock row has none.
TEST_F(HiddenPages, Iso15693UidGoesInOnlyWithTheUidItem)
{
    placeOnly("iso15693 0102030405060708");
    selectPage(kIso15693Page);
    struct Row {
        const char* button;
        const char* command;
        const char* combo;
        const char* uidField;  // nullptr: none
        const char* before;    // the command's bytes up to the UID's place, after the flags
        const char* after;     // after the UID's place
    } rows[] = {
        {"Button38", "11", "ComboBox10", "Edit55", "0105", ""},
        {"Button39", "12", "ComboBox11", "Edit50", "0501", "11223344"},
        {"Button40", "13", "ComboBox12", nullptr, "05", ""},
        {"Button42", "15", "ComboBox13", nullptr, "0102030405060708", ""},
        {"Button44", "17", "ComboBox14", "Edit28", "06", ""},
        {"Button45", "18", "ComboBox15", "Edit32", "", ""},
        {"Button46", "19", "ComboBox16", "Edit36", "08", ""},
        {"Button47", "1A", "ComboBox17", "Edit38", "", ""},
        {"Button48", "1B", "ComboBox18", "Edit41", "", ""},
        {"Button49", "1C", "ComboBox19", "Edit43", "0005", ""},
    };
    struct Item {
        const char* text;
        const char* flags;
    } items[] = {{"TI", "42"}, {"Philips", "02"}, {"uid", "22"}, {"Other", "52"}};
    const char* uid = "0102030405060708";
    setText("Edit19", "01 02 03 04 05 06 07 08");
    for (const Row& row : rows) {
        if (row.uidField) setText(row.uidField, "01 02 03 04 05 06 07 08");
        auto* combo = find<QComboBox>(row.combo);
        for (const Item& item : items) {
            combo->setCurrentText(item.text);
            const bool withUid = row.uidField && std::string(item.flags) == "22";
            const std::string expected = std::string(row.command) + item.flags + row.before +
                                         (withUid ? uid : "") + row.after;
            EXPECT_EQ(commandOf(frameOf(row.button)), expected) << row.button << " " << item.text;
        }
    }
}

TEST_F(HiddenPages, Iso15693InventoryListsWholeRecordsOnly)
{
    placeOnly("iso15693 0102030405060708");
    simControl("field add iso15693 1112131415161718");
    selectPage(kIso15693Page);
    newLogLines();
    click("Button37");
    // The list shows each UID reversed; system information shows it in reply order.
    EXPECT_EQ(newLogLines(), QStringList({u8("操作成功   T"), u8("域内的卡片数量为：02"),
                                          u8("域内的卡片数据为：0000010203040506070800001112131415161718"),
                                          u8("第1张卡卡号为：08 07 06 05 04 03 02 01 "),
                                          u8("第2张卡卡号为：18 17 16 15 14 13 12 11 "), "", ""}));

    // A partial record adds no line; no records still log both lines and the closing one.
    simControl("script reply AA 00 07 00 01 00 00 01 02 03 06 BB");
    click("Button37");
    simControl("script reply AA 00 02 00 00 02 BB");
    click("Button37");
    EXPECT_EQ(newLogLines(), QStringList({u8("操作成功   T"), u8("域内的卡片数量为：01"),
                                          u8("域内的卡片数据为：0000010203"), "", "", u8("操作成功   T"),
                                          u8("域内的卡片数量为：00"), u8("域内的卡片数据为："), "", ""}));
}

TEST_F(HiddenPages, Iso15693AfiAndDsfidReadBackThroughSystemInformation)
{
    placeOnly("iso15693 0102030405060708");
    selectPage(kIso15693Page);
    // Addressed by UID: the tag named answers.
    for (const char* combo : {"ComboBox14", "ComboBox16", "ComboBox18"}) find<QComboBox>(combo)->setCurrentText("uid");
    for (const char* field : {"Edit28", "Edit36", "Edit41"}) setText(field, "0102030405060708");
    setText("Edit15", "A5");
    setText("Edit17", "5A");
    click("Button44");
    click("Button46");
    newLogLines();
    click("Button48");
    const QStringList lines = newLogLines();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[3], u8("  卡UID值为： 0102030405060708"));
    EXPECT_EQ(lines[4], u8("  DSFID值为： 5A"));
    EXPECT_EQ(lines[5], u8("  AFI值为： A5"));
}

// --- repeat loops of the hidden pages ---

// A page change unticks CheckBox1 to CheckBox11 and so ends the Ultralight and ISO 15693 read
// loops and the type B request loop; the ID card loops (CheckBox13, CheckBox14) go on.
TEST_F(HiddenPages, PageChangeEndsSomeLoopsNotOthers)
{
    simControl("field add typeb");
    simControl("field add ultralight 04112233445566");
    setText("Edit22", "20");
    struct {
        const char* box;
        bool endsOnPageChange;
    } loops[] = {{"CheckBox8", true},  {"CheckBox10", true}, {"CheckBox11", true},
                 {"CheckBox13", false}, {"CheckBox14", false}, {"CheckBox5", true}};
    for (const auto& loop : loops) {
        selectPage(1);
        auto* box = find<QCheckBox>(loop.box);
        // Two passes, then a page change. A loop that goes on is unticked after two passes more;
        // one that the change ends returns by itself (or, failing that, is unticked later).
        std::size_t sentAtChange = 0;
        QElapsedTimer sinceChange;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const std::size_t sent = requests().size();
            if (!sinceChange.isValid()) {
                if (sent < 2) return;
                selectPage(2);
                sentAtChange = sent;
                sinceChange.start();
            } else if (sent >= sentAtChange + 2 || sinceChange.elapsed() > 5000) {
                EXPECT_FALSE(loop.endsOnPageChange) << loop.box << " went on after the page change";
                watch.stop();
                if (box->isChecked()) box->click();  // unticked, the loop ends after its pass
            }
        });
        simControl("requests clear");
        watch.start(20);
        click(loop.box);  // runs the loop until it ends
        watch.stop();
        EXPECT_FALSE(box->isChecked()) << loop.box;
        if (loop.endsOnPageChange) EXPECT_EQ(requests().size(), sentAtChange) << loop.box;
        else EXPECT_GE(requests().size(), sentAtChange + 2) << loop.box;
    }
}
