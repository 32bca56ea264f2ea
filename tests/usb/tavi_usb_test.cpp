// The USB build of tavi, loaded with dlopen and talking to the simulated usb library beside it.
#include "tavi_usb_fixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <functional>

namespace tavi_usb_test {
namespace {

// Six-byte key for the MIFARE exports. Tests reset key buffers from it before each call, because a
// successful MIFARE call overwrites the first four bytes with the card serial.
const Bytes kKey = hex("FFFFFFFFFFFF");
// Eight-byte UID. The ISO 15693 exports send it only for some flag values: 22 appends it, while 02
// and 62 do not, as the frame table shows.
const Bytes kUid = hex("0102030405060708");

// --- Frames sent ---------------------------------------------------------------------

TEST_F(TaviUsb, EveryExportSendsItsFrame)
{
    // A key distinct from kKey, so its bytes A0 to A5 can be picked out in the MIFARE frames.
    Bytes key = hex("A0A1A2A3A4A5");
    Bytes uid = kUid;
    Bytes block(16);
    for (int i = 0; i < 16; ++i) block[i] = static_cast<std::uint8_t>(i);
    Bytes snr, data, value, cmd;
    // Refills every buffer before each case, since the previous export may have written its reply
    // into snr, data or value. snr becomes A0..A5 followed by ten zeros, and data becomes 00..0F
    // followed by 48 zeros.
    auto fresh = [&] {
        snr = key;
        snr.resize(16);
        data = block;
        data.resize(64);
        value = hex("01020304");
        cmd = hex("0084000008");
    };
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* frame;  // LEN, command, data
    };
    // Each expected frame is given from LEN on; usbFrameWithLen adds start, address, check and end
    // bytes, so "01 83" becomes AA 00 01 83 82 BB. LEN counts the command byte plus data. A mode
    // of 0x101 still sends 26, SetDeviceAddress 0x105 and ControlBuzzer 0x140 send only their low
    // byte, and MF_Read and MF_Write put their third argument on the wire before their second.
    const std::vector<Case> cases = {
        {"MF_Request 0", [&] { TAVI_USB(MF_Request)(0, data.data()); }, "02 03 52"},
        {"MF_Request 1", [&] { TAVI_USB(MF_Request)(0x101, data.data()); }, "02 03 26"},
        {"MF_Anticoll", [&] { TAVI_USB(MF_Anticoll)(snr.data(), data.data()); }, "01 04"},
        {"MF_Select", [&] { TAVI_USB(MF_Select)(value.data()); }, "05 05 01020304"},
        {"MF_Halt", [&] { TAVI_USB(MF_Halt)(); }, "01 06"},
        {"SetDeviceAddress", [&] { TAVI_USB(SetDeviceAddress)(0x105, data.data()); }, "02 80 05"},
        {"SetBandrate", [&] { TAVI_USB(SetBandrate)(4, data.data()); }, "02 81 04"},
        {"SetSerNum", [&] { TAVI_USB(SetSerNum)(uid.data(), data.data()); }, "09 82 0102030405060708"},
        {"TYPEB_SFZSNR", [&] { TAVI_USB(TYPEB_SFZSNR)(0x52, 1, snr.data(), data.data()); }, "03 26 52 01"},
        {"GetSerNum", [&] { TAVI_USB(GetSerNum)(data.data()); }, "01 83"},
        {"ControlLED", [&] { TAVI_USB(ControlLED)(0x10, 0x20, data.data()); }, "03 88 10 20"},
        {"ControlBuzzer", [&] { TAVI_USB(ControlBuzzer)(0x30, 0x140, data.data()); }, "03 89 30 40"},
        {"GetVersionNum", [&] { TAVI_USB(GetVersionNum)(data.data()); }, "01 86"},
        {"TypeB_Request", [&] { TAVI_USB(TypeB_Request)(data.data()); }, "01 09"},
        {"Type_B", [&] { TAVI_USB(Type_B)(data.data()); }, "01 0A"},
        {"MF_Restore", [&] { TAVI_USB(MF_Restore)(1, 3, value.data()); }, "06 28 01 03 010203"},
        {"MF_Getsnr", [&] { TAVI_USB(MF_Getsnr)(0x26, 0, snr.data(), data.data()); }, "03 25 26 00"},
        {"ISO15693_WriteUserInfo", [&] { TAVI_USB(ISO15693_WriteUserInfo)(1, 2, value.data()); }, "05 84 01 02 0102"},
        {"MF_Read", [&] { TAVI_USB(MF_Read)(1, 4, 2, snr.data(), data.data()); }, "0A 20 01 02 04 A0A1A2A3A4A5"},
        {"MF_Write", [&] { TAVI_USB(MF_Write)(0, 8, 1, snr.data(), data.data()); },
         "1A 21 00 01 08 A0A1A2A3A4A5 000102030405060708090A0B0C0D0E0F"},
        {"MF_InitValue", [&] { TAVI_USB(MF_InitValue)(2, 5, snr.data(), value.data()); }, "0D 22 02 05 A0A1A2A3A4A5 01020304"},
        {"MF_Dec", [&] { TAVI_USB(MF_Dec)(2, 5, snr.data(), value.data()); }, "0D 23 02 05 A0A1A2A3A4A5 01020304"},
        {"MF_Inc", [&] { TAVI_USB(MF_Inc)(3, 6, snr.data(), value.data()); }, "0D 24 03 06 A0A1A2A3A4A5 01020304"},
        {"ISO15693_Read 22", [&] { TAVI_USB(ISO15693_Read)(0x22, 0, 1, uid.data(), data.data()); }, "0C 11 22 00 01 0102030405060708"},
        {"ISO15693_Read 02", [&] { TAVI_USB(ISO15693_Read)(0x02, 0, 1, uid.data(), data.data()); }, "04 11 02 00 01"},
        {"ISO15693_Write 02", [&] { TAVI_USB(ISO15693_Write)(0x02, 5, 3, uid.data(), data.data()); },
         "10 12 02 05 03 000102030405060708090A0B"},
        {"ISO15693_Lock 22", [&] { TAVI_USB(ISO15693_Lock)(0x22, 7, uid.data(), data.data()); }, "0B 13 22 07 0102030405060708"},
        {"ISO15693_Lock 62", [&] { TAVI_USB(ISO15693_Lock)(0x62, 7, uid.data(), data.data()); }, "03 13 62 07"},
        {"TypeB_TransCOS", [&] { TAVI_USB(TypeB_TransCOS)(cmd.data(), 5, data.data()); }, "07 0D 05 0084000008"},
        {"MF_TypeATransCOSCmd", [&] { TAVI_USB(MF_TypeATransCOSCmd)(cmd.data(), 4, data.data()); }, "06 0D 04 00840000"},
        {"ISO15693_TransCOSCmd", [&] { TAVI_USB(ISO15693_TransCOSCmd)(cmd.data(), 3, data.data()); }, "05 1D 03 008400"},
        {"ISO15693_GetSysInfo 22", [&] { TAVI_USB(ISO15693_GetSysInfo)(0x22, uid.data(), data.data()); }, "0A 1B 22 0102030405060708"},
        {"ISO15693_GetSysInfo 02", [&] { TAVI_USB(ISO15693_GetSysInfo)(0x02, uid.data(), data.data()); }, "02 1B 02"},
        {"ISO15693_GetMulSecurity", [&] { TAVI_USB(ISO15693_GetMulSecurity)(0x02, 0, 4, uid.data(), data.data()); }, "04 1C 02 00 04"},
        {"ISO15693_Inventory", [&] { TAVI_USB(ISO15693_Inventory)(snr.data(), data.data()); }, "04 10 06 00 00"},
        {"ISO15693_StayQuiet", [&] { TAVI_USB(ISO15693_StayQuiet)(0x02, uid.data(), data.data()); }, "0A 14 02 0102030405060708"},
        {"ISO15693_Select", [&] { TAVI_USB(ISO15693_Select)(0x22, uid.data(), data.data()); }, "0A 15 22 0102030405060708"},
        {"ISO15693_ResetToReady 02", [&] { TAVI_USB(ISO15693_ResetToReady)(0x02, uid.data(), data.data()); }, "02 16 02"},
        {"ISO15693_ResetToReady 22", [&] { TAVI_USB(ISO15693_ResetToReady)(0x22, uid.data(), data.data()); }, "0A 16 22 0102030405060708"},
        {"ISO15693_LockAFI", [&] { TAVI_USB(ISO15693_LockAFI)(0x02, uid.data(), data.data()); }, "02 18 02"},
        {"ISO15693_LockDSFID", [&] { TAVI_USB(ISO15693_LockDSFID)(0x22, uid.data(), data.data()); }, "0A 1A 22 0102030405060708"},
        {"ISO15693_WriteAFI", [&] { TAVI_USB(ISO15693_WriteAFI)(0x02, 7, uid.data(), data.data()); }, "03 17 02 07"},
        {"ISO15693_WriteDSFID", [&] { TAVI_USB(ISO15693_WriteDSFID)(0x22, 5, uid.data(), data.data()); }, "0B 19 22 05 0102030405060708"},
        {"UL_HLRead", [&] { TAVI_USB(UL_HLRead)(1, 15, snr.data(), data.data()); }, "03 E0 01 0F"},
        {"UL_HLWrite", [&] { TAVI_USB(UL_HLWrite)(0, 3, snr.data(), value.data()); }, "08 E1 00 01 03 01020304"},
        {"UL_Request", [&] { TAVI_USB(UL_Request)(1, snr.data()); }, "02 E3 01"},
    };
    // Requests are cleared inside the loop so each case sees only its own frame, and exactly one
    // frame per export is required.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        control("requests clear");
        c.call();
        std::vector<Bytes> sent = requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(hexOf(sent[0]), hexOf(usbFrameWithLen(c.frame)));
    }
}

