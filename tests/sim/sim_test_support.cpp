#include "sim_test_support.h"

#include "protocol/frame.h"

#include <gtest/gtest.h>

namespace simtest {

Result ask(sim::VirtualReader& reader, std::uint8_t command, const Bytes& data)
{
    Bytes reply = reader.exchange(usbFrame(command, data)).bytes;
    Result r;
    if (reply.empty()) return r;
    // Every reply the reader builds is a whole, well-formed frame.
    EXPECT_EQ(reply.size(), reply.at(2) + 5u);
    EXPECT_EQ(reply.front(), 0xAA);
    EXPECT_EQ(reply.back(), 0xBB);
    EXPECT_EQ(reader::xorOf(std::span(reply).subspan(1, reply.size() - 2)), 0);
    r.answered = true;
    r.status = reply.at(3);
    r.data.assign(reply.begin() + 4, reply.end() - 2);
    return r;
}

}  // namespace simtest
