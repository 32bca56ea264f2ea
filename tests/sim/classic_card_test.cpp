// MIFARE Classic behind the reader's commands: authentication, access conditions, value
// blocks, key changes and the ISO 14443 A request, select and halt states.
#include "sim_test_support.h"

#include "sim/classic_card.h"

#include <gtest/gtest.h>

using namespace simtest;
using sim::AccessConditions;
using sim::ClassicCard;

namespace {

const Bytes transportKey(6, 0xFF);
const Bytes defaultUid = hex("A1B2C3D4");

constexpr std::uint8_t keyA = 0x00, keyB = 0x02, all = 0x01;

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes readRequest(std::uint8_t mode, std::uint8_t count, std::uint8_t first, const Bytes& key)
{
    return cat({{mode, count, first}, key});
}

Bytes writeRequest(std::uint8_t mode, std::uint8_t first, const Bytes& key, const Bytes& blocks)
{
    return cat({{mode, static_cast<std::uint8_t>(blocks.size() / 16), first}, key, blocks});
}

Bytes valueRequest(std::uint8_t mode, std::uint8_t block, const Bytes& key, const Bytes& value)
{
    return cat({{mode, block}, key, value});
}

Bytes trailer(const Bytes& a, std::array<std::uint8_t, 4> codes, const Bytes& b)
{
    auto bits = AccessConditions::encode(codes);
    return cat({a, {bits[0], bits[1], bits[2], 0x69}, b});
}

class ClassicTest : public ::testing::Test {
protected:
    sim::VirtualReader reader;
    ClassicCard& card() { return *reader.cardAs<ClassicCard>(0); }
};

TEST_F(ClassicTest, DefaultCardReadsInTransportState)
{
    auto r = ask(reader, 0x20, readRequest(keyA, 4, 0, transportKey));
    ASSERT_EQ(r.status, 0x00);
    ASSERT_EQ(r.data.size(), 4u + 64u);
    EXPECT_EQ(Bytes(r.data.begin(), r.data.begin() + 4), defaultUid);
    EXPECT_EQ(hexOf(Bytes(r.data.begin() + 4, r.data.begin() + 12)), "A1B2C3D4" "04" "08" "0400");
    // Key A never shows; the access bytes and Key B do in transport state.
    EXPECT_EQ(hexOf(Bytes(r.data.end() - 16, r.data.end())), "000000000000FF078069FFFFFFFFFFFF");
}

TEST_F(ClassicTest, WrittenBlocksReadBackAcrossSectors)
{
    Bytes blocks(48);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(i);
    // Blocks 8 to 10 of sector 2; the trailer 11 is not among them.
    EXPECT_EQ(ask(reader, 0x21, writeRequest(keyA, 8, transportKey, blocks)).data, defaultUid);
    auto r = ask(reader, 0x20, readRequest(keyA, 3, 8, transportKey));
    EXPECT_EQ(Bytes(r.data.begin() + 4, r.data.end()), blocks);

    // 15 blocks from block 1 reach sectors 0 to 3; the reply is LEN F5.
    Bytes reply = reader.exchange(usbFrame(0x20, readRequest(keyA, 15, 1, transportKey))).bytes;
    EXPECT_EQ(reply.at(2), 0xF5);
}

TEST_F(ClassicTest, RefusedBlockCommandsGetTheReadersCodes)
{
    struct Case { const char* what; std::uint8_t command; Bytes data; std::uint8_t error; };
    const Bytes wrongKey = hex("FFFFFFFFFFFE");
    const Case cases[] = {
        {"wrong key A", 0x20, readRequest(keyA, 1, 4, wrongKey), 0x8C},
        {"wrong key B", 0x21, writeRequest(keyB, 4, wrongKey, Bytes(16)), 0x8C},
        // Key B is readable in transport state, so it cannot serve: accepted, then refused.
        {"readable key B, read", 0x20, readRequest(keyB, 1, 4, transportKey), 0x84},
        {"readable key B, write", 0x21, writeRequest(keyB, 4, transportKey, Bytes(16)), 0x96},
        {"manufacturer block", 0x21, writeRequest(keyA, 0, transportKey, Bytes(16)), 0x96},
        {"block beyond 1K", 0x20, readRequest(keyA, 1, 64, transportKey), 0x93},
        {"read running past the end", 0x20, readRequest(keyA, 2, 63, transportKey), 0x93},
        {"count 0", 0x20, readRequest(keyA, 0, 4, transportKey), 0x89},
        {"count 16", 0x20, readRequest(keyA, 16, 4, transportKey), 0x89},
        {"data shorter than the count", 0x21, cat({{keyA, 2, 4}, transportKey, Bytes(16)}), 0x89},
        {"key cut short", 0x20, hex("00 01 04 FFFFFF"), 0x89},
        {"mode beyond 03", 0x20, readRequest(0x04, 1, 4, transportKey), 0x89},
    };
    for (const Case& c : cases) {
        auto r = ask(reader, c.command, c.data);
        EXPECT_EQ(r.status, 0x01) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
    }
    EXPECT_EQ(card().block(4), Bytes(16));
}

TEST_F(ClassicTest, KeyChangeThroughTrailerWrite)
{
    const Bytes newA = hex("112233445566"), newB = hex("A0A1A2A3A4A5");
    // Sector 1: data blocks as in transport, trailer 011 (keys written with B, Key B secret).
    Bytes t = trailer(newA, {0, 0, 0, 3}, newB);
    EXPECT_EQ(ask(reader, 0x21, writeRequest(keyA | all, 7, transportKey, t)).status, 0x00);
    EXPECT_EQ(card().block(7), t);

    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA, 1, 4, transportKey)).error(), 0x8C);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyB, 1, 4, transportKey)).error(), 0x8C);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA, 1, 4, newA)).status, 0x00);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyB, 1, 4, newB)).status, 0x00);
    // Other sectors keep the transport key.
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA, 1, 8, transportKey)).status, 0x00);

    // Key A may no longer rewrite the trailer; Key B may, and back to transport state.
    EXPECT_EQ(ask(reader, 0x21, writeRequest(keyA, 7, newA, Bytes(ClassicCard::TransportTrailer.begin(), ClassicCard::TransportTrailer.end()))).error(), 0x96);
    Bytes transport(ClassicCard::TransportTrailer.begin(), ClassicCard::TransportTrailer.end());
    EXPECT_EQ(ask(reader, 0x21, writeRequest(keyB, 7, newB, transport)).status, 0x00);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA, 1, 4, transportKey)).status, 0x00);
}

