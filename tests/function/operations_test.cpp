// The exports of the function library against the virtual reader: the request each sends,
// what each hands back after success, a reader failure and a transport failure, the range
// and size refusals, and WriteUserInfo's polls.
#include "include/function.h"

#include "function_fixture.h"

#include <chrono>
#include <functional>
#include <string>

namespace {

using namespace function_test;

// Each case calls one export once; the virtual reader must have received exactly one frame, equal
// to usbFrame built from the case's first expected byte as the command and the rest as data.
TEST_F(FunctionTest, EveryExportSendsItsRequest)
{
    const Bytes uid = kTagUid;
    Bytes key = kTransportKey;
    Bytes snr = kClassicSerial;
    // Four bytes holding 100, least significant byte first, used as a value, a COS command and an
    // Ultralight page.
    const Bytes four = {0x64, 0x00, 0x00, 0x00};
    // in holds sixteen 5A bytes followed by EE, so a write sends only as many 5A bytes as its
    // count asks for.
    const Bytes block(16, 0x5A);
    Buffer out;
    Buffer in(block);
    unsigned char flag = 0;

    // A named call with the command byte and data it must send; expected must not be empty, since
    // the loop reads its front().
    struct Case {
        std::string name;
        std::function<int()> call;
        Bytes expected;  // command, then data
    };
    // Appends tail to a copy of head, building expected data that ends in the key, the UID or the
    // block.
    auto with = [](Bytes head, const Bytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The cases pin down that SetDeviceAddress and ControlLED send only the low byte (0x1234 gives
    // 34, 0x105 gives 05), that ISO 15693 requests carry the UID with flag 22 but not with 02 or
    // 62, except StayQuiet and Select, which always send it, and that the MF cases after MF_Read
    // refill key, because MF_Read writes the card serial over its first four bytes.
    const Case cases[] = {
        {"GetSerNum", [&] { return GetSerNum(out.data()); }, {0x83}},
        {"SetSerNum", [&] { return SetSerNum(kIdCardSerial.data(), out.data()); }, with({0x82}, kIdCardSerial)},
        {"SetDeviceAddress low byte", [&] { return SetDeviceAddress(0x1234, out.data()); }, {0x80, 0x34}},
        {"GetVersionNum", [&] { return GetVersionNum(out.data()); }, {0x86}},
        {"ControlLED", [&] { return ControlLED(0x105, 2, out.data()); }, {0x88, 0x05, 0x02}},
        {"ControlBuzzer", [&] { return ControlBuzzer(3, 4, out.data()); }, {0x89, 0x03, 0x04}},
        {"CTR_BUZLED", [&] { return CTR_BUZLED(1, 0, 1); }, {0x8E, 0x01, 0x00, 0x01}},
        {"ReadUserInfo", [&] { return ReadUserInfo(1, 0x78, out.data()); }, {0x85, 0x01, 0x78}},
        {"ISO15693_WriteUserInfo", [&] { return ISO15693_WriteUserInfo(2, 3, in.data()); }, {0x84, 0x02, 0x03, 0x5A, 0x5A, 0x5A}},
        {"ReadUserData last byte", [&] { return ReadUserData(639, 1, out.data()); }, {0x8B, 0x42, 0x7F, 0x01}},
        {"WriteUserData", [&] { return WriteUserData(0, 2, in.data()); }, {0x8C, 0x40, 0x00, 0x02, 0x5A, 0x5A}},
        {"MF_Request unchanged", [&] { return MF_Request(0x52, out.data()); }, {0x03, 0x52}},
        {"MF_Anticoll", [&] { return MF_Anticoll(out.data(), &flag); }, {0x04}},
        {"MF_Select", [&] { return MF_Select(snr.data()); }, with({0x05}, kClassicSerial)},
        {"MF_Halt", [&] { return MF_Halt(); }, {0x06}},
        {"MF_Getsnr", [&] { return MF_Getsnr(0x52, 1, &flag, out.data()); }, {0x25, 0x52, 0x01}},
        {"MF_Read", [&] { return MF_Read(0, 4, 1, key.data(), out.data()); }, with({0x20, 0x00, 0x01, 0x04}, kTransportKey)},
        {"MF_Write", [&] { key = kTransportKey; return MF_Write(1, 8, 1, key.data(), in.data()); },
         with(with({0x21, 0x01, 0x01, 0x08}, kTransportKey), block)},
        {"MF_InitValue", [&] { key = kTransportKey; return MF_InitValue(0, 5, key.data(), four.data()); },
         with(with({0x22, 0x00, 0x05}, kTransportKey), four)},
        {"MF_Dec", [&] { key = kTransportKey; Bytes v = four; return MF_Dec(2, 5, key.data(), v.data()); },
         with(with({0x23, 0x02, 0x05}, kTransportKey), four)},
        {"MF_Inc", [&] { key = kTransportKey; Bytes v = four; return MF_Inc(3, 5, key.data(), v.data()); },
         with(with({0x24, 0x03, 0x05}, kTransportKey), four)},
        {"MF_Restore", [&] { return MF_Restore(1, 3, in.data()); }, {0x28, 0x01, 0x03, 0x5A, 0x5A, 0x5A}},
        {"MF_TypeATransCOSCmd", [&] { return MF_TypeATransCOSCmd(four.data(), 2, out.data()); }, {0x0D, 0x02, 0x64, 0x00}},
        {"TypeB_TransCOS", [&] { return TypeB_TransCOS(four.data(), 1, out.data()); }, {0x0D, 0x01, 0x64}},
        {"TypeB_Request", [&] { return TypeB_Request(out.data()); }, {0x09}},
        {"Type_B is TypeB_Request", [&] { return Type_B(out.data()); }, {0x09}},
        {"TYPEB_SFZSNR", [&] { return TYPEB_SFZSNR(0, 1, &flag, out.data()); }, {0x26, 0x00, 0x01}},
        {"ISO15693_Inventory", [&] { return ISO15693_Inventory(&flag, out.data()); }, {0x10, 0x06, 0x00, 0x00}},
        {"ISO15693_Read 02", [&] { return ISO15693_Read(0x02, 3, 2, uid.data(), out.data()); }, {0x11, 0x02, 0x03, 0x02}},
        {"ISO15693_Read 22", [&] { return ISO15693_Read(0x22, 3, 2, uid.data(), out.data()); },
         with({0x11, 0x22, 0x03, 0x02}, uid)},
        {"ISO15693_Read 62", [&] { return ISO15693_Read(0x62, 3, 2, uid.data(), out.data()); }, {0x11, 0x62, 0x03, 0x02}},
        {"ISO15693_Write 02", [&] { return ISO15693_Write(0x02, 1, 1, uid.data(), in.data()); },
         {0x12, 0x02, 0x01, 0x01, 0x5A, 0x5A, 0x5A, 0x5A}},
        {"ISO15693_Write 22", [&] { return ISO15693_Write(0x22, 1, 1, uid.data(), in.data()); },
         with(with({0x12, 0x22, 0x01, 0x01}, uid), {0x5A, 0x5A, 0x5A, 0x5A})},
        {"ISO15693_Lock 02", [&] { return ISO15693_Lock(0x02, 5, uid.data(), out.data()); }, {0x13, 0x02, 0x05}},
        {"ISO15693_Lock 22", [&] { return ISO15693_Lock(0x22, 5, uid.data(), out.data()); }, with({0x13, 0x22, 0x05}, uid)},
        {"ISO15693_StayQuiet always with UID", [&] { return ISO15693_StayQuiet(0x02, uid.data(), out.data()); },
         with({0x14, 0x02}, uid)},
        {"ISO15693_Select always with UID", [&] { return ISO15693_Select(0x02, uid.data(), out.data()); },
         with({0x15, 0x02}, uid)},
        {"ISO15693_ResetToReady 02", [&] { return ISO15693_ResetToReady(0x02, uid.data(), out.data()); }, {0x16, 0x02}},
        {"ISO15693_ResetToReady 22", [&] { return ISO15693_ResetToReady(0x22, uid.data(), out.data()); },
         with({0x16, 0x22}, uid)},
        {"ISO15693_WriteAFI 22", [&] { return ISO15693_WriteAFI(0x22, 7, uid.data(), out.data()); },
         with({0x17, 0x22, 0x07}, uid)},
        {"ISO15693_LockAFI 02", [&] { return ISO15693_LockAFI(0x02, uid.data(), out.data()); }, {0x18, 0x02}},
        {"ISO15693_WriteDSFID 02", [&] { return ISO15693_WriteDSFID(0x02, 9, uid.data(), out.data()); }, {0x19, 0x02, 0x09}},
        {"ISO15693_LockDSFID 22", [&] { return ISO15693_LockDSFID(0x22, uid.data(), out.data()); }, with({0x1A, 0x22}, uid)},
        {"ISO15693_GetSysInfo 02", [&] { return ISO15693_GetSysInfo(0x02, uid.data(), out.data()); }, {0x1B, 0x02}},
        {"ISO15693_GetSysInfo 22", [&] { return ISO15693_GetSysInfo(0x22, uid.data(), out.data()); }, with({0x1B, 0x22}, uid)},
        {"ISO15693_GetMulSecurity 02", [&] { return ISO15693_GetMulSecurity(0x02, 0, 4, uid.data(), out.data()); },
         {0x1C, 0x02, 0x00, 0x04}},
        {"ISO15693_GetMulSecurity 22", [&] { return ISO15693_GetMulSecurity(0x22, 0, 4, uid.data(), out.data()); },
         with({0x1C, 0x22, 0x00, 0x04}, uid)},
        {"ISO15693_TransCOSCmd", [&] { return ISO15693_TransCOSCmd(four.data(), 3, out.data()); }, {0x1D, 0x03, 0x64, 0x00, 0x00}},
        {"UL_HLRead", [&] { return UL_HLRead(1, 4, out.data(), out.data() + 16); }, {0xE0, 0x01, 0x04}},
        {"UL_HLWrite", [&] { return UL_HLWrite(1, 5, out.data(), four.data()); }, {0xE1, 0x01, 0x01, 0x05, 0x64, 0x00, 0x00, 0x00}},
        {"UL_Request", [&] { return UL_Request(1, out.data()); }, {0xE3, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops frames left by the previous case so only this call's frames are counted.
        takeRequests();
        c.call();
        std::vector<Bytes> sent = takeRequests();
        // ASSERT ends the whole test at the first case that sends no frame or several, so sent[0]
        // is never read unchecked.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], usbFrame(c.expected.front(), Bytes(c.expected.begin() + 1, c.expected.end())));
    }
}

TEST_F(FunctionTest, MfReadFrameAndReply)
{
    Bytes key = kTransportKey;
    Buffer data;
    EXPECT_EQ(MF_Read(0x00, 0x04, 0x01, key.data(), data.data()), 0);
    // LEN 0A counts the command, its three parameters and the six key bytes; with start byte,
    // address, LEN and the two trailing bytes the frame is 15 bytes long.
    EXPECT_EQ(takeRequests().at(0),
              (Bytes{0xAA, 0x00, 0x0A, 0x20, 0x00, 0x01, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x2F, 0xBB}));
    // On success MF_Read writes the card's serial over the first four bytes of the key buffer.
    EXPECT_EQ(Bytes(key.begin(), key.begin() + 4), kClassicSerial);
    // Only the sixteen bytes of the one block read are written; the rest of the buffer stays EE.
    EXPECT_EQ(data.first(16), Bytes(16, 0x00));
    EXPECT_TRUE(data.untouchedFrom(16));
    EXPECT_EQ(lengths(), (Lengths{16, 4, 0}));
}

// What each kind of export hands back after success, status 01 (error 83) and a failed
// feature report. Buffers start as EE; `out` is the data buffer, `snr` the snr buffer
// (holding the key where one is sent), `value` the value buffer.
TEST_F(FunctionTest, CopiesAfterSuccessFailureAndTransportFailure)
{
    // Success lets the reader answer, Failure scripts a status 01 reply with error 83, and
    // Transport makes the next feature report fetch fail.
    enum class Outcome { Success, Failure, Transport };
    struct Case {
        std::string name;
        Outcome outcome;
        std::function<int(Buffer& out, Buffer& snr, Buffer& value)> call;
        int result;
        Bytes out, snr, value;  // the bytes written at the start of each; the rest stays EE
        // The buffer, snr and status lengths the library reports after the call.
        Lengths lengths;
    };
    // The nine bytes GetSerNum's success places in the caller's buffer, matching the buffer length
    // of 9.
    const Bytes serialNumber = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    const Bytes key = kTransportKey;
    auto getSerNum = [](Buffer& out, Buffer&, Buffer&) { return GetSerNum(out.data()); };
    auto setSerNum = [](Buffer& out, Buffer&, Buffer&) { return SetSerNum(kIdCardSerial.data(), out.data()); };
    // None of the lambdas captures anything; each routes the three buffers to the parameters its
    // export uses, with snr arriving filled with the transport key.
    auto mfRead = [](Buffer& out, Buffer& snr, Buffer&) { return MF_Read(0, 4, 1, snr.data(), out.data()); };
    auto mfDec = [](Buffer&, Buffer& snr, Buffer& value) { return MF_Dec(0, 5, snr.data(), value.data()); };
    auto getSnr = [](Buffer&, Buffer& snr, Buffer& value) { return MF_Getsnr(0x52, 0, snr.data(), value.data()); };
    auto sfzSnr = [](Buffer&, Buffer& snr, Buffer& value) { return TYPEB_SFZSNR(0, 0, snr.data(), value.data()); };
    auto anticoll = [](Buffer&, Buffer& snr, Buffer& value) { return MF_Anticoll(snr.data(), value.data()); };
    auto ulRead = [](Buffer& out, Buffer& snr, Buffer&) { return UL_HLRead(1, 4, snr.data(), out.data()); };
    // MF_Select reads the serial from snr, so the serial replaces the key the loop copied there.
    auto select = [](Buffer&, Buffer& snr, Buffer&) {
        std::copy(kClassicSerial.begin(), kClassicSerial.end(), snr.begin());
        return MF_Select(snr.data());
    };
    auto halt = [](Buffer&, Buffer&, Buffer&) { return MF_Halt(); };
    const Bytes zeros4(4, 0x00);
    // UL_HLRead's data after a failure: error 83 first, then fifteen 00 bytes.
    Bytes errorThenZeros(16, 0x00);
    errorThenZeros[0] = 0x83;
    const Case cases[] = {
        // Straight: the reply data land in the caller's buffer also after a failure status.
        {"straight", Outcome::Success, getSerNum, 0, serialNumber, {}, {}, {9, 0, 0}},
        {"straight", Outcome::Failure, getSerNum, 1, {0x83}, {}, {}, {0, 0, 0}},
        {"straight", Outcome::Transport, getSerNum, 900031, {}, {}, {}, {0, 0, 0}},
        // Copy: only after status 00.
        {"copy", Outcome::Success, setSerNum, 0, {0x80}, {}, {}, {1, 0, 0}},
        {"copy", Outcome::Failure, setSerNum, 1, {}, {}, {}, {0, 0, 0}},
        {"copy", Outcome::Transport, setSerNum, 900031, {}, {}, {}, {0, 0, 0}},
        {"copy to snr", Outcome::Success, select, 0, {}, kClassicSerial, {}, {0, 4, 0}},
        {"copy to snr", Outcome::Failure, select, 1, {}, kClassicSerial, {}, {0, 0, 0}},
        // Fixed fields: written whatever the result, 00 where no data came.
        {"MF_Read", Outcome::Success, mfRead, 0, Bytes(16, 0x00), kClassicSerial, {}, {16, 4, 0}},
        {"MF_Read", Outcome::Failure, mfRead, 1, {0x83}, {0x83, 0x00, 0x00, 0x00}, {}, {1, 4, 0}},
        {"MF_Read", Outcome::Transport, mfRead, 900031, {0x00}, zeros4, {}, {1, 4, 0}},
        {"MF_Dec", Outcome::Failure, mfDec, 1, {}, {0x83, 0x00, 0x00, 0x00}, {0x00}, {0, 4, 0}},
        {"MF_Getsnr", Outcome::Success, getSnr, 0, {}, {0x00}, kClassicSerial, {0, 1, 0}},
        {"MF_Getsnr", Outcome::Failure, getSnr, 1, {}, {0x83}, zeros4, {0, 1, 0}},
        {"MF_Getsnr", Outcome::Transport, getSnr, 900031, {}, {0x00}, zeros4, {0, 1, 0}},
        {"TYPEB_SFZSNR", Outcome::Success, sfzSnr, 0, {}, {0x00}, kIdCardSerial, {0, 1, 0}},
        {"TYPEB_SFZSNR", Outcome::Failure, sfzSnr, 1, {}, {0x83}, {0x00}, {0, 1, 0}},
        {"MF_Anticoll", Outcome::Success, anticoll, 0, {}, kClassicSerial, {0x00}, {0, 4, 1}},
        {"MF_Anticoll", Outcome::Failure, anticoll, 1, {}, {0x83}, {}, {0, 1, 0}},
        {"UL_HLRead", Outcome::Failure, ulRead, 1, errorThenZeros, Bytes(7, 0x00), {}, {16, 7, 0}},
        {"UL_HLRead", Outcome::Transport, ulRead, 900031, Bytes(16, 0x00), Bytes(7, 0x00), {}, {16, 7, 0}},
        {"MF_Halt keeps nothing", Outcome::Failure, halt, 1, {}, {}, {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.outcome == Outcome::Success ? " success" : c.outcome == Outcome::Failure ? " 01 83" : " transport"));
        // A previous operation's lengths must not survive.
        Buffer scratch;
        // GetSerNum on a scratch buffer leaves lengths of 9, 0, 0, so a case expecting zeros shows
        // that the export reset them rather than keeping the old values.
        GetSerNum(scratch.data());
        // The scripted failure or the failed fetch applies to the next exchange, the one c.call
        // makes.
        if (c.outcome == Outcome::Failure) device.scriptFailure(0x83);
        if (c.outcome == Outcome::Transport) bus.failNextGetFeature(31);
        // snr starts with the six key bytes, with EE after them.
        Buffer out, snr(key), value;
        EXPECT_EQ(c.call(out, snr, value), c.result);
        EXPECT_EQ(out.first(c.out.size()), c.out);
        EXPECT_TRUE(out.untouchedFrom(c.out.size()));
        // snr is not checked for EE beyond its expected bytes, because key bytes the call leaves
        // there are not EE; MF_Read's success, for one, leaves key bytes 4 and 5 after the serial.
        EXPECT_EQ(snr.first(c.snr.size()), c.snr);
        EXPECT_EQ(value.first(c.value.size()), c.value);
        EXPECT_TRUE(value.untouchedFrom(c.value.size()));
        EXPECT_EQ(lengths(), c.lengths);
    }
}

TEST_F(FunctionTest, RequestsThatDoNotFitOneReportOrCountBelowZeroAreRefusedUnsent)
{
    Bytes key = kTransportKey;
    Buffer in(Bytes(256, 0x11));
    const Bytes uid = kTagUid;
    struct Case {
        std::string name;
        std::function<int()> call;
        int len;  // LEN of the request that goes out, or 0 for a refusal
    };
    // Accepted requests reach LEN 243 at most and the size refusals come at 244 or more: MF_Write
    // with 14 blocks is 1 + 3 + 6 + 14 × 16 = 234, with 15 it would be 250; MF_Restore 240 is 1 +
    // 2 + 240 = 243; ISO15693_Write with flag 22 adds the 8-byte UID, so 57 blocks give 1 + 3 + 8
    // + 228 = 240 and 58 give 244.
    const Case cases[] = {
        {"MF_Write 14 blocks", [&] { return MF_Write(0, 4, 14, key.data(), in.data()); }, 234},
        {"MF_Write 15 blocks", [&] { return MF_Write(0, 4, 15, key.data(), in.data()); }, 0},
        {"MF_Restore 240", [&] { return MF_Restore(0, 240, in.data()); }, 243},
        {"MF_Restore 241", [&] { return MF_Restore(0, 241, in.data()); }, 0},
        {"MF_Restore -1", [&] { return MF_Restore(0, -1, in.data()); }, 0},
        {"MF_TypeATransCOSCmd 241", [&] { return MF_TypeATransCOSCmd(in.data(), 241, in.data()); }, 243},
        {"TypeB_TransCOS 242", [&] { return TypeB_TransCOS(in.data(), 242, in.data()); }, 0},
        {"ISO15693_TransCOSCmd -1", [&] { return ISO15693_TransCOSCmd(in.data(), -1, in.data()); }, 0},
        {"ISO15693_WriteUserInfo 240", [&] { return ISO15693_WriteUserInfo(0, 240, in.data()); }, 243},
        {"ISO15693_WriteUserInfo 241", [&] { return ISO15693_WriteUserInfo(0, 241, in.data()); }, 0},
        {"WriteUserInfo 241", [&] { return WriteUserInfo(0, 241, in.data()); }, 0},
        {"WriteUserInfo -1", [&] { return WriteUserInfo(0, -1, in.data()); }, 0},
        {"WriteUserData 239", [&] { return WriteUserData(0, 239, in.data()); }, 243},
        {"WriteUserData 240 (in the area, too long for a report)", [&] { return WriteUserData(0, 240, in.data()); }, 0},
        {"ISO15693_Write 59 blocks", [&] { return ISO15693_Write(0x02, 0, 59, uid.data(), in.data()); }, 240},
        {"ISO15693_Write 60 blocks", [&] { return ISO15693_Write(0x02, 0, 60, uid.data(), in.data()); }, 0},
        {"ISO15693_Write 57 blocks with the UID", [&] { return ISO15693_Write(0x22, 0, 57, uid.data(), in.data()); }, 240},
        {"ISO15693_Write 58 blocks with the UID", [&] { return ISO15693_Write(0x22, 0, 58, uid.data(), in.data()); }, 0},
        {"missing key", [&] { return MF_Read(0, 4, 1, nullptr, in.data()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        takeRequests();
        int result = c.call();
        std::vector<Bytes> sent = takeRequests();
        // A refusal answers 10 before anything is sent and clears all three lengths.
        if (c.len == 0) {
            EXPECT_EQ(result, 10);
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(lengths(), (Lengths{0, 0, 0}));
        } else {
            ASSERT_FALSE(sent.empty());
            // Byte 2 of the frame is LEN, after the start byte and the address.
            EXPECT_EQ(sent[0][2], c.len);
            // The frame is LEN plus five bytes: start, address and LEN before the data, two bytes
            // after it.
            EXPECT_EQ(sent[0].size(), static_cast<std::size_t>(c.len) + 5);
        }
    }
}

TEST_F(FunctionTest, UserDataRange)
{
    struct Case {
        int address, length;
        bool accepted;
    };
    // The user data area runs from 0 to 639, so address plus length may reach 640 and no further;
    // zero or negative lengths, negative addresses and INT32_MIN are refused as well, while a read
    // of 242 bytes from 0 is accepted.
    const Case cases[] = {
        {0, 1, true},    {639, 1, true},   {600, 40, true}, {0, 242, true},
        {640, 1, false}, {0, 0, false},    {600, 41, false}, {-1, 1, false},
        {0, 641, false}, {5, -3, false},   {INT32_MIN, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + ", " + std::to_string(c.length));
        takeRequests();
        Buffer read;
        int readResult = ReadUserData(c.address, c.length, read.data());
        Buffer write;
        // Accepted writes stay short enough for one report.
        int writeResult = WriteUserData(c.address, c.accepted ? std::min(c.length, 2) : c.length, write.data());
        std::vector<Bytes> sent = takeRequests();
        if (c.accepted) {
            EXPECT_EQ(readResult, 0);
            ASSERT_EQ(sent.size(), 2u);
            // Addresses go out offset by 0x4000, high byte first: 639 becomes 42 7F.
            int at = c.address + 0x4000;
            // sent[0] is the read's frame; its bytes 3 to 6 are the command, both address bytes
            // and the length.
            EXPECT_EQ(Bytes(sent[0].begin() + 3, sent[0].begin() + 7),
                      (Bytes{0x8B, std::uint8_t(at >> 8), std::uint8_t(at), std::uint8_t(c.length)}));
        } else {
            EXPECT_EQ(readResult, 10);
            // A refused read writes nothing, while a refused write puts 91 in the first byte and
            // reports a buffer length of 1; lengths() shows the write's, as the later call.
            EXPECT_TRUE(read.untouchedFrom(0));
            EXPECT_EQ(writeResult, 10);
            EXPECT_EQ(write.first(1), Bytes{0x91});
            EXPECT_EQ(lengths(), (Lengths{1, 0, 0}));
            EXPECT_TRUE(sent.empty());
        }
    }
}

// 636 + 4 = 640 reaches exactly the end of the area; the write reports no lengths, the read
// reports 4.
TEST_F(FunctionTest, UserDataRoundTrip)
{
    Buffer data(Bytes{0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_EQ(WriteUserData(636, 4, data.data()), 0);
    EXPECT_EQ(lengths(), (Lengths{0, 0, 0}));
    Buffer back;
    EXPECT_EQ(ReadUserData(636, 4, back.data()), 0);
    EXPECT_EQ(back.first(4), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(lengths(), (Lengths{4, 0, 0}));
}

// WriteUserInfo: the write, then up to five GetSerNum polls 200 ms apart.
class WriteUserInfoTest : public FunctionTest {
protected:
    // One WriteUserInfo call: its result, the frames it sent, and how long it took.
    struct Run {
        int result;
        std::vector<Bytes> requests;
        std::chrono::milliseconds took;
    };
    Run write(Buffer& data)
    {
        // Frames from earlier calls are dropped so requests holds only this call's write and
        // polls.
        takeRequests();
        auto start = std::chrono::steady_clock::now();
        int result = WriteUserInfo(1, 3, data.data());
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return {result, takeRequests(), took};
    }
    // A GetSerNum request with no data, the form each poll takes.
    const Bytes poll = usbFrame(0x83);
};

TEST_F(WriteUserInfoTest, WrittenThenTheFirstPollAnswers)
{
    Buffer data(Bytes{0x01, 0x02, 0x03});
    Run run = write(data);
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.requests.size(), 2u);
    EXPECT_EQ(run.requests[0], usbFrame(0x84, {0x01, 0x03, 0x01, 0x02, 0x03}));
    EXPECT_EQ(run.requests[1], poll);
    // Even when the first poll answers, the call takes at least 200 ms, so a wait comes before the
    // first poll.
    EXPECT_GE(run.took.count(), 200);
    EXPECT_EQ(lengths(), (Lengths{9, 0, 0}));  // the poll's reply: address and serial number
    // The reader holds the third data byte at index 2 of userInfo(1).
    EXPECT_EQ(device.userInfo(1).at(2), 0x03);
    EXPECT_TRUE(data.untouchedFrom(3));  // the polls copy nothing
}

TEST_F(WriteUserInfoTest, ARefusedWriteIsReportedWithoutPolling)
{
    Buffer data(Bytes{0x01, 0x02, 0x03});
    // Each scripted fault spoils the write's reply: error 96, a wrong BCC and status 42. None of
    // them leads to polling, so one frame goes out, the call returns in under 200 ms and the
    // lengths are cleared.
    for (auto script : {std::function<void()>([&] { device.scriptFailure(0x96); }),
                        std::function<void()>([&] { device.scriptWrongBcc(); }),
                        std::function<void()>([&] { device.scriptStatus(0x42); })}) {
        script();
        Run run = write(data);
        EXPECT_NE(run.result, 0);
        EXPECT_EQ(run.requests.size(), 1u);
        EXPECT_LT(run.took.count(), 200);
        EXPECT_EQ(lengths(), (Lengths{0, 0, 0}));
    }
    // The result passes on the kind of fault: an error status gives 1, a wrong BCC gives 2.
    device.scriptFailure(0x96);
    EXPECT_EQ(write(data).result, 1);
    device.scriptWrongBcc();
    EXPECT_EQ(write(data).result, 2);
}

TEST_F(WriteUserInfoTest, AWriteWithoutReplyWaitsForTheReader)
{
    Buffer data(Bytes{0x01, 0x02, 0x03});
    bus.failNextGetFeature(121);  // the write's reply is lost
    Run run = write(data);
    // A lost reply does not end the call: it polls, and the answering poll makes the result 0.
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.requests.size(), 2u);
    EXPECT_EQ(run.requests[1], poll);
    EXPECT_EQ(lengths(), (Lengths{9, 0, 0}));
}

TEST_F(WriteUserInfoTest, PollsGoOnUntilOneAnswersWithSuccess)
{
    Buffer data(Bytes{0x01, 0x02, 0x03});
    device.scriptNoReply();        // the write: silent, so its reply fails the frame check...
    bus.failNextGetFeature(121);   // ...but the fetch fails first: no reply at all
    device.scriptFailure(0x87);    // poll 1
    device.scriptNoReply();        // poll 2: an empty report, a frame error
    Run run = write(data);
    EXPECT_EQ(run.result, 0);
    // Scripts are consumed one per exchange in order: the write and two failing polls, then poll 3
    // answers, giving four frames and at least three 200 ms waits.
    ASSERT_EQ(run.requests.size(), 4u);
    EXPECT_GE(run.took.count(), 600);

    // Five failing polls: the fifth one's result, and no length.
    for (int i = 0; i < 5; ++i) device.scriptFailure(0x87);
    bus.failNextGetFeature(121);
    device.scriptNoReply();
    Run failing = write(data);
    // The write takes the first failure (its fetch fails), polls 1 to 4 the others, poll 5
    // the silence.
    EXPECT_EQ(failing.requests.size(), 6u);
    // When no poll succeeds the result is nonzero and every length stays at 0.
    EXPECT_EQ(failing.result, 1);
    EXPECT_EQ(lengths(), (Lengths{0, 0, 0}));
}

TEST(WriteUserInfoWithoutReader, FivePollsInAboutOneSecond)
{
    // A bus whose one device is not the reader, so every lookup finds no reader.
    sim::HidTestBus empty;
    empty.addDevice(0x046D, 0xC52B);
    // The library uses this bus until it is set back to null, which happens before the checks so
    // the library does not keep pointing at this local bus.
    reader::ops::useHidBus(&empty);
    Buffer data(Bytes{0x01, 0x02, 0x03});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WriteUserInfo(0, 3, data.data()), 800018);
    auto took = std::chrono::steady_clock::now() - start;
    reader::ops::useHidBus(nullptr);
    // Five 200 ms waits make the lower bound of 1000 ms.
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    // Six bus listings: one for the write and one for each of the five polls.
    EXPECT_EQ(empty.listsTaken(), 6u);
    EXPECT_EQ(lengths(), (Lengths{0, 0, 0}));
    EXPECT_TRUE(data.untouchedFrom(3));
}

TEST_F(FunctionTest, InventoryAfterAFrameError)
{
    Buffer data;
    // 55 shows whether Inventory writes the card number even when the exchange fails.
    unsigned char cardNumber = 0x55;
    // A reply whose end byte is wrong.
    Bytes reply = usbFrame(0x00, {0x01, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xE0});
    // The last byte, BB in a good frame, becomes 03.
    reply.back() = 0x03;
    device.scriptReply(reply);
    EXPECT_EQ(ISO15693_Inventory(&cardNumber, data.data()), 1);
    EXPECT_EQ(cardNumber, 0x07);
    EXPECT_TRUE(data.untouchedFrom(0));
    EXPECT_EQ(lengths(), (Lengths{0, 0, 0}));

    // The next call gets the reader's own reply again, since the scripted one served a single
    // exchange.
    EXPECT_EQ(ISO15693_Inventory(&cardNumber, data.data()), 0);
    EXPECT_EQ(cardNumber, 0x00);
    EXPECT_EQ(data.first(11), (Bytes{0x01, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xE0}));
    EXPECT_EQ(lengths(), (Lengths{11, 0, 0}));
}

TEST_F(FunctionTest, ValueOperationsKeepTheValueLeastSignificantByteFirst)
{
    Bytes key = kTransportKey;
    const Bytes hundred = {0x64, 0x00, 0x00, 0x00};
    // MF_InitValue stores 100 and, like MF_Read, writes the serial over the key buffer's first
    // four bytes, so key is refilled before MF_Dec.
    EXPECT_EQ(MF_InitValue(0, 5, key.data(), hundred.data()), 0);
    EXPECT_EQ(Bytes(key.begin(), key.begin() + 4), kClassicSerial);
    key = kTransportKey;
    Bytes value = {0x01, 0x00, 0x00, 0x00};
    // Decrementing by 1 writes the new value 99, 63 00 00 00, back into the value buffer.
    EXPECT_EQ(MF_Dec(0, 5, key.data(), value.data()), 0);
    EXPECT_EQ(value, (Bytes{0x63, 0x00, 0x00, 0x00}));
}

}  // namespace
