// The failures every export shares, the refused arguments, and replies that lie about
// their length or come in pieces, through the loaded library and a pty.
#include "tests/serial/serial_fixture.h"

#include <functional>

#include <fcntl.h>
#include <unistd.h>

using namespace tavi_test;
using namespace std::chrono_literals;

namespace {

// The key handed to API_PCDRead; after a foreign reply the key buffer must still hold it.
const Bytes kKey{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
// The eight-byte UID sent by the ISO 15693 calls whose flags are 0x22.
const Bytes kUid{0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8};

using Call = std::function<int(int handle, Buffers&)>;

// Makes `handle` current through a refused call that sends nothing.
void makeCurrent(int handle) { ASSERT_EQ(TAVI(MF_Halt)(handle, 4097), 10); }

// `call` with `handle` made current first, its result checked; the buffers it was given.
Buffers expectCall(int handle, const Call& call, int result)
{
    // With the handle made current first, calls that take no handle, such as API_QZReset and
    // API_QZReadRecord, also reach this reader.
    makeCurrent(handle);
    Buffers x;
    EXPECT_EQ(call(handle, x), result);
    return x;
}

// True when the current handle is `handle`: an API_QZ call then reaches this port.
bool isCurrent(sim::VirtualReader& reader, int)
{
    // Earlier requests are cleared and a five-byte reply is scripted, so the probe's own request
    // can be seen and answered.
    reader.clearRequests();
    reader.scriptReply(reply(0x00, {1, 2, 3, 4, 5}));
    unsigned char out[5];
    // API_QZReset takes no handle and goes to whichever port is current; it returns 3 when there
    // is none.
    int result = TAVI(API_QZReset)(0, out);
    // reached is true only when the request landed on this reader.
    bool reached = !reader.requests().empty();
    // A reply left untaken is removed so it cannot answer the next scripted call.
    reader.clearScript();
    return result != 3 && reached;
}

}  // namespace

// A scripted reply, the call it answers, its result and what the caller's buffers then start
// with (nothing written: empty).
struct ReplyCase {
    const char* what;
    Call call;
    Bytes reply;
    int result;
    // An empty a or b means the call must write nothing into that buffer.
    Bytes a = {};
    Bytes b = {};
};

class SharedFailures : public SerialReader {
protected:
    // Scripts each reply, makes the fixture's handle current, runs the call, and checks its result
    // and the start of both buffers; SCOPED_TRACE tags each failure with its case.
    void expectReplies(std::span<const ReplyCase> cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            reader.scriptReply(c.reply);
            Buffers x = expectCall(handle, c.call, c.result);
            EXPECT_TRUE(startsWith(x.a, c.a));
            EXPECT_TRUE(startsWith(x.b, c.b));
        }
    }
};

