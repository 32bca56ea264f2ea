// The ReadWrite methods without COM: texts in, the operations against the virtual reader,
// RetLong and texts out, and the module-wide buffers behind them.
#include "automation/module_state.h"
#include "automation/read_write_methods.h"

#include "function_fixture.h"

#include <set>
#include <string>

namespace {

using namespace function_test;
using namespace reader::automation;

// Calls the ReadWrite methods through their descriptor table. Each test builds Arguments that
// carry a number, a text or neither. run() finds the method by name, adds a last slot for RetLong
// or the returned text, invokes the method, and the test reads the arguments back. FunctionTest
// supplies the virtual reader: `device` scripts a failure or a raw reply for the next call, and
// takeRequests() hands over the frames sent, compared with usbFrame(). The module buffers persist
// between calls and tests, so the query methods and moduleState() show what earlier calls left.
Argument I4(std::int32_t value) { return {value, {}}; }
Argument Text(std::string text) { return {0, std::move(text)}; }
Argument Out() { return {}; }

// The method's arguments after the call; the last one is RetLong (or the returned text).
std::vector<Argument> run(std::string_view name, std::vector<Argument> args)
{
    const MethodDescriptor* method = findMethod(name);
    EXPECT_NE(method, nullptr) << name;
    // Without a method the arguments come back with no slot appended, so a caller's back() reads
    // its own last argument; the failed EXPECT_NE has already marked the test.
    if (!method) return args;
    // The empty Argument added here is the RetLong or returned-text slot that callers read with
    // back().
    args.emplace_back();
    EXPECT_TRUE(invoke(*method, args)) << name;
    return args;
}

// The text queries take no inputs, so their whole answer is the appended slot's text.
std::string query(std::string_view name) { return run(name, {}).back().text; }

// First in this file: nothing has touched the module state yet in this process.
TEST(ReadWriteState, GetBufferRightAfterLoadingIsEmpty)
{
    EXPECT_EQ(query("GetBuffer"), "");
    EXPECT_EQ(query("GetBuffer_STR"), "");
    EXPECT_EQ(query("GetSnr_STR"), "");
}

TEST(ReadWriteTable, DispidsNamesAndShapes)
{
    std::span<const MethodDescriptor> methods = readWriteMethods();
    // The table is numbered densely: dispid i+1 sits at index i, and both lookups must return that
    // same descriptor, not a copy.
    ASSERT_EQ(methods.size(), 48u);
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < methods.size(); ++i) {
        const MethodDescriptor& m = methods[i];
        SCOPED_TRACE(std::string(m.name));
        EXPECT_EQ(m.dispid, static_cast<int>(i) + 1);
        EXPECT_TRUE(names.insert(m.name).second);
        EXPECT_EQ(findMethod(m.dispid), &m);
        EXPECT_EQ(findMethod(m.name), &m);
        ASSERT_FALSE(m.params().empty());
        const ParamDescriptor& last = m.params().back();
        EXPECT_EQ(last.direction, ParamDirection::RetVal);
        // Dispids 1 to 45 return a Long and run an operation; the last three return a Text and
        // have no operation.
        EXPECT_EQ(last.type, m.dispid <= 45 ? ParamType::Long : ParamType::Text);
        EXPECT_EQ(m.operation != nullptr, m.dispid <= 45);
    }
    EXPECT_EQ(findMethod(0), nullptr);
    EXPECT_EQ(findMethod(49), nullptr);
    EXPECT_EQ(findMethod("MF_Nothing"), nullptr);
    // Two pairs of slots share one method; TypeB_TransCOS hands buffer_str out only.
    EXPECT_EQ(findMethod("Type_B")->operation, findMethod("TypeB_Request")->operation);
    EXPECT_EQ(findMethod("TypeB_TransCOS")->operation, findMethod("MF_TypeATransCOSCmd")->operation);
    EXPECT_EQ(findMethod("TypeB_TransCOS")->params()[2].direction, ParamDirection::Out);
    EXPECT_EQ(findMethod("MF_TypeATransCOSCmd")->params()[2].direction, ParamDirection::InOut);

