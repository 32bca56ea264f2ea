// Our usb library: the exchange inside it against the virtual reader's HID bus, and the
// built usb.so on this machine, which has no reader.
#include "usb_over_hid/usb_exchange.h"

#include "protocol/frame.h"
#include "sim/hidbus/hid_test_bus.h"
#include "sim/virtual_reader.h"
#include "usb.h"

#include "tests/support/bytes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

using test_support::Bytes;
const Bytes kGetSerNum = {0xAA, 0x00, 0x01, 0x83, 0x82, 0xBB};
using test_support::kUntouched;

class UsbExchangeTest : public ::testing::Test {
protected:
    int write(Bytes frame, int device = 0)
    {
        return exchange.write(device, static_cast<int>(frame.size()), frame.data());
    }

    sim::VirtualReader reader;
    sim::HidTestBus bus;
    reader::usb_over_hid::UsbExchange exchange{bus};
};

TEST_F(UsbExchangeTest, WriteSendsTheFrameInOneReportAndReadHandsTheReplyOverOnce)
{
    bus.addDevice(0x046D, 0xC077);
    bus.addReader(reader);
    EXPECT_EQ(write(kGetSerNum), 6);
    ASSERT_EQ(bus.outputReports().size(), 1u);
    EXPECT_EQ(bus.outputReports()[0][6], 6);
    EXPECT_TRUE(std::equal(kGetSerNum.begin(), kGetSerNum.end(), bus.outputReports()[0].begin() + 8));
    EXPECT_EQ(bus.openHandles(), 0u);

    // The reply frame (LEN 0A: 15 bytes) and nothing after it.
    std::array<std::uint8_t, 248> buffer;
    buffer.fill(kUntouched);
    EXPECT_EQ(exchange.read(0, 248, buffer.data()), 15);
    Bytes expected = reader.lastReply();
    ASSERT_EQ(expected.size(), 15u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    EXPECT_EQ(buffer[15], kUntouched);

    // Handed over once; a read never repeats an old reply.
    buffer.fill(kUntouched);
    EXPECT_EQ(exchange.read(0, 248, buffer.data()), 0);
    EXPECT_EQ(buffer[0], kUntouched);
}

TEST_F(UsbExchangeTest, ReadStopsAtTheCallersCount)
{
    bus.addReader(reader);
    ASSERT_EQ(write(kGetSerNum), 6);
    std::array<std::uint8_t, 8> buffer;
    buffer.fill(kUntouched);
    EXPECT_EQ(exchange.read(0, 5, buffer.data()), 5);
    EXPECT_EQ(buffer[5], kUntouched);
}

TEST_F(UsbExchangeTest, ShortWritesWhenNothingCanBeExchanged)
{
    struct Case {
        const char* what;
        Bytes frame;
        int device;
        bool withReader;
        bool reportFails;
    };
    const Case cases[] = {
        {"no reader", kGetSerNum, 0, false, false},
        {"report refused", kGetSerNum, 0, true, true},
        {"device 1", kGetSerNum, 1, true, false},
        {"249 bytes", Bytes(249, 0x00), 0, true, false},
        {"empty", Bytes{}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::VirtualReader r;
        sim::HidTestBus b;
        if (c.withReader) b.addReader(r);
        if (c.reportFails) b.failNextSetFeature(31);
        reader::usb_over_hid::UsbExchange e(b);
        Bytes frame = c.frame;
        EXPECT_EQ(e.write(c.device, static_cast<int>(frame.size()), frame.data()), 0);
        std::array<std::uint8_t, 16> buffer;
        buffer.fill(kUntouched);
        EXPECT_EQ(e.read(0, 16, buffer.data()), 0);
        EXPECT_EQ(buffer[0], kUntouched);
    }
}

// An input report that holds no reply frame (the reader had none ready, or sent a frame
// that is not one) is no reply: handing over its zeros would read as address 00, status 00.
TEST_F(UsbExchangeTest, AnInputReportWithoutAReplyFrameIsAShortWrite)
{
    bus.addReader(reader);
    Bytes lenTooLong = reader::buildFrame(reader::Carrier::Usb, 0x00, 0x00, Bytes(243, 0x11));  // LEN F4
    const std::pair<const char*, Bytes> replies[] = {
        {"nothing", {}},
        {"LEN 00", {0xAA, 0x00, 0x00, 0x00, 0xBB}},
        {"no end byte", {0xAA, 0x00, 0x01, 0x00, 0x01, 0x00}},
        {"LEN F4", lenTooLong},
    };
    for (const auto& [what, reply] : replies) {
        SCOPED_TRACE(what);
        if (reply.empty()) reader.scriptNoReply();
        else reader.scriptReply(reply);
        EXPECT_EQ(write(kGetSerNum), 0);
        std::array<std::uint8_t, 16> buffer;
        buffer.fill(kUntouched);
        EXPECT_EQ(exchange.read(0, 16, buffer.data()), 0);
        EXPECT_EQ(buffer[0], kUntouched);
    }

    // A frame with a wrong BCC is still a frame: its callers judge it.
    Bytes badBcc = reader::buildFrame(reader::Carrier::Usb, 0x00, 0x00, Bytes{0x42});
    badBcc[badBcc.size() - 2] ^= 0xFF;
    reader.scriptReply(badBcc);
    EXPECT_EQ(write(kGetSerNum), 6);
    std::array<std::uint8_t, 16> buffer{};
    EXPECT_EQ(exchange.read(0, 16, buffer.data()), 7);
    EXPECT_TRUE(std::equal(badBcc.begin(), badBcc.end(), buffer.begin()));
}

TEST_F(UsbExchangeTest, AFrameOf248BytesFitsOneReport)
{
    bus.addReader(reader);
    // WriteUserInfo with 240 bytes: LEN F3, the largest frame one report carries.
    Bytes data = {0x00, 240};
    data.resize(242, 0x5A);
    Bytes frame = reader::buildFrame(reader::Carrier::Usb, 0x00, 0x84, data);
    ASSERT_EQ(frame.size(), 248u);
    EXPECT_EQ(write(frame), 248);
    ASSERT_EQ(bus.outputReports().size(), 1u);
    EXPECT_EQ(bus.outputReports()[0][6], 248);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), bus.outputReports()[0].begin() + 8));
}

// The built usb.so, loaded the way callers load it.
TEST(UsbLibrary, WithoutAReaderWritesShortAndReadsNothing)
{
    void* library = dlopen(USB_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto write = reinterpret_cast<hidWriteDataProc>(dlsym(library, "hidWriteData"));
    auto read = reinterpret_cast<hidReadDataProc>(dlsym(library, "hidReadData"));
    ASSERT_NE(write, nullptr);
    ASSERT_NE(read, nullptr);

    Bytes frame = kGetSerNum;
    EXPECT_EQ(write(0, 6, frame.data()), 0);
    std::array<std::uint8_t, 248> buffer;
    buffer.fill(kUntouched);
    EXPECT_EQ(read(0, 248, buffer.data()), 0);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t v) { return v == kUntouched; }));
    dlclose(library);
}

}  // namespace
