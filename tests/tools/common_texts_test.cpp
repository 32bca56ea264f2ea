// Frame text, error and time texts, the trailer guard and the RTF document: pure pieces.
#include "tools/common/error_texts.h"
#include "tools/common/frame_text.h"
#include "tools/common/rtf_writer.h"
#include "tools/common/time_text.h"
#include "tools/common/trailer_guard.h"

#include "rtf_read_back.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

using namespace tools;

// Each frame reads AA, address, LEN, the command bytes, BCC and BB. The BCC is the XOR of address,
// LEN and command bytes: 00 ^ 02 ^ 0F ^ 01 = 0C, and 10 ^ 01 ^ 83 = 92.
TEST(FrameText, BuildsTheFramesOfTheWorkedExamples)
{
    struct Case {
        std::uint8_t address;
        const char* command;
        const char* frame;
    } cases[] = {
        {0x00, "0f01", "AA00020f010CBB"},
        {0x00, "83", "AA00018382BB"},
        {0x10, "83", "AA10018392BB"},
        {0x00, "$0f-01\r\n", "AA00020f010CBB"},     // only the digits count
        {0x00, "80 0", "AA00018081BB"},               // a last odd digit is dropped: LEN and BCC agree
        {0x00, "", "AA000000BB"},
    };
    // For "80 0" the digits 800 lose their odd last 0, which leaves the one byte 80, so LEN is 01
    // and the BCC is 00 ^ 01 ^ 80 = 81. The empty command gives LEN 00 and BCC 00.
    for (const Case& c : cases) EXPECT_EQ(frameText(c.address, c.command), c.frame) << c.command;
}

TEST(FrameText, TakesTwoHundredFiftyBytesAndRefusesMore)
{
    // kMaxCommandBytes bytes of 0xFF plus the five framing bytes must fill 2 * kTransmitBufferSize
    // characters, and LEN, at characters 4 and 5, reads FA, that is 250.
    std::string full(2 * kMaxCommandBytes, 'F');
    auto frame = frameText(0x00, full);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 2 * kTransmitBufferSize);
    EXPECT_EQ(frame->substr(4, 2), "FA");
    // One more whole byte is refused, but a single extra digit is dropped as odd, so the same 250
    // bytes still pass.
    EXPECT_FALSE(frameText(0x00, full + "FF"));
    EXPECT_TRUE(frameText(0x00, full + "F"));  // the odd digit goes, 250 bytes remain
}

TEST(FrameText, ReversedByteGroups)
{
    // Bytes come back last first, each followed by one blank. With an odd digit count the pairs
    // are taken from the end, so the leading E of E040100 is dropped.
    EXPECT_EQ(reversedByteGroups("E0040100"), "00 01 04 E0 ");
    EXPECT_EQ(reversedByteGroups("E040100"), "00 01 04 ");
    EXPECT_EQ(reversedByteGroups(""), "");
}

TEST(ErrorTexts, LooksUpWholeCodesOnly)
{
    auto table = workbenchErrorTexts();
    EXPECT_EQ(errorMessage(table, u"8C"), QString::fromUtf8("密码认证没通过...."));
    EXPECT_EQ(errorMessage(table, u"8A"), QString::fromUtf8("在块初始化中出现错误..."));
    EXPECT_EQ(errorMessage(table, u"10"), QString::fromUtf8("输入的参数大于最大允许范围，溢出....."));
    // Codes match only as whole uppercase two-digit texts: lowercase 8a, a lone 8 and the empty
    // text find nothing, and neither do codes absent from the table.
    for (const char16_t* none : {u"", u"00", u"8a", u"86", u"88", u"8D", u"8E", u"FF", u"8"})
        EXPECT_TRUE(errorMessage(table, QStringView(none)).isEmpty()) << QString::fromUtf16(none).toStdString();
    // The exact count makes an entry added or lost fail here.
    EXPECT_EQ(table.size(), 26u);
}

TEST(TimeText, TwelveHourClockWithAmPm)
{
    // Midnight reads as 12 AM and noon as 12 PM, and each field keeps two digits.
    EXPECT_EQ(clockText(QTime(0, 5, 9)), "12:05:09 AM");
    EXPECT_EQ(clockText(QTime(9, 30, 0)), "09:30:00 AM");
    EXPECT_EQ(clockText(QTime(12, 0, 0)), "12:00:00 PM");
    EXPECT_EQ(clockText(QTime(23, 59, 59)), "11:59:59 PM");
    // The status text pads with three blanks at each end and between date and clock, and joins the
    // date with dots.
    EXPECT_EQ(statusClockText(QDateTime(QDate(2026, 3, 4), QTime(15, 6, 7))),
              "   2026.03.04   03:06:07 PM   ");
}

