// The reader's own commands and its scripting, straight through VirtualReader::exchange.
#include "sim_test_support.h"

#include "sim/field_description.h"
#include "sim/key_file_card.h"

#include <random>

#include <gtest/gtest.h>

using namespace simtest;

namespace {

TEST(ReaderFrames, GetSerNumAnswersInTheRequestsCarrier)
{
    sim::VirtualReader reader;
    // usb: AA 00 01 83 82 BB -> address 00, LEN 0A, status 00, address, serial number 8.
    EXPECT_EQ(hexOf(reader.exchange(hex("AA 00 01 83 82 BB")).bytes), "AA000A000010203040506070808ABB");
    reader.setAddress(0x05);
    EXPECT_EQ(hexOf(reader.exchange(hex("02 05 01 83 87 03")).bytes), "02050A000510203040506070808A" "03");
}

TEST(ReaderFrames, SerialRequestsForOtherReadersAndMalformedFramesGetNoAnswer)
{
    sim::VirtualReader reader;
    const Bytes silent[] = {
        hex("02 05 01 83 87 03"),  // another address
        hex("02 00 01 83 83 03"),  // wrong BCC
        hex("02 00 02 83 81 03"),  // LEN beyond the bytes
        hex("02 00 01 83 82 BB"),  // end byte of the other carrier
        hex("AA 00 00 00 BB"),     // LEN 00
        hex("55 00 01 83 82 BB"),  // no start byte
        {},
    };
    for (const Bytes& request : silent) EXPECT_TRUE(reader.exchange(request).bytes.empty()) << hexOf(request);
    // Every one of them is still on record, byte for byte.
    ASSERT_EQ(reader.requests().size(), std::size(silent));
    EXPECT_EQ(reader.requests()[0], silent[0]);
    // Over usb the address is no filter, and the reply carries the request's address: a
    // reader at 07 still answers the USB build's 00.
    EXPECT_EQ(hexOf(reader.exchange(hex("AA 07 01 86 80 BB")).bytes).substr(0, 8), "AA070600");
    reader.setAddress(0x07);
    EXPECT_EQ(hexOf(reader.exchange(hex("AA 00 01 83 82 BB")).bytes).substr(0, 10), "AA000A0007");
    reader.scriptFailure(0x83);
    EXPECT_EQ(hexOf(reader.exchange(hex("AA 00 01 83 82 BB")).bytes), "AA0002018380BB");
}

TEST(ReaderState, AddressSerialNumberBaudAndReadModeAreKept)
{
    sim::VirtualReader reader;
    // The answer to a new address still comes from the old one.
    EXPECT_EQ(hexOf(reader.exchange(serialFrame(0x00, 0x80, {0x21})).bytes), "02000200808203");
    EXPECT_TRUE(reader.exchange(serialFrame(0x00, 0x83)).bytes.empty());
    EXPECT_EQ(reader.exchange(serialFrame(0x21, 0x83)).bytes.at(4), 0x21);

    EXPECT_EQ(ask(reader, 0x82, hex("0102030405060708")).status, 0x00);
    EXPECT_EQ(ask(reader, 0x83).data, hex("21 0102030405060708"));

    EXPECT_EQ(ask(reader, 0x81, {0x04}).data, hex("80"));
    EXPECT_EQ(reader.baudRateCode(), 0x04);
    auto refused = ask(reader, 0x81, {0x05});
    EXPECT_EQ(refused.status, 0x01);
    EXPECT_EQ(refused.error(), 0x81);

    EXPECT_EQ(ask(reader, 0x0F, {0x01}).data, Bytes{});
    EXPECT_EQ(reader.readMode(), sim::ReadMode::Active);
    EXPECT_EQ(ask(reader, 0x0F, {0x03}).error(), 0x89);
}

TEST(ReaderState, UserInformationAndUserDataAreasKeepWhatIsWritten)
{
    sim::VirtualReader reader;
    EXPECT_EQ(ask(reader, 0x84, hex("01 03 AABBCC")).status, 0x00);
    EXPECT_EQ(ask(reader, 0x85, hex("01 04")).data, hex("AABBCC00"));
    EXPECT_EQ(ask(reader, 0x85, hex("01 78")).data.size(), 0x78u);

    // Hosts send their offset 0 to 639 plus 4000 hex: 4000 is the first address, 427F the last.
    EXPECT_EQ(ask(reader, 0x8C, hex("42 7E 02 5566")).status, 0x00);
    EXPECT_EQ(ask(reader, 0x8B, hex("42 7D 03")).data, hex("005566"));
    EXPECT_EQ(ask(reader, 0x8B, hex("42 7F 01")).data, hex("66"));
    EXPECT_EQ(ask(reader, 0x8C, hex("40 00 01 77")).status, 0x00);
    EXPECT_EQ(reader.userData().front(), 0x77);
    EXPECT_EQ(reader.userData().back(), 0x66);

    struct Case { std::uint8_t command; const char* data; };
    const Case refused[] = {
        {0x84, "04 01 00"},       // no block 4
        {0x84, "00 79" },         // longer than a block
        {0x84, "00 02 11"},       // count and bytes disagree
        {0x85, "00 79"},
        {0x8B, "3F FF 01"},       // just below the area
        {0x8B, "42 7F 02"},       // runs past 427F
        {0x8B, "0F A0 01"},       // 4000 decimal is not the area
        {0x8C, "42 7F 02 0102"},
        {0x8C, "40 00 02 01"},
    };
    for (const Case& c : refused) {
        auto r = ask(reader, c.command, hex(c.data));
        EXPECT_EQ(r.status, 0x01) << c.data;
        EXPECT_EQ(r.error(), 0x89) << c.data;
    }
}

TEST(ReaderState, VersionLedsAndBuzzerAreAnswered)
{
    sim::VirtualReader reader;
    EXPECT_EQ(ask(reader, 0x86).data, reader.version());
    EXPECT_FALSE(reader.version().empty());
    for (std::uint8_t command : {0x87, 0x88, 0x89}) EXPECT_EQ(ask(reader, command, hex("0A 02")).data, hex("80"));
    EXPECT_EQ(ask(reader, 0x8E, hex("01 01 00")).status, 0x00);
}

TEST(ReaderState, UndefinedCommandsGetTheReadersCode)
{
    sim::VirtualReader reader;
    for (std::uint8_t command : {0x00, 0x07, 0x30, 0x8A, 0x8D, 0xE2, 0xFF}) {
        auto r = ask(reader, command);
        EXPECT_EQ(r.status, 0x01);
        EXPECT_EQ(r.data, hex("8F")) << int(command);
    }
}

// Each command of the list reaches the part of the reader that serves it: none is taken
// for undefined, even with no card and no data. No card here knows MF_Restore.
TEST(ReaderState, EveryListedCommandIsServed)
{
    sim::VirtualReader reader;
    reader.clearField();
    for (std::uint8_t command : kCommandBytes) {
        auto r = ask(reader, command);
        ASSERT_TRUE(r.answered) << int(command);
        if (r.status == 0x01) {
            EXPECT_NE(r.error(), 0x8F) << int(command);
        }
    }
    EXPECT_EQ(ask(reader, 0x28).data, hex("90"));
}

TEST(Scripting, EntriesAreConsumedInOrderOnePerExchange)
{
    sim::VirtualReader reader;
    const Bytes request = serialFrame(0x00, 0x86);
    const Bytes real = reader.exchange(request).bytes;

    reader.scriptReply(hex("02 00 02 00 99 9B 03"));
    reader.scriptNoReply();
    reader.scriptForeignAddress(0x07);
    reader.scriptWrongBcc();
    reader.scriptFailure(0x83);
    reader.scriptStatus(0x7E);
    reader.scriptTooLong(300);
    reader.scriptDelay(std::chrono::milliseconds(250));
    reader.scriptPieces({2, 3}, std::chrono::milliseconds(40));
    EXPECT_EQ(reader.scriptedEntries(), 9u);

    EXPECT_EQ(hexOf(reader.exchange(request).bytes), "0200020099" "9B03");
    EXPECT_TRUE(reader.exchange(request).bytes.empty());

    Bytes foreign = reader.exchange(request).bytes;
    Bytes expected = real;
    expected[1] = 0x07;
    expected[expected.size() - 2] ^= 0x07;  // the BCC follows the address
    EXPECT_EQ(foreign, expected);

    Bytes wrong = reader.exchange(request).bytes;
    ASSERT_EQ(wrong.size(), real.size());
    EXPECT_NE(wrong[wrong.size() - 2], real[real.size() - 2]);
    EXPECT_EQ(Bytes(wrong.begin(), wrong.end() - 2), Bytes(real.begin(), real.end() - 2));

    EXPECT_EQ(hexOf(reader.exchange(request).bytes), "020002018380" "03");
    EXPECT_EQ(hexOf(reader.exchange(request).bytes), "0200017E7F03");

    Bytes tooLong = reader.exchange(request).bytes;
    ASSERT_EQ(tooLong.size(), 300u);
    EXPECT_EQ(Bytes(tooLong.begin(), tooLong.begin() + real.size()), real);

    sim::Reply late = reader.exchange(request);
    EXPECT_EQ(late.bytes, real);
    EXPECT_EQ(late.delay, std::chrono::milliseconds(250));

    sim::Reply pieces = reader.exchange(request);
    EXPECT_EQ(pieces.bytes, real);
    EXPECT_EQ(pieces.pieces, (std::vector<std::size_t>{2, 3, real.size() - 5}));
    EXPECT_EQ(pieces.gap, std::chrono::milliseconds(40));

    EXPECT_EQ(reader.scriptedEntries(), 0u);
    EXPECT_EQ(reader.exchange(request).bytes, real);
    EXPECT_EQ(reader.lastReply(), real);
}

TEST(Scripting, AStandInAnswerLeavesTheReaderUntouched)
{
    sim::VirtualReader reader;
    reader.scriptFailure(0x82);
    EXPECT_EQ(ask(reader, 0x80, {0x09}).error(), 0x82);
    EXPECT_EQ(reader.address(), 0x00);
    // A failure scripted for a usb request comes back in usb framing.
    reader.scriptStatus(0x05);
    EXPECT_EQ(hexOf(reader.exchange(usbFrame(0x83)).bytes), "AA00010504BB");
    reader.scriptNoReply();
    reader.clearScript();
    EXPECT_TRUE(ask(reader, 0x83).answered);
}

TEST(KeyFileCommands, KeyVerificationGuardsFilesAndKeyChanges)
{
    sim::VirtualReader reader;
    const Bytes key(16, 0xFF);
    Bytes newKey(16, 0x00);
    newKey[15] = 0x42;

    EXPECT_EQ(ask(reader, 0x41).data, hex("3B60000000"));
    EXPECT_EQ(ask(reader, 0x40, hex("00112233")).error(), 0x89);
    EXPECT_EQ(ask(reader, 0x42).error(), 0x8C);  // nothing loaded yet
    EXPECT_EQ(ask(reader, 0x40, key).data, Bytes{});
    EXPECT_EQ(ask(reader, 0x42).data, hex("0001 9000"));

    EXPECT_EQ(ask(reader, 0x44, hex("0001")).data, hex("0001 9000"));
    EXPECT_EQ(ask(reader, 0x45, hex("02 03 C1C2C3")).data, hex("02 03 9000"));
    EXPECT_EQ(ask(reader, 0x46, hex("02 04")).data, hex("02 04 C1C2C300"));
    EXPECT_EQ(ask(reader, 0x46, hex("05 01")).error(), 0x93);
    EXPECT_EQ(ask(reader, 0x44, hex("0009")).error(), 0x93);
    EXPECT_EQ(ask(reader, 0x43, hex("0009 02 08")).data, hex("0009 9000"));
    EXPECT_EQ(ask(reader, 0x44, hex("0009")).status, 0x00);

    EXPECT_EQ(ask(reader, 0x47, newKey).data, hex("0002 9000"));
    ask(reader, 0x41);
    EXPECT_EQ(ask(reader, 0x42).error(), 0x8C);  // the old key no longer verifies
    EXPECT_EQ(ask(reader, 0x45, hex("01 01 AA")).error(), 0x8C);
    ask(reader, 0x40, newKey);
    EXPECT_EQ(ask(reader, 0x42).status, 0x00);
    EXPECT_EQ(reader.keyFileCard().key(), (sim::KeyFileCard::Key{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42}));

    // The card's memory is finite: files beyond its limit are refused.
    std::size_t created = 2;  // the default file and 0009
    for (std::uint8_t id = 0x10; created < sim::KeyFileCard::MaxFiles; ++id, ++created)
        ASSERT_EQ(ask(reader, 0x43, {0x00, id, 0xFF, 0xFF}).status, 0x00);
    EXPECT_EQ(ask(reader, 0x43, hex("00FF FF FF")).error(), 0x96);
    EXPECT_EQ(ask(reader, 0x43, hex("0009 01 01")).error(), 0x89);  // exists already
}

TEST(ReaderFrames, AnyCommandWithAnyDataGetsOneWellFormedReply)
{
    sim::VirtualReader reader;
    auto cards = sim::parseField("classic4k 01020304; ultralight 04112233445566; iso15693 0102030405060708; typeb");
    for (auto& card : *cards) reader.addCard(std::move(card));
    std::mt19937 random(1234);
    for (int command = 0; command < 256; ++command) {
        for (std::size_t size : {0, 1, 2, 3, 4, 9, 10, 13, 20, 26, 60, 254}) {
            Bytes data(size);
            for (auto& b : data) b = static_cast<std::uint8_t>(random());
            if (size > 1 && command >= 0x10 && command <= 0x1C) data[0] = 0x22;  // addressed, UID cut short or not
            auto r = ask(reader, static_cast<std::uint8_t>(command), data);
            ASSERT_TRUE(r.answered) << command << " with " << size << " bytes";
            EXPECT_TRUE(r.status == 0x00 || (r.status == 0x01 && r.data.size() == 1));
        }
    }
}

}  // namespace
