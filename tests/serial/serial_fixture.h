// A virtual reader on a pty, and libtavi.so opened on its slave side.
#pragma once

#include "include/tavi.h"
#include "protocol/frame.h"
#include "sim/pty_peer.h"
#include "sim/virtual_reader.h"
#include "tests/serial/tavi_library.h"
#include "tests/support/bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

// An export of the build tree's library, called as a host program calls it.
#define TAVI(name) (::tavi_test::tavi().fn<decltype(::name)>(#name))

namespace tavi_test {

using test_support::Buffers;
using test_support::Bytes;
using test_support::kUntouched;
using test_support::TemporaryFolder;

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline Bytes repeat(std::uint8_t first, std::size_t count)
{
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// The bytes of `b` from position k on.
inline Bytes from(const Bytes& b, std::size_t k) { return Bytes(b.begin() + static_cast<std::ptrdiff_t>(k), b.end()); }

// A request frame on the serial line.
inline Bytes request(std::uint8_t address, std::uint8_t command, const Bytes& data = {})
{
    return test_support::serialFrame(address, command, data);
}

// A well-formed reply: 02, address, LEN, status, data, BCC, 03.
inline Bytes reply(std::uint8_t status, const Bytes& data = {}, std::uint8_t address = 0x00)
{
    return test_support::serialFrame(address, status, data);
}

// A reply whose LEN says what it likes but whose check byte still passes.
inline Bytes lyingReply(std::uint8_t len, std::uint8_t status, const Bytes& data, std::uint8_t address = 0x00)
{
    Bytes r{0x02, address, len, status};
    r.insert(r.end(), data.begin(), data.end());
    r.push_back(reader::xorOf(std::span(r).subspan(1)));
    r.push_back(0x03);
    return r;
}

// The expected start of a buffer, and the next byte still untouched.
inline ::testing::AssertionResult startsWith(const std::array<std::uint8_t, 300>& buffer, const Bytes& expected)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (buffer[i] != expected[i]) {
            return ::testing::AssertionFailure() << "byte " << i << " is " << int(buffer[i]) << ", expected "
                                                 << int(expected[i]);
        }
    }
    if (buffer[expected.size()] != kUntouched) {
        return ::testing::AssertionFailure() << "byte " << expected.size() << " was written (" << int(buffer[expected.size()])
                                             << ")";
    }
    return ::testing::AssertionSuccess();
}

class SerialReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle = TAVI(API_OpenComm)(peer.slavePath().c_str(), 9600);
        ASSERT_NE(handle, 0) << peer.slavePath();
        reader.clearRequests();
    }
    void TearDown() override { TAVI(API_CloseComm)(handle); }

    std::vector<Bytes> sent() const { return reader.requests(); }
    Bytes lastSent() const
    {
        auto all = reader.requests();
        return all.empty() ? Bytes{} : all.back();
    }

    sim::VirtualReader reader;
    sim::PtyPeer peer{reader};
    int handle = 0;
};

}  // namespace tavi_test
