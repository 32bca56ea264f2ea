// Frames in and out of the virtual reader, for the simulator's tests.
#pragma once

#include "protocol/codes.h"
#include "sim/virtual_reader.h"
#include "tests/support/bytes.h"

#include <string>
#include <string_view>

namespace simtest {

using sim::Bytes;
using test_support::hex;
using test_support::hexOf;
using test_support::serialFrame;
using test_support::usbFrame;

// Every command byte of the command list, in its order.
inline constexpr std::uint8_t kCommandBytes[] = {
#define SIM_TEST_COMMAND_BYTE(name, byte, family) byte,
    READER_COMMANDS(SIM_TEST_COMMAND_BYTE)
#undef SIM_TEST_COMMAND_BYTE
};

// Sends a usb request and returns the reply frame's status and data (empty when silent).
struct Result {
    bool answered = false;
    std::uint8_t status = 0;
    Bytes data;
    std::uint8_t error() const { return data.empty() ? 0 : data[0]; }
};
Result ask(sim::VirtualReader& reader, std::uint8_t command, const Bytes& data = {});

// The serial line's client side: a pty slave opened raw, and reads from it until `count`
// bytes came or a generous deadline passed (a stuck peer, not a measurement).
int openRawLine(const std::string& path);
Bytes readLine(int fd, std::size_t count);

}  // namespace simtest
