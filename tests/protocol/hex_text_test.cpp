/*
 * Checks the text-to-hex helpers: keepHexDigits keeps only hex digits, in their order and case;
 * hexPairsToBytes turns successive digit pairs into bytes, skipping separators and dropping a lone
 * last digit; and bytesToHex writes uppercase text that converts back to the same bytes.
 */
#include "protocol/hex_text.h"

#include <gtest/gtest.h>

#include <vector>

using namespace reader;
using Bytes = std::vector<std::uint8_t>;

TEST(HexText, KeepsDigitsInOrderAndCase)
{
    EXPECT_EQ(keepHexDigits("FF ff-3c:9E\r\n$x"), "FFff3c9E");
    EXPECT_EQ(keepHexDigits(""), "");
    EXPECT_EQ(keepHexDigits("ghij"), "");
}

TEST(HexText, PairsBecomeBytes)
{
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"FF FF FF FF FF FF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"3c9e51", {0x3C, 0x9E, 0x51}},
        {"ABC", {0xAB}},          // odd last digit dropped
        {"A", {}},
        {"a-b c", {0xAB}},        // separators inside a pair
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(hexPairsToBytes(c.text), c.bytes) << c.text;
}

TEST(HexText, ConversionStopsAtTheCallersBuffer)
{
    std::uint8_t out[3] = {};
    // The span form writes only as many bytes as the span holds, here two of the five pairs, and
    // returns that count; out[2] keeps its 0.
    EXPECT_EQ(hexPairsToBytes("0102030405", std::span(out, 2)), 2u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 0);
}

TEST(HexText, BytesBecomeUppercaseText)
{
    EXPECT_EQ(bytesToHex(Bytes{0x00, 0x11, 0xab, 0xFF}), "0011ABFF");
    EXPECT_EQ(bytesToHex(Bytes{}), "");
    EXPECT_EQ(hexPairsToBytes(bytesToHex(Bytes{0x12, 0xEF})), (Bytes{0x12, 0xEF}));
}
