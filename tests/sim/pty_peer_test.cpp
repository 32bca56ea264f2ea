// The reader on a pseudo-terminal, as the serial library sees it: bytes in, bytes out.
#include "sim_test_support.h"

#include "sim/classic_card.h"
#include "sim/field_description.h"
#include "sim/pty_peer.h"
#include "sim/typeb_card.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace simtest;
using namespace std::chrono_literals;

namespace {

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fd = openRawLine(peer.slavePath());
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        if (fd >= 0) ::close(fd);
    }

    void send(const Bytes& bytes) { ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    Bytes receive(std::size_t count) { return readLine(fd, count); }

    sim::VirtualReader reader;
    sim::PtyPeer peer{reader};
    int fd = -1;
};

TEST_F(PtyTest, AnswersGetSerNumByteForByte)
{
    reader.setAddress(0x05);
    send(hex("02 05 01 83 87 03"));
    EXPECT_EQ(hexOf(receive(15)), "02050A000510203040506070808A03");
    EXPECT_EQ(reader.requests(), std::vector<Bytes>{hex("02 05 01 83 87 03")});
}

TEST_F(PtyTest, FramesArriveInPiecesAfterNoiseAndForeignAddressesAreIgnored)
{
    send(hex("FF 00 02 00 01"));  // noise, then the first half of a GetSerNum frame
    send(hex("83 82 03"));
    send(serialFrame(0x09, 0x86));  // for another reader: no answer
    send(serialFrame(0x00, 0x86));
    EXPECT_EQ(hexOf(receive(15)), "02000A000010203040506070808A03");
    Bytes version = serialFrame(0x00, 0x00, reader.version());
    EXPECT_EQ(receive(version.size()), version);
    EXPECT_EQ(reader.requests(), (std::vector<Bytes>{hex("02 00 01 83 82 03"), serialFrame(0x09, 0x86), serialFrame(0x00, 0x86)}));
}

TEST_F(PtyTest, ScriptedFaultsArriveAsScripted)
{
    const Bytes request = serialFrame(0x00, 0x83);
    const Bytes real = hex("02000A000010203040506070808A03");

    reader.scriptNoReply();
    reader.scriptWrongBcc();
    reader.scriptForeignAddress(0x33);
    reader.scriptFailure(0x83);
    reader.scriptStatus(0x44);
    reader.scriptPieces({1, 4}, 30ms);
    reader.scriptDelay(50ms);
    reader.scriptTooLong(300);
    reader.scriptReply(hex("02 00 02 00 03 01 03"));

    send(request);  // no reply: the next bytes on the line belong to the next request
    send(request);
    Bytes wrong = real;
    wrong[13] ^= 0xFF;
    EXPECT_EQ(receive(real.size()), wrong);
    send(request);
    Bytes foreign = real;
    foreign[1] = 0x33;
    foreign[13] ^= 0x33;
    EXPECT_EQ(receive(real.size()), foreign);
    send(request);
    EXPECT_EQ(hexOf(receive(7)), "02000201838003");
    send(request);
    EXPECT_EQ(hexOf(receive(6)), "0200014445" "03");
    send(request);
    EXPECT_EQ(receive(real.size()), real);
    send(request);
    EXPECT_EQ(receive(real.size()), real);
    send(request);
    Bytes tooLong = receive(300);
    ASSERT_EQ(tooLong.size(), 300u);
    EXPECT_EQ(Bytes(tooLong.begin(), tooLong.begin() + real.size()), real);
    send(request);
    EXPECT_EQ(hexOf(receive(7)), "02000200030103");  // an end-like byte inside, sent unchanged
    EXPECT_EQ(reader.requests().size(), 9u);
}

TEST_F(PtyTest, ActiveReadModeReportsPlacedCards)
{
    // Passive (the start): placing a card sends nothing, so the next bytes are the reply;
    // switched to active, the reader reports the cards already in the field.
    reader.addCard(sim::makeCard("classic1k 01020304"));
    send(serialFrame(0x00, 0x0F, {0x01}));
    EXPECT_EQ(receive(6), serialFrame(0x00, 0x00));
    EXPECT_EQ(hexOf(receive(12)), "0201A1B2C3D4" "020101020304");
    send(serialFrame(0x00, 0x0F, {0x01}));  // already active: nothing new to report
    EXPECT_EQ(receive(6), serialFrame(0x00, 0x00));

    struct Case { const char* card; const char* report; };
    const Case cases[] = {
        {"classic1k 11223344", "0201" "11223344"},
        {"classic4k 55667788", "0201" "55667788"},
        {"ultralight 04112233445566", "0202" "04112233445566"},
        {"typeb", "0204" "0123456789ABCDEF"},
        {"iso15693 0102030405060708", "0205" "0102030405060708"},
    };
    for (const Case& c : cases) {
        reader.addCard(sim::makeCard(c.card));
        EXPECT_EQ(hexOf(receive(std::string_view(c.report).size() / 2)), c.report) << c.card;
    }
    auto plainB = sim::TypeBCard::plain({0xB1, 0xB2, 0xB3, 0xB4});
    reader.addCard(std::move(plainB));
    EXPECT_EQ(hexOf(receive(6)), "0203B1B2B3B4");
}

// A peer in the middle of a reply stops at once when destroyed: while holding a late reply
// back, and while the client leaves a long reply unread on a full line. (A hang here is
// caught by the test timeout.)
TEST(PtyPeerShutdown, StopsWhileAReplyIsPending)
{
    for (bool fullLine : {false, true}) {
        SCOPED_TRACE(fullLine ? "full line" : "late reply");
        sim::VirtualReader reader;
        auto peer = std::make_unique<sim::PtyPeer>(reader);
        int fd = ::open(peer->slavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        if (fullLine) {
            reader.scriptTooLong(65536);  // far more than a pty holds
        } else {
            reader.scriptDelay(std::chrono::hours(1));
        }
        Bytes request = serialFrame(0x00, 0x83);
        ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        // The peer has taken the request once the reader has it.
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (reader.requests().empty() && std::chrono::steady_clock::now() < deadline) ::usleep(1000);
        ASSERT_EQ(reader.requests().size(), 1u);
        peer.reset();
        ::close(fd);
    }
}

}  // namespace