TEST_F(ClassicTest, AccessConditionsOfDataBlocksAreEnforced)
{
    const Bytes a = hex("A0A0A0A0A0A0"), b = hex("B0B0B0B0B0B0");
    // Sector 3 (blocks 12 to 15): 100 read A|B write B; 010 read only; 011 only B; trailer 011.
    card().setBlock(15, trailer(a, {4, 2, 3, 3}, b));
    struct Case { std::uint8_t block; std::uint8_t mode; bool read, write; };
    const Case cases[] = {
        {12, keyA, true, false}, {12, keyB, true, true},
        {13, keyA, true, false}, {13, keyB, true, false},
        {14, keyA, false, false}, {14, keyB, true, true},
    };
    for (const Case& c : cases) {
        const Bytes& key = c.mode == keyB ? b : a;
        auto read = ask(reader, 0x20, readRequest(c.mode, 1, c.block, key));
        EXPECT_EQ(read.status == 0x00, c.read) << int(c.block) << " mode " << int(c.mode);
        if (!c.read) {
            EXPECT_EQ(read.error(), 0x84);
        }
        auto write = ask(reader, 0x21, writeRequest(c.mode, c.block, key, Bytes(16, 0x5A)));
        EXPECT_EQ(write.status == 0x00, c.write) << int(c.block) << " mode " << int(c.mode);
        if (!c.write) {
            EXPECT_EQ(write.error(), 0x96);
        }
    }
    // The trailer read with Key A: access bytes shown, Key B hidden.
    auto r = ask(reader, 0x20, readRequest(keyA, 1, 15, a));
    const Bytes stored = card().block(15);
    EXPECT_EQ(hexOf(Bytes(r.data.begin() + 4, r.data.end())),
              "000000000000" + hexOf(Bytes(stored.begin() + 6, stored.begin() + 10)) + "000000000000");
}

