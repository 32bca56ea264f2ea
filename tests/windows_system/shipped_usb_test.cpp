// The shipped usb.dll (bin/) meeting the virtual reader through SetupAPI and the HID class
// driver, as the stand-ins serve them, and the USB build of tavi (bin/usb/) on top of it:
// tavi.dll loads "USB.dll" by name, which is the usb.dll this program loaded.
#include "standins.h"
#include "tavi_usb.h"
#include "usb.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using standins::control;
using standins::lastReplyData;
using test_support::Buffers;
using test_support::Bytes;
using test_support::hex;

// usb.dll and tavi.dll stay loaded for the whole suite, and usb.dll is loaded first. A test below
// checks that tavi.dll's by-name load of "USB.dll" reached this module.
class ShippedUsbDll : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        usb = LoadLibraryA(standins::inBin("usb.dll").c_str());
        tavi = LoadLibraryA(standins::inBin("usb\\tavi.dll").c_str());
    }

    void SetUp() override
    {
        ASSERT_NE(usb, nullptr) << standins::inBin("usb.dll");
        ASSERT_NE(tavi, nullptr) << standins::inBin("usb\\tavi.dll");
        // Reset before each test, so the request log, the reader and the field begin the same way
        // every time.
        control("reset");
    }

    static inline HMODULE usb = nullptr;
    static inline HMODULE tavi = nullptr;
};

TEST_F(ShippedUsbDll, WriteAndReadCarryAFrameToTheReaderAndItsReplyBack)
{
    auto write = reinterpret_cast<hidWriteDataProc>(reinterpret_cast<void*>(GetProcAddress(usb, "hidWriteData")));
    auto read = reinterpret_cast<hidReadDataProc>(reinterpret_cast<void*>(GetProcAddress(usb, "hidReadData")));
    ASSERT_TRUE(write && read);
    Bytes frame = test_support::usbFrame(0x83);  // GetSerNum
    Buffers out;
    // With a reader present, the write reports every byte of the frame accepted.
    ASSERT_EQ(write(0, static_cast<int>(frame.size()), frame.data()), static_cast<int>(frame.size()));
    EXPECT_EQ(control("requests"), test_support::hexOf(frame));
    Bytes reply = hex(control("last reply"));
    // Of the 248 bytes asked for, read delivers exactly the last reply's length and stops; the
    // next byte keeps its fill.
    ASSERT_EQ(read(0, 248, out.a.data()), static_cast<int>(reply.size()));
    EXPECT_EQ(standins::first(out.a, reply.size()), reply);
    EXPECT_EQ(out.a[reply.size()], test_support::kUntouched);

    control("reader unplug");
    // Fresh buffers, so the untouched check below covers only the reads made after the unplug.
    out = Buffers();
    EXPECT_EQ(write(0, static_cast<int>(frame.size()), frame.data()), 0) << "no reader: nothing accepted";
    EXPECT_EQ(read(0, 248, out.a.data()), 0);
    EXPECT_TRUE(out.untouched());
    // No interface handle is left open after the failed write and read.
    EXPECT_EQ(control("handles"), "0");
}

TEST_F(ShippedUsbDll, TaviUsbBuildReadsTheReaderAndAMifareClassicCard)
{
    auto getSerNum = standins::procedure<decltype(::GetSerNum)>(tavi, "GetSerNum");
    auto read = standins::procedure<decltype(::MF_Read)>(tavi, "MF_Read");
    ASSERT_TRUE(getSerNum && read);

    Buffers out;
    ASSERT_EQ(getSerNum(out.a.data()), 0);
    EXPECT_EQ(standins::first(out.a, 9), hex("00 1020304050607080"));
    EXPECT_EQ(standins::first(out.a, 9), lastReplyData());
    // GetModuleHandleA looks up an already-loaded module by base name. Equality with usb shows
    // tavi.dll's load resolved to the shipped usb.dll.
    EXPECT_EQ(GetModuleHandleA("USB.dll"), usb) << "tavi.dll used the shipped usb.dll";

    control("field empty");
    control("field add classic1k 11223344");
    // Clearing the log leaves only the MF_Read frame to compare.
    control("requests clear");
    out = Buffers();
    std::copy_n(hex("FFFFFFFFFFFF").begin(), 6, out.b.begin());
    // As in function.dll, the third argument is sent before the second: (0x00, 4, 1) goes out as
    // 00 01 04.
    ASSERT_EQ(read(0x00, 4, 1, out.b.data(), out.a.data()), 0);
    EXPECT_EQ(control("requests"), test_support::hexOf(test_support::usbFrame(0x20, hex("00 01 04 FFFFFFFFFFFF"))));
    Bytes reply = lastReplyData();
    // One block is asked for, so the reply data is the four-byte serial number plus 16 bytes.
    ASSERT_EQ(reply.size(), 4u + 16u);
    EXPECT_EQ(standins::first(out.b, 4), hex("11223344"));
    EXPECT_EQ(standins::first(out.a, 16), Bytes(reply.begin() + 4, reply.end()));
}

}  // namespace
