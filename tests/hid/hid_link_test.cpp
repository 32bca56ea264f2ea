// The HID feature-report link against the virtual reader's test bus.
#include "transport/hid/hid_link.h"

#include "protocol/frame.h"
#include "sim/hidbus/hid_test_bus.h"
#include "sim/virtual_reader.h"

#include "tests/support/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using reader::transport::HidLink;
using test_support::Bytes;

constexpr std::uint8_t kGetSerNum = 0x83;
using test_support::kUntouched;

Bytes frame(std::uint8_t start, std::uint8_t status, Bytes data, std::uint8_t end)
{
    Bytes bytes = reader::buildFrame(reader::Carrier::Usb, 0x00, status, data);
    bytes.front() = start;
    bytes.back() = end;
    return bytes;
}

struct Outcome {
    int result;
    int replyLength;
    std::uint8_t frameError;
    std::array<std::uint8_t, 242> data;
};

class HidLinkTest : public ::testing::Test {
protected:
    Outcome transceive(Bytes request)
    {
        Outcome out{};
        out.replyLength = -7;
        out.frameError = 0x55;
        out.data.fill(kUntouched);
        out.result = link.ReaderTransceive(0x00, request, out.data, out.replyLength, out.frameError);
        return out;
    }

    sim::VirtualReader reader;
    sim::HidTestBus bus;
    HidLink link{bus};
};

TEST_F(HidLinkTest, GetSerNumTravelsInExactReportsAndCopiesTheSerialNumber)
{
    bus.addReader(reader);
    Outcome out = transceive({kGetSerNum});

    ASSERT_EQ(bus.outputReports().size(), 1u);
    sim::Report expected{};
    const Bytes head = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0xAA, 0x00, 0x01, 0x83, 0x82, 0xBB};
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(bus.outputReports()[0], expected);

    ASSERT_EQ(bus.inputRequests().size(), 1u);
    sim::Report asked{};
    asked[0] = 0x02;
    EXPECT_EQ(bus.inputRequests()[0], asked);

    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.frameError, 0x00);
    EXPECT_EQ(out.replyLength, 9);
    auto serial = reader.serialNumber();
    EXPECT_EQ(out.data[0], reader.address());
    EXPECT_TRUE(std::equal(serial.begin(), serial.end(), out.data.begin() + 1));
    EXPECT_EQ(out.data[9], kUntouched);

    EXPECT_EQ(bus.openHandles(), 0u);
    EXPECT_EQ(bus.openLists(), 0u);
}

TEST_F(HidLinkTest, SearchPassesOverOtherDevicesAndUsesTheFirstReader)
{
    sim::VirtualReader second;
    bus.addUnopenable();
    bus.addDevice(0x046D, 0xC077);
    bus.addWithoutIds();
    bus.addReader(reader, 0xFFFF, 0x0036);
    bus.addReader(reader, 0x1234, 0x0035);
    std::size_t first = bus.addReader(reader);
    bus.addReader(second);

    Outcome out = transceive({kGetSerNum});
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(bus.opened(), (std::vector<std::size_t>{1, 2, 3, 4, first}));
    EXPECT_EQ(reader.requests().size(), 1u);
    EXPECT_TRUE(second.requests().empty());
    EXPECT_EQ(bus.openHandles(), 0u);
    EXPECT_EQ(bus.openLists(), 0u);
}

TEST_F(HidLinkTest, EveryExchangeSearchesAnew)
{
    bus.addReader(reader);
    EXPECT_EQ(transceive({kGetSerNum}).result, 0);
    EXPECT_EQ(transceive({kGetSerNum}).result, 0);
    EXPECT_EQ(bus.listsTaken(), 2u);
    EXPECT_EQ(bus.opened().size(), 2u);
    EXPECT_EQ(bus.openHandles(), 0u);
}

TEST_F(HidLinkTest, TransportFailuresLeaveTheCallersOutputsUntouched)
{
    struct Case {
        const char* what;
        void (*arrange)(sim::HidTestBus&, sim::VirtualReader&);
        int result;
        std::size_t inputRequests;
    };
    const Case cases[] = {
        {"list refused", [](sim::HidTestBus& b, sim::VirtualReader&) { b.refuseList(true); }, 800016, 0},
        {"no reader", [](sim::HidTestBus& b, sim::VirtualReader&) {
             b.addDevice(0x046D, 0xC077);
             b.addUnopenable();
         }, 800018, 0},
        {"set feature fails", [](sim::HidTestBus& b, sim::VirtualReader& r) {
             b.addReader(r);
             b.failNextSetFeature(31);
         }, 900031, 0},
        {"get feature fails", [](sim::HidTestBus& b, sim::VirtualReader& r) {
             b.addReader(r);
             b.failNextGetFeature(1167);
         }, 901167, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::VirtualReader r;
        sim::HidTestBus b;
        c.arrange(b, r);
        HidLink l(b);
        std::array<std::uint8_t, 242> data;
        data.fill(kUntouched);
        int length = -7;
        std::uint8_t frameError = 0x55;
        EXPECT_EQ(l.ReaderTransceive(0x00, Bytes{kGetSerNum}, data, length, frameError), c.result);
        EXPECT_EQ(length, -7);
        EXPECT_EQ(frameError, 0x00);
        EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::uint8_t v) { return v == kUntouched; }));
        EXPECT_EQ(b.inputRequests().size(), c.inputRequests);
        EXPECT_EQ(b.openHandles(), 0u);
        EXPECT_EQ(b.openLists(), 0u);
    }
}

