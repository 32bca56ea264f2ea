// The built usb.so, loaded by file name as the USB build and the tools load `usb`.
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

using namespace simtest;

namespace {

using WriteFn = int (*)(int, int, unsigned char*);
using ReadFn = int (*)(int, int, unsigned char*);
using ControlFn = int (*)(const char*, char*, int);

// Each test opens the library with dlopen, looks up its three exports and resets the reader
// through simUsbControl. TearDown closes the handle.
class UsbLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        openLibrary();
        // A refused reset would answer "<-1>" and stop the test here.
        ASSERT_EQ(control("reset"), "");
    }
    void openLibrary()
    {
        // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than at
        // the first call.
        handle = dlopen(SIM_USB_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        write = reinterpret_cast<WriteFn>(dlsym(handle, "hidWriteData"));
        read = reinterpret_cast<ReadFn>(dlsym(handle, "hidReadData"));
        controlFn = reinterpret_cast<ControlFn>(dlsym(handle, "simUsbControl"));
        ASSERT_TRUE(write && read && controlFn);
    }
    void TearDown() override
    {
        // The handle stays null when SetUp's dlopen failed, and dlclose is then skipped.
        if (handle) dlclose(handle);
    }

    // The answer text; "<-1>" for a refused command.
    std::string control(const std::string& command)
    {
        char out[4096];
        int n = controlFn(command.c_str(), out, sizeof out);
        // A negative count means the command was refused. Otherwise the first n characters of out
        // are the answer, so no terminator is relied on.
        return n < 0 ? "<-1>" : std::string(out, static_cast<std::size_t>(n));
    }

    // One exchange as the USB build makes it: write the frame, read up to 248 bytes.
    Bytes exchange(Bytes frame)
    {
        // A short write counts as no exchange: nothing is read and the result is empty.
        if (write(0, static_cast<int>(frame.size()), frame.data()) != static_cast<int>(frame.size())) return {};
        unsigned char buffer[248] = {};
        int n = read(0, sizeof buffer, buffer);
        // A negative read count is clamped, so it gives an empty result.
        return Bytes(buffer, buffer + std::max(n, 0));
    }

    void* handle = nullptr;
    WriteFn write = nullptr;
    ReadFn read = nullptr;
    ControlFn controlFn = nullptr;
};

TEST_F(UsbLibraryTest, ExchangesFramesWithOneReaderPerProcess)
{
    // LEN counts the status or command byte plus the data. Here 0A covers status 00 and nine data
    // bytes, and BCC 8A is the xor of 00, 0A and those ten bytes.
    EXPECT_EQ(hexOf(exchange(hex("AA 00 01 83 82 BB"))), "AA000A000010203040506070808ABB");
    // The default field: one Classic 1K card in transport state.
    Bytes block = exchange(usbFrame(0x20, hex("00 01 03 FFFFFFFFFFFF")));
    // LEN 15 is the status plus twenty data bytes: A1B2C3D4, the serial the default card also
    // gives for 0x25, followed by sixteen more bytes.
    EXPECT_EQ(hexOf(Bytes(block.begin(), block.begin() + 8)), "AA001500A1B2C3D4");
    EXPECT_EQ(hexOf(Bytes(block.begin() + 8, block.begin() + 24)), "000000000000FF078069FFFFFFFFFFFF");
    // The requests command lists every request frame since the last reset or clear, oldest first,
    // one hex line each.
    EXPECT_EQ(control("requests"), "AA00018382BB\n" + hexOf(usbFrame(0x20, hex("00 01 03 FFFFFFFFFFFF"))));
    EXPECT_EQ(control("last reply"), hexOf(block));
    EXPECT_EQ(control("requests clear"), "");
    EXPECT_EQ(control("requests"), "");

    // The read copies at most the count given, and a reply is handed out once.
    Bytes frame = hex("AA 00 01 83 82 BB");
    ASSERT_EQ(write(0, 6, frame.data()), 6);
    unsigned char small[5] = {};
    // Only the first five of the fifteen reply bytes fit. The second read returns 0, so the rest
    // of that reply is gone.
    EXPECT_EQ(read(0, 5, small), 5);
    EXPECT_EQ(hexOf(Bytes(small, small + 5)), "AA000A0000");
    EXPECT_EQ(read(0, 5, small), 0);
}

TEST_F(UsbLibraryTest, FieldCommandsChangeTheCards)
{
    EXPECT_EQ(control("field empty"), "");
    // With no card in the field, 0x25 52 00 gets status 01 with data 83.
    EXPECT_EQ(exchange(usbFrame(0x25, hex("52 00"))), hex("AA 00 02 01 83 80 BB"));
    EXPECT_EQ(control("field add classic4k 0A0B0C0D"), "");
    EXPECT_EQ(control("field add classic1k 01 02 03 04"), "");
    // Hex digits 6 to 17 are bytes 3 to 8: status 00, then 01 and the serial of the card added
    // first. The spaced serial was accepted.
    EXPECT_EQ(hexOf(exchange(usbFrame(0x25, hex("52 00")))).substr(6, 12), "00010A0B0C0D");
    // Each of these is refused: a short or missing serial, an unknown card type, script words with
    // missing or malformed arguments, an unknown word and empty text.
    for (const char* bad : {"field add classic1k 010203", "field add classic1k", "field add mifare 01020304",
                            "script failure", "script failure 1234", "script toolong x", "script toolong",
                            "fly", "script reply 0", ""})
        EXPECT_EQ(control(bad), "<-1>") << bad;
    // A null command with no buffer also returns -1.
    EXPECT_EQ(controlFn(nullptr, nullptr, 0), -1);
}

