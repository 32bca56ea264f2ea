// What Read and Write make of a reply, without the window: the outcome, and the trailer
// fields of a Read.
#include "tools/keytool/trailer_reply.h"

#include "protocol/hex_text.h"

#include <gtest/gtest.h>

using keytool::Outcome;

namespace {

// The reply that a read left when the reader wrote `spacedHex` into the zeroed buffer.
tools::Reply replyOf(const char* spacedHex)
{
    std::vector<std::uint8_t> buffer(tools::kReplyReadSize, 0x00);
    const std::vector<std::uint8_t> bytes = reader::hexPairsToBytes(reader::keepHexDigits(spacedHex));
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return tools::replyFromRead(buffer);
}

}  // namespace

TEST(TrailerReply, Outcomes)
{
    struct Case {
        const char* reply;
        Outcome outcome;
    } cases[] = {
        {"", Outcome::NoReply},
        {"AA 00 01 00 01 BB", Outcome::Success},
        {"AA 00 02 01 8C 8F BB", Outcome::KeyError},
        {"AA 00 01 05 04 BB", Outcome::CheckError},  // a status neither 00 nor 01
        {"AA 00 01 00 02 BB", Outcome::CheckError},  // wrong BCC
        {"AB 00 01 00 01 BB", Outcome::CheckError},  // wrong start byte
        {"AA 00 00 00 BB", Outcome::CheckError},     // LEN 0: no status byte at all
    };
    for (const Case& c : cases) EXPECT_EQ(keytool::classifyReply(replyOf(c.reply)), c.outcome) << c.reply;
}

TEST(TrailerReply, FieldsComeFromTheDataBytesOnly)
{
    const tools::Reply read = replyOf("AA 00 15 00 A1 B2 C3 D4 11 12 13 14 15 16 FF 07 80 69 21 22 23 24 25 26 00 BB");
    const keytool::TrailerFields fields = keytool::trailerFields(read);
    EXPECT_EQ(fields.keyA, "111213141516");
    EXPECT_EQ(fields.accessBytes, "FF078069");
    EXPECT_EQ(fields.keyB, "212223242526");

    // A reply that stops inside Key B: a shorter field, never its BCC or end byte.
    const keytool::TrailerFields shortFields =
        keytool::trailerFields(replyOf("AA 00 11 00 A1 B2 C3 D4 11 12 13 14 15 16 FF 07 80 69 21 22 00 BB"));
    EXPECT_EQ(shortFields.keyA, "111213141516");
    EXPECT_EQ(shortFields.keyB, "2122");

    EXPECT_EQ(keytool::errorCodeText(replyOf("AA 00 02 01 8C 8F BB")), "8C");
    EXPECT_EQ(keytool::errorCodeText(replyOf("AA 00 01 01 00 BB")), "");
}
