// The exchange through the simulated usb library, the reply rules, and the waits.
#include "tools/common/reader_exchange.h"
#include "tools/common/waits.h"

#include "sim_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tools;
using namespace tools_test;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& spacedHex)
{
    std::vector<std::uint8_t> bytes;
    std::string digits = compact(spacedHex);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// What a read of `written` left in a zeroed 245-byte buffer.
Reply afterRead(const std::string& written)
{
    std::vector<std::uint8_t> buffer(kReplyReadSize, 0x00);
    auto bytes = bytesOf(written);
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return replyFromRead(buffer);
}

}  // namespace

TEST(ReplyFromRead, TakesTheFrameWithinTheBytesRead)
{
    struct Case {
        const char* written;
        const char* hex;  // nullptr: no reply
        bool intact;
    } cases[] = {
        {"AA 00 01 00 01 BB", "AA00010001BB", true},
        {"AA 00 01 00 01 BB 77 77", "AA00010001BB", true},  // bytes after the end stay out
        {"", nullptr, false},                               // the read stored nothing
        {"AA 00 05 00", nullptr, false},                    // no end byte at LEN + 4
        {"AA 00 F1 00", nullptr, false},                    // the frame would pass the bytes read
        {"AA 00 01 00 02 BB", "AA00010002BB", false},       // wrong BCC
        {"AB 00 01 00 01 BB", "AB00010001BB", false},       // wrong start byte
        {"AA 00 01 00 01 BC", "AA00010001BC", false},       // wrong end byte
        {"AA 00 00 00 BB", "AA000000BB", true},             // LEN 0: ten characters
    };
    for (const Case& c : cases) {
        const Reply reply = afterRead(c.written);
        if (!c.hex) {
            EXPECT_TRUE(reply.empty()) << c.written;
            continue;
        }
        EXPECT_EQ(reply.hex(), c.hex);
        EXPECT_EQ(reply.intact(), c.intact) << c.written;
    }
    std::vector<std::uint8_t> full(kReplyReadSize, 0x00);
    full[0] = 0xAA;
    full[2] = static_cast<std::uint8_t>(kReplyReadSize - 5);
    full[kReplyReadSize - 1] = 0xBB;
    EXPECT_EQ(replyFromRead(full).hex().size(), 2 * kReplyReadSize);
}

// Status and data come from the bytes that LEN counts, never from the BCC, the end byte or
// beyond: fields of a short reply are short or empty.
TEST(Reply, StatusAndDataStayWithinLen)
{
    struct Case {
        const char* written;
        int status;  // -1: none
        std::size_t first, last;
        const char* field;
    } cases[] = {
        {"AA 00 04 00 11 22 33 00 BB", 0x00, 4, 6, "112233"},
        {"AA 00 04 00 11 22 33 00 BB", 0x00, 5, SIZE_MAX, "2233"},
        {"AA 00 04 00 11 22 33 00 BB", 0x00, 5, 12, "2233"},   // asks past the data
        {"AA 00 04 00 11 22 33 00 BB", 0x00, 7, 8, ""},        // the BCC and end byte are no data
        {"AA 00 02 01 8C 8F BB", 0x01, 4, 4, "8C"},
        {"AA 00 01 01 00 BB", 0x01, 4, 4, ""},                  // no error code after the status
        {"AA 00 00 00 BB", -1, 4, SIZE_MAX, ""},                // LEN 0: the BCC is no status
        {"AA 00 04 00 11 22 33 00 BB", 0x00, 3, 4, ""},        // the status is no data byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const Reply reply = afterRead(c.written);
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(reply.status(), c.status < 0 ? std::nullopt : std::optional<std::uint8_t>(c.status));
        EXPECT_EQ(reply.dataHex(c.first, c.last), c.field) << c.first << "-" << c.last;
    }
    EXPECT_FALSE(Reply().status());
    EXPECT_EQ(Reply().dataHex(4), "");
}

class ToolExchange : public ::testing::Test {
protected:
    void SetUp() override { resetReader(); }

    ExchangeTexts texts{"no device", "no library", "too long", "sent ", "received "};
    QStringList lines;
    ReaderExchange exchange{texts, [this](const QString& line) { lines << line; }};
};