TEST_F(UsbLibraryTest, ScriptedFaultsComeBackThroughTheReads)
{
    const Bytes request = hex("AA 00 01 83 82 BB");
    control("script noreply");
    EXPECT_EQ(exchange(request), Bytes{});
    control("script reply AA 00 02 00 99 9B BB");
    EXPECT_EQ(hexOf(exchange(request)), "AA000200999BBB");
    control("script foreign 05");
    // The foreign script puts 05 in the address byte and keeps the frame valid: 8A xor 05 gives
    // BCC 8F.
    EXPECT_EQ(hexOf(exchange(request)), "AA050A000010203040506070808FBB");
    control("script wrongbcc");
    // Only the BCC differs: 75, the complement of 8A.
    EXPECT_EQ(hexOf(exchange(request)), "AA000A0000102030405060708075BB");
    control("script failure 8C");
    // Status 01 with data 8C; the BCC is 00^02^01^8C = 8F.
    EXPECT_EQ(hexOf(exchange(request)), "AA0002018C8FBB");
    control("script status 80");
    // Status 80 with no data, so LEN is 01 and the BCC is 81.
    EXPECT_EQ(hexOf(exchange(request)), "AA00018081BB");
    control("script toolong 300");
    // The scripted reply is 300 bytes, which is 600 hex digits, but the read hands out only the
    // 248 its buffer holds.
    EXPECT_EQ(exchange(request).size(), 248u);  // what the read buffer holds
    EXPECT_EQ(control("last reply").size(), 600u);

    // The seven exchanges above are each recorded. Of the two writes below, only the read-nothing
    // one adds an entry, so eight lines result.
    control("script shortwrite");
    Bytes frame = request;
    EXPECT_EQ(write(0, 6, frame.data()), 5);
    control("script readnothing");
    ASSERT_EQ(write(0, 6, frame.data()), 6);
    unsigned char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    // The write went through, but the read returns 0 and leaves the EE fill untouched.
    EXPECT_EQ(read(0, 16, buffer), 0);
    EXPECT_EQ(buffer[0], 0xEE);
    // The short write exchanged nothing; the read-nothing one did.
    EXPECT_EQ(control("requests"), "AA00018382BB\nAA00018382BB\nAA00018382BB\nAA00018382BB\nAA00018382BB\nAA00018382BB\nAA00018382BB\nAA00018382BB");
}

// The USB build loads and frees the library around every exchange: the reader lives on.
TEST_F(UsbLibraryTest, ReaderOutlivesUnloadingTheLibrary)
{
    exchange(usbFrame(0x84, hex("00 01 5A")));
    // The failure scripted before dlclose answers the first exchange after reopening and then is
    // spent. The next 0x85 returns 5A, the byte sent with 0x84 before the unload.
    control("script failure 83");
    dlclose(handle);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    EXPECT_EQ(exchange(usbFrame(0x85, hex("00 01"))), hex("AA 00 02 01 83 80 BB"));
    EXPECT_EQ(exchange(usbFrame(0x85, hex("00 01"))), hex("AA 00 02 00 5A 58 BB"));
}

TEST_F(UsbLibraryTest, ControlAnswersAreCutToTheCallersBuffer)
{
    exchange(hex("AA 00 01 83 82 BB"));
    char out[8];
    // The answer is cut to seven characters plus a terminator in eight bytes, and the call returns
    // 7.
    EXPECT_EQ(controlFn("last reply", out, sizeof out), 7);
    EXPECT_STREQ(out, "AA000A0");
}

TEST_F(UsbLibraryTest, FieldFromTheEnvironment)
{
    ASSERT_EQ(setenv("READER_SIM_FIELD", "classic1k 11223344; classic4k 55667788", 1), 0);
    control("reset");
    // READER_SIM_FIELD is read on reset, with cards separated by ';'. Digits 8 to 17 show the byte
    // after the status and the first listed card's serial.
    EXPECT_EQ(hexOf(exchange(usbFrame(0x25, hex("52 00")))).substr(8, 10), "0111223344");
    ASSERT_EQ(setenv("READER_SIM_FIELD", "empty", 1), 0);
    control("reset");
    // The value "empty" gives the same no-card reply as "field empty".
    EXPECT_EQ(exchange(usbFrame(0x25, hex("52 00"))), hex("AA 00 02 01 83 80 BB"));
    unsetenv("READER_SIM_FIELD");
    control("reset");
    // With the variable unset, reset restores the default card A1B2C3D4.
    EXPECT_EQ(hexOf(exchange(usbFrame(0x25, hex("52 00")))).substr(8, 10), "00A1B2C3D4");
}

}  // namespace
