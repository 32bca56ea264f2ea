// MIFARE Classic layout and access bytes, as the virtual card and the trailer guard read them.
#include "protocol/mifare_classic.h"

#include <gtest/gtest.h>

#include <array>

using namespace reader::classic;

TEST(ClassicLayout, TrailersAndSectorsOfBothLayouts)
{
    for (std::size_t b : {3u, 7u, 63u, 127u, 143u, 255u}) EXPECT_TRUE(isSectorTrailer(b)) << b;
    for (std::size_t b : {0u, 4u, 128u, 131u, 142u, 144u}) EXPECT_FALSE(isSectorTrailer(b)) << b;
    EXPECT_EQ(sectorOfBlock(63), 15u);
    EXPECT_EQ(sectorOfBlock(143), 32u);
    EXPECT_EQ(sectorOfBlock(255), 39u);
    EXPECT_EQ(trailerOfSector(39), 255u);
    EXPECT_EQ(trailerOfSector(15), 63u);
}

TEST(ClassicLayout, AccessBytesMustCarryTheirInvertedCopy)
{
    struct Case {
        std::array<std::uint8_t, 3> bytes;
        bool good;
    } cases[] = {
        {{0xFF, 0x07, 0x80}, true},   // transport
        {{0x78, 0x77, 0x88}, true},   // keys by Key B
        {{0x08, 0x77, 0x8F}, true},
        {{0xFF, 0x07, 0x81}, false},  // one bit of C2 without its copy
        {{0x00, 0x00, 0x00}, false},
        {{0xFF, 0xFF, 0xFF}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(accessBytesConsistent(c.bytes), c.good);
}