TEST_F(ClassicTest, AccessBitsWithoutTheirInverseBlockTheSector)
{
    Bytes t(ClassicCard::TransportTrailer.begin(), ClassicCard::TransportTrailer.end());
    t[8] = 0x81;  // C3 of block 0 set, its inverse not cleared
    card().setBlock(11, t);
    // No key authenticates the sector any more; its neighbours are untouched.
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA, 1, 8, transportKey)).error(), 0x8C);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyB, 1, 8, transportKey)).error(), 0x8C);
    EXPECT_EQ(ask(reader, 0x21, writeRequest(keyA, 8, transportKey, Bytes(16))).error(), 0x8C);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA, 1, 4, transportKey)).status, 0x00);

    // Written through the reader, such a trailer locks its sector the same way.
    EXPECT_EQ(ask(reader, 0x21, writeRequest(keyA, 7, transportKey, t)).status, 0x00);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA, 1, 4, transportKey)).error(), 0x8C);
}

TEST_F(ClassicTest, AccessConditionsRoundTrip)
{
    for (std::uint8_t code = 0; code < 8; ++code) {
        std::array<std::uint8_t, 4> codes{code, static_cast<std::uint8_t>(7 - code), code, static_cast<std::uint8_t>(code ^ 5)};
        auto bits = AccessConditions::encode(codes);
        auto decoded = AccessConditions::decode(std::span<const std::uint8_t, 3>(bits));
        ASSERT_TRUE(decoded);
        for (std::size_t g = 0; g < 4; ++g) EXPECT_EQ(decoded->code(g), codes[g]);
    }
    const std::uint8_t transport[3] = {0xFF, 0x07, 0x80};
    auto t = AccessConditions::decode(std::span<const std::uint8_t, 3>(transport));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->code(0), 0);
    EXPECT_EQ(t->code(3), 1);
}

TEST_F(ClassicTest, ValueBlocksInitIncrementAndDecrement)
{
    // 00 88 00 00, the workbench's start value, is 0x8800 low byte first.
    EXPECT_EQ(ask(reader, 0x22, valueRequest(keyA, 5, transportKey, hex("00880000"))).data, defaultUid);
    EXPECT_EQ(hexOf(card().block(5)), "00880000" "FF77FFFF" "00880000" "05FA05FA");

    EXPECT_EQ(ask(reader, 0x24, valueRequest(keyA, 5, transportKey, hex("00200000"))).data, cat({defaultUid, hex("00A80000")}));
    EXPECT_EQ(ask(reader, 0x23, valueRequest(keyA, 5, transportKey, hex("01000000"))).data, cat({defaultUid, hex("FFA70000")}));
    // Below zero: the card's signed value.
    EXPECT_EQ(ask(reader, 0x23, valueRequest(keyA, 5, transportKey, hex("00B00000"))).data, cat({defaultUid, hex("FFF7FFFF")}));
    EXPECT_EQ(hexOf(card().block(5)), "FFF7FFFF" "00080000" "FFF7FFFF" "05FA05FA");
}

TEST_F(ClassicTest, CorruptOrForbiddenValueBlocksAreRefused)
{
    ask(reader, 0x22, valueRequest(keyA, 6, transportKey, hex("64000000")));
    Bytes corrupt = card().block(6);
    corrupt[4] ^= 0x01;  // the inverted copy no longer matches
    card().setBlock(6, corrupt);
    EXPECT_EQ(ask(reader, 0x24, valueRequest(keyA, 6, transportKey, hex("01000000"))).error(), 0x84);
    EXPECT_EQ(ask(reader, 0x23, valueRequest(keyA, 4, transportKey, hex("01000000"))).error(), 0x84);  // zeros: not a value
    EXPECT_EQ(card().block(6), corrupt);

    // Sector 2 with block 8 as 001 (decrement only) and block 9 as 010 (read only).
    card().setBlock(11, trailer(transportKey, {1, 2, 0, 1}, transportKey));
    card().setBlock(8, hex("0A000000F5FFFFFF0A00000008F708F7"));
    EXPECT_EQ(ask(reader, 0x23, valueRequest(keyA, 8, transportKey, hex("01000000"))).data, cat({defaultUid, hex("09000000")}));
    EXPECT_EQ(ask(reader, 0x24, valueRequest(keyA, 8, transportKey, hex("01000000"))).error(), 0x96);
    EXPECT_EQ(ask(reader, 0x22, valueRequest(keyA, 9, transportKey, hex("01000000"))).error(), 0x8A);
    EXPECT_EQ(ask(reader, 0x22, valueRequest(keyA, 11, transportKey, hex("01000000"))).error(), 0x8A);
    EXPECT_EQ(ask(reader, 0x22, valueRequest(keyA, 9, hex("000000000000"), hex("01000000"))).error(), 0x8C);
}