TEST_F(SharedFailures, NoReplyFailedCheckAndForeignAddress)
{
    struct Case {
        const char* what;
        std::function<void(sim::VirtualReader&)> script;
        int getSerNum;  // API_GetSerNum's result
        int request;    // MF_Request's result
    };
    // A silent reader or a lone start byte gives 4 from both calls; a bad BCC, or two or three
    // bytes that pass the check, gives 7 from API_GetSerNum but 4 from MF_Request; another address
    // gives 5 from both.
    const Case cases[] = {
        {"silent reader", [](sim::VirtualReader& r) { r.scriptNoReply(); }, 4, 4},
        {"wrong BCC", [](sim::VirtualReader& r) { r.scriptWrongBcc(); }, 7, 4},
        {"another reader", [](sim::VirtualReader& r) { r.scriptForeignAddress(0x07); }, 5, 5},
        {"a single byte", [](sim::VirtualReader& r) { r.scriptReply({0x02}); }, 4, 4},
        // These pass the check but carry no status byte.
        {"two bytes", [](sim::VirtualReader& r) { r.scriptReply({0x02, 0x00}); }, 7, 4},
        {"three bytes", [](sim::VirtualReader& r) { r.scriptReply({0x02, 0x10, 0x55}); }, 7, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Buffers x;
        // Each call takes one scripted reply, so the script runs again before each of the two
        // calls.
        c.script(reader);
        EXPECT_EQ(TAVI(API_GetSerNum)(handle, 0, x.a.data()), c.getSerNum);
        c.script(reader);
        EXPECT_EQ(TAVI(MF_Request)(handle, 0, 0, x.b.data()), c.request);
        EXPECT_TRUE(startsWith(x.a, {}));
        EXPECT_TRUE(startsWith(x.b, {}));
    }
}

TEST_F(SharedFailures, CheckAcceptsXor00And10Only)
{
    Bytes good = reply(0x00, {0x00, 1, 2, 3, 4, 5, 6, 7, 8});
    struct Case {
        std::uint8_t flip;
        int result;
    };
    // flip is XORed into the check byte, the one before the end byte: 10 still passes, while 20
    // and 01 fail with 7.
    for (auto [flip, result] : {Case{0x00, 0}, Case{0x10, 0}, Case{0x20, 7}, Case{0x01, 7}}) {
        SCOPED_TRACE(int(flip));
        Bytes r = good;
        r[r.size() - 2] ^= flip;
        reader.scriptReply(r);
        Buffers x;
        EXPECT_EQ(TAVI(API_GetSerNum)(handle, 0, x.a.data()), result);
    }
    // 02 05 02 01 83 85 03 from address 05: status 1, the code copied.
    reader.scriptReply({0x02, 0x05, 0x02, 0x01, 0x83, 0x85, 0x03});
    Buffers x;
    // Once the check passes, the result is the reader's status, 01 here, and the reply's data byte
    // 83 still reaches the output.
    EXPECT_EQ(TAVI(API_SetBandrate)(handle, 5, 0, x.a.data()), 1);
    EXPECT_TRUE(startsWith(x.a, {0x83}));
}

// A reply from another reader is never success: these exports used to hand back its status.
TEST_F(SharedFailures, ForeignReplyGivesFiveWithNothingCopied)
{
    const std::pair<const char*, Call> calls[] = {
        {"API_PCDRead", [](int h, Buffers& x) { std::copy(kKey.begin(), kKey.end(), x.a.begin()); return TAVI(API_PCDRead)(h, 0, 0, 4, 1, x.a.data(), x.b.data()); }},
        {"API_ISO15693Read", [](int h, Buffers& x) { return TAVI(API_ISO15693Read)(h, 0, 0x22, 0, 1, kUid.data(), x.b.data()); }},
        {"API_ISO15693Write", [](int h, Buffers& x) { return TAVI(API_ISO15693Write)(h, 0, 0x02, 0, 1, kUid.data(), x.b.data()); }},
        {"API_ISO15693Lock", [](int h, Buffers& x) { return TAVI(API_ISO15693Lock)(h, 0, 0x22, 1, kUid.data(), x.b.data()); }},
        {"ISO15693StayQuiet", [](int h, Buffers& x) { return TAVI(ISO15693StayQuiet)(h, 0, 0x22, kUid.data(), x.b.data()); }},
        {"ISO15693Select", [](int h, Buffers& x) { return TAVI(ISO15693Select)(h, 0, 0x22, kUid.data(), x.b.data()); }},
        {"ResetToReady", [](int h, Buffers& x) { return TAVI(ResetToReady)(h, 0, 0x22, kUid.data(), x.b.data()); }},
        {"LockAFI", [](int h, Buffers& x) { return TAVI(LockAFI)(h, 0, 0x22, kUid.data(), x.b.data()); }},
        {"LockDSFID", [](int h, Buffers& x) { return TAVI(LockDSFID)(h, 0, 0x22, kUid.data(), x.b.data()); }},
        {"WriteAFI", [](int h, Buffers& x) { return TAVI(WriteAFI)(h, 0, 0x22, 1, kUid.data(), x.b.data()); }},
        {"WriteDSFID", [](int h, Buffers& x) { return TAVI(WriteDSFID)(h, 0, 0x22, 1, kUid.data(), x.b.data()); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // The third argument of reply sets the answering address, as FF does for address -1 below,
        // so this reply comes from 01 to a request sent to 00.
        reader.scriptReply(reply(0x00, Bytes(20, 0x5A), 0x01));
        Buffers x;
        EXPECT_EQ(call(handle, x), 5);
        EXPECT_TRUE(startsWith(x.b, {}));
        // API_PCDRead's first buffer is its key input, which must come back unchanged.
        if (std::string(name) == "API_PCDRead") {
            EXPECT_TRUE(startsWith(x.a, kKey));
        }
    }
    // The two that report a mismatch as 2.
    Buffers x;
    // Inventory and GetSysInfo get foreign replies of 21 and 15 data bytes; they must return 2 and
    // copy nothing into either buffer.
    reader.scriptReply(reply(0x00, Bytes(21, 0x5A), 0x01));
    EXPECT_EQ(TAVI(ISO15693_Inventory)(handle, 0, x.a.data(), x.b.data()), 2);
    reader.scriptReply(reply(0x00, Bytes(15, 0x5A), 0x01));
    EXPECT_EQ(TAVI(ISO15693_GetSysInfo)(handle, 0, 0x02, kUid.data(), x.b.data()), 2);
    EXPECT_TRUE(startsWith(x.a, {}));
    EXPECT_TRUE(startsWith(x.b, {}));
}

TEST_F(SharedFailures, AddressesAbove4096AreRefusedAndOnlyTheLowByteIsSent)
{
    reader.scriptReply(reply(0x00));
    // 4096 is still accepted and goes out as its low byte 00; -1 goes out as FF, and the reply
    // comes from that address.
    EXPECT_EQ(TAVI(MF_Halt)(handle, 4096), 0);
    reader.scriptReply(reply(0x00, {}, 0xFF));
    EXPECT_EQ(TAVI(MF_Halt)(handle, -1), 0);
    Buffers x;
    // 4097 is refused with 10 both with a handle and through the current port, so only the two
    // MF_Halt frames, command 06, were sent.
    EXPECT_EQ(TAVI(API_SetBandrate)(handle, 4097, 0, x.a.data()), 10);
    EXPECT_EQ(TAVI(API_QZReset)(4097, x.a.data()), 10);
    EXPECT_EQ(sent(), (std::vector<Bytes>{request(0x00, 0x06), request(0xFF, 0x06)}));
}

// Refused calls send nothing; some have made their handle current first, others not.
TEST_F(SharedFailures, RefusedArguments)
{
    // makesCurrent tells whether the call switched the current port to its handle before refusing,
    // as isCurrent reports afterwards.
    struct Case {
        const char* what;
        Call call;
        int result;
        bool makesCurrent;
    };
    // Static, so the capture-less lambdas can name it.
    static unsigned char big[300] = {};
    const Case cases[] = {
        {"MF_Request mode 2", [](int h, Buffers& x) { return TAVI(MF_Request)(h, 0, 2, x.a.data()); }, 10, true},
        {"API_SetBandrate address 4097", [](int h, Buffers& x) { return TAVI(API_SetBandrate)(h, 4097, 0, x.a.data()); }, 10, false},
        {"API_PCDRead 256 blocks (low byte 0)", [](int h, Buffers& x) { return TAVI(API_PCDRead)(h, 0, 0, 0, 256, big, x.a.data()); }, 10, true},
        {"API_PCDRead 16 blocks", [](int h, Buffers& x) { return TAVI(API_PCDRead)(h, 0, 0, 0, 16, big, x.a.data()); }, 10, true},
        {"API_PCDWrite 16 blocks", [](int h, Buffers&) { return TAVI(API_PCDWrite)(h, 0, 0, 0, 16, big, big); }, 10, true},
        {"API_PCDWrite 0 blocks", [](int h, Buffers&) { return TAVI(API_PCDWrite)(h, 0, 0, 0, 0, big, big); }, 10, true},
        {"API_ISO15693Read 0 blocks", [](int h, Buffers& x) { return TAVI(API_ISO15693Read)(h, 0, 0x22, 0, 0, big, x.a.data()); }, 1, false},
        {"API_ISO15693Write 0 blocks", [](int h, Buffers&) { return TAVI(API_ISO15693Write)(h, 0, 0x22, 0, 0, big, big); }, 10, false},
        {"API_ISO15693Write 60 blocks with the UID", [](int h, Buffers&) { return TAVI(API_ISO15693Write)(h, 0, 0x22, 0, 60, big, big); }, 10, false},
        {"API_ISO15693Write 62 blocks without", [](int h, Buffers&) { return TAVI(API_ISO15693Write)(h, 0, 0x02, 0, 62, big, big); }, 10, false},
        {"API_ISO15693Lock block 0", [](int h, Buffers& x) { return TAVI(API_ISO15693Lock)(h, 0, 0x22, 0, big, x.a.data()); }, 1, true},
        {"UL_HLRead page 17", [](int h, Buffers& x) { return TAVI(UL_HLRead)(h, 0, 0, 17, x.a.data(), x.b.data()); }, 10, true},
        {"UL_HLWrite page 0", [](int h, Buffers& x) { return TAVI(UL_HLWrite)(h, 0, 0, 0, x.a.data(), big); }, 10, true},
        {"MF_Restore 249 bytes", [](int h, Buffers&) { return TAVI(MF_Restore)(h, 0, 0, 249, big); }, 10, true},
        {"MF_Restore a negative count", [](int h, Buffers&) { return TAVI(MF_Restore)(h, 0, 0, -1, big); }, 10, true},
        {"ReadUserInfo a negative count", [](int h, Buffers& x) { return TAVI(ReadUserInfo)(h, 0, 0, -1, x.a.data()); }, 10, true},
        {"WriteUserInfo 249 bytes", [](int h, Buffers&) { return TAVI(WriteUserInfo)(h, 0, 0, 249, big); }, 10, true},
        {"type B transparent 250 bytes", [](int h, Buffers& x) { return TAVI(API_ISO14443TypeBTransCOSCmd)(h, 0, big, 250, x.a.data()); }, 10, true},
        {"type A transparent 250 bytes", [](int h, Buffers& x) { return TAVI(API_ISO14443TypeATransCOSCmd)(h, 0, big, 250, x.a.data()); }, 10, true},
        {"ISO 15693 transparent 250 bytes", [](int h, Buffers& x) { return TAVI(API_ISO15693TransCOSCmd)(h, 0, big, 250, x.a.data()); }, 10, true},
        {"QXL_Read 0 blocks", [](int h, Buffers& x) { return TAVI(QXL_Read)(h, 0, 0, 4, 0, big, x.a.data(), &x.n, x.b.data()); }, 1, false},
        {"QXL_Read 5 blocks", [](int h, Buffers& x) { return TAVI(QXL_Read)(h, 0, 0, 4, 5, big, x.a.data(), &x.n, x.b.data()); }, 1, false},
        {"QXL_Read block 40", [](int h, Buffers& x) { return TAVI(QXL_Read)(h, 0, 0, 0x40, 1, big, x.a.data(), &x.n, x.b.data()); }, 1, false},
        {"QXL_Write 5 blocks", [](int h, Buffers& x) { return TAVI(QXL_Write)(h, 0, 0, 4, 5, big, x.a.data(), big); }, 1, false},
        {"ISO15693_Write 5 blocks", [](int h, Buffers& x) { return TAVI(ISO15693_Write)(h, 0, 0x02, 4, 5, big, x.a.data(), big); }, 10, false},
        {"QXL_GetSnr address 4097", [](int h, Buffers& x) { return TAVI(QXL_GetSnr)(h, 4097, x.a.data()); }, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The current port is set to -1 first, so isCurrent afterwards shows whether the refused
        // call made its own handle current.
        makeCurrent(-1);
        reader.clearRequests();
        Buffers x;
        EXPECT_EQ(c.call(handle, x), c.result);
        EXPECT_TRUE(reader.requests().empty());
        EXPECT_TRUE(startsWith(x.a, {}));
        EXPECT_EQ(isCurrent(reader, handle), c.makesCurrent);
    }
    makeCurrent(-1);
    Buffers x;
    // The record calls take no handle: 249 bytes are refused with -1 current, and a count of -1 is
    // refused with this reader current; none of these last three sends anything.
    EXPECT_EQ(TAVI(API_QZWriteRecord)(0, 1, 249, big), 10);
    makeCurrent(handle);
    EXPECT_EQ(TAVI(API_QZReadRecord)(0, 1, -1, x.a.data()), 10) << "would copy 255 bytes";
    EXPECT_TRUE(startsWith(x.a, {}));
    makeCurrent(-1);
    EXPECT_EQ(TAVI(API_QZReset)(0, x.a.data()), 3) << "no port yet, so nothing was sent";
    EXPECT_TRUE(reader.requests().empty());
}

// The largest counts fill the 256-byte send buffer exactly, or nearly.
TEST_F(SharedFailures, LargestCountsStillGoOut)
{
    static unsigned char big[300] = {};
    struct Case {
        const char* what;
        Call call;
        std::size_t frameSize;
    };
    // A frame is LEN + 5 bytes, so 256 bytes means LEN FB; 59 four-byte blocks plus the eight-byte
    // UID and 61 blocks without it both come to 244 bytes, giving equal 253-byte frames that one
    // more block would push past 256.
    const Case cases[] = {
        {"MF_Restore 248", [](int h, Buffers& x) { return TAVI(MF_Restore)(h, 0, 0, 248, x.a.data()); }, 256},
        {"WriteUserInfo 248", [](int h, Buffers&) { return TAVI(WriteUserInfo)(h, 0, 0, 248, big); }, 256},
        {"type B transparent 249", [](int h, Buffers& x) { return TAVI(API_ISO14443TypeBTransCOSCmd)(h, 0, big, 249, x.a.data()); }, 256},
        {"API_PCDWrite 15 blocks", [](int h, Buffers& x) { std::fill_n(x.a.begin(), 6, 0xFF); return TAVI(API_PCDWrite)(h, 0, 0, 4, 15, x.a.data(), big); }, 255},
        {"API_ISO15693Write 59 blocks with the UID", [](int h, Buffers&) { return TAVI(API_ISO15693Write)(h, 0, 0x22, 0, 59, big, big); }, 253},
        {"API_ISO15693Write 61 blocks without", [](int h, Buffers&) { return TAVI(API_ISO15693Write)(h, 0, 0x02, 0, 61, big, big); }, 253},
        {"API_QZWriteRecord 248", [](int, Buffers&) { return TAVI(API_QZWriteRecord)(0, 1, 248, big); }, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reader.clearRequests();
        // Status 01 returns as each call's result, which shows the frame went out and was
        // answered.
        reader.scriptReply(reply(0x01, {0x89}));
        expectCall(handle, c.call, 1);
        auto frames = sent();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].size(), c.frameSize);
        // frame[2] is LEN, always five less than the frame size.
        EXPECT_EQ(frames[0][2], static_cast<std::uint8_t>(c.frameSize - 5));
    }
}

// A reply that stops before the LEN + 5 bytes it announces, or whose LEN is 00, fails the
// check even when its check byte passes: nothing is copied.
TEST_F(SharedFailures, RepliesShorterThanTheirLenOrWithLenZeroFailTheCheck)
{
    const Bytes four{1, 2, 3, 4};
    // lie announces LEN FF but carries four data bytes; lenZero announces LEN 00.
    const Bytes lie = lyingReply(0xFF, 0x00, four);
    const Bytes lenZero = lyingReply(0x00, 0x00, {});
    // As with failed checks above, MF_Request reports 4 where the other calls report 7.
    const ReplyCase cases[] = {
        {"API_GetSerNum, LEN 0A and six bytes", [](int h, Buffers& x) { return TAVI(API_GetSerNum)(h, 0, x.a.data()); },
         {0x02, 0x00, 0x0A, 0x00, 0x0A, 0x03}, 7},
        {"API_GetSerNum, one byte short", [](int h, Buffers& x) { return TAVI(API_GetSerNum)(h, 0, x.a.data()); },
         lyingReply(0x0B, 0x00, repeat(0x10, 9)), 7},
        {"MF_Halt, LEN 00", [](int h, Buffers&) { return TAVI(MF_Halt)(h, 0); }, lenZero, 7},
        {"MF_Request, LEN 00", [](int h, Buffers& x) { return TAVI(MF_Request)(h, 0, 0, x.a.data()); }, lenZero, 4},
        {"RequestType_B, LEN 00", [](int h, Buffers& x) { return TAVI(RequestType_B)(h, 0, x.a.data()); }, lenZero, 7},
        {"RequestType_B, LEN FF", [](int h, Buffers& x) { return TAVI(RequestType_B)(h, 0, x.a.data()); }, lie, 7},
        {"API_ISO15693Read, LEN FF", [](int h, Buffers& x) { return TAVI(API_ISO15693Read)(h, 0, 2, 0, 1, nullptr, x.a.data()); }, lie, 7},
        {"API_ISO15693TransCOSCmd, LEN FF", [](int h, Buffers& x) { unsigned char c = 1; return TAVI(API_ISO15693TransCOSCmd)(h, 0, &c, 1, x.a.data()); }, lie, 7},
        {"type B transparent, LEN FF", [](int h, Buffers& x) { unsigned char c = 1; return TAVI(API_ISO14443TypeBTransCOSCmd)(h, 0, &c, 1, x.a.data()); }, lie, 7},
        {"type A transparent, LEN FF", [](int h, Buffers& x) { Bytes c(40, 1); return TAVI(API_ISO14443TypeATransCOSCmd)(h, 0, c.data(), 40, x.a.data()); }, lie, 7},
        {"MF_Restore, LEN FF", [](int h, Buffers& x) { return TAVI(MF_Restore)(h, 0, 0, 0, x.a.data()); }, lie, 7},
        {"API_PCDRead, LEN FF", [](int h, Buffers& x) { return TAVI(API_PCDRead)(h, 0, 0, 4, 1, x.b.data(), x.a.data()); }, lie, 7},
        {"ISO15693_Inventory, LEN FF", [](int h, Buffers& x) { return TAVI(ISO15693_Inventory)(h, 0, x.a.data(), x.b.data()); }, lie, 7},
        {"API_QZReadRecord, LEN FF", [](int, Buffers& x) { return TAVI(API_QZReadRecord)(0, 1, 100, x.a.data()); }, lie, 7},
        {"QXL_Read, LEN FF", [](int h, Buffers& x) { return TAVI(QXL_Read)(h, 0, 0, 4, 1, x.b.data(), x.a.data(), &x.n, x.b.data() + 100); }, lie, 7},
    };
    expectReplies(cases);
}

// Replies whose counts point past what arrived, or past what the caller provides.
TEST_F(SharedFailures, CopiesStayWithinTheBytesReceivedAndTheCallersBuffer)
{
    const Bytes four{1, 2, 3, 4};
    // Status 00 and four data bytes, far fewer than the counts these calls ask for.
    const Bytes shortReply = reply(0x00, four);
    const Bytes inventory = reply(0x00, cat({{30}, Bytes(249, 0x71)}));  // LEN FB, 256 bytes
    // QXL_Read packs its result and count into one int: result 0 with count 16 gives 0 * 1000 + 16
    // = 16. Inventory copies ten bytes per record here: a count of 200 with 25 bytes becomes 2 and
    // 20 bytes, and 250 bytes become a count of 25. GetMulSecurity stops after five bytes: its
    // count 02, two statuses and two more.
    const ReplyCase cases[] = {
        {"type A transparent, count beyond the reply", [](int h, Buffers& x) { Bytes c(40, 1); return TAVI(API_ISO14443TypeATransCOSCmd)(h, 0, c.data(), 40, x.a.data()); }, shortReply, 5, from(shortReply, 2)},
        {"ReadUserInfo, count beyond the reply", [](int h, Buffers& x) { return TAVI(ReadUserInfo)(h, 0, 0, 200, x.a.data()); }, shortReply, 0, from(shortReply, 4)},
        {"API_PCDRead: no more than the blocks asked for", [](int h, Buffers& x) { std::fill_n(x.a.begin(), 6, 0xFF); return TAVI(API_PCDRead)(h, 0, 0, 4, 1, x.a.data(), x.b.data()); },
         reply(0x00, cat({four, repeat(0x40, 32)})), 0, {1, 2, 3, 4, 0xFF, 0xFF}, repeat(0x40, 16)},
        {"API_PCDRead: a short reply", [](int h, Buffers& x) { std::fill_n(x.a.begin(), 6, 0xFF); return TAVI(API_PCDRead)(h, 0, 0, 4, 2, x.a.data(), x.b.data()); },
         reply(0x00, cat({four, repeat(0x40, 8)})), 0, {1, 2, 3, 4, 0xFF, 0xFF}, from(reply(0x00, cat({four, repeat(0x40, 8)})), 8)},
        {"QXL_Read: no more than the blocks asked for", [](int h, Buffers& x) { return TAVI(QXL_Read)(h, 0, 0, 4, 1, x.b.data(), x.a.data(), &x.n, x.b.data() + 100) * 1000 + x.n; },
         reply(0x00, cat({four, repeat(0x40, 32)})), 16, four},
        {"Inventory: count beyond the records received", [](int h, Buffers& x) { return TAVI(ISO15693_Inventory)(h, 0, x.a.data(), x.b.data()); },
         reply(0x00, cat({{200}, repeat(0x70, 25)})), 0, {2}, repeat(0x70, 20)},
        {"Inventory: at most 25 records", [](int h, Buffers& x) { return TAVI(ISO15693_Inventory)(h, 0, x.a.data(), x.b.data()); },
         inventory, 0, {25}, Bytes(inventory.begin() + 5, inventory.begin() + 255)},
        {"GetSysInfo: 17 bytes at most", [](int h, Buffers& x) { return TAVI(ISO15693_GetSysInfo)(h, 0, 2, nullptr, x.a.data()); },
         lyingReply(0x10, 0x00, repeat(0x20, 40)), 0, repeat(0x20, 17)},
        {"GetMulSecurity: count, statuses, BCC and end at most", [](int h, Buffers& x) { return TAVI(ISO15693_GetMulSecurity)(h, 0, 2, 0, 2, nullptr, x.a.data()); },
         lyingReply(0x04, 0x00, cat({{0x02}, repeat(0x30, 40)})), 0, cat({{0x02}, repeat(0x30, 4)})},
        {"QXL_GetSnr: 5 bytes at most", [](int h, Buffers& x) { return TAVI(QXL_GetSnr)(h, 0, x.a.data()); },
         reply(0x00, repeat(0x30, 20)), 0, repeat(0x30, 5)},
        {"API_QZReadRecord: the record bytes that arrived", [](int, Buffers& x) { return TAVI(API_QZReadRecord)(0, 1, 100, x.a.data()); },
         reply(0x00, {0x01, 0x64, 0xD0, 0xD1}), 0, from(reply(0x00, {0x01, 0x64, 0xD0, 0xD1}), 6)},
    };
    expectReplies(cases);
}

// Same fixture as SharedFailures, grouped for tests of line timing and of the port itself.
class Line : public SerialReader {};

TEST_F(Line, RepliesInPiecesAreReadWhenThePiecesStop)
{
    // Five pieces of 2, 3, 3, 3 and 3 bytes, 14 in all, with 4 ms between them.
    reader.scriptPieces({2, 3, 3, 3, 3}, 4ms);
    Buffers x;
    const int result = TAVI(API_GetSerNum)(handle, 0, x.a.data());
    // A machine too busy to keep the 4 ms gaps under the 10 ms quiet step lets the line fall
    // quiet mid-reply; the library is then right to stop reading.
    if (peer.longestPieceGap() >= 9ms) GTEST_SKIP() << "the line fell quiet for " << peer.longestPieceGap().count() << " us";
    ASSERT_EQ(result, 0);
    auto serial = reader.serialNumber();
    // The output holds a 00 byte followed by the simulated reader's serial number.
    EXPECT_TRUE(startsWith(x.a, cat({{0x00}, Bytes(serial.begin(), serial.end())})));

    reader.scriptDelay(150ms);  // within the 310 ms wait
    Buffers y;
    EXPECT_EQ(TAVI(API_GetSerNum)(handle, 0, y.a.data()), 0);
}

// A line that never falls quiet is read once the wait has passed again after the first
// bytes: here the first part of a 126-byte reply that trickles in over more than 600 ms.
TEST_F(Line, LineThatNeverFallsQuietIsReadAfterTheWait)
{
    // 126 one-byte pieces 5 ms apart take at least 625 ms to arrive.
    reader.scriptPieces(std::vector<std::size_t>(126, 1), 5ms);
    Buffers x;
    int result = TAVI(ReadUserInfo)(handle, 0, 0, 120, x.a.data());
    EXPECT_TRUE(result == 7 || result == 0) << result;  // a cut reply rarely passes the check
    // Byte 119, the last of the 120 asked for, staying untouched shows the call stopped reading
    // before the whole reply had come.
    EXPECT_EQ(x.a[119], kUntouched) << "the call waited for the whole reply";
}

// Exports with longer waits still take a reply that comes well after the usual 300 ms.
TEST_F(Line, LongerWaitsTakeLateReplies)
{
    static unsigned char big[300] = {};
    struct Case {
        const char* what;
        std::chrono::milliseconds delay;
        Call call;
        int result;  // the reader's own answer, never 4
    };
    const Case cases[] = {
        {"API_PCDWrite of 15 blocks waits 4800 ms", 1500ms,
         [](int h, Buffers& x) { std::fill_n(x.a.begin(), 6, 0xFF); return TAVI(API_PCDWrite)(h, 0, 1, 4, 15, x.a.data(), big); }, 0},
        {"WriteAFI waits 800 ms (no ISO 15693 tag in the field)", 500ms,
         [](int h, Buffers& x) { return TAVI(WriteAFI)(h, 0, 0x22, 1, big, x.a.data()); }, 1},
        {"API_QZKeyVerify sleeps 1000 ms before its 300 ms wait (no key loaded)", 700ms,
         [](int, Buffers& x) { return TAVI(API_QZKeyVerify)(0, x.a.data()); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reader.scriptDelay(c.delay);
        expectCall(handle, c.call, c.result);
        // No script entry left means the delayed reply was taken by this call and cannot answer a
        // later one.
        EXPECT_EQ(reader.scriptedEntries(), 0u);
    }
}

TEST_F(Line, TooLongReplyIsCutAndTheRestDroppedByTheNextFrame)
{
    // 300 bytes arrive and the first call reads 256 of them; the other 44 must be gone before the
    // second call's frame, so its reply reads cleanly.
    reader.scriptTooLong(300);
    Buffers x;
    EXPECT_EQ(TAVI(API_GetSerNum)(handle, 0, x.a.data()), 7);  // 256 bytes with filler fail the check
    EXPECT_EQ(TAVI(API_GetSerNum)(handle, 0, x.a.data()), 0);
    // Only two frames went out, so the failed check was not retried.
    EXPECT_EQ(sent().size(), 2u);
}

TEST_F(Line, GetRecDataOnItsOwn)
{
    makeCurrent(handle);
    // With no reply pending, GetRecData reports -1.
    EXPECT_EQ(TAVI(GetRecData)(20), -1);
}

TEST_F(Line, ClosedHandleEndsWithNoReply)
{
    makeCurrent(handle);
    ASSERT_EQ(TAVI(API_CloseComm)(handle), 0);
    Buffers x;
    // Once closed, the handle gives the same 4 as a silent reader.
    EXPECT_EQ(TAVI(API_GetSerNum)(handle, 0, x.a.data()), 4);
    handle = TAVI(API_OpenComm)(peer.slavePath().c_str(), 9600);  // for TearDown
}

// The closed port's number may be reused by the host for a file: no frame goes into it.
TEST_F(Line, ReusedNumberOfAClosedPortIsLeftAlone)
{
    makeCurrent(handle);
    ASSERT_EQ(TAVI(API_CloseComm)(handle), 0);
    TemporaryFolder dir{"tavi-test"};
    auto file = dir.path() / "host-file";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // dup2 puts the file on the closed handle's number, so a write through the stale current port
    // would land in it.
    ASSERT_EQ(::dup2(fd, handle), handle);
    ::close(fd);
    Buffers x;
    // API_QZReset goes to the current port, still that number; 4 and an empty file show nothing
    // was written there.
    EXPECT_EQ(TAVI(API_QZReset)(0, x.a.data()), 4);
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    ::close(handle);
    handle = TAVI(API_OpenComm)(peer.slavePath().c_str(), 9600);  // for TearDown
}

// Handle 0, what a failed open returns, is no port even where descriptor 0 is a terminal:
// nothing is purged, written or read there.
TEST_F(Line, HandleZeroIsNoPortEvenOnATerminal)
{
    ASSERT_EQ(TAVI(API_CloseComm)(handle), 0);
    int terminal = ::open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Descriptor 0 is saved and then pointed at the pty, so any frame written to handle 0 would
    // reach the reader.
    int saved = ::dup(0);
    ASSERT_EQ(::dup2(terminal, 0), 0);
    ::close(terminal);
    Buffers x;
    // The result is kept and descriptor 0 restored before any check, so a failed expectation
    // cannot leave it on the pty.
    int result = TAVI(API_GetSerNum)(0, 0, x.a.data());
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_EQ(result, 4);
    EXPECT_TRUE(sent().empty());
    handle = TAVI(API_OpenComm)(peer.slavePath().c_str(), 9600);  // for TearDown
}

TEST(Port, OpenAndClose)
{
    // A missing device gives handle 0; closing 0 gives -1 and closing -1 gives 0.
    EXPECT_EQ(TAVI(API_OpenComm)("/dev/no-such-port", 9600), 0);
    EXPECT_EQ(TAVI(API_CloseComm)(0), -1);
    EXPECT_EQ(TAVI(API_CloseComm)(-1), 0);

    // A port opened while descriptor 0 is free still gets a nonzero handle.
    sim::VirtualReader reader;
    sim::PtyPeer peer(reader);
    // With descriptor 0 closed, open takes the lowest free descriptor, so the pty lands on 0
    // unless the library moves it.
    int saved = ::dup(0);
    ::close(0);
    int handle = TAVI(API_OpenComm)(peer.slavePath().c_str(), 115200);
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_GT(handle, 0);
    Buffers x;
    EXPECT_EQ(TAVI(API_GetSerNum)(handle, 0, x.a.data()), 0);
    EXPECT_EQ(TAVI(API_CloseComm)(handle), 0);
}

TEST(Port, NoPortBeforeAnyHandle)
{
    TemporaryFolder dir{"tavi-test"};
    // fresh is a copy of the library in which no port has been opened, so calls on the current
    // port find none and return 3.
    PrivateTavi fresh(dir.path());
    unsigned char out[16] = {};
    EXPECT_EQ(fresh->fn<decltype(API_QZReset)>("API_QZReset")(0, out), 3);
    EXPECT_EQ(fresh->fn<decltype(API_QZLoadKey)>("API_QZLoadKey")(0, out), 3);
}