// The copy is checked against the reader's last reply rather than fixed bytes, so the test holds
// for whatever serial the simulated reader reports.
TEST_F(TaviUsb, GetSerNumGoesOutAsTheSixByteFrameAndCopiesTheNineReplyBytes)
{
    Buffers out;
    EXPECT_EQ(TAVI_USB(GetSerNum)(out.a.data()), 0);
    EXPECT_EQ(requests(), std::vector<Bytes>{hex("AA00018382BB")});
    Bytes reply = lastReply();
    // 15 bytes: the four header bytes (AA, address, LEN, status), nine serial bytes, the check
    // byte and the end byte.
    ASSERT_GE(reply.size(), 15u);
    // Reply bytes r[4] to r[12] land in out.a[0..8]; byte 9 staying untouched shows the copy stops
    // at nine.
    EXPECT_TRUE(std::equal(reply.begin() + 4, reply.begin() + 13, out.a.begin()));
    EXPECT_EQ(out.a[9], kUntouched);
    // The next frame starts again from a clean check byte.
    EXPECT_EQ(TAVI_USB(MF_Request)(0, out.b.data()), 0);
    // 53 is 00 XOR 02 XOR 03 XOR 52, the same rule that gives 82 for the GetSerNum frame (00 XOR
    // 01 XOR 83). Nothing of the first frame's check value carries into the second.
    EXPECT_EQ(requests().back(), hex("AA0002035253BB"));
}

TEST_F(TaviUsb, GetRecDataReturnsZeroAtOnce)
{
    // GetRecData gives 0 for a large and a negative argument alike, and sends no frame.
    EXPECT_EQ(TAVI_USB(GetRecData)(5000), 0);
    EXPECT_EQ(TAVI_USB(GetRecData)(-1), 0);
    EXPECT_TRUE(requests().empty());
}

// --- Refused arguments and the send buffer's bounds ------------------------------------

