// The shipped function.dll (bin/) meeting the virtual reader through SetupAPI and the HID
// class driver, as the stand-ins serve them: the search over the device list, the feature
// reports, and a reader that goes away.
#include "function.h"
#include "standins.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>

namespace {

using standins::control;
using standins::lastReplyData;
using test_support::Buffers;
using test_support::Bytes;
using test_support::hex;

// Result when the search over the device list ends without a reader: the reader is held by another
// program or unplugged, as in the rows below.
constexpr int kNoReader = 800018;
// Result when the reader vanishes between request and reply: 900000 plus the system error, so
// 900000 + 1167 = 901167.
constexpr int kGoneMidExchange = 900000 + ERROR_DEVICE_NOT_CONNECTED;

// function.dll is loaded once for the whole suite and not freed here. Every test starts with
// control("reset"), so reader, field and request state from one test never reaches the next.
class ShippedFunctionDll : public ::testing::Test {
protected:
    // A failed load leaves dll null. SetUp then fails each test, naming the path, instead of
    // calling into a null module.
    static void SetUpTestSuite() { dll = LoadLibraryA(standins::inBin("function.dll").c_str()); }

    void SetUp() override
    {
        ASSERT_NE(dll, nullptr) << standins::inBin("function.dll");
        control("reset");
    }

    template <class F>
    static F* procedure(const char* name)
    {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A missing export is reported by name and comes back as null.
        F* found = standins::procedure<F>(dll, name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static inline HMODULE dll = nullptr;
};

TEST_F(ShippedFunctionDll, GetSerNumGivesTheReadersAddressAndSerialNumber)
{
    auto getSerNum = procedure<decltype(::GetSerNum)>("GetSerNum");
    Buffers out;
    ASSERT_EQ(getSerNum(out.a.data()), 0);
    // The reader logged exactly one request, the GetSerNum frame, so the DLL sent nothing else
    // during its search.
    EXPECT_EQ(control("requests"), "AA00018382BB");
    // Nine bytes arrive: the reader's address byte, then its eight-byte serial number, equal to
    // the data of its last reply. Byte 9 staying untouched shows nothing was written past them.
    EXPECT_EQ(standins::first(out.a, 9), hex("00 1020304050607080"));
    EXPECT_EQ(standins::first(out.a, 9), lastReplyData());
    EXPECT_EQ(out.a[9], test_support::kUntouched);
}

TEST_F(ShippedFunctionDll, MifareClassicReadGivesTheCardSerialNumberAndItsBlocks)
{
    control("field empty");
    control("field add classic1k 11223344");
    auto read = procedure<decltype(::MF_Read)>("MF_Read");
    Buffers out;
    // MF_Read's fourth argument carries the six-byte key in and gets the four-byte card serial
    // number back, so the key must be copied into out.b before the call.
    std::copy_n(hex("FFFFFFFFFFFF").begin(), 6, out.b.begin());  // key A in, serial number out
    // The frame sent puts the third argument before the second. (0x00, 0, 4) goes out as data 00
    // 04 00, then the key.
    ASSERT_EQ(read(0x00, 0, 4, out.b.data(), out.a.data()), 0);
    EXPECT_EQ(control("requests"), test_support::hexOf(test_support::usbFrame(0x20, hex("00 04 00 FFFFFFFFFFFF"))));
    Bytes reply = lastReplyData();
    // The reply data is the four-byte serial number followed by four 16-byte blocks: 4 + 64 bytes.
    ASSERT_EQ(reply.size(), 4u + 64u);
    EXPECT_EQ(standins::first(out.b, 4), hex("11223344"));
    EXPECT_EQ(standins::first(out.a, 64), Bytes(reply.begin() + 4, reply.end()));
    // Bytes 54 to 63 are the last ten bytes of block 3 (bytes 48 to 63), the sector's trailer as
    // the card was added.
    EXPECT_EQ(Bytes(out.a.begin() + 54, out.a.begin() + 64), hex("FF078069 FFFFFFFFFFFF")) << "block 3, the trailer";
}

TEST_F(ShippedFunctionDll, Iso15693InventoryGivesTheTagsInTheField)
{
    control("field empty");
    control("field add iso15693 0102030405060708");
    control("field add iso15693 1112131415161718");
    auto inventory = procedure<decltype(::ISO15693_Inventory)>("ISO15693_Inventory");
    Buffers out;
    // The first pointer gets a frame-error byte. The second gets the reply data, starting with the
    // tag count.
    ASSERT_EQ(inventory(out.b.data(), out.a.data()), 0);
    EXPECT_EQ(out.b[0], 0x00) << "no frame error";
    Bytes reply = lastReplyData();
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0], 2) << "tag count";
    EXPECT_EQ(standins::first(out.a, reply.size()), reply);
    // Only reply.size() bytes are copied out; the byte after them must keep its fill.
    EXPECT_EQ(out.a[reply.size()], test_support::kUntouched);
}

// The search passes over what it cannot open and what has other ids; without a reader it
// ends in 800018, with the caller's buffers untouched. Every interface opened is closed.
TEST_F(ShippedFunctionDll, SearchPassesOverTheHeldDeviceAndOtherIds)
{
    struct Row {
        const char* what;
        const char* command;
        int result;
    };
    // The first row runs with no command. The reset list already places the reader after devices
    // the search must skip, and the call succeeds.
    const Row rows[] = {
        {"the reader after a keyboard the system holds, devices of other ids, one without ids", nullptr, 0},
        {"the reader held by another program", "reader hold", kNoReader},
        {"the reader unplugged", "reader unplug", kNoReader},
    };
    auto getSerNum = procedure<decltype(::GetSerNum)>("GetSerNum");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        control("reset");
        if (row.command) control(row.command);
        Buffers out;
        EXPECT_EQ(getSerNum(out.a.data()), row.result);
        // On success the nine bytes match the reply. On failure both buffers must be entirely
        // untouched.
        if (row.result == 0) EXPECT_EQ(standins::first(out.a, 9), lastReplyData());
        else EXPECT_TRUE(out.untouched());
        // A handle count of "0" after each row shows every interface the search opened was closed,
        // whether or not it found the reader.
        EXPECT_EQ(control("handles"), "0");
    }
}