TEST(TrailerGuard, WritesCoveringATrailer)
{
    // Builds a block write's data: byte 0x00, the block count, the first block number, six 0xFF
    // bytes, then the blocks' bytes parsed from hex.
    auto write = [](std::uint8_t count, std::uint8_t first, const std::string& blocksHex) {
        std::vector<std::uint8_t> data{0x00, count, first, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        for (std::size_t i = 0; i + 1 < blocksHex.size(); i += 2)
            data.push_back(static_cast<std::uint8_t>(std::stoi(blocksHex.substr(i, 2), nullptr, 16)));
        return unsafeTrailerWrite(data);
    };
    const std::string data(32, '0');
    const std::string goodTrailer = "FFFFFFFFFFFFFF078069FFFFFFFFFFFF";
    // The two trailers differ only in byte 7, 80 against 81, which the guard reports as an
    // access-bits fault.
    const std::string badTrailer = "FFFFFFFFFFFFFF078169FFFFFFFFFFFF";
    EXPECT_FALSE(write(1, 4, data));                     // no trailer
    EXPECT_FALSE(write(1, 4, data.substr(2)));           // no trailer: the reader judges the length
    // Block 7 is a trailer, and two blocks from 6 reach it; with good access bits neither write is
    // flagged.
    EXPECT_FALSE(write(1, 7, goodTrailer));
    EXPECT_FALSE(write(2, 6, data + goodTrailer));
    auto fault = write(2, 6, data + badTrailer);
    ASSERT_TRUE(fault);
    // The sector is the block number divided by four: 7 gives 1 here, and below 0x3F (63) gives
    // 15.
    EXPECT_EQ(fault->sector, 1u);
    EXPECT_EQ(fault->kind, TrailerFault::Kind::AccessBits);
    fault = write(1, 0x3F, goodTrailer.substr(2));       // 15 bytes
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->sector, 15u);
    EXPECT_EQ(fault->kind, TrailerFault::Kind::Length);
    // Both 15 and 17 trailer bytes fault; only 16 pass.
    EXPECT_TRUE(write(1, 0x3F, goodTrailer + "00"));     // 17 bytes
    // Two blocks from 0x8E reach 0x8F, which the guard also treats as a trailer.
    EXPECT_TRUE(write(2, 0x8E, data + badTrailer));      // a 4K trailer
}

TEST(TrailerGuard, TypedTrailerFields)
{
    const char* key = "FF FF FF FF FF FF";
    // Keys take six spaced-hex bytes and the access field four; a half byte, a missing byte or an
    // extra byte is a length fault.
    EXPECT_FALSE(unsafeTrailerFields(key, "FF 07 80 69", key));
    EXPECT_FALSE(unsafeTrailerFields(key, "7F 07 88 00", key));
    EXPECT_EQ(unsafeTrailerFields("FF FF FF FF FF F", "FF 07 80 69", key), TrailerFault::Kind::Length);
    EXPECT_EQ(unsafeTrailerFields(key, "FF 07 80", key), TrailerFault::Kind::Length);
    EXPECT_EQ(unsafeTrailerFields(key, "FF 07 80 69", "FF FF FF FF FF FF FF"), TrailerFault::Kind::Length);
    EXPECT_FALSE(unsafeTrailerFields(key, "FF 07 80 00", key));  // byte 9 is free data
    // Only byte 7 changes, from 07 to 70, and the access bits are rejected.
    EXPECT_EQ(unsafeTrailerFields(key, "FF 70 80 69", key), TrailerFault::Kind::AccessBits);
}

TEST(RtfDocument, ChineseTextAndSpecialCharactersSurviveARealRtfReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("log.txt");
    // The text mixes Chinese, a run of three blanks, an empty paragraph from \r\n\r\n, and the
    // braces and backslash that RTF would otherwise read as control characters.
    const QString text = QString::fromUtf8("扇区0密码修改成功   09:30:00 AM\r\n\r\n{braces} \\ back\nlast");
    ASSERT_TRUE(saveRtf(path, plainParagraphs(text), QStringLiteral("MS Sans Serif")));
    // unrtf's HTML folds runs of blanks into one.
    EXPECT_EQ(tools_test::rtfLines(path),
              QStringList({QString::fromUtf8("扇区0密码修改成功 09:30:00 AM"), "{braces} \\ back", "last"}));
    // A path inside a folder that does not exist makes saveRtf return false.
    EXPECT_FALSE(saveRtf(dir.filePath("missing/log.txt"), plainParagraphs(text), {}));
}

TEST(RtfDocument, ColouredRunsKeepTheirColours)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("log.rtf");
    const QColor red(0xFF, 0x00, 0x00), blue(0x00, 0x00, 0xFF);
    // A default-constructed colour marks a run with no colour of its own.
    const std::vector<RtfParagraph> paragraphs = {
        {{"plain", {}}},
        {{"Error...no data receive", red}},
        {{"mixed ", {}}, {"blue", blue}, {" and ", {}}, {QString::fromUtf8("红色"), red}},
        {{"plain again", {}}},
    };
    ASSERT_TRUE(saveRtf(path, paragraphs, QStringLiteral("SimHei")));
    EXPECT_EQ(tools_test::rtfLines(path), QStringList({"plain", "Error...no data receive", QString::fromUtf8("mixed blue and 红色"), "plain again"}));
    // Red is used by runs in two paragraphs, and each comes back as its own coloured run.
    EXPECT_EQ(tools_test::rtfTextIn(path, "#ff0000"), QStringList({"Error...no data receive", QString::fromUtf8("红色")}));
    EXPECT_EQ(tools_test::rtfTextIn(path, "#0000ff"), QStringList({"blue"}));
    // Two colours used, two entries after the reader's own.
    EXPECT_NE(rtfDocument(paragraphs, {}).find("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"), std::string::npos);
}
