// The HID feature-report link against the virtual reader's test bus, on the path the
// function library runs: its exports over the link (GetSerNum copies the reply data after
// any status, ISO15693_Inventory hands back the frame-error byte), and the link's own
// exchange for the request limits.
#include "include/function.h"
#include "operations/function/exchange.h"
#include "operations/function/reply_lengths.h"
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
using test_support::kUntouched;

// The command byte GetSerNum sends; it is the 83 in the one-report request head both tests compare
// against.
constexpr std::uint8_t kGetSerNum = 0x83;

// Builds a proper frame from address 00, then overwrites its first and last bytes, so a case can
// put any start and end byte around it, such as 55 with BB or AA with 03.
Bytes frame(std::uint8_t start, std::uint8_t status, Bytes data, std::uint8_t end)
{
    Bytes bytes = reader::buildFrame(reader::Carrier::Usb, 0x00, status, data);
    bytes.front() = start;
    bytes.back() = end;
    return bytes;
}

struct Outcome {
    int result;
    int replyLength;  // BufferLength
    std::array<std::uint8_t, 256> data;
};

// GetSerNum over `bus`: its result, BufferLength and data buffer.
Outcome getSerNum(sim::HidTestBus& bus)
{
    // Every byte starts as kUntouched, so a test can see exactly how far the export wrote.
    Outcome out{};
    out.data.fill(kUntouched);
    // The library's exchanges use this bus only while it is set; it is cleared afterwards, so no
    // later call reaches a bus the test has destroyed.
    reader::ops::useHidBus(&bus);
    out.result = GetSerNum(out.data.data());
    out.replyLength = reader::ops::GetBufferLength();
    reader::ops::useHidBus(nullptr);
    return out;
}

// ISO15693_Inventory over `bus`: its result and the frame-error byte.
std::pair<int, std::uint8_t> inventory(sim::HidTestBus& bus)
{
    std::array<std::uint8_t, 256> data;
    // Starts as 55 so that a written 00 shows; even transport failures are expected to leave 00
    // here.
    std::uint8_t frameError = 0x55;
    reader::ops::useHidBus(&bus);
    int result = ISO15693_Inventory(&frameError, data.data());
    reader::ops::useHidBus(nullptr);
    return {result, frameError};
}

bool untouched(const std::array<std::uint8_t, 256>& data)
{
    return std::all_of(data.begin(), data.end(), [](std::uint8_t v) { return v == kUntouched; });
}

class HidLinkTest : public ::testing::Test {
protected:
    Outcome transceive() { return getSerNum(bus); }

    sim::VirtualReader reader;
    sim::HidTestBus bus;
};

TEST_F(HidLinkTest, GetSerNumTravelsInExactReportsAndCopiesTheSerialNumber)
{
    bus.addReader(reader);
    Outcome out = transceive();

    ASSERT_EQ(bus.outputReports().size(), 1u);
    sim::Report expected{};
    // Report ID 01, the frame length 6 as two bytes at 6 and 7, then AA 00 01 83 82 BB: start,
    // address 00, LEN 01, command 83, check byte 00 xor 01 xor 83 = 82, end; the rest of the
    // report stays zero.
    const Bytes head = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0xAA, 0x00, 0x01, 0x83, 0x82, 0xBB};
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(bus.outputReports()[0], expected);

    ASSERT_EQ(bus.inputRequests().size(), 1u);
    sim::Report asked{};
    asked[0] = 0x02;
    EXPECT_EQ(bus.inputRequests()[0], asked);

    EXPECT_EQ(out.result, 0);
    // Nine bytes reach the caller: the reader's address, then the serial number; byte 9 stays
    // untouched.
    EXPECT_EQ(out.replyLength, 9);
    auto serial = reader.serialNumber();
    EXPECT_EQ(out.data[0], reader.address());
    EXPECT_TRUE(std::equal(serial.begin(), serial.end(), out.data.begin() + 1));
    EXPECT_EQ(out.data[9], kUntouched);

    EXPECT_EQ(bus.openHandles(), 0u);
    EXPECT_EQ(bus.openLists(), 0u);
    EXPECT_EQ(inventory(bus).second, 0x00);  // no frame error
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

    Outcome out = transceive();
    EXPECT_EQ(out.result, 0);
    // Device 0, which cannot be opened, is absent. Devices 1 to 4 are opened and passed over for
    // their ids, including the reader under a wrong vendor and a wrong product. The search stops
    // at the first match, so the second reader is never opened.
    EXPECT_EQ(bus.opened(), (std::vector<std::size_t>{1, 2, 3, 4, first}));
    // The same reader sits under three entries, yet only the one with the right ids gets the
    // request.
    EXPECT_EQ(reader.requests().size(), 1u);
    EXPECT_TRUE(second.requests().empty());
    EXPECT_EQ(bus.openHandles(), 0u);
    EXPECT_EQ(bus.openLists(), 0u);
}