TEST_F(HidLinkTest, ReplyChecksGiveTheirResultsAndOutputs)
{
    Bytes lenTooLong = frame(0xAA, 0x00, Bytes(243, 0x11), 0xBB);  // LEN 244
    Bytes lenZero = {0xAA, 0x00, 0x00, 0x00, 0xBB};
    Bytes badBcc = frame(0xAA, 0x00, {0x01, 0x02}, 0xBB);
    badBcc[badBcc.size() - 2] ^= 0xFF;
    Bytes fullest = frame(0xAA, 0x00, Bytes(242, 0x33), 0xBB);  // LEN 243, 248 bytes

    struct Case {
        const char* what;
        Bytes reply;
        int result;
        std::uint8_t frameError;
        int replyLength;
        Bytes copied;  // the destination's first bytes afterwards
    };
    const std::vector<Case> cases = {
        {"AA...BB success", frame(0xAA, 0x00, {0x10, 0x20}, 0xBB), 0, 0x00, 2, {0x10, 0x20, kUntouched}},
        {"02...03 success", frame(0x02, 0x00, {0x10, 0x20}, 0x03), 0, 0x00, 2, {0x10, 0x20, kUntouched}},
        {"status only", frame(0xAA, 0x00, {}, 0xBB), 0, 0x00, 0, {kUntouched}},
        {"AA...03", frame(0xAA, 0x00, {0x10}, 0x03), 1, 0x07, 0, {kUntouched}},
        {"02...BB", frame(0x02, 0x00, {0x10}, 0xBB), 1, 0x07, 0, {kUntouched}},
        {"unknown start", frame(0x55, 0x00, {0x10}, 0xBB), 1, 0x07, 0, {kUntouched}},
        {"LEN 00", lenZero, 1, 0x07, 0, {kUntouched}},
        {"LEN 244", lenTooLong, 1, 0x07, 0, {kUntouched}},
        {"wrong BCC", badBcc, 2, 0x00, 0, {kUntouched}},
        {"failure 83", frame(0xAA, 0x01, {0x83}, 0xBB), 1, 0x00, 0, {0x83, kUntouched}},
        {"status 90", frame(0xAA, 0x90, {0x44}, 0xBB), 0x90, 0x00, 0, {0x44, kUntouched}},
        {"LEN 243", fullest, 0, 0x00, 242, Bytes(242, 0x33)},
    };
    bus.addReader(reader);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reader.scriptReply(c.reply);
        Outcome out = transceive({kGetSerNum});
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.frameError, c.frameError);
        EXPECT_EQ(out.replyLength, c.replyLength);
        EXPECT_TRUE(std::equal(c.copied.begin(), c.copied.end(), out.data.begin()));
    }
}

TEST_F(HidLinkTest, RequestsAtTheLimitsOfOneReport)
{
    bus.addReader(reader);
    EXPECT_EQ(transceive(Bytes(244, 0x01)).result, 10);
    EXPECT_EQ(transceive(Bytes{}).result, 10);
    EXPECT_EQ(bus.listsTaken(), 0u);

    // The largest request fills the 248 frame bytes exactly.
    Bytes largest(243, 0x42);
    largest[0] = 0x84;
    transceive(largest);
    ASSERT_EQ(bus.outputReports().size(), 1u);
    const sim::Report& sent = bus.outputReports()[0];
    EXPECT_EQ(sent[6], 248);
    EXPECT_EQ(sent[7], 0);
    EXPECT_EQ(sent[8], 0xAA);
    EXPECT_EQ(sent[10], 243);
    EXPECT_EQ(sent[255], 0xBB);
    ASSERT_EQ(reader.requests().size(), 1u);
    EXPECT_EQ(reader.requests()[0].size(), 248u);

    // A shorter frame after it carries nothing of the longer one.
    transceive({kGetSerNum});
    ASSERT_EQ(bus.outputReports().size(), 2u);
    sim::Report expected{};
    const Bytes head = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0xAA, 0x00, 0x01, 0x83, 0x82, 0xBB};
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(bus.outputReports()[1], expected);
}

}  // namespace
