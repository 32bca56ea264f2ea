/*
 * Checks the automation module's hex conversions and its reply-buffer read. HexToBytes is driven
 * through parse, which fills a zeroed kBufferSize array and keeps only as many bytes as the call
 * reports; the other tests call BytesToHex, hexByteCount, isHexText and GetBuffer directly.
 * GetBuffer reads the shared module state, so its test saves replyBuffer first and puts it back at
 * the end.
 */
#include "automation/hex_marshalling.h"
#include "automation/module_state.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace reader::automation;
using Bytes = std::vector<std::uint8_t>;

Bytes parse(const std::string& text)
{
    std::array<std::uint8_t, kBufferSize> buffer{};
    std::size_t count = HexToBytes(text, buffer);
    // The returned count bounds the copy, so bytes past it, left zero, never reach the comparison.
    return Bytes(buffer.begin(), buffer.begin() + count);
}

TEST(HexToBytes, ReadsTextAsTheInterfaceDefinesIt)
{
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"", {}},
        {"A", {0x0A}},                     // one character: that digit's value
        {"7", {0x07}},
        {"ABC", {0xAB}},                   // unpaired last digit dropped
        {"FFFFFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"0102", {0x01, 0x02}},
        {"00112233445566778899AABBCCDDEEFF",
         {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
        // Only 0-9 and A-F are digits; anything else counts as 0 and the pair still counts.
        {"0a", {0x00}},
        {"a", {0x00}},
        {"G1 2", {0x01, 0x02}},
    };
    // The text is streamed on failure so that a failing case names its input.
    for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(HexToBytes, NeverWritesPastTheDestination)
{
    // 600 digits into 256 bytes: the first 256 bytes, nothing beyond (ASan watches the edge).
    std::string text;
    // Byte 0 comes from pair i=0 ("A5") and byte 255 from pair i=255, which is odd and so "5A";
    // pairs 256 to 299 must be dropped.
    for (int i = 0; i < 300; ++i) text += (i % 2 ? "5A" : "A5");
    std::vector<std::uint8_t> exact(kBufferSize, 0);
    EXPECT_EQ(HexToBytes(text, exact), kBufferSize);
    EXPECT_EQ(exact.front(), 0xA5);
    EXPECT_EQ(exact.back(), 0x5A);

    std::array<std::uint8_t, 3> small{0xEE, 0xEE, 0xEE};
    // The span covers two of the three bytes, so the third must keep its 0xEE marker.
    EXPECT_EQ(HexToBytes("010203", std::span(small).first(2)), 2u);
    EXPECT_EQ(small[2], 0xEE);
    // An empty destination takes nothing, even from a single digit.
    EXPECT_EQ(HexToBytes("9", std::span<std::uint8_t>()), 0u);
}

TEST(HexToBytes, CountFollowsTheLengthAlone)
{
    // {text length, byte count}
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {512, 256}, {513, 256}, {514, 257}};
    for (auto [length, count] : cases) EXPECT_EQ(hexByteCount(length), count) << length;
}

TEST(BytesToHex, TwoUppercaseDigitsPerByteWithoutSeparators)
{
    const Bytes bytes = {0x00, 0x0A, 0xA0, 0xFF, 0x5C};
    EXPECT_EQ(BytesToHex(bytes), "000AA0FF5C");
    EXPECT_EQ(BytesToHex({}), "");
    // Round trip: text from BytesToHex parses back to the same bytes.
    EXPECT_EQ(parse(BytesToHex(bytes)), bytes);
}

TEST(HexText, OnlyUppercaseDigitsPass)
{
    EXPECT_TRUE(isHexText(""));
    EXPECT_TRUE(isHexText("0123456789ABCDEF"));
    for (const char* text : {"0a", "FF FF", "0x12", "G0", "12\n", "\xC3\x84"}) EXPECT_FALSE(isHexText(text)) << text;
}

TEST(GetBuffer, ReadsReplyBufferUpToItsFirstZero)
{
    ModuleState& state = moduleState();
    Buffer saved = state.replyBuffer;
    state.replyBuffer.fill(0);
    EXPECT_EQ(GetBuffer(), "");
    state.replyBuffer[0] = 'O';
    state.replyBuffer[1] = 'K';
    // Index 2 stays zero, so the 'X' after it must not be read.
    state.replyBuffer[3] = 'X';
    EXPECT_EQ(GetBuffer(), "OK");
    state.replyBuffer.fill(0xB0);
    EXPECT_EQ(GetBuffer(), std::string(kBufferSize, '\xB0'));  // no 00: all 256 characters
    state.replyBuffer = saved;
}

}  // namespace