TEST_F(ToolExchange, SendsTheFrameAndKeepsTheReply)
{
    EXPECT_EQ(exchange.send(0x00, "83"), SendOutcome::Exchanged);
    EXPECT_EQ(requests(), std::vector<std::string>{"AA00018382BB"});
    EXPECT_EQ(exchange.reply().hex(), simControl("last reply"));
    EXPECT_TRUE(exchange.reply().intact());
    EXPECT_EQ(exchange.reply().status(), 0x00);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ToolExchange, RepliesThatAreNotFrames)
{
    simControl("script readnothing");
    EXPECT_EQ(exchange.send(0x00, "83"), SendOutcome::Exchanged);
    EXPECT_TRUE(exchange.reply().empty());

    simControl("script wrongbcc");
    exchange.send(0x00, "83");
    EXPECT_FALSE(exchange.reply().empty());
    EXPECT_FALSE(exchange.reply().intact());

    simControl("script reply AA0001000100");  // no end byte where LEN puts it
    exchange.send(0x00, "83");
    EXPECT_TRUE(exchange.reply().empty());
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ToolExchange, AShortWriteReadsNothingAndSaysSo)
{
    simControl("script shortwrite");
    EXPECT_EQ(exchange.send(0x00, "83"), SendOutcome::NotSent);
    EXPECT_TRUE(exchange.reply().empty());
    EXPECT_EQ(lines, QStringList{"no device"});
}

TEST_F(ToolExchange, ATooLongFrameIsRefusedAndNothingSent)
{
    exchange.send(0x00, "83");
    EXPECT_EQ(exchange.send(0x00, std::string(2 * 251, '0')), SendOutcome::Refused);
    EXPECT_EQ(exchange.sendHex(std::string(2 * 256, '0')), SendOutcome::Refused);
    EXPECT_TRUE(exchange.reply().empty());
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(lines, QStringList({"too long", "too long"}));
}

TEST_F(ToolExchange, DebugModeLogsBothFrames)
{
    exchange.setDebugMode(true);
    exchange.sendHex("aa 00 01 83 82 bb 0");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "sent aa00018382bb");
    EXPECT_EQ(lines[1], "received " + QString::fromStdString(exchange.reply().hex()));
}

// Bounds that no load can break: a busy machine may hold the thread back for any time, so
// the wait is judged by what it saw, never by how many timer ticks fit into it.
TEST(Waits, ReplyWaitEndsWhenTheReplyArrivesAndEventsRunMeanwhile)
{
    // The reply comes from an event that only a running event loop delivers, long before the
    // deadline; the wait ends at the first test after it.
    bool arrived = false;
    int testsAfterArrival = 0;
    QTimer::singleShot(30, [&] { arrived = true; });
    QElapsedTimer clock;
    clock.start();
    waitForReply(60000, [&] {
        if (arrived) ++testsAfterArrival;
        return arrived;
    }, 4);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(testsAfterArrival, 1);
    EXPECT_LT(clock.elapsed(), 60000);

    clock.restart();
    waitForReply(80, [] { return false; }, 1);
    EXPECT_GE(clock.elapsed(), 80);

    // A pause lasts at least its time and handles the events that wait meanwhile: a timer
    // already due when it starts has fired by the time it returns. (One that comes due later
    // may find the thread held back until the pause is over.)
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    clock.restart();
    pauseFor(100);
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_GE(ticks, 1);

    // No time to wait is no wait, not a wait of years: a negative time turned unsigned would hang.
    clock.restart();
    pauseFor(0);
    pauseFor(-5);
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST(Waits, RepeatRunsStepsUntilUnticked)
{
    int passes = 0;
    std::vector<std::string> order;
    RepeatStep steps[] = {{[&] { order.push_back("write"); }, [] { pauseFor(1); }},
                          {[&] { order.push_back("read"); ++passes; }, [] { pauseFor(1); }}};
    repeatWhileTicked([&] { return passes < 2; }, steps);
    EXPECT_EQ(order, (std::vector<std::string>{"write", "read", "write", "read"}));
    repeatWhileTicked([] { return false; }, steps);
    EXPECT_EQ(passes, 2);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
