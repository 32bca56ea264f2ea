/*
 * Helpers for the simulator tests. ask wraps a command in a usb frame and passes it to the virtual
 * reader. It checks that the reply frame is well formed, then unpacks the reply's status and data.
 * openRawLine and readLine give a test the client end of a serial line: the line is opened raw and
 * read until enough bytes arrive or five seconds pass.
 */
#include "sim_test_support.h"

#include "protocol/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace simtest {

Result ask(sim::VirtualReader& reader, std::uint8_t command, const Bytes& data)
{
    Bytes reply = reader.exchange(usbFrame(command, data)).bytes;
    Result r;
    // A silent reader yields answered false, status 0 and no data.
    if (reply.empty()) return r;
    // Every reply the reader builds is a whole, well-formed frame.
    EXPECT_EQ(reply.size(), reply.at(2) + 5u);
    EXPECT_EQ(reply.front(), 0xAA);
    EXPECT_EQ(reply.back(), 0xBB);
    // The range runs from after AA up to and including the BCC. A correct BCC makes the xor of
    // that range zero.
    EXPECT_EQ(reader::xorOf(std::span(reply).subspan(1, reply.size() - 2)), 0);
    r.answered = true;
    r.status = reply.at(3);
    // Data lies between the status at index 3 and the BCC and end byte. For example, AA 00 02 01
    // 83 80 BB gives status 01 and data {83}.
    r.data.assign(reply.begin() + 4, reply.end() - 2);
    return r;
}

int openRawLine(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return fd;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

Bytes readLine(int fd, std::size_t count)
{
    Bytes got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // A timed-out or failed poll just loops until the deadline. Each read asks for no more
        // than the bytes still missing.
        if (poll(&p, 1, 50) <= 0) continue;
        std::uint8_t buffer[512];
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n > 0) got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

}  // namespace simtest