TEST_F(ClassicTest, FourKCardHasFortySectors)
{
    reader.clearField();
    auto& big = static_cast<ClassicCard&>(reader.addCard(std::make_unique<ClassicCard>(ClassicCard::Uid{1, 2, 3, 4}, true)));
    EXPECT_EQ(big.blockCount(), 256u);
    // Sector 32 has sixteen blocks, 128 to 143; the last is its trailer.
    auto r = ask(reader, 0x20, readRequest(keyA, 5, 139, transportKey));
    ASSERT_EQ(r.status, 0x00);
    EXPECT_EQ(hexOf(Bytes(r.data.end() - 16, r.data.end())), "000000000000FF078069FFFFFFFFFFFF");
    EXPECT_EQ(Bytes(r.data.end() - 32, r.data.end() - 16), Bytes(16));
    auto t = ask(reader, 0x20, readRequest(keyA, 1, 255, transportKey));
    EXPECT_EQ(hexOf(Bytes(t.data.begin() + 4, t.data.end())), "000000000000FF078069FFFFFFFFFFFF");
    EXPECT_EQ(ask(reader, 0x03, {0x52}).data, hex("0200"));
}

TEST_F(ClassicTest, GetSnrReportsSeveralCardsAndHonoursHalt)
{
    reader.addCard(std::make_unique<ClassicCard>(ClassicCard::Uid{0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(ask(reader, 0x25, hex("26 01")).data, cat({hex("01"), defaultUid}));  // several; first halted
    EXPECT_EQ(ask(reader, 0x25, hex("26 00")).data, hex("00 01020304"));            // the halted one keeps still
    EXPECT_EQ(ask(reader, 0x25, hex("52 00")).data, cat({hex("01"), defaultUid}));  // all cards wakes it
    EXPECT_EQ(ask(reader, 0x25, hex("27 00")).error(), 0x89);

    // Both halted; a block command for all cards wakes both, not only the one it reads.
    EXPECT_EQ(ask(reader, 0x25, hex("26 01")).data, cat({hex("01"), defaultUid}));
    EXPECT_EQ(ask(reader, 0x25, hex("26 01")).data, hex("00 01020304"));
    EXPECT_EQ(ask(reader, 0x25, hex("26 00")).error(), 0x83);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA | all, 1, 4, transportKey)).status, 0x00);
    EXPECT_EQ(ask(reader, 0x25, hex("26 00")).data, cat({hex("01"), defaultUid}));

    reader.clearField();
    EXPECT_EQ(ask(reader, 0x25, hex("52 00")).error(), 0x83);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA, 1, 4, transportKey)).error(), 0x83);
}

TEST_F(ClassicTest, RequestAnticollisionSelectAndHalt)
{
    EXPECT_EQ(ask(reader, 0x03, {0x26}).data, hex("0400"));
    EXPECT_EQ(ask(reader, 0x04).data, cat({hex("00"), defaultUid}));
    EXPECT_EQ(ask(reader, 0x05, hex("01020304")).error(), 0x83);
    EXPECT_EQ(ask(reader, 0x05, defaultUid).data, defaultUid);
    EXPECT_EQ(ask(reader, 0x06).status, 0x00);
    EXPECT_EQ(ask(reader, 0x06).error(), 0x83);  // nothing selected any more
    // Halted: idle requests and block commands in idle mode find no card; all-card ones do.
    EXPECT_EQ(ask(reader, 0x03, {0x26}).error(), 0x83);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA, 1, 4, transportKey)).error(), 0x83);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA | all, 1, 4, transportKey)).status, 0x00);
    EXPECT_EQ(ask(reader, 0x20, readRequest(keyA, 1, 4, transportKey)).status, 0x00);
}

}  // namespace