    std::vector<Argument> tooFew(2);
    // invoke refuses an argument vector that does not match MF_Read's parameters instead of
    // running it.
    EXPECT_FALSE(invoke(*findMethod("MF_Read"), tooFew));
}

class ReadWriteTest : public FunctionTest {};

TEST_F(ReadWriteTest, GetSerNumGivesEighteenDigitsAndGetBufferStrRepeatsThem)
{
    std::vector<Argument> set = run("SetSerNum", {Text("1122334455667788"), Out()});
    EXPECT_EQ(set.back().value, 0);
    EXPECT_EQ(set[1].text, "80");
    std::vector<Argument> get = run("GetSerNum", {Out()});
    EXPECT_EQ(get.back().value, 0);
    // Eighteen digits: the reader's address byte 00, then the eight serial bytes just set.
    EXPECT_EQ(get[0].text, "001122334455667788");
    EXPECT_EQ(query("GetBuffer_STR"), "001122334455667788");
}

TEST_F(ReadWriteTest, MfReadWithTheKeyText)
{
    std::vector<Argument> read = run("MF_Read", {I4(0), I4(4), I4(1), Text("FFFFFFFFFFFF"), Out()});
    // The numbers go out as mode, then 01, then 04: block 4 and count 1 trade places in the frame,
    // and the six key bytes follow.
    EXPECT_EQ(takeRequests().at(0), usbFrame(0x20, {0x00, 0x01, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(read.back().value, 0);
    // The key text's slot comes back holding the card serial, and the 16 zero data bytes come back
    // as 32 digits.
    EXPECT_EQ(read[3].text, "A1B2C3D4");
    EXPECT_EQ(read[4].text, std::string(32, '0'));
    EXPECT_EQ(query("GetSnr_STR"), "A1B2C3D4");

    // A key text of 8 digits sends 4 new key bytes and 2 left from before (the serial number
    // came back into the first 4).
    run("MF_Read", {I4(0), I4(4), I4(1), Text("01020304"), Out()});
    EXPECT_EQ(takeRequests().at(0), usbFrame(0x20, {0x00, 0x01, 0x04, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF}));
}

TEST_F(ReadWriteTest, AnticollAfterAFailure)
{
    device.scriptFailure(0x83);
    std::vector<Argument> a = run("MF_Anticoll", {Out(), Out()});
    // A reader failure gives RetLong 1 and its status byte as the first text; the next call's
    // success shows that no stale state is left behind.
    EXPECT_EQ(a.back().value, 1);
    EXPECT_EQ(a[0].text, "83");
    EXPECT_EQ(a[1].text, "");
    a = run("MF_Anticoll", {Out(), Out()});
    EXPECT_EQ(a[0].text, "A1B2C3D4");
    EXPECT_EQ(a[1].text, "00");
}

TEST_F(ReadWriteTest, WriteUserInfoSendsTheTextsByteCount)
{
    std::vector<Argument> w = run("ISO15693_WriteUserInfo", {I4(2), I4(99), Text("0102")});
    EXPECT_EQ(w.back().value, 0);
    // The 99 is not sent: the frame carries 02, then the text's byte count (2), then its bytes 01
    // 02.
    EXPECT_EQ(takeRequests().at(0), usbFrame(0x84, {0x02, 0x02, 0x01, 0x02}));
    EXPECT_EQ(w[2].text, "");
}

TEST_F(ReadWriteTest, WriteUserDataWithAnEmptyTextIsRefused)
{
    std::vector<Argument> w = run("WriteUserData", {I4(0), I4(4), Text("")});
    // Refused with 10 and status "91" before any frame is built.
    EXPECT_EQ(w.back().value, 10);
    EXPECT_EQ(w[2].text, "91");
    EXPECT_TRUE(takeRequests().empty());
}

TEST_F(ReadWriteTest, InventoryAfterAFrameError)
{
    Bytes reply = usbFrame(0x00, {0x00});
    reply.front() = 0x02;  // 02 ... BB: the wrong end byte
    device.scriptReply(reply);
    std::vector<Argument> inv = run("ISO15693_Inventory", {I4(-5), Out()});
    EXPECT_EQ(inv.back().value, 1);
    // The first argument comes back as 7, whatever it held going in.
    EXPECT_EQ(inv[0].value, 7);
    EXPECT_EQ(inv[1].text, "");
    inv = run("ISO15693_Inventory", {Out(), Out()});
    EXPECT_EQ(inv[0].value, 0);
    // After the bad frame, the next inventory gives flags 01, 0000 and the UID with no trace of
    // the error.
    EXPECT_EQ(inv[1].text, "0100000102030405060" "7E0");
}

TEST_F(ReadWriteTest, ValuesTravelLeastSignificantByteFirst)
{
    run("MF_InitValue", {I4(0), I4(5), Text("FFFFFFFFFFFF"), I4(100)});
    EXPECT_EQ(takeRequests().at(0),
              usbFrame(0x22, {0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0x00, 0x00, 0x00}));
    std::vector<Argument> dec = run("MF_Dec", {I4(0), I4(5), Text("FFFFFFFFFFFF"), I4(1)});
    EXPECT_EQ(dec.back().value, 0);
    // The value slot returns the block's new value: 100 − 1 = 99, then 99 + 0x101 = 356.
    EXPECT_EQ(dec[3].value, 99);
    EXPECT_EQ(dec[2].text, "A1B2C3D4");
    std::vector<Argument> inc = run("MF_Inc", {I4(0), I4(5), Text("FFFFFFFFFFFF"), I4(0x101)});
    EXPECT_EQ(inc[3].value, 99 + 0x101);

    std::vector<Argument> snr = run("MF_Getsnr", {I4(0x52), I4(0), Text(""), I4(0)});
    EXPECT_EQ(snr.back().value, 0);
    EXPECT_EQ(snr[2].text, "00");
    // The serial bytes A1 B2 C3 D4 read least significant byte first give 0xD4C3B2A1.
    EXPECT_EQ(static_cast<std::uint32_t>(snr[3].value), 0xD4C3B2A1u);
}

TEST_F(ReadWriteTest, ResidentIdSerialGivesItsFirstFourBytesThroughValue)
{
    std::vector<Argument> id = run("TYPEB_SFZSNR", {I4(0), I4(0), Text(""), I4(-1)});
    EXPECT_EQ(id.back().value, 0);
    EXPECT_EQ(id[2].text, "00");
    // The card's first ID bytes 11 22 33 44 become 0x44332211 in the same byte order.
    EXPECT_EQ(static_cast<std::uint32_t>(id[3].value), 0x44332211u);

    // After a failure only the value's low byte is cleared, as the operation does.
    device.scriptFailure(0x83);
    id = run("TYPEB_SFZSNR", {I4(0), I4(0), Text(""), I4(0x12345678)});
    EXPECT_EQ(id.back().value, 1);
    EXPECT_EQ(id[2].text, "83");
    EXPECT_EQ(id[3].value, 0x12345600);
}

TEST_F(ReadWriteTest, Iso15693WriteTakesItsDataAfterTheUid)
{
    const std::string uid = "01020304050607E0";
    std::vector<Argument> w = run("ISO15693_Write", {I4(0x22), I4(2), I4(1), Text(uid + "CAFEBABE"), Out()});
    EXPECT_EQ(w.back().value, 0);
    // Flags 22, block 2, count 1, the eight UID bytes from the text, then the four data bytes that
    // follow them.
    EXPECT_EQ(takeRequests().at(0), usbFrame(0x12, {0x22, 0x02, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                         0xE0, 0xCA, 0xFE, 0xBA, 0xBE}));
    std::vector<Argument> r = run("ISO15693_Read", {I4(0x22), I4(2), I4(1), Text(uid), Out()});
    EXPECT_EQ(r[4].text, "00CAFEBABE");  // response flags, then the block
    takeRequests();

    // Without data after the UID the bytes are what ReplyBuffer holds from before.
    run("ISO15693_Write", {I4(0x02), I4(3), I4(1), Text(uid), Out()});
    Bytes sent = takeRequests().at(0);
    EXPECT_EQ(Bytes(sent.begin() + 7, sent.begin() + 11), (Bytes{0x00, 0xCA, 0xFE, 0xBA}));
}

TEST_F(ReadWriteTest, UltralightTextsHaveFixedLengths)
{
    std::vector<Argument> w = run("UL_HLWrite", {I4(1), I4(5), Out(), Text("0A0B0C0D")});
    EXPECT_EQ(w.back().value, 0);
    EXPECT_EQ(w[2].text, "04112233445566");
    std::vector<Argument> r = run("UL_HLRead", {I4(1), I4(4), Out(), Out()});
    EXPECT_EQ(r[2].text, "04112233445566");
    EXPECT_EQ(r[3].text.size(), 32u);
    // Page 4 read gives pages 4 to 7 (16 bytes, 32 digits); digits 8 to 15 are page 5, which was
    // just written.
    EXPECT_EQ(r[3].text.substr(8, 8), "0A0B0C0D");
}

TEST_F(ReadWriteTest, TransparentCommandsSendTheTextsByteCount)
{
    std::vector<Argument> a = run("MF_TypeATransCOSCmd", {Text("0084000008"), I4(200), Text("ignored")});
    // Neither the 200 nor the third text is sent: the frame carries the command's byte count (5),
    // then its bytes.
    EXPECT_EQ(takeRequests().at(0), usbFrame(0x0D, {0x05, 0x00, 0x84, 0x00, 0x00, 0x08}));
    EXPECT_EQ(a.back().value, 0);  // an in-out text that is never read is not refused either
    std::vector<Argument> b = run("TypeB_TransCOS", {Text("0084000008"), I4(0), Out()});
    // Both slots share one operation, so TypeB_TransCOS hands out the same reply text.
    EXPECT_EQ(b[2].text, a[2].text);
    EXPECT_GT(b[2].text.size(), 4u);
}

// Texts the interface cannot read are refused with 10: nothing parsed, nothing sent, empty
// texts out; the buffers keep what they held.
TEST_F(ReadWriteTest, UnreadableTextsAreRefusedWholly)
{
    // Loads A1B2C3D4 into snrBuffer so that the refused calls below can be shown not to overwrite
    // it.
    run("MF_Select", {Text("A1B2C3D4")});
    takeRequests();
    std::string longest(512, 'F');
    struct Case {
        std::string name;
        std::vector<Argument> args;
        std::size_t textOut;
    };
    // Each case holds a text too long, lowercase, spaced, prefixed or with a non-hex digit;
    // textOut indexes the argument that must come back empty.
    const Case cases[] = {
        {"MF_Read", {I4(0), I4(4), I4(1), Text(std::string(514, 'F')), Out()}, 3},
        {"MF_Read", {I4(0), I4(4), I4(1), Text(std::string(100000, '1')), Out()}, 3},
        {"MF_Read", {I4(0), I4(4), I4(1), Text("ffffffffffff"), Out()}, 3},
        {"MF_Read", {I4(0), I4(4), I4(1), Text("FF FF FF FF FF FF"), Out()}, 3},
        {"MF_Write", {I4(0), I4(4), I4(1), Text("FFFFFFFFFFFF"), Text("0x00")}, 4},
        {"SetSerNum", {Text("11223344556677G8"), Out()}, 1},
        {"ISO15693_Read", {I4(2), I4(0), I4(1), Text("01020304050607e0"), Out()}, 4},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
        std::vector<Argument> result = run(c.name, c.args);
        EXPECT_EQ(result.back().value, 10);
        EXPECT_EQ(result[c.textOut].text, "");
        EXPECT_TRUE(takeRequests().empty());
    }
    // The buffer bytes survive the refusals, yet GetSnr_STR reports no text.
    EXPECT_EQ(moduleState().snrBuffer[0], 0xA1);
    EXPECT_EQ(query("GetSnr_STR"), "");

    // 512 digits fill a buffer exactly and are read; 513 too (the last digit is dropped).
    std::vector<Argument> full = run("MF_Read", {I4(0), I4(4), I4(1), Text(longest + "7"), Out()});
    EXPECT_EQ(full.back().value, 0);
    // 512 F digits fill 256 bytes, so the last byte is FF; the extra 7 is dropped.
    EXPECT_EQ(moduleState().snrBuffer[255], 0xFF);
}

}  // namespace