TEST_F(TaviUsb, RefusedArgumentsSendNothingAndTouchNothing)
{
    Buffers out;
    // 1024 bytes is more than any count below could read, so each refusal comes from the count
    // alone.
    Bytes big(1024, 0x11);
    Bytes uid = kUid;
    struct Case {
        const char* what;
        std::function<int()> call;
        // 10 for most refusals; the zero cases of ISO15693_Read and ISO15693_Lock return 1
        // instead.
        int result;
    };
    // Where the next test shows the largest accepted count, the refused one is one past it:
    // MF_Write 16 against 15, MF_Restore and WriteUserInfo 249 against 248, TypeB_TransCOS 250
    // against 249, and ISO15693_Write 60 with UID and 62 without against 59 and 61.
    const std::vector<Case> cases = {
        {"MF_Request 2", [&] { return TAVI_USB(MF_Request)(2, out.a.data()); }, 10},
        {"MF_Read 0", [&] { return TAVI_USB(MF_Read)(1, 0, 0, out.a.data(), out.b.data()); }, 10},
        {"MF_Read 256", [&] { return TAVI_USB(MF_Read)(1, 0, 256, out.a.data(), out.b.data()); }, 10},
        {"MF_Write 0", [&] { return TAVI_USB(MF_Write)(1, 0, 0, out.a.data(), big.data()); }, 10},
        {"MF_Write 16", [&] { return TAVI_USB(MF_Write)(1, 0, 16, out.a.data(), big.data()); }, 10},
        {"ISO15693_Read 0", [&] { return TAVI_USB(ISO15693_Read)(0x02, 0, 0, uid.data(), out.a.data()); }, 1},
        {"ISO15693_Lock 0", [&] { return TAVI_USB(ISO15693_Lock)(0x02, 0, uid.data(), out.a.data()); }, 1},
        {"ISO15693_Write 0", [&] { return TAVI_USB(ISO15693_Write)(0x02, 0, 0, uid.data(), big.data()); }, 10},
        {"ISO15693_Write 60 with UID", [&] { return TAVI_USB(ISO15693_Write)(0x22, 0, 60, uid.data(), big.data()); }, 10},
        {"ISO15693_Write 62", [&] { return TAVI_USB(ISO15693_Write)(0x02, 0, 62, uid.data(), big.data()); }, 10},
        {"UL_HLRead 16", [&] { return TAVI_USB(UL_HLRead)(1, 16, out.a.data(), out.b.data()); }, 10},
        {"UL_HLWrite 0", [&] { return TAVI_USB(UL_HLWrite)(1, 0, out.a.data(), big.data()); }, 10},
        {"UL_HLWrite 16", [&] { return TAVI_USB(UL_HLWrite)(1, 16, out.a.data(), big.data()); }, 10},
        {"MF_Restore 249", [&] { return TAVI_USB(MF_Restore)(1, 249, big.data()); }, 10},
        {"WriteUserInfo 249", [&] { return TAVI_USB(ISO15693_WriteUserInfo)(0, 249, big.data()); }, 10},
        {"TypeB_TransCOS 250", [&] { return TAVI_USB(TypeB_TransCOS)(big.data(), 250, out.a.data()); }, 10},
        {"MF_TypeATransCOSCmd 250", [&] { return TAVI_USB(MF_TypeATransCOSCmd)(big.data(), 250, out.a.data()); }, 10},
        {"ISO15693_TransCOSCmd 250", [&] { return TAVI_USB(ISO15693_TransCOSCmd)(big.data(), 250, out.a.data()); }, 10},
        {"MF_Select without a buffer", [&] { return TAVI_USB(MF_Select)(nullptr); }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.result);
    }
    // Checked once after all cases: no case may send a frame or write into either buffer.
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(out.untouched());
}

// Every frame is LEN plus five bytes (start, address, LEN, check, end), and the largest frame
// expected here is 256 bytes. LEN therefore tops out at 251 (FB).
TEST_F(TaviUsb, TheLargestCountsFillTheSendBuffer)
{
    Buffers out;
    Bytes big(1024, 0x11);
    Bytes uid = kUid;
    Bytes key = kKey;
    key.resize(16);
    struct Case {
        const char* what;
        std::function<int()> call;
        std::size_t frameSize;
        std::uint8_t len;
    };
    // MF_Write of 15 blocks gives LEN 250 (FA): command, three argument bytes, six key bytes and
    // 240 data bytes; 16 blocks would need 266. ISO15693_Write adds four bytes per block: 59
    // blocks with UID give 1 + 3 + 8 + 236 = 248 (F8), and 61 without give 1 + 3 + 244 = 248. One
    // more block reaches 252 either way.
    const std::vector<Case> cases = {
        {"MF_Write 15", [&] { return TAVI_USB(MF_Write)(1, 4, 15, key.data(), big.data()); }, 255, 0xFA},
        {"MF_Restore 248", [&] { return TAVI_USB(MF_Restore)(1, 248, big.data()); }, 256, 0xFB},
        {"WriteUserInfo 248", [&] { return TAVI_USB(ISO15693_WriteUserInfo)(0, 248, big.data()); }, 256, 0xFB},
        {"ISO15693_Write 59 with UID", [&] { return TAVI_USB(ISO15693_Write)(0x22, 0, 59, uid.data(), big.data()); }, 253, 0xF8},
        {"ISO15693_Write 61", [&] { return TAVI_USB(ISO15693_Write)(0x02, 0, 61, uid.data(), big.data()); }, 253, 0xF8},
        {"TypeB_TransCOS 249", [&] { return TAVI_USB(TypeB_TransCOS)(big.data(), 249, out.a.data()); }, 256, 0xFB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so sent[0] is this case's frame.
        control("requests clear");
        c.call();
        std::vector<Bytes> sent = requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].size(), c.frameSize);
        // Byte 2 of a sent frame is LEN, after the start byte and the address.
        EXPECT_EQ(sent[0][2], c.len);
        EXPECT_EQ(sent[0].back(), 0xBB);
    }
}

// --- Replies of the virtual reader, per family -----------------------------------------

