/*
 * Checks how frames are built and how replies are taken apart. buildFrame lays out start byte,
 * address, LEN, command, data, BCC and end byte, with delimiters chosen by the Carrier (AA and BB
 * for USB, 02 and 03 for serial in these vectors). It comes as a vector form and as a form that
 * writes into the caller's buffer, and FrameWriter builds the same frame step by step inside a
 * fixed buffer. On the reply side, replyData cuts out the data, serialReplyPasses and
 * replyCoversLen split serial acceptance into a check-byte test and a length test, usbReplyFrame
 * finds a frame in a fixed read, and checkHidReply sorts a HID report into Ok, FrameError or
 * BccError.
 */
#include "protocol/codes.h"
#include "protocol/frame.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace reader;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct FrameCase {
    const char* what;
    Carrier carrier;
    std::uint8_t address;
    std::uint8_t command;
    Bytes data;
    Bytes expected;
};

// LEN counts the command plus the data, and BCC is the XOR of address, LEN, command and data: for
// GetSerNum to 05 that is 05 ^ 01 ^ 83 = 87, and for MF_Request 00 ^ 02 ^ 03 ^ 52 = 53.
const FrameCase kFrames[] = {
    {"GetSerNum through usb", Carrier::Usb, 0x00, 0x83, {}, {0xAA, 0x00, 0x01, 0x83, 0x82, 0xBB}},
    {"ReadUserInfo 01 78", Carrier::Usb, 0x00, 0x85, {0x01, 0x78}, {0xAA, 0x00, 0x03, 0x85, 0x01, 0x78, 0xFF, 0xBB}},
    {"GetSerNum on the serial line to 05", Carrier::Serial, 0x05, 0x83, {}, {0x02, 0x05, 0x01, 0x83, 0x87, 0x03}},
    {"MF_Request all cards", Carrier::Serial, 0x00, 0x03, {0x52}, {0x02, 0x00, 0x02, 0x03, 0x52, 0x53, 0x03}},
    // Delimiter values inside the data travel unescaped and count in LEN.
    {"data holding delimiters", Carrier::Usb, 0x00, 0x0D, {0x02, 0x03, 0xAA, 0xBB},
     {0xAA, 0x00, 0x05, 0x0D, 0x02, 0x03, 0xAA, 0xBB, 0x05 ^ 0x0D ^ 0x02 ^ 0x03 ^ 0xAA ^ 0xBB, 0xBB}},
};

}  // namespace

TEST(ReaderFrame, BuildsTheKnownVectors)
{
    for (const auto& c : kFrames) {
        EXPECT_EQ(buildFrame(c.carrier, c.address, c.command, c.data), c.expected) << c.what;
    }
}

TEST(ReaderFrame, Iso15693UidFollowsFlagsExactly22)
{
    const Bytes uid{1, 2, 3, 4, 5, 6, 7, 8};
    for (std::uint8_t flags : {0x02, 0x22, 0x42, 0x52, 0x62}) {
        Bytes data{flags, 0x05, 0x01};
        // Of these flag values only 0x22 adds the eight UID bytes, so LEN is 3 + 8 + 1 = 0C for it
        // and 3 + 1 = 04 for the rest.
        if (iso15693_flags::carriesUid(flags)) data.insert(data.end(), uid.begin(), uid.end());
        Bytes frame = buildFrame(Carrier::Usb, 0, code(Command::ISO15693_Read), data);
        EXPECT_EQ(frame[frame_pos::Len], flags == 0x22 ? 0x0C : 0x04) << int(flags);
    }
}

TEST(ReaderFrame, EveryBuiltFrameXorsToZeroOverAddressToBcc)
{
    // A fixed seed replays the same 2000 frames on every run; lengths stop at 254 so that LEN, one
    // more than the data length, still fits in a byte.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 254);
    for (int i = 0; i < 2000; ++i) {
        Bytes data(static_cast<std::size_t>(length(rng)));
        for (auto& b : data) b = static_cast<std::uint8_t>(byte(rng));
        auto carrier = i % 2 ? Carrier::Serial : Carrier::Usb;
        Bytes frame = buildFrame(carrier, static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)), data);
        ASSERT_EQ(frame.size(), data.size() + 6);
        std::size_t len = frame[2];
        ASSERT_EQ(len, data.size() + 1);
        // Address, LEN, the LEN bytes of command and data, and BCC make 3 + LEN bytes from index
        // 1; since BCC is the XOR of the bytes before it, the whole run XORs to zero.
        ASSERT_EQ(xorOf(std::span(frame).subspan(1, 3 + len)), 0) << "frame " << i;
        ASSERT_EQ(frame.front(), delimiters(carrier).start);
        ASSERT_EQ(frame.back(), delimiters(carrier).end);
    }
}

