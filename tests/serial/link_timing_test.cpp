// The reply wait of the serial link, step by step: the link runs over an in-memory port on a
// clock the test steps, so each case knows to the millisecond when the reply was read (or
// the wait gave up) and how much of it, however busy the machine is.
#include "protocol/codes.h"
#include "tests/serial/memory_line.h"
#include "tests/support/bytes.h"
#include "transport/serial/serial_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using reader::transport::SerialLink;
using reader::transport::Timing;
using serial_test::Arrival;
using serial_test::Bytes;
using serial_test::MemoryPort;
using serial_test::SteppedClock;

namespace status = reader::api_status;

// 02 00 03 00 11 22 BCC 03: a whole reply of eight bytes.
const Bytes kReply = test_support::serialFrame(0x00, 0x00, {0x11, 0x22});

Bytes part(std::size_t from, std::size_t to) { return Bytes(kReply.begin() + from, kReply.begin() + to); }

// Two bytes every 5 ms for a second: a line that never falls quiet.
std::vector<Arrival> chatter()
{
    std::vector<Arrival> a;
    for (std::uint32_t t = 0; t <= 1000; t += 5) a.push_back({t, {0x55, 0x55}});
    return a;
}

class SerialLinkTiming : public ::testing::Test {
protected:
    SerialLinkTiming()
    {
        link.useLine(port, clock);
        link.setCurrentHandle(MemoryPort::kHandle);
    }

    SteppedClock clock;
    MemoryPort port{clock};
    SerialLink link;
};

TEST_F(SerialLinkTiming, ReplyIsReadAtTheFirstQuietStep)
{
    struct Case {
        const char* what;
        std::vector<Arrival> arrivals;
        Timing timing;
        int failure;                         // 0: the reply passed
        std::optional<std::size_t> read;     // bytes read; nothing: no read at all
        std::uint32_t doneMs;                // when the read was made, or the wait gave up
        std::uint32_t clockStart = 0;
    };
    const std::uint32_t nearWrap = 0xFFFFFF00u;  // 256 ms before the tick wraps
    const Case cases[] = {
        // The first step is compared with 1, so the earliest read is two steps of 11 ms on.
        {"whole reply after 5 ms", {{5, kReply}}, {300}, 0, 8, 5 + 22},
        {"nothing: the whole wait", {}, {300}, status::NoReply, std::nullopt, 300},
        {"a single byte: the whole wait", {{0, {0x02}}}, {300}, status::NoReply, std::nullopt, 300},
        {"first bytes just within the wait", {{299, kReply}}, {300}, 0, 8, 299 + 22},
        {"first bytes after the wait", {{301, kReply}}, {300}, status::NoReply, std::nullopt, 300},
        {"pieces 5 ms apart are read whole", {{0, part(0, 2)}, {5, part(2, 4)}, {10, part(4, 8)}}, {300}, 0, 8, 22},
        {"pieces 10 ms apart keep the line busy",
         {{0, part(0, 2)}, {10, part(2, 4)}, {20, part(4, 6)}, {30, part(6, 8)}}, {300}, 0, 8, 44},
        {"a gap of two quiet steps cuts the reply", {{0, part(0, 3)}, {25, part(3, 8)}}, {300}, status::CheckFailed, 3,
         22},
        {"a line that never falls quiet is read once the wait has passed again", chatter(), {100},
         status::CheckFailed, 46, 110},
        {"the settle sleep comes before the wait", {{900, kReply}}, {300, 1000}, 0, 8, 1000 + 22},
        {"a reply after settle and wait", {{1301, kReply}}, {300, 1000}, status::NoReply, std::nullopt, 1300},
        {"the wait runs across the tick's wrap", {}, {300}, status::NoReply, std::nullopt, 300, nearWrap},
        {"and so do the quiet steps", {{250, kReply}}, {300}, 0, 8, 250 + 22, nearWrap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port.forget();
        clock.set(c.clockStart);
        port.answer(c.arrivals);
        reader::transport::LinkReply reply = link.exchange(0x00, Bytes{0x03}, c.timing);
        EXPECT_EQ(reply.failure, c.failure);
        ASSERT_EQ(port.wasRead(), c.read.has_value());
        if (c.read) {
            EXPECT_EQ(port.delivered().size(), *c.read);
            EXPECT_EQ(port.readAtMs(), c.doneMs);
        } else {
            EXPECT_EQ(port.sinceWrite(), c.doneMs);
        }
        if (c.failure == 0) {
            EXPECT_EQ(Bytes(reply.bytes.begin(), reply.bytes.end()), kReply);
        }
    }
}

TEST_F(SerialLinkTiming, LongReplyIsReadAsItsFirst256Bytes)
{
    Bytes longReply(300, 0x00);
    std::copy(kReply.begin(), kReply.end(), longReply.begin());
    port.answer({{0, longReply}});
    EXPECT_EQ(link.exchange(0x00, Bytes{0x03}, Timing{300}).failure, status::CheckFailed);
    EXPECT_EQ(port.delivered().size(), 256u);
    EXPECT_EQ(link.reply().size(), 256u);
}

}  // namespace