TEST_F(TaviUsb, MifareClassicFamilyCopiesFromTheReply)
{
    // Prefilled with kUntouched so any byte written past the expected copy shows up.
    Bytes cardType(2, kUntouched), snr(6, kUntouched), flag(1, kUntouched);
    ASSERT_EQ(TAVI_USB(MF_Request)(0, cardType.data()), 0);
    Bytes r = lastReply();
    // The card type is the two bytes from r[4], the first data bytes after the status.
    EXPECT_EQ(hexOf(cardType.data(), 2), hexOf(r.data() + 4, 2));

    ASSERT_EQ(TAVI_USB(MF_Anticoll)(snr.data(), flag.data()), 0);
    r = lastReply();
    // MF_Anticoll puts r[4] into its second buffer and the four serial bytes r[5..8] into its
    // first.
    EXPECT_EQ(flag[0], r[4]);
    EXPECT_EQ(hexOf(snr.data(), 4), hexOf(r.data() + 5, 4));
    // This serial is what every later successful MIFARE call writes back into its key buffer.
    const std::string serial = hexOf(snr.data(), 4);

    // Write two blocks, read them back; the key buffer receives the serial number.
    Bytes blocks(32);
    for (int i = 0; i < 32; ++i) blocks[i] = static_cast<std::uint8_t>(0x40 + i);
    // A copy of the blocks is kept, because MF_Write overwrites blocks[0] with r[4].
    const Bytes written = blocks;
    // Reset from kKey before each call, since the export replaces the key's first four bytes with
    // the serial.
    Bytes key = kKey;
    ASSERT_EQ(TAVI_USB(MF_Write)(1, 4, 2, key.data(), blocks.data()), 0);
    EXPECT_EQ(hexOf(key.data(), 4), serial);
    EXPECT_EQ(blocks[0], lastReply()[4]);  // data byte 0 receives r[4]
    key = kKey;
    // 48 bytes for a two-block read, so read[32] shows the copy stopped at 32 bytes.
    Bytes read(48, kUntouched);
    // Same block 4 and count 2 as the write, so the 32 bytes read back must equal those written.
    ASSERT_EQ(TAVI_USB(MF_Read)(1, 4, 2, key.data(), read.data()), 0);
    EXPECT_EQ(hexOf(key.data(), 4), serial);
    EXPECT_EQ(hexOf(read.data(), 32), hexOf(written.data(), 32));
    EXPECT_EQ(read[32], kUntouched);

    // Value block: the new value comes back into the same four bytes.
    key = kKey;
    Bytes value = hex("64000000");
    ASSERT_EQ(TAVI_USB(MF_InitValue)(1, 5, key.data(), value.data()), 0);
    Bytes step = hex("05000000");
    key = kKey;
    // MF_Inc copies r[8..11] into the step buffer after the serial in r[4..7], and the key
    // receives the serial again.
    ASSERT_EQ(TAVI_USB(MF_Inc)(1, 5, key.data(), step.data()), 0);
    r = lastReply();
    EXPECT_EQ(hexOf(step.data(), 4), hexOf(r.data() + 8, 4));
    EXPECT_EQ(hexOf(key.data(), 4), serial);

    // A wrong key: status 01 with the reader's code in data byte 0.
    key = hex("000000000000");
    read.assign(48, kUntouched);
    // Status 01 comes back as result 1, and only read[0] takes r[4].
    EXPECT_EQ(TAVI_USB(MF_Read)(1, 4, 1, key.data(), read.data()), 1);
    EXPECT_EQ(read[0], lastReply()[4]);
    EXPECT_EQ(read[1], kUntouched);
}

TEST_F(TaviUsb, ReaderFamilyCopiesFromTheReply)
{
    Bytes data(16, kUntouched);
    // ControlLED copies the single byte r[4] and nothing further.
    ASSERT_EQ(TAVI_USB(ControlLED)(10, 2, data.data()), 0);
    EXPECT_EQ(data[0], lastReply()[4]);
    EXPECT_EQ(data[1], kUntouched);

    // 260 bytes is room for a frame with LEN FF plus its five framing bytes.
    data.assign(260, kUntouched);
    ASSERT_EQ(TAVI_USB(GetVersionNum)(data.data()), 0);
    // GetVersionNum copies r.size() - 4 bytes from r[4]; with the 37-byte reply of the status-02
    // test, that is 33.
    Bytes r = lastReply();
    // The version bytes, the BCC and the end byte.
    EXPECT_EQ(hexOf(data.data(), r.size() - 4), hexOf(r.data() + 4, r.size() - 4));
    EXPECT_EQ(data[r.size() - 4], kUntouched);
}

TEST_F(TaviUsb, UltralightFamilyCopiesFromTheReply)
{
    // The field is emptied first, so the only card answering is the ultralight added next, with
    // its seven-byte UID.
    control("field empty");
    control("field add ultralight 04112233445566");
    Bytes snr(8, kUntouched), data(16, kUntouched);
    ASSERT_EQ(TAVI_USB(UL_Request)(1, snr.data()), 0);
    EXPECT_EQ(hexOf(snr.data(), 7), "04112233445566");
    // The UID is seven bytes, so snr[7] stays untouched.
    EXPECT_EQ(snr[7], kUntouched);

    Bytes page = hex("CAFEBABE");
    ASSERT_EQ(TAVI_USB(UL_HLWrite)(1, 5, snr.data(), page.data()), 0);
    // snr is refilled so the check below shows that UL_HLRead writes the UID again.
    snr.assign(8, kUntouched);
    ASSERT_EQ(TAVI_USB(UL_HLRead)(1, 5, snr.data(), data.data()), 0);
    EXPECT_EQ(hexOf(data.data(), 4), "CAFEBABE");
    EXPECT_EQ(hexOf(snr.data(), 7), "04112233445566");
}

TEST_F(TaviUsb, Iso15693FamilyCopiesFromTheReply)
{
    control("field empty");
    control("field add iso15693 0102030405060708");
    Bytes count(1, kUntouched), data(260, kUntouched);
    // count receives the number of tags, one here. data holds ten bytes per tag, with the UID at
    // offsets 2 to 9.
    ASSERT_EQ(TAVI_USB(ISO15693_Inventory)(count.data(), data.data()), 0);
    EXPECT_EQ(count[0], 1);
    EXPECT_EQ(hexOf(data.data() + 2, 8), "0102030405060708");
    EXPECT_EQ(data[10], kUntouched);

    Bytes uid = kUid;
    Bytes block = hex("11223344");
    // Flags 22 send the UID, as in the frame table, so the block goes to the tag just added.
    ASSERT_EQ(TAVI_USB(ISO15693_Write)(0x22, 2, 1, uid.data(), block.data()), 0);
    data.assign(260, kUntouched);
    ASSERT_EQ(TAVI_USB(ISO15693_Read)(0x22, 2, 1, uid.data(), data.data()), 0);
    // The response flags byte, then the block.
    EXPECT_EQ(hexOf(data.data() + 1, 4), "11223344");
    EXPECT_EQ(data[5], kUntouched);

    // The full system information (LEN 10): 15 bytes, the BCC and the end byte.
    data.assign(260, kUntouched);
    EXPECT_EQ(TAVI_USB(ISO15693_GetSysInfo)(0x22, uid.data(), data.data()), 0);
    Bytes r = lastReply();
    // 21 bytes is LEN 10 hex (16) plus five framing bytes. The 17 bytes from r[4] are the 15
    // information bytes after the status, the check byte and the end byte.
    ASSERT_EQ(r.size(), 21u);
    EXPECT_EQ(hexOf(data.data(), 17), hexOf(r.data() + 4, 17));
    EXPECT_EQ(data[17], kUntouched);
}

TEST_F(TaviUsb, TypeBFamilyCopiesFromTheReply)
{
    control("field empty");
    control("field add typeb");
    Bytes flag(1, kUntouched), serial(9, kUntouched);
    // TYPEB_SFZSNR copies r[4] into flag and the eight bytes r[5..12] into serial.
    ASSERT_EQ(TAVI_USB(TYPEB_SFZSNR)(0, 0, flag.data(), serial.data()), 0);
    Bytes r = lastReply();
    EXPECT_EQ(flag[0], r[4]);
    EXPECT_EQ(hexOf(serial.data(), 8), hexOf(r.data() + 5, 8));
    EXPECT_EQ(serial[8], kUntouched);
}

