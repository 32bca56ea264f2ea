/*
 * Checks the code tables the protocol layer looks up: which command byte belongs to which command
 * family, how a status byte reads as signed or unsigned, and the small conversions for MIFARE mode
 * bits, request codes and baud-rate codes. Each test feeds literal bytes to the lookups and
 * compares the enum or optional that comes back.
 */
#include "protocol/codes.h"

#include <gtest/gtest.h>

using namespace reader;

TEST(Codes, CommandFamiliesFollowTheTable)
{
    EXPECT_EQ(commandFamily(0x20), CommandFamily::Iso14443A);
    EXPECT_EQ(commandFamily(0x0A), CommandFamily::Iso14443B);
    EXPECT_EQ(commandFamily(0x1B), CommandFamily::Iso15693);
    EXPECT_EQ(commandFamily(0x42), CommandFamily::KeyFile);
    EXPECT_EQ(commandFamily(0x83), CommandFamily::Reader);
    EXPECT_EQ(commandFamily(0xE3), CommandFamily::Iso14443A);
    int known = 0;
    // Counting the bytes 0 to 255 that have a family pins the table at 57 entries, so an added or
    // lost command shows here even when every sampled byte still matches.
    for (int c = 0; c < 256; ++c) known += commandFamily(static_cast<std::uint8_t>(c)).has_value();
    EXPECT_EQ(known, 57);
    for (std::uint8_t unsent : {0x00, 0x01, 0x02, 0x07, 0x08, 0x0E, 0x1E, 0x1F, 0x29, 0x3F, 0x48,
                                0x7F, 0x8A, 0x8D, 0x8F, 0xDF, 0xE2, 0xE4, 0xFF}) {
        EXPECT_FALSE(commandFamily(unsent).has_value()) << int(unsent);
    }
}

TEST(Codes, StatusSignedInTheUsbBuildOnly)
{
    EXPECT_EQ(statusAsUnsigned(0x01), 1);
    EXPECT_EQ(statusAsSigned(0x7F), 127);
    EXPECT_EQ(statusAsSigned(0x80), -128);
    EXPECT_EQ(statusAsSigned(0xFF), -1);
    EXPECT_EQ(statusAsUnsigned(0xFF), 255);
}

TEST(Codes, SmallCodeSets)
{
    EXPECT_EQ(mifare_mode::make(false, false), 0x00);
    EXPECT_EQ(mifare_mode::make(true, false), 0x01);
    EXPECT_EQ(mifare_mode::make(false, true), 0x02);
    EXPECT_EQ(mifare_mode::make(true, true), 0x03);

    EXPECT_EQ(requestCodeForMode(0), RequestCode::All);
    EXPECT_EQ(requestCodeForMode(1), RequestCode::Idle);
    // Only the low byte counts: 0x100 has low byte 00 and maps like 0 to All, while 2 and -1 (low
    // byte FF) have no request code.
    EXPECT_EQ(requestCodeForMode(0x100), RequestCode::All) << "low byte only";
    EXPECT_FALSE(requestCodeForMode(2));
    EXPECT_FALSE(requestCodeForMode(-1));

    EXPECT_EQ(baudForCode(0), 9600u);
    EXPECT_EQ(baudForCode(4), 115200u);
    EXPECT_FALSE(baudForCode(5));
    EXPECT_EQ(codeForBaud(57600), BaudRateCode::B57600);
    EXPECT_FALSE(codeForBaud(4800));
}