TEST(ReaderFrame, RefusesWhatDoesNotFit)
{
    // 255 data bytes would need LEN 256, which a byte cannot hold, so the vector form returns an
    // empty frame.
    Bytes tooLong(255);
    EXPECT_TRUE(buildFrame(Carrier::Usb, 0, 0x20, tooLong).empty()) << "LEN would be 256";

    std::uint8_t small[8];
    Bytes data(3);
    // The buffer form returns the frame size, or zero when the frame does not fit: 3 data bytes
    // need 3 + 6 = 9 bytes, so eight are refused and nine suffice exactly.
    EXPECT_FALSE(buildFrame(Carrier::Serial, 0, 0x20, data, small)) << "needs 9 bytes";
    std::uint8_t exact[9];
    EXPECT_EQ(buildFrame(Carrier::Serial, 0, 0x20, data, exact), 9u);
}

TEST(ReaderFrame, WriterNeverPassesItsBuffer)
{
    std::uint8_t buffer[6] = {};
    // begin writes the start byte and the address, each put writes one byte, and finish writes the
    // BCC (05 ^ 01 ^ 83 = 87) and the end byte, filling the six bytes exactly.
    FrameWriter w(std::span(buffer, 6), Carrier::Serial);
    w.begin(0x05);
    w.put(0x01);
    w.put(0x83);
    w.finish();
    EXPECT_FALSE(w.overflowed());
    EXPECT_EQ(Bytes(w.bytes().begin(), w.bytes().end()), (Bytes{0x02, 0x05, 0x01, 0x83, 0x87, 0x03}));

    // begin starts the writer over; one more put makes seven bytes for a six-byte buffer, so
    // writing stops at six and overflowed records the loss.
    w.begin(0x05);
    w.put(0x02);
    w.put(0x83);
    w.put(0x00);
    w.finish();
    EXPECT_TRUE(w.overflowed());
    EXPECT_EQ(w.size(), 6u);
}

TEST(ReplyData, IsCutToTheBytesReceived)
{
    const Bytes full{0xAA, 0x00, 0x04, 0x00, 0x11, 0x22, 0x33, 0x00, 0xBB};
    // The data starts at index 4, after start, address, LEN and status, and spans LEN - 1 bytes
    // but never goes past the bytes received: LEN 04 gives 11 22 33, while LEN F0 with six bytes
    // gives only 11 22.
    auto d = replyData(full);
    EXPECT_EQ(Bytes(d.begin(), d.end()), (Bytes{0x11, 0x22, 0x33}));

    const Bytes cut{0xAA, 0x00, 0xF0, 0x00, 0x11, 0x22};
    d = replyData(cut);
    EXPECT_EQ(Bytes(d.begin(), d.end()), (Bytes{0x11, 0x22})) << "LEN F0 but 6 bytes came";

    EXPECT_TRUE(replyData(Bytes{0xAA, 0x00, 0x01, 0x00, 0x01, 0xBB}).empty()) << "status only";
    EXPECT_TRUE(replyData(Bytes{0xAA, 0x00, 0x00, 0x00, 0xBB}).empty()) << "LEN 00";
    EXPECT_TRUE(replyData(Bytes{0xAA, 0x00}).empty());
}

// The check byte test (XOR 00 or 10, end byte not examined) and the length test (LEN 01 or
// more, at least LEN + 5 bytes) that a serial reply must both pass.
TEST(SerialReplyCheck, XorZeroOrTenAndTheBytesLenAnnounces)
{
    struct Case {
        Bytes reply;
        bool passes;
        bool covers;
        const char* what;
    };
    // Every passing case has all its bytes but the last, start byte included, XOR to 02 or 12: a
    // start of 12 shifts the result by 10 and passes, a start of AA does not, and one extra byte
    // moves the check position and fails.
    const Case cases[] = {
        {{0x02, 0x05, 0x02, 0x01, 0x83, 0x85, 0x03}, true, true, "status 01 code 83 from 05"},
        {{0x02, 0x05, 0x02, 0x01, 0x83, 0x95, 0x03}, true, true, "check off by 10"},
        {{0x02, 0x05, 0x02, 0x01, 0x83, 0x84, 0x03}, false, true, "check off by 01"},
        {{0x02, 0x05, 0x02, 0x01, 0x83, 0x85, 0xEE}, true, true, "end byte not examined"},
        {{0x12, 0x05, 0x02, 0x01, 0x83, 0x85, 0x03}, true, true, "start byte 12 lands on 10"},
        {{0xAA, 0x05, 0x02, 0x01, 0x83, 0x85, 0x03}, false, true, "wrong start byte"},
        {{0x02, 0x05, 0x02, 0x01, 0x83, 0x85, 0x03, 0x00}, false, true, "a byte more than LEN says"},
        {{0x02, 0x00, 0x0A, 0x00, 0x0A, 0x03}, true, false, "LEN 0A, six bytes"},
        {{0x02, 0x05, 0x03, 0x01, 0x83, 0x84, 0x03}, true, false, "one byte short"},
        {{0x02, 0x00, 0x00, 0x00, 0x00, 0x03}, true, false, "LEN 00"},
        {{0x02, 0x02}, true, false, "two bytes: start alone"},
        {{0x02}, false, false, "one byte"},
        {{}, false, false, "nothing"},
    };
    // covers needs LEN 01 or more and at least LEN + 5 bytes: LEN 02 needs seven, so seven and
    // eight bytes pass, while LEN 03 with seven bytes, LEN 0A with six and LEN 00 fail.
    for (const auto& c : cases) {
        EXPECT_EQ(serialReplyPasses(c.reply), c.passes) << c.what;
        EXPECT_EQ(replyCoversLen(c.reply), c.covers) << c.what;
    }
}