// --- Statuses and scripted replies -------------------------------------------------------

TEST_F(TaviUsb, StatusComesBackAsASignedByte)
{
    // Each status is read as a signed byte: 90 is 144, and minus 256 gives -112; 7F stays 127.
    const std::pair<const char*, int> cases[] = {{"90", -112}, {"FF", -1}, {"80", -128}, {"7F", 127}, {"02", 2}};
    for (auto [status, result] : cases) {
        SCOPED_TRACE(status);
        control(std::string("script status ") + status);
        // MF_Halt returns the status itself as its result.
        EXPECT_EQ(TAVI_USB(MF_Halt)(), result);
    }
}

TEST_F(TaviUsb, FailureRepliesPutTheErrorCodeWhereEachExportSays)
{
    Buffers out;
    // The scripted failure carries 83 as its first data byte; each export then puts that code
    // where its own layout says.
    control("script failure 83");
    // MF_Request maps this failure to 4, and the status 05 at the end to 4 as well.
    EXPECT_EQ(TAVI_USB(MF_Request)(0, out.a.data()), 4);
    EXPECT_EQ(out.a[0], 0x83);
    EXPECT_EQ(out.a[1], kUntouched);

    control("script failure 83");
    // Fresh Buffers between exports, so bytes left by the previous call cannot pass as copied.
    out = {};
    // MF_Anticoll puts the code in its first buffer, where the serial would go, and leaves the
    // flag buffer alone.
    EXPECT_EQ(TAVI_USB(MF_Anticoll)(out.a.data(), out.b.data()), 1);
    EXPECT_EQ(out.a[0], 0x83);
    EXPECT_EQ(out.b[0], kUntouched);

    control("script failure 96");
    out = {};
    Bytes page = hex("01020304");
    // UL_HLWrite puts the code into the page buffer, its second pointer, not into the UID buffer.
    EXPECT_EQ(TAVI_USB(UL_HLWrite)(1, 4, out.a.data(), page.data()), 1);
    EXPECT_EQ(page[0], 0x96);
    EXPECT_EQ(out.a[0], kUntouched);

    control("script failure 93");
    out = {};
    Bytes uid = kUid;
    // ISO15693_GetSysInfo returns 5 here, with the code in data byte 0.
    EXPECT_EQ(TAVI_USB(ISO15693_GetSysInfo)(0x22, uid.data(), out.a.data()), 5);
    EXPECT_EQ(out.a[0], 0x93);
    EXPECT_EQ(out.a[1], kUntouched);

    control("script status 05");
    EXPECT_EQ(TAVI_USB(MF_Request)(0, out.b.data()), 4);
}

TEST_F(TaviUsb, AStatusOtherThan00Or01CopiesOnlyWhereAnyStatusIsCopied)
{
    // Status 02 with 31 data bytes 11 to 2F: LEN 20.
    Bytes payload;
    // 31 bytes 11 to 2F, so with the status LEN is 32 (20 hex). The frame is 37 bytes: data at
    // r[4..34], check byte at r[35], end byte at r[36].
    for (std::uint8_t b = 0x11; b <= 0x2F; ++b) payload.push_back(b);
    const Bytes reply = usbFrameWithLen("20 02" + hexOf(payload));
    const Bytes uid = kUid;
    const Bytes cmd = hex("020304");
    struct Case {
        const char* what;
        std::function<int(Buffers&)> call;
        int result;
        std::size_t aFrom, aCount;  // a[0 .. aCount-1] == r[aFrom ..]; the rest untouched
        std::size_t bFrom, bCount;
    };
    // Most exports return 2 and copy nothing (MF_Request returns 4). Some copy r[4] or a fixed
    // span from it even for status 02. With LEN 32, MF_Restore and ISO15693_TransCOSCmd copy LEN -
    // 1 = 31 bytes, TypeB_TransCOS 32 and GetVersionNum 33. MF_TypeATransCOSCmd returns LEN itself
    // and copies cmdSize, 3 bytes, from r[2].
    const std::vector<Case> cases = {
        {"MF_Request", [&](Buffers& o) { return TAVI_USB(MF_Request)(0, o.a.data()); }, 4, 0, 0, 0, 0},
        {"MF_Anticoll", [&](Buffers& o) { return TAVI_USB(MF_Anticoll)(o.a.data(), o.b.data()); }, 2, 0, 0, 0, 0},
        {"MF_Select", [&](Buffers& o) { return TAVI_USB(MF_Select)(o.a.data()); }, 2, 0, 0, 0, 0},
        {"MF_Getsnr", [&](Buffers& o) { return TAVI_USB(MF_Getsnr)(0x26, 0, o.a.data(), o.b.data()); }, 2, 0, 0, 0, 0},
        {"TYPEB_SFZSNR", [&](Buffers& o) { return TAVI_USB(TYPEB_SFZSNR)(0, 0, o.a.data(), o.b.data()); }, 2, 0, 0, 0, 0},
        {"TypeB_Request", [&](Buffers& o) { return TAVI_USB(TypeB_Request)(o.a.data()); }, 2, 0, 0, 0, 0},
        {"MF_Read", [&](Buffers& o) { return TAVI_USB(MF_Read)(1, 4, 1, o.a.data(), o.b.data()); }, 2, 0, 0, 0, 0},
        {"ISO15693_Read", [&](Buffers& o) { return TAVI_USB(ISO15693_Read)(0x02, 0, 1, uid.data(), o.a.data()); }, 2, 0, 0, 0, 0},
        {"ISO15693_Write", [&](Buffers& o) { return TAVI_USB(ISO15693_Write)(0x02, 0, 1, uid.data(), o.a.data()); }, 2, 0, 0, 0, 0},
        {"UL_HLRead", [&](Buffers& o) { return TAVI_USB(UL_HLRead)(1, 5, o.a.data(), o.b.data()); }, 2, 0, 0, 0, 0},
        {"UL_HLWrite", [&](Buffers& o) { return TAVI_USB(UL_HLWrite)(1, 5, o.a.data(), o.b.data()); }, 2, 0, 0, 0, 0},
        {"UL_Request", [&](Buffers& o) { return TAVI_USB(UL_Request)(1, o.a.data()); }, 2, 0, 0, 0, 0},
        {"ISO15693_Inventory", [&](Buffers& o) { return TAVI_USB(ISO15693_Inventory)(o.a.data(), o.b.data()); }, 2, 4, 1, 0, 0},
        {"SetDeviceAddress", [&](Buffers& o) { return TAVI_USB(SetDeviceAddress)(1, o.a.data()); }, 2, 4, 1, 0, 0},
        {"ISO15693_Lock", [&](Buffers& o) { return TAVI_USB(ISO15693_Lock)(0x02, 1, uid.data(), o.a.data()); }, 2, 4, 1, 0, 0},
        {"ISO15693_StayQuiet", [&](Buffers& o) { return TAVI_USB(ISO15693_StayQuiet)(0x02, uid.data(), o.a.data()); }, 2, 4, 1, 0, 0},
        {"GetSerNum", [&](Buffers& o) { return TAVI_USB(GetSerNum)(o.a.data()); }, 2, 4, 9, 0, 0},
        {"MF_Write", [&](Buffers& o) { return TAVI_USB(MF_Write)(1, 4, 1, o.a.data(), o.b.data()); }, 2, 4, 4, 4, 1},
        {"MF_InitValue", [&](Buffers& o) { return TAVI_USB(MF_InitValue)(1, 5, o.a.data(), o.b.data()); }, 2, 4, 4, 0, 0},
        {"MF_Dec", [&](Buffers& o) { return TAVI_USB(MF_Dec)(1, 5, o.a.data(), o.b.data()); }, 2, 4, 4, 8, 4},
        {"MF_Restore", [&](Buffers& o) { return TAVI_USB(MF_Restore)(1, 1, o.a.data()); }, 2, 4, 31, 0, 0},
        {"GetVersionNum", [&](Buffers& o) { return TAVI_USB(GetVersionNum)(o.a.data()); }, 2, 4, 33, 0, 0},
        {"TypeB_TransCOS", [&](Buffers& o) { return TAVI_USB(TypeB_TransCOS)(cmd.data(), 3, o.a.data()); }, 2, 4, 32, 0, 0},
        {"ISO15693_TransCOSCmd", [&](Buffers& o) { return TAVI_USB(ISO15693_TransCOSCmd)(cmd.data(), 3, o.a.data()); }, 2, 4, 31, 0, 0},
        {"MF_TypeATransCOSCmd", [&](Buffers& o) { return TAVI_USB(MF_TypeATransCOSCmd)(cmd.data(), 3, o.a.data()); }, 0x20, 2, 3, 0, 0},
    };
    // With count 0 both sides are empty, and the whole buffer must still be untouched.
    auto expectCopied = [&](std::span<const std::uint8_t> buffer, std::size_t from, std::size_t count) {
        EXPECT_EQ(hexOf(buffer.data(), count), hexOf(reply.data() + from, count));
        EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.end(),
                                [](std::uint8_t x) { return x == kUntouched; }));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        control("script reply " + hexOf(reply));
        Buffers out;
        EXPECT_EQ(c.call(out), c.result);
        expectCopied(out.a, c.aFrom, c.aCount);
        expectCopied(out.b, c.bFrom, c.bCount);
    }
}

