// Ultralight, ISO 15693 and ISO 14443 B cards behind the reader's commands.
#include "sim_test_support.h"

#include "sim/field_description.h"
#include "sim/iso15693_tag.h"
#include "sim/typeb_card.h"
#include "sim/ultralight_card.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Each test gets its own VirtualReader. place turns a field description into a card, adds it, and
// hands back the reader's copy as the expected type, so tests can check the card's state after
// commands.
class FieldTest : public ::testing::Test {
protected:
    // Starts every test with no card in the field, whatever the reader holds when it is built.
    FieldTest() { reader.clearField(); }
    // The dynamic_cast on a reference throws std::bad_cast if the description made a different
    // kind of card than T.
    template <class T> T& place(const char* description)
    {
        auto card = sim::makeCard(description);
        EXPECT_TRUE(card) << description;
        return dynamic_cast<T&>(reader.addCard(std::move(card)));
    }
    sim::VirtualReader reader;
};

// --- Ultralight ---

TEST_F(FieldTest, UltralightReadsFourPagesAndWritesOne)
{
    // Spaces between the hex digits are accepted: this gives the same serial number as the
    // unspaced form used further down.
    auto& card = place<sim::UltralightCard>("ultralight 04 11 22 33 44 55 66");
    const Bytes uid = hex("04112233445566");
    EXPECT_EQ(ask(reader, 0xE3, {0x00}).data, uid);

    // Write frame: mode 00, the fixed byte 01, page 04, then four data bytes. The reply carries
    // the card's UID.
    EXPECT_EQ(ask(reader, 0xE1, hex("00 01 04 DEADBEEF")).data, uid);
    // Read in mode 00 from page 04: sixteen bytes (pages 4 to 7), followed by the UID.
    auto r = ask(reader, 0xE0, hex("00 04"));
    EXPECT_EQ(hexOf(r.data), "DEADBEEF" "00000000" "00000000" "00000000" "04112233445566");
    // Pages 0 to 2: serial number with its check bytes (88 ^ 04 ^ 11 ^ 22 = BF; 33 ^ 44 ^ 55 ^ 66 = 44).
    EXPECT_EQ(hexOf(ask(reader, 0xE0, hex("00 00")).data).substr(0, 24), "041122BF" "33445566" "44480000");
    // Reading from page 14 wraps round to pages 0 and 1.
    EXPECT_EQ(hexOf(ask(reader, 0xE0, hex("01 0E")).data).substr(16, 16), "041122BF33445566");
    // The write reached the card object itself, not just the reply.
    EXPECT_EQ(card.page(4), hex("DEADBEEF"));
}

TEST_F(FieldTest, UltralightRefusesLockedAndMissingPages)
{
    auto& card = place<sim::UltralightCard>("ultralight 04112233445566");
    // Page 3 bits only get set, never cleared: 01000000 and then 00020000 leave 01020000.
    EXPECT_EQ(ask(reader, 0xE1, hex("00 01 03 01000000")).status, 0x00);  // one-time bits add up
    EXPECT_EQ(ask(reader, 0xE1, hex("00 01 03 00020000")).status, 0x00);
    EXPECT_EQ(card.page(3), hex("01020000"));
    // Bytes 2 and 3 of page 2 are lock bits. 0x10 in byte 2 locks page 4, so writing page 4 fails
    // next while page 5 still takes data.
    EXPECT_EQ(ask(reader, 0xE1, hex("00 01 02 00001000")).status, 0x00);  // lock bit of page 4
    EXPECT_EQ(ask(reader, 0xE1, hex("00 01 04 01020304")).error(), 0x94);
    EXPECT_EQ(ask(reader, 0xE1, hex("00 01 05 01020304")).status, 0x00);
    // Block-locking bit 1 freezes the lock bits of pages 4 to 9; those of 10 to 15 still add up.
    EXPECT_EQ(ask(reader, 0xE1, hex("00 01 02 00000200")).status, 0x00);
    // Byte 2's 0x20 (page 5) is dropped because pages 4 to 9 are frozen. Byte 3's 0x04 (page 10)
    // is kept. Byte 2 stays 0x10 | 0x02 = 0x12.
    EXPECT_EQ(ask(reader, 0xE1, hex("00 01 02 00002004")).status, 0x00);
    EXPECT_EQ(card.page(2).at(2), 0x12);
    EXPECT_EQ(card.page(2).at(3), 0x04);
    EXPECT_EQ(ask(reader, 0xE1, hex("00 01 05 05060708")).status, 0x00);
    EXPECT_EQ(ask(reader, 0xE1, hex("00 01 0A 05060708")).error(), 0x94);

    // Each entry gives the command, its data, and the error expected for it. Here 0x94 means a
    // refused page, 0x93 means a page past 15 (0x10), and 0x89 means a badly framed request.
    struct Case { const char* data; std::uint8_t command; std::uint8_t error; };
    const Case cases[] = {
        {"00 01 00 01020304", 0xE1, 0x94},  // serial number page
        {"00 01 10 01020304", 0xE1, 0x93},
        {"00 10", 0xE0, 0x93},
        {"00 02 05 01020304", 0xE1, 0x89},  // the fixed byte is 01
        {"02 04", 0xE0, 0x89},              // mode beyond 01
        {"00 01 05 0102", 0xE1, 0x89},
    };
    for (const Case& c : cases) EXPECT_EQ(ask(reader, c.command, hex(c.data)).error(), c.error) << c.data;
    // Once the card is gone, even the UID request gets 0x83, the answer for "no card responds".
    reader.clearField();
    EXPECT_EQ(ask(reader, 0xE3, {0x01}).error(), 0x83);
}

