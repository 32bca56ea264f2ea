// The key-change page end to end on the virtual card: frames, reports, all sixteen sectors
// with the card opening each with its new key only, a wrong current key, no device, the
// guard against trailers that would lock a sector, select-all and the repeat box.
#include "cardbench_fixture.h"

#include "tools/cardbench/workbench.h"

#include <QCheckBox>
#include <QElapsedTimer>

using namespace tools_test;

namespace {

// Each sector's new Key A edit, indexed by sector: the test below puts newKeyA(n) in entry n and
// finds it in sector n's frame.
const char* const kKeyAEdits[16] = {"Edit23", "Edit26", "Edit37", "Edit40", "Edit45", "Edit51", "Edit54", "Edit62",
                                    "Edit65", "Edit68", "Edit71", "Edit74", "Edit79", "Edit82", "Edit85", "Edit88"};
const char* const kKeyBEdits[16] = {"Edit24", "Edit29", "Edit39", "Edit44", "Edit47", "Edit53", "Edit61", "Edit64",
                                    "Edit67", "Edit70", "Edit73", "Edit78", "Edit81", "Edit84", "Edit87", "Edit90"};
const char* const kAccessEdits[16] = {"Edit25", "Edit27", "Edit35", "Edit42", "Edit46", "Edit52", "Edit60", "Edit63",
                                      "Edit66", "Edit69", "Edit72", "Edit75", "Edit80", "Edit83", "Edit86", "Edit89"};

// The tick box of sector n; n must be 0 to 15, as the table is read without a check.
const char* sectorBox(int n)
{
    static const char* const boxes[16] = {"CheckBox16", "CheckBox17", "CheckBox18", "CheckBox19",
                                          "CheckBox20", "CheckBox21", "CheckBox22", "CheckBox23",
                                          "CheckBox24", "CheckBox25", "CheckBox26", "CheckBox27",
                                          "CheckBox28", "CheckBox29", "CheckBox30", "CheckBox31"};
    return boxes[n];
}

// A key unique to each sector, its last byte the sector number in upper-case hex: n = 10 gives "A0
// A1 A2 A3 A4 0A".
QString newKeyA(int n) { return QStringLiteral("A0 A1 A2 A3 A4 %1").arg(n, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

class KeyChange : public CardbenchTest {
protected:
    // Reads the sector's first block with Key A through the workbench's own exchange; the status.
    std::string readSectorWith(int sector, const QString& key)
    {
        // The command goes through the workbench directly, so no page control or log line is
        // involved; the block is the sector's first, 4 * sector, so sector 3 gives "0C".
        auto& bench = window->workbench();
        bench.send(QStringLiteral("20 00 01 %1 ").arg(4 * sector, 2, 16, QLatin1Char('0')) + key);
        const std::string reply = bench.reply().hex();
        // Hex digits 6 and 7 are the status byte. A status ending in 1 also takes the next byte,
        // so a failure reads like "018C" and a success reads "00". A reply under five bytes gives
        // "none".
        return reply.size() >= 10 ? reply.substr(6, reply[7] == '1' ? 4 : 2) : "none";
    }
    void tick(int sector) { find<QCheckBox>(sectorBox(sector))->setChecked(true); }
};

TEST_F(KeyChange, NoSectorTickedSendsNothing)
{
    click("Button24");
    click("Button25");  // "读取" has no action
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(newLogLines(), QStringList({u8("修改卡密码已经完成"), ""}));
}

TEST_F(KeyChange, OneSectorWithKeyAOrKeyB)
{
    tick(0);
    click("Button24");
    // Command 21, key byte 01 for Key A, block 03 (sector 0's trailer, 4 * 0 + 3), the six-byte
    // current key, then the sixteen-byte trailer: Key A, access bytes FF 07 80 69, Key B. LEN 1A
    // counts these 26 bytes.
    EXPECT_EQ(requests(), std::vector<std::string>{compact(
                              "AA 00 1A 21 01 01 03 FF FF FF FF FF FF FF FF FF FF FF FF FF 07 80 69 FF FF FF FF FF FF 29 BB")});
    EXPECT_EQ(newLogLines(), QStringList({u8("扇区0密码修改成功   T"), u8("修改卡密码已经完成"), ""}));

    simControl("requests clear");
    find<QCheckBox>(sectorBox(0))->setChecked(false);
    tick(15);
    click("RadioButton5");
    setText("Edit91", "00 00 00 00 00 00");  // Key B's edit is used now
    click("Button24");
    // With Key B the second byte is 03, and the block is 3F, sector 15's trailer (4 * 15 + 3). The
    // zeros in Edit91 do not reach the frame.
    EXPECT_EQ(requests(), std::vector<std::string>{compact(
                              "AA 00 1A 21 03 01 3F FF FF FF FF FF FF FF FF FF FF FF FF FF 07 80 69 FF FF FF FF FF FF 17 BB")});
}

TEST_F(KeyChange, AllSixteenSectorsGetTheirNewKeys)
{
    for (int n = 0; n < 16; ++n) {
        setText(kKeyAEdits[n], newKeyA(n));
        setText(kKeyBEdits[n], "B0 B1 B2 B3 B4 B5");
    }
    click("CheckBox15");
    click("Button24");

    const auto frames = requests();
    ASSERT_EQ(frames.size(), 16u);
    for (int n = 0; n < 16; ++n) {
        // Hex digits 12 and 13 are the block byte (sector 5: 4 * 5 + 3 = 23, "17"). Digits 26 to
        // 37 skip the six-byte current key and hold the new Key A.
        EXPECT_EQ(frames[n].substr(12, 2), QStringLiteral("%1").arg(4 * n + 3, 2, 16, QLatin1Char('0')).toUpper().toStdString());
        EXPECT_EQ(frames[n].substr(26, 12), compact(newKeyA(n).toStdString()));
    }
    QStringList lines;
    for (int n = 0; n < 16; ++n) lines << u8("扇区%1密码修改成功   T").arg(n);
    lines << u8("修改卡密码已经完成") << "";
    EXPECT_EQ(newLogLines(), lines);

    for (int n = 0; n < 16; ++n) {
        // Each sector opens with its new key only; the default key now fails with status 01.
        EXPECT_EQ(readSectorWith(n, newKeyA(n)), "00") << n;
        EXPECT_EQ(readSectorWith(n, "FF FF FF FF FF FF"), "018C") << n;
    }
}

TEST_F(KeyChange, AWrongCurrentKeyFailsThatSectorAndThePassGoesOn)
{
    // Sector 3 already carries another Key A.
    window->workbench().send("21 00 01 0F FF FF FF FF FF FF 11 22 33 44 55 66 FF 07 80 69 FF FF FF FF FF FF");
    simControl("requests clear");
    tick(2);
    tick(3);
    tick(4);
    click("Button24");
    // Sector 3's frame is still sent and fails alone; sector 4 follows it.
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_EQ(newLogLines(), QStringList({u8("扇区2密码修改成功   T"), u8("扇区3读卡失败   T"), u8("密码认证没通过...."), "",
                                          u8("扇区4密码修改成功   T"), u8("修改卡密码已经完成"), ""}));
}

TEST_F(KeyChange, NoDeviceWaitsTheWholeTimeForEachSector)
{
    tick(1);
    tick(2);
    unplugReader();
    QElapsedTimer clock;
    clock.start();
    click("Button24");
    // With no device, each of the two sectors waits its full reply time: at least 1000 ms
    // together.
    EXPECT_GE(clock.elapsed(), 1000);
    const QString noDevice = u8("无有效数据，请检查设备是否联接....");
    const QString noReply = u8("通讯错误，没有接收到数据..   T");
    EXPECT_EQ(newLogLines(), QStringList({noDevice, noReply, "", noDevice, noReply, "", u8("修改卡密码已经完成"), ""}));
}

TEST_F(KeyChange, TrailersThatWouldLockTheSectorAreNotSent)
{
    tick(1);
    tick(2);
    tick(3);
    setText(kAccessEdits[1], "FF 07 81 69");      // C3 without its inverted copy
    setText(kKeyAEdits[2], "FF FF FF FF FF");      // a byte short
    setText("Edit91", "FF FF FF FF FF FF FF");     // current key too long: only where it would shift a trailer
    // Sector 3 is unticked before the click, so only sectors 1 and 2 are judged; both are refused,
    // so no frame goes out.
    find<QCheckBox>(sectorBox(3))->setChecked(false);
    setText("Edit91", "FF FF FF FF FF FF");
    click("Button24");
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(newLogLines(),
              QStringList({u8("扇区1的控制字节取反校验不符，写入会永久锁死该扇区，未发送   T"), "",
                           u8("扇区2的控制块不是16字节（密码A 6、控制字节4、密码B 6），写入会永久锁死该扇区，未发送   T"), "",
                           u8("修改卡密码已经完成"), ""}));

    // What the guard prevents: the same trailer sent past it locks sector 1 for good.
    EXPECT_EQ(readSectorWith(1, "FF FF FF FF FF FF"), "00");
    // The same bad trailer for sector 1 (block 07), sent through the workbench, bypasses the
    // guard, and the card accepts it with status 00.
    window->workbench().send("21 01 01 07 FF FF FF FF FF FF FF FF FF FF FF FF FF 07 81 69 FF FF FF FF FF FF");
    EXPECT_EQ(window->workbench().reply().hex().substr(6, 2), "00");
    EXPECT_EQ(readSectorWith(1, "FF FF FF FF FF FF"), "018C");
    window->workbench().send("20 02 01 04 FF FF FF FF FF FF");  // Key B neither
    EXPECT_EQ(window->workbench().reply().hex().substr(6, 4), "018C");
}

TEST_F(KeyChange, SelectAllTicksAndUnticksEverySector)
{
    tick(5);
    click("CheckBox15");
    for (int n = 0; n < 16; ++n) EXPECT_TRUE(find<QCheckBox>(sectorBox(n))->isChecked()) << n;
    find<QCheckBox>(sectorBox(7))->setChecked(false);
    // Unticking one sector leaves the select-all box ticked; its next click still unticks every
    // sector.
    EXPECT_TRUE(find<QCheckBox>("CheckBox15")->isChecked());
    click("CheckBox15");
    for (int n = 0; n < 16; ++n) EXPECT_FALSE(find<QCheckBox>(sectorBox(n))->isChecked()) << n;
}

TEST_F(KeyChange, TheRepeatBoxRunsPassesAndSurvivesAPageChange)
{
    tick(0);
    tick(1);
    bool stillTicked = false;
    // A pass is two frames, sectors 0 and 1, so the page change falls right after the first pass.
    whenRequests(2, [this] { selectPage(1); });
    // At the fifth request the third pass is half done; the box is read before unticking to prove
    // the page change left it ticked.
    whenRequests(5, [&] {
        stillTicked = find<QCheckBox>("CheckBox32")->isChecked();
        find<QCheckBox>("CheckBox32")->setChecked(false);
    });
    click("CheckBox32");
    EXPECT_TRUE(stillTicked);
    // The pass under way when the box was unticked is completed.
    const auto frames = requests();
    EXPECT_EQ(frames.size(), 6u);
    const QStringList lines = logLines();
    // Each completed pass logs the completion line once, so six frames mean three lines.
    EXPECT_EQ(lines.count(u8("修改卡密码已经完成")), static_cast<int>(frames.size() / 2));
}