TEST_F(TaviUsb, ReplyLengthsDecideTheCopies)
{
    Buffers out;
    Bytes uid = kUid;
    Bytes cmd = hex("00840000");

    // ISO15693_Read with LEN 82 copies 129 bytes.
    Bytes read = {0x00};
    for (int i = 0; i < 128; ++i) read.push_back(static_cast<std::uint8_t>(i));
    Bytes reply = usbFrameWithLen("82 00" + hexOf(read));
    control("script reply " + hexOf(reply));
    EXPECT_EQ(TAVI_USB(ISO15693_Read)(0x02, 0, 32, uid.data(), out.a.data()), 0);
    EXPECT_EQ(hexOf(out.a.data(), 129), hexOf(read.data(), 129));
    EXPECT_EQ(out.a[129], kUntouched);

    // The type A transparent command returns LEN and copies cmdSize bytes from r[2].
    reply = usbFrameWithLen("90 00" + std::string(2 * 143, '5'));
    control("script reply " + hexOf(reply));
    out = {};
    // LEN 90 hex is 144 and is returned as is. The copy takes cmdSize, 4 bytes, from r[2]: LEN,
    // status and two data bytes.
    EXPECT_EQ(TAVI_USB(MF_TypeATransCOSCmd)(cmd.data(), 4, out.a.data()), 144);
    EXPECT_EQ(hexOf(out.a.data(), 4), "90005555");
    EXPECT_EQ(out.a[4], kUntouched);

    // GetMulSecurity requires the block count in r[4].
    control("script reply " + hexOf(usbFrameWithLen("05 00 03 00 00 00").data(), 10));
    out = {};
    EXPECT_EQ(TAVI_USB(ISO15693_GetMulSecurity)(0x02, 0, 4, uid.data(), out.a.data()), 5);
    EXPECT_TRUE(out.untouched());
    Bytes security = usbFrameWithLen("06 00 04 01 00 01 00");
    control("script reply " + hexOf(security));
    EXPECT_EQ(TAVI_USB(ISO15693_GetMulSecurity)(0x02, 0, 4, uid.data(), out.a.data()), 0);
    // With a matching count of 4, seven bytes from r[4] are copied: the count, four security
    // bytes, the check byte and the end byte.
    EXPECT_EQ(hexOf(out.a.data(), 7), hexOf(security.data() + 4, 7));
    EXPECT_EQ(out.a[7], kUntouched);

    // Inventory: count and 10 bytes per tag from r[5].
    Bytes inventory = usbFrameWithLen("16 00 02 " + std::string(40, 'A'));
    control("script reply " + hexOf(inventory));
    out = {};
    EXPECT_EQ(TAVI_USB(ISO15693_Inventory)(out.a.data(), out.b.data()), 0);
    EXPECT_EQ(out.a[0], 2);
    // The records are taken from r[5], right after the count, into the second buffer.
    EXPECT_EQ(hexOf(out.b.data(), 20), std::string(40, 'A'));
    EXPECT_EQ(out.b[20], kUntouched);
}