// The reader takes the request and is unplugged before its reply is fetched: 900000 + the
// system's error, the caller's buffers untouched, the handle closed; the next call finds no
// reader.
TEST_F(ShippedFunctionDll, ReaderGoneMidExchangeGivesTheSystemErrorAndTouchesNothing)
{
    auto getSerNum = procedure<decltype(::GetSerNum)>("GetSerNum");
    auto inventory = procedure<decltype(::ISO15693_Inventory)>("ISO15693_Inventory");
    struct Row {
        const char* what;
        // Both procedure pointers are passed in, so each row's lambda can stay captureless and
        // convert to this plain function pointer.
        int (*call)(decltype(getSerNum), decltype(inventory), Buffers&);
    };
    const Row rows[] = {
        {"GetSerNum (the data buffer handed to the exchange)",
         [](auto getSerNum, auto, Buffers& out) { return getSerNum(out.a.data()); }},
        {"ISO15693_Inventory (the data copied after the exchange)",
         [](auto, auto inventory, Buffers& out) {
             // Starting at 0x55 shows that ISO15693_Inventory writes 00 into the frame-error byte
             // even when the exchange fails.
             unsigned char cardNumber = 0x55;
             int result = inventory(&cardNumber, out.a.data());
             EXPECT_EQ(cardNumber, 0x00) << "no frame error";
             return result;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        control("reset");
        // This makes the reader take the next request and then go away before its reply is
        // fetched.
        control("script unplug");
        Buffers out;
        EXPECT_EQ(row.call(getSerNum, inventory, out), kGoneMidExchange);
        EXPECT_TRUE(out.untouched());
        // A logged request proves the failure came after the write, not from the search.
        EXPECT_NE(control("requests"), "") << "the reader took the request";
        EXPECT_EQ(control("handles"), "0");
        // A second call searches again, finds no reader, and still writes nothing.
        EXPECT_EQ(getSerNum(out.a.data()), kNoReader);
        EXPECT_TRUE(out.untouched());
    }
}

}  // namespace