TEST(UsbReplyFrame, TakenOnlyWithItsEndByteWhereLenPutsIt)
{
    // In a 248-byte read padded with 01, a frame is taken only when index 4 + LEN holds the end
    // byte BB, and it is then the first 5 + LEN bytes.
    Bytes buffer(248, 0x01);
    Bytes frame = buildFrame(Carrier::Usb, 0, 0x00, Bytes{1, 2, 3});
    std::copy(frame.begin(), frame.end(), buffer.begin());
    EXPECT_EQ(Bytes(usbReplyFrame(buffer).begin(), usbReplyFrame(buffer).end()), frame);

    struct Case {
        Bytes start;
        const char* what;
    };
    // LEN 0A wants BB at index 14 and LEN 01 at index 5, where these reads hold 01; LEN F4 puts it
    // at index 248, one past the read.
    const Case refused[] = {
        {{0xAA, 0x00, 0x0A, 0x00}, "LEN 0A, the read stopped after four bytes"},
        {{0xAA, 0x00, 0x00, 0x00, 0x00, 0xBB}, "LEN 00"},
        {{0xAA, 0x00, 0x01, 0x00, 0x01, 0x01, 0xBB}, "end byte one place late"},
        {{0xAA, 0x00, 0xF4}, "LEN F4 puts the end byte past 248 bytes"},
    };
    for (const auto& c : refused) {
        Bytes b(248, 0x01);
        std::copy(c.start.begin(), c.start.end(), b.begin());
        EXPECT_TRUE(usbReplyFrame(b).empty()) << c.what;
    }
    Bytes longest(248, 0x01);
    // LEN F3 puts BB at 4 + F3 = 247, the last byte, so the frame is the whole 248-byte read.
    longest[2] = 0xF3;
    longest[247] = 0xBB;
    EXPECT_EQ(usbReplyFrame(longest).size(), 248u) << "LEN F3 ends at byte 247";
}

TEST(HidReplyCheck, PairsStartAndEndAndChecksBccWithinTheReport)
{
    Bytes good = buildFrame(Carrier::Usb, 0, 0x00, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
    Bytes serial = buildFrame(Carrier::Serial, 0, 0x00, Bytes{1, 2, 3});
    auto padded = [](Bytes f) { f.resize(kHidFrameBytes, 0); return f; };
    auto with = [](Bytes f, std::size_t i, std::uint8_t v) { f[i] = v; return f; };

    struct Case {
        Bytes reply;
        HidReplyCheck expected;
        const char* what;
    };
    // Start and end must pair, AA with BB or 02 with 03; a wrong BCC gives BccError, while LEN 00,
    // LEN F4 and a LEN reaching past an unpadded report are frame errors.
    const Case cases[] = {
        {padded(good), HidReplyCheck::Ok, "AA ... BB"},
        {padded(serial), HidReplyCheck::Ok, "02 ... 03"},
        {padded(with(good, good.size() - 1, 0x03)), HidReplyCheck::FrameError, "AA ... 03"},
        {padded(with(serial, serial.size() - 1, 0xBB)), HidReplyCheck::FrameError, "02 ... BB"},
        {padded(with(good, 0, 0x55)), HidReplyCheck::FrameError, "other start"},
        {padded(with(good, good.size() - 2, 0x00)), HidReplyCheck::BccError, "wrong BCC"},
        {padded(Bytes{0xAA, 0x00, 0x00, 0x00, 0xBB}), HidReplyCheck::FrameError, "LEN 00"},
        {padded(Bytes{0xAA, 0x00, 0xF4}), HidReplyCheck::FrameError, "LEN F4"},
        {with(good, 2, 0x20), HidReplyCheck::FrameError, "LEN past the bytes received"},
    };
    for (const auto& c : cases) EXPECT_EQ(checkHidReply(c.reply), c.expected) << c.what;

    Bytes longest(kHidFrameBytes, 0x00);
    longest[0] = 0xAA;
    longest[2] = 0xF3;
    longest[3 + 0xF3] = 0xF3;  // XOR of 00, F3 and zeros
    longest[4 + 0xF3] = 0xBB;
    EXPECT_EQ(checkHidReply(longest), HidReplyCheck::Ok) << "LEN F3 fills the report";
}