TEST_F(TaviUsb, CopiesStayWithinThe248BytesRead)
{
    // 256 zero bytes covers the largest cmdSize used here, 249.
    Bytes cmd(256, 0x00);
    // LEN FF and a tag count of 48: more than the 248 bytes that are read.
    Bytes longReply = {0xAA, 0x00, 0xFF, 0x00, 0x30};
    // A full frame with LEN FF would be 260 bytes, but only 248 are read, so r[0..247] is all the
    // exports see.
    longReply.resize(260, 0x77);
    const std::string script = "script reply " + hexOf(longReply);
    struct Case {
        const char* what;
        std::function<int(Buffers&)> call;
        std::size_t copied;
    };
    // Copies from r[4] stop at 248 - 4 = 244, from r[2] at 246, and MF_Read's block data from r[8]
    // at 240.
    const std::vector<Case> cases = {
        {"MF_Restore", [&](Buffers& o) { return TAVI_USB(MF_Restore)(1, 1, o.a.data()); }, 244},
        {"GetVersionNum", [&](Buffers& o) { return TAVI_USB(GetVersionNum)(o.a.data()); }, 244},
        {"TypeB_Request", [&](Buffers& o) { return TAVI_USB(TypeB_Request)(o.a.data()); }, 244},
        {"TypeB_TransCOS", [&](Buffers& o) { return TAVI_USB(TypeB_TransCOS)(cmd.data(), 1, o.a.data()); }, 244},
        {"ISO15693_TransCOSCmd", [&](Buffers& o) { return TAVI_USB(ISO15693_TransCOSCmd)(cmd.data(), 1, o.a.data()); }, 244},
        {"MF_TypeATransCOSCmd", [&](Buffers& o) { return TAVI_USB(MF_TypeATransCOSCmd)(cmd.data(), 249, o.a.data()); }, 246},
        {"ISO15693_Read", [&](Buffers& o) { return TAVI_USB(ISO15693_Read)(0x02, 0, 1, cmd.data(), o.a.data()); }, 244},
        {"MF_Read 20 blocks", [&](Buffers& o) {
             Bytes key = kKey;
             return TAVI_USB(MF_Read)(1, 0, 20, key.data(), o.a.data());
         }, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        control(script);
        Buffers out;
        c.call(out);
        // The last byte inside the limit is written, and the first one past it is not.
        EXPECT_NE(out.a[c.copied - 1], kUntouched);
        EXPECT_EQ(out.a[c.copied], kUntouched);
    }

    // Only the 24 whole records that arrived are handed back.
    control(script);
    Buffers out;
    EXPECT_EQ(TAVI_USB(ISO15693_Inventory)(out.a.data(), out.b.data()), 0);
    // The reply claims 48 tags, but ten-byte records from r[5] fit (248 - 5) / 10 = 24 times. So
    // 24 is returned and b holds 240 bytes.
    EXPECT_EQ(out.a[0], 24);
    EXPECT_EQ(out.b[239], 0x77);
    EXPECT_EQ(out.b[240], kUntouched);
}

TEST_F(TaviUsb, AShortReplyHandsOutNothingALongerOneLeftBehind)
{
    Bytes key = kKey;
    Buffers first;
    // A longer reply comes first, so any copy running past the short frame's end would pick up its
    // leftover bytes.
    ASSERT_EQ(TAVI_USB(MF_Read)(1, 0, 4, key.data(), first.a.data()), 0);

    // Status 00 with the serial number only: the frame ends at r[9].
    Bytes shortReply = usbFrameWithLen("05 00 A1B2C3D4");
    control("script reply " + hexOf(shortReply));
    Buffers out;
    // The short reply still succeeds: the key takes r[4..7], and the block copy from r[8] ends at
    // r[9], the frame's last byte (LEN 5 plus four).
    EXPECT_EQ(TAVI_USB(MF_Read)(1, 4, 1, key.data(), out.a.data()), 0);
    EXPECT_EQ(hexOf(key.data(), 4), "A1B2C3D4");
    EXPECT_EQ(hexOf(out.a.data(), 2), hexOf(shortReply.data() + 8, 2)) << "BCC and end byte";
    EXPECT_EQ(out.a[2], kUntouched);
}

TEST_F(TaviUsb, AReplyWithLenZeroCopiesNothingSizedByLen)
{
    Bytes cmd = hex("00");
    // A frame with LEN 00. MF_Restore, ISO15693_TransCOSCmd and ISO15693_Read copy LEN - 1 bytes
    // for longer replies; here each copies nothing and returns 0.
    const std::string script = "script reply AA00000000BB";
    Buffers out;
    control(script);
    EXPECT_EQ(TAVI_USB(MF_Restore)(1, 1, out.a.data()), 0);
    control(script);
    EXPECT_EQ(TAVI_USB(ISO15693_TransCOSCmd)(cmd.data(), 1, out.a.data()), 0);
    control(script);
    EXPECT_EQ(TAVI_USB(ISO15693_Read)(0x02, 0, 1, cmd.data(), out.a.data()), 0);
    EXPECT_TRUE(out.untouched());
}

// --- Replies from elsewhere, and replies that never came ---------------------------------

TEST_F(TaviUsb, AForeignReplyIsNeverSuccess)
{
    // 5 for the exports listed first and 2 for ISO15693_GetSysInfo and ISO15693_Inventory, the
    // same results the short-write test expects.
    const std::pair<const char*, int> cases[] = {
        {"MF_Read", 5}, {"ISO15693_Read", 5}, {"ISO15693_Write", 5}, {"ISO15693_Lock", 5},
        {"ISO15693_StayQuiet", 5}, {"ISO15693_Select", 5}, {"ISO15693_ResetToReady", 5},
        {"ISO15693_LockAFI", 5}, {"ISO15693_LockDSFID", 5}, {"ISO15693_WriteAFI", 5},
        {"ISO15693_WriteDSFID", 5}, {"GetSerNum", 5}, {"MF_Request", 5},
        {"ISO15693_GetSysInfo", 2}, {"ISO15693_Inventory", 2},
    };
    // The tag added next has the same UID the addressed calls send.
    const auto calls = addressedCalls();
    control("field add iso15693 0102030405060708");
    for (const auto& [name, result] : cases) {
        SCOPED_TRACE(name);
        // The scripted reply comes from address 01 instead of 00, which byte 1 of the last reply
        // confirms below.
        control("script foreign 01");
        Buffers out;
        EXPECT_EQ(calls.at(name)(out), result);
        EXPECT_TRUE(out.untouched());
        Bytes last = lastReply();
        ASSERT_GE(last.size(), 2u);
        EXPECT_EQ(last[1], 0x01);
    }
}

TEST_F(TaviUsb, AShortWriteReadsNothingAndIsNeverSuccess)
{
    const std::pair<const char*, int> cases[] = {
        {"GetSerNum", 5}, {"MF_Read", 5}, {"ISO15693_Select", 5}, {"ISO15693_GetSysInfo", 2}, {"ISO15693_Inventory", 2},
    };
    const auto calls = addressedCalls();
    for (const auto& [name, result] : cases) {
        SCOPED_TRACE(name);
        // Requests are cleared after scripting, so an empty list shows that the short write left
        // no recorded request.
        control("script shortwrite");
        control("requests clear");
        Buffers out;
        EXPECT_EQ(calls.at(name)(out), result);
        EXPECT_TRUE(out.untouched());
        EXPECT_TRUE(requests().empty());
    }
}

TEST_F(TaviUsb, AReadThatDeliversNothingNeverHandsBackTheLastReply)
{
    Buffers first;
    // A successful GetSerNum first, so there is an earlier reply that a read of nothing could hand
    // back.
    ASSERT_EQ(TAVI_USB(GetSerNum)(first.a.data()), 0);

    control("script readnothing");
    Buffers out;
    // Result 5, as for a short write or a foreign reply.
    EXPECT_EQ(TAVI_USB(GetSerNum)(out.a.data()), 5);
    EXPECT_TRUE(out.untouched());

    Bytes key = kKey;
    control("script readnothing");
    EXPECT_EQ(TAVI_USB(MF_Read)(1, 4, 1, key.data(), out.a.data()), 5);
    // The key stays as it was, whereas success would have put the serial into it.
    EXPECT_EQ(key, kKey);
    EXPECT_TRUE(out.untouched());
}

// --- Loading the usb library -------------------------------------------------------------

class TaviUsbLoading : public TaviUsbLibrary {
protected:
    // Every exchange that cannot happen reads like a short write.
    void expectNothingExchanged()
    {
        // The same results as the short-write test: 5, 5 and 2, with the key and both buffers left
        // as they were.
        Buffers out;
        EXPECT_EQ(TAVI_USB(GetSerNum)(out.a.data()), 5);
        Bytes key = kKey;
        EXPECT_EQ(TAVI_USB(MF_Read)(1, 4, 1, key.data(), out.a.data()), 5);
        EXPECT_EQ(TAVI_USB(ISO15693_Inventory)(out.a.data(), out.b.data()), 2);
        EXPECT_EQ(key, kKey);
        EXPECT_TRUE(out.untouched());
    }
};

TEST_F(TaviUsbLoading, NoUsbLibrary)
{
    // An empty name: no usb.so is copied beside the library.
    load("");
    expectNothingExchanged();
}

// A loading fixture parameterised by the path of the usb library to copy beside the library.
class TaviUsbHalfLibrary : public TaviUsbLoading, public ::testing::WithParamInterface<const char*> {};

// A usb library that lacks one of the two procedures is never called.
TEST_P(TaviUsbHalfLibrary, IsNotCalled)
{
    // GetParam is one of the two stub paths; index 0, the write-only stub, is the case named
    // NoHidReadData.
    load(GetParam());
    expectNothingExchanged();
    // usbStubCalls counts the stub's calls; zero means neither procedure ran in any of the three
    // exports tried.
    auto calls = reinterpret_cast<int (*)()>(dlsym(usb_, "usbStubCalls"));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(), 0);
}