// --- ISO 15693 ---

const Bytes tagUid = hex("0102030405060708");
// UID of the second tag. It is used to address that tag, not the first.
const Bytes otherUid = hex("1112131415161718");

// Joins the parts in order, so a UID can be put between flags and the parameters that follow it.
Bytes with(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The inventory reply starts with a tag count, then gives each tag as 0000 followed by its UID, in
// the order the tags were placed.
TEST_F(FieldTest, Iso15693InventoryListsTagsThatAreNotQuiet)
{
    place<sim::Iso15693Tag>("iso15693 0102030405060708");
    place<sim::Iso15693Tag>("iso15693 1112131415161718");
    EXPECT_EQ(hexOf(ask(reader, 0x10, hex("06 00 00")).data), "02" "0000" "0102030405060708" "0000" "1112131415161718");

    // Stay quiet, addressed with flags 22. The next inventory counts 01 and lists only the other
    // tag.
    EXPECT_EQ(ask(reader, 0x14, with({{0x22}, tagUid})).data, hex("00"));
    EXPECT_EQ(hexOf(ask(reader, 0x10, hex("06 00 00")).data), "01" "0000" "1112131415161718");
    // A quiet tag still answers requests addressed to it, and reset to ready wakes it.
    EXPECT_EQ(ask(reader, 0x11, with({hex("22 00 01"), tagUid})).status, 0x00);
    EXPECT_EQ(ask(reader, 0x16, with({{0x22}, tagUid})).data, hex("00"));
    EXPECT_EQ(ask(reader, 0x10, hex("06 00 00")).data.at(0), 0x02);

    // An all-zero UID matches no placed tag, so nothing answers.
    EXPECT_EQ(ask(reader, 0x14, with({{0x22}, hex("0000000000000000")})).error(), 0x83);
    reader.clearField();
    // With no tag in the field, inventory fails with 0x83 instead of reporting a count of zero.
    EXPECT_EQ(ask(reader, 0x10, hex("06 00 00")).error(), 0x83);
}

// The parameters 02 02 mean first block 2 and count 2, so one write fills blocks 2 and 3 of the
// named tag.
TEST_F(FieldTest, Iso15693BlocksAddressedSelectedAndPlain)
{
    auto& first = place<sim::Iso15693Tag>("iso15693 0102030405060708");
    auto& second = place<sim::Iso15693Tag>("iso15693 1112131415161718");

    // Flags 22: the UID follows the fixed parameters and picks the tag.
    EXPECT_EQ(ask(reader, 0x12, with({hex("22 02 02"), otherUid, hex("AABBCCDD 11223344")})).status, 0x00);
    EXPECT_EQ(second.block(3), hex("11223344"));
    EXPECT_EQ(ask(reader, 0x11, with({hex("22 02 02"), otherUid})).data, hex("00 AABBCCDD 11223344"));
    // Flags 02: the first tag that is not quiet.
    EXPECT_EQ(ask(reader, 0x12, hex("02 00 01 CAFEBABE")).status, 0x00);
    EXPECT_EQ(first.block(0), hex("CAFEBABE"));
    // Flags 52 (select flag): only the selected tag, and none before a select.
    EXPECT_EQ(ask(reader, 0x11, hex("52 02 01")).error(), 0x83);
    EXPECT_EQ(ask(reader, 0x15, with({{0x22}, otherUid})).data, hex("00"));
    EXPECT_EQ(ask(reader, 0x11, hex("52 02 01")).data, hex("00 00 AABBCCDD"));  // option flag: security status first
    // Flags 62 carry no UID: not addressed.
    EXPECT_EQ(ask(reader, 0x11, hex("62 00 01")).data, hex("00 00 CAFEBABE"));
    // A plain reset to ready reaches the selected tag too: it is back in the ready state.
    EXPECT_EQ(ask(reader, 0x16, hex("02")).data, hex("00"));
    EXPECT_EQ(ask(reader, 0x11, hex("52 02 01")).error(), 0x83);
}

TEST_F(FieldTest, Iso15693LocksAfiDsfidAndSecurityStatus)
{
    auto& tag = place<sim::Iso15693Tag>("iso15693 0102030405060708");
    // Locks block 5. Locking it a second time gives 0x95, and a two-block write over blocks 4 and
    // 5 is refused with 0x94.
    EXPECT_EQ(ask(reader, 0x13, with({hex("22 05"), tagUid})).data, hex("00"));
    EXPECT_TRUE(tag.blockLocked(5));
    EXPECT_EQ(ask(reader, 0x13, hex("02 05")).error(), 0x95);
    EXPECT_EQ(ask(reader, 0x12, hex("02 04 02 0000000000000000")).error(), 0x94);
    // Security status for blocks 4 to 6: only the middle one, block 5, reads 01.
    EXPECT_EQ(ask(reader, 0x1C, hex("02 04 03")).data, hex("03 00 01 00"));

    // AFI is written as A5, DSFID as 5D, then the AFI is locked. After that, writing the AFI gives
    // 0x94 and locking it again gives 0x95. The DSFID follows the same pattern once 0x1A locks it.
    EXPECT_EQ(ask(reader, 0x17, with({hex("22 A5"), tagUid})).data, hex("00"));
    EXPECT_EQ(ask(reader, 0x19, hex("02 5D")).data, hex("00"));
    EXPECT_EQ(ask(reader, 0x18, with({{0x22}, tagUid})).data, hex("00"));
    EXPECT_EQ(ask(reader, 0x17, hex("02 00")).error(), 0x94);
    EXPECT_EQ(ask(reader, 0x18, hex("02")).error(), 0x95);
    EXPECT_EQ(ask(reader, 0x1A, hex("02")).data, hex("00"));
    EXPECT_EQ(ask(reader, 0x19, hex("02 00")).error(), 0x94);
    EXPECT_EQ(tag.afi(), 0xA5);
    EXPECT_EQ(tag.dsfid(), 0x5D);

    // System information: LEN 10, response flags, information flags, UID, DSFID, AFI, size, IC.
    Bytes reply = reader.exchange(usbFrame(0x1B, with({{0x22}, tagUid}))).bytes;
    EXPECT_EQ(reply.at(2), 0x10);
    EXPECT_EQ(hexOf(ask(reader, 0x1B, hex("02")).data), "000F" "0102030405060708" "5DA5" "1B03" "01");
}

// 0x1B is block 27, so two blocks from there run past the end. 0x1C is block 28. The final case
// announces 05 bytes but carries only two.
TEST_F(FieldTest, Iso15693RefusesBadRequests)
{
    place<sim::Iso15693Tag>("iso15693 0102030405060708");
    struct Case { std::uint8_t command; const char* data; std::uint8_t error; };
    const Case cases[] = {
        {0x11, "02 1B 02", 0x93},        // runs past block 27
        {0x11, "02 00 00", 0x91},        // count 0
        {0x12, "02 00 02 00000000", 0x91},  // four bytes short
        {0x11, "22 00 01 0102", 0x91},   // UID cut short
        {0x13, "02 1C", 0x93},
        {0x15, "02 010203", 0x91},
        {0x10, "06 00", 0x91},
        {0x1D, "05 0220", 0x89},
    };
    for (const Case& c : cases) EXPECT_EQ(ask(reader, c.command, hex(c.data)).error(), c.error) << c.data;
}

// In command 0x1D, the first byte counts the raw tag bytes that follow. 07 covers 02 21 05 plus
// four data bytes.
TEST_F(FieldTest, Iso15693TransparentCommandReachesTheTag)
{
    auto& tag = place<sim::Iso15693Tag>("iso15693 0102030405060708");
    EXPECT_EQ(ask(reader, 0x1D, hex("07 02 21 05 01020304")).data, hex("00"));
    EXPECT_EQ(tag.block(5), hex("01020304"));
    Bytes reply = reader.exchange(usbFrame(0x1D, hex("03 02 20 05"))).bytes;
    // The length byte of the raw reply to the tag read is 06.
    EXPECT_EQ(reply.at(2), 0x06);
    EXPECT_EQ(hexOf(ask(reader, 0x1D, hex("03 02 20 05")).data), "0001020304");
    // The tag's own two-byte answer comes back as the reply data.
    EXPECT_EQ(ask(reader, 0x1D, hex("02 02 2B")).data, hex("01 01"));

    // An addressed tag command reaches the tag it names, quiet or not, and no other.
    auto& second = place<sim::Iso15693Tag>("iso15693 1112131415161718");
    // Puts the second tag into quiet, so the next request reaches it only because it is addressed.
    EXPECT_EQ(ask(reader, 0x14, with({{0x22}, otherUid})).data, hex("00"));
    // 0F = 15 raw bytes: flags, command, an 8-byte UID, the block number and 4 data bytes (1 + 1 +
    // 8 + 1 + 4).
    EXPECT_EQ(ask(reader, 0x1D, with({hex("0F 22 21"), otherUid, hex("05 0A0B0C0D")})).data, hex("00"));
    EXPECT_EQ(second.block(5), hex("0A0B0C0D"));
    EXPECT_EQ(tag.block(5), hex("01020304"));
    // 0B = 11 raw bytes, addressed to a UID that no tag has, so the reply is 0x83.
    EXPECT_EQ(ask(reader, 0x1D, with({hex("0B 22 20"), hex("0000000000000000"), hex("05")})).error(), 0x83);
}

// --- ISO 14443 B ---

TEST_F(FieldTest, ResidentIdCardAnswersItsNumbers)
{
    // A typeb description with no serial number makes the card checked here. Both 0x09 and 0x0A
    // return the same ATQB.
    place<sim::TypeBCard>("typeb");
    const Bytes atqb = hex("50 00000000 00000000 008171");
    EXPECT_EQ(ask(reader, 0x09).data, atqb);
    EXPECT_EQ(ask(reader, 0x0A).data, atqb);
    // Only the four-byte value 00000000 is accepted here; 01000000 gets 0x83.
    EXPECT_EQ(ask(reader, 0x0B, hex("00000000")).data, Bytes{});
    EXPECT_EQ(ask(reader, 0x0B, hex("01000000")).error(), 0x83);
    EXPECT_EQ(ask(reader, 0x0C).data, hex("00000000"));
    // The request data must be empty or two bytes. A single byte gets 0x89.
    EXPECT_EQ(ask(reader, 0x26, hex("00 00")).data, hex("00 0123456789ABCDEF"));
    EXPECT_EQ(ask(reader, 0x26).data, hex("00 0123456789ABCDEF"));  // as the workbench asks
    EXPECT_EQ(ask(reader, 0x26, hex("00")).error(), 0x89);
    EXPECT_EQ(ask(reader, 0x27).data, hex("00 2026121400000001"));
    // Command 0x0D: the length byte (05) is followed by the APDU. The answer is ten bytes, of
    // which the last two are 9000.
    EXPECT_EQ(hexOf(ask(reader, 0x0D, hex("05 0084000008")).data).substr(16), "9000");
    EXPECT_EQ(ask(reader, 0x0D, hex("05 0084000008")).data.size(), 10u);
    EXPECT_EQ(ask(reader, 0x0D, hex("04 00A40000")).data, hex("9000"));
    EXPECT_EQ(ask(reader, 0x0D, hex("02 0010")).data, hex("6D00"));
    // The length byte promises 5 bytes but only two follow.
    EXPECT_EQ(ask(reader, 0x0D, hex("05 0084")).error(), 0x89);

    reader.clearField();
    // The plain card answers 0x0C with its own four bytes but refuses 0x26 with 0x90.
    reader.addCard(sim::TypeBCard::plain({1, 2, 3, 4}));
    EXPECT_EQ(ask(reader, 0x0C).data, hex("01020304"));
    EXPECT_EQ(ask(reader, 0x26, hex("00 00")).error(), 0x90);
    reader.clearField();
    for (std::uint8_t command : {0x09, 0x0C, 0x27}) EXPECT_EQ(ask(reader, command).error(), 0x83);
}

// Spaces around ';' and dashes between serial bytes are accepted. Entry 6, typeb-plain, still
// reports as TypeB.
TEST(FieldSpec, DescriptionsMakeCardsOrNothing)
{
    auto field = sim::parseField("classic1k A1B2C3D4; classic4k 01-02-03-04 ;ultralight 04112233445566;"
                                 "iso15693 0102030405060708; typeb; typeb 1122334455667788;"
                                 "typeb-plain 41300A10");
    ASSERT_TRUE(field);
    ASSERT_EQ(field->size(), 7u);
    EXPECT_EQ((*field)[1]->kind(), sim::CardKind::Classic4K);
    EXPECT_EQ((*field)[5]->reportId(), hex("1122334455667788"));
    EXPECT_EQ((*field)[6]->reportType(), reader::ReportedCard::TypeB);
    EXPECT_EQ((*field)[6]->reportId(), hex("41300A10"));
    EXPECT_TRUE(sim::parseField("empty")->empty());
    // Each refusal names the card and what is wrong with it.
    struct Bad {
        const char* field;
        const char* problem;
    };
    for (const Bad& bad : std::initializer_list<Bad>{
             {"classic1k A1B2C3", "card \"classic1k A1B2C3\": classic1k takes a 4-byte serial number (8 hex digits), not 3 bytes"},
             {"classic1k A1B2C3D4E", "card \"classic1k A1B2C3D4E\": the serial number has an odd number (9) of hex digits; write two per byte"},
             {"ultralight 0102", "card \"ultralight 0102\": ultralight takes a 7-byte serial number (14 hex digits), not 2 bytes"},
             {"iso15693", "card \"iso15693\": iso15693 takes an 8-byte serial number (16 hex digits), not 0 bytes"},
             {"typeb 0102", "card \"typeb 0102\": typeb takes no serial number or an 8-byte one (16 hex digits), not 2 bytes"},
             {"typeb-plain", "card \"typeb-plain\": typeb-plain takes a 4-byte serial number (8 hex digits), not 0 bytes"},
             {"typeb-plain 0102030405060708", "card \"typeb-plain 0102030405060708\": typeb-plain takes a 4-byte serial number (8 hex digits), not 8 bytes"},
             {"desfire 01020304", "card \"desfire 01020304\": unknown kind \"desfire\"; the kinds are classic1k, classic4k, ultralight, iso15693, typeb or typeb-plain"},
             {"classic1k A1B2C3D4; bogus", "card \"bogus\": unknown kind \"bogus\"; the kinds are classic1k, classic4k, ultralight, iso15693, typeb or typeb-plain"},
         }) {
        // With more than one card, only the failing card is quoted; "classic1k A1B2C3D4; bogus"
        // names just "bogus".
        std::string problem;
        EXPECT_FALSE(sim::parseField(bad.field, &problem)) << bad.field;
        EXPECT_EQ(problem, bad.problem);
    }
}

}  // namespace