TEST_F(HidLinkTest, EveryExchangeSearchesAnew)
{
    bus.addReader(reader);
    EXPECT_EQ(transceive().result, 0);
    EXPECT_EQ(transceive().result, 0);
    // Two exchanges take two device lists and two opens, so no handle is kept between calls.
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
    // A refused list or a missing reader gives an 8000xx code. A failed feature report gives
    // 900000 plus the platform's error, so 31 becomes 900031. Only the failed get feature has
    // already asked for input.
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
        {
            sim::VirtualReader r;
            sim::HidTestBus b;
            c.arrange(b, r);
            Outcome out = getSerNum(b);
            EXPECT_EQ(out.result, c.result);
            EXPECT_EQ(out.replyLength, 0);
            EXPECT_TRUE(untouched(out.data));
            EXPECT_EQ(b.inputRequests().size(), c.inputRequests);
            EXPECT_EQ(b.openHandles(), 0u);
            EXPECT_EQ(b.openLists(), 0u);
        }
        // A fresh bus and reader are arranged again, so ISO15693_Inventory meets the same failure
        // and not the state the GetSerNum call left behind.
        sim::VirtualReader r;
        sim::HidTestBus b;
        c.arrange(b, r);
        EXPECT_EQ(inventory(b), std::make_pair(c.result, std::uint8_t{0x00}));
    }
}

TEST_F(HidLinkTest, ReplyChecksGiveTheirResultsAndOutputs)
{
    // One data byte over the largest reply, whose LEN of 243 fills the 248 frame bytes.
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
    // Framing faults give 1 with frame error 07: wrong start or end bytes, LEN 00, or LEN above
    // 243. A wrong check byte gives 2 with no frame error. A status other than 00 becomes the
    // result, with its data still copied but BufferLength 0.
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
        // Scripted before each export, so GetSerNum and ISO15693_Inventory both meet the same
        // reply.
        reader.scriptReply(c.reply);
        Outcome out = transceive();
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.replyLength, c.replyLength);
        EXPECT_TRUE(std::equal(c.copied.begin(), c.copied.end(), out.data.begin()));
        reader.scriptReply(c.reply);
        EXPECT_EQ(inventory(bus), std::make_pair(c.result, c.frameError));
    }
}

TEST_F(HidLinkTest, RequestsAtTheLimitsOfOneReport)
{
    bus.addReader(reader);
    HidLink link{bus};
    // A request over 243 bytes, or an empty one, fails with 10 before the bus is searched, so no
    // device list is taken.
    EXPECT_EQ(link.exchange(0x00, Bytes(244, 0x01)).failure, 10);
    EXPECT_EQ(link.exchange(0x00, Bytes{}).failure, 10);
    EXPECT_EQ(bus.listsTaken(), 0u);

    // The largest request fills the 248 frame bytes exactly.
    Bytes largest(243, 0x42);
    largest[0] = 0x84;
    link.exchange(0x00, largest);
    ASSERT_EQ(bus.outputReports().size(), 1u);
    const sim::Report& sent = bus.outputReports()[0];
    // 243 request bytes plus start, address, LEN, check and end bytes make 248, written as the
    // length bytes F8 00; the end byte lands at 8 + 247 = 255, the report's last byte.
    EXPECT_EQ(sent[6], 248);
    EXPECT_EQ(sent[7], 0);
    EXPECT_EQ(sent[8], 0xAA);
    EXPECT_EQ(sent[10], 243);
    EXPECT_EQ(sent[255], 0xBB);
    ASSERT_EQ(reader.requests().size(), 1u);
    EXPECT_EQ(reader.requests()[0].size(), 248u);

    // A shorter frame after it carries nothing of the longer one.
    link.exchange(0x00, Bytes{kGetSerNum});
    ASSERT_EQ(bus.outputReports().size(), 2u);
    sim::Report expected{};
    const Bytes head = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0xAA, 0x00, 0x01, 0x83, 0x82, 0xBB};
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(bus.outputReports()[1], expected);
}

}  // namespace