INSTANTIATE_TEST_SUITE_P(WithoutOneProcedure, TaviUsbHalfLibrary,
                         ::testing::Values(USB_STUB_WRITE_ONLY_PATH, USB_STUB_READ_ONLY_PATH),
                         [](const auto& info) { return info.index == 0 ? "NoHidReadData" : "NoHidWriteData"; });

TEST_F(TaviUsbLoading, TheUsbLibraryIsCalledAsItsContractSays)
{
    // The logging stub records each call's procedure letter, device and byte count, and
    // usbStubShortBy makes its writes accept fewer bytes.
    load(USB_STUB_LOGGING_PATH);
    auto calls = reinterpret_cast<int (*)()>(dlsym(usb_, "usbStubCalls"));
    auto call = reinterpret_cast<char (*)(int, int*, int*)>(dlsym(usb_, "usbStubCall"));
    auto shortBy = reinterpret_cast<void (*)(int)>(dlsym(usb_, "usbStubShortBy"));
    ASSERT_TRUE(calls && call && shortBy);
    // Formats logged call i as letter, device and count; a zero letter prints as a dash.
    auto logged = [&](int i) {
        int device = -1, count = -1;
        char procedure = call(i, &device, &count);
        return std::string(1, procedure ? procedure : '-') + " " + std::to_string(device) + " " +
               std::to_string(count);
    };

    // The frame's 6 bytes out, then one read of 248 bytes; the stub's zeros are a reply
    // from address 00 with status 00.
    Buffers out;
    EXPECT_EQ(TAVI_USB(GetSerNum)(out.a.data()), 0);
    // Two calls: W 0 6 is the six-byte GetSerNum frame written to device 0, and R 0 248 is one
    // read of 248 bytes, the read size the 248-byte limit test depends on.
    ASSERT_EQ(calls(), 2);
    EXPECT_EQ(logged(0), "W 0 6");
    EXPECT_EQ(logged(1), "R 0 248");

    // Five of the six bytes accepted: no read, the short-write result, nothing copied.
    shortBy(1);
    out = {};
    // GetSerNum returns 5 and ISO15693_Inventory 2. The log gains only two writes: the second is
    // nine bytes, the inventory frame of LEN 4. There are no reads.
    EXPECT_EQ(TAVI_USB(GetSerNum)(out.a.data()), 5);
    EXPECT_EQ(TAVI_USB(ISO15693_Inventory)(out.a.data(), out.b.data()), 2);
    ASSERT_EQ(calls(), 4);
    EXPECT_EQ(logged(2), "W 0 6");
    EXPECT_EQ(logged(3), "W 0 9");
    EXPECT_TRUE(out.untouched());
}

TEST_F(TaviUsbLoading, OurUsbLibraryWithoutAReaderWritesShort)
{
    load(USB_LIBRARY_PATH);
    expectNothingExchanged();
}

TEST_F(TaviUsbLoading, TheUsbLibraryIsFreedAfterEachExchange)
{
    // The write-only stub lacks the read procedure, so no exchange takes place; the check below
    // shows the library is unloaded even then.
    load(USB_STUB_WRITE_ONLY_PATH);
    dlclose(usb_);  // only the library's own handle is left during a call
    usb_ = nullptr;
    Buffers out;
    EXPECT_EQ(TAVI_USB(GetSerNum)(out.a.data()), 5);
    // RTLD_NOLOAD returns a handle only for a library that is still loaded, so null means the
    // library's own handle was closed after the call.
    EXPECT_EQ(dlopen((folder_ / "usb.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
}  // namespace tavi_usb_test
