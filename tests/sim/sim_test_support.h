// Frames in and out of the virtual reader, for the simulator's tests.
#pragma once

#include "sim/virtual_reader.h"

#include <string>
#include <string_view>

namespace simtest {

using sim::Bytes;

Bytes hex(std::string_view text);
std::string hexOf(const Bytes& bytes);

// A serial (02..03) or usb (AA..BB) request.
Bytes serialFrame(std::uint8_t address, std::uint8_t command, const Bytes& data = {});
Bytes usbFrame(std::uint8_t command, const Bytes& data = {});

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
