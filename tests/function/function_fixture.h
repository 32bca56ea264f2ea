// The function library's operations against the virtual reader on the test HID bus, with a
// MIFARE Classic 1K card (A1 B2 C3 D4), an Ultralight card, an ISO 15693 tag and a resident
// ID card in the field.
#pragma once

#include "operations/function/exchange.h"
#include "operations/function/reply_lengths.h"
#include "protocol/frame.h"
#include "sim/field_description.h"
#include "sim/hidbus/hid_test_bus.h"
#include "sim/virtual_reader.h"
#include "tests/support/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace function_test {

using test_support::Bytes;
using test_support::kUntouched;
using test_support::usbFrame;  // the request a reader at address 00 receives
inline const Bytes kClassicSerial = {0xA1, 0xB2, 0xC3, 0xD4};
inline const Bytes kUltralightSerial = {0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
inline const Bytes kTagUid = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xE0};
inline const Bytes kIdCardSerial = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
inline const Bytes kTransportKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// One caller's buffer of 256 bytes of EE, read by its first bytes.
struct Buffer : std::array<std::uint8_t, 256> {
    Buffer() { fill(kUntouched); }
    Buffer(const Bytes& start) : Buffer() { std::copy(start.begin(), start.end(), begin()); }
    Bytes first(std::size_t n) const { return Bytes(begin(), begin() + static_cast<std::ptrdiff_t>(n)); }
    bool untouchedFrom(std::size_t k) const
    {
        return std::all_of(begin() + static_cast<std::ptrdiff_t>(k), end(), [](auto v) { return v == kUntouched; });
    }
};

struct Lengths {
    int buffer;
    int snr;
    int status;
    bool operator==(const Lengths&) const = default;
};

inline Lengths lengths()
{
    return {reader::ops::GetBufferLength(), reader::ops::GetSnrLength(), reader::ops::GetStatusLength()};
}

inline void PrintTo(const Lengths& l, std::ostream* os)
{
    *os << "{buffer " << l.buffer << ", snr " << l.snr << ", status " << l.status << "}";
}

class FunctionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* card : {"ultralight 04112233445566", "iso15693 01020304050607E0", "typeb 1122334455667788"}) {
            device.addCard(sim::makeCard(card));
        }
        bus.addReader(device);
        reader::ops::useHidBus(&bus);
    }
    void TearDown() override { reader::ops::useHidBus(nullptr); }

    // The frames the reader received since the last call.
    std::vector<Bytes> takeRequests()
    {
        std::vector<Bytes> requests = device.requests();
        device.clearRequests();
        return requests;
    }

    sim::VirtualReader device;
    sim::HidTestBus bus;
};

}  // namespace function_test
