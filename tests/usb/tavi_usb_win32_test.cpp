// The Windows side of the USB build under wine64: tavi.dll loads "USB.dll" by name for each
// exchange and frees it again. Our usb.dll sits beside this program (the first place the
// system looks) and, with no reader present, accepts nothing.
#include "tavi_usb.h"
#include "usb.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

// usb\tavi.dll in this program's folder.
std::string taviDllPath()
{
    // Passing a null module asks for this executable's own path. The buffer starts zeroed, so a
    // failed call leaves an empty string rather than garbage.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of("\\/") + 1) + "usb\\tavi.dll";
}

// Each test takes its own reference to tavi.dll in SetUp and releases it in TearDown.
class TaviUsbDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        tavi = LoadLibraryA(taviDllPath().c_str());
        // A failed ASSERT in SetUp skips the test body. TearDown still runs and skips FreeLibrary,
        // because tavi stays null.
        ASSERT_NE(tavi, nullptr);
    }
    void TearDown() override
    {
        if (tavi) FreeLibrary(tavi);
    }
    template <class F>
    F procedure(HMODULE module, const char* name)
    {
        // Casting through void* turns GetProcAddress's generic procedure pointer into the exact
        // type F. A missing export comes back null, and the tests assert on that.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

    HMODULE tavi = nullptr;
};

TEST_F(TaviUsbDll, WithoutAReaderAnExchangeReadsLikeAShortWriteAndFreesUsbDll)
{
    // decltype of the declarations in tavi_usb.h gives each pointer exactly the signature the
    // header declares.
    auto getSerNum = procedure<decltype(&::GetSerNum)>(tavi, "GetSerNum");
    auto inventory = procedure<decltype(&::ISO15693_Inventory)>(tavi, "ISO15693_Inventory");
    auto getRecData = procedure<decltype(&::GetRecData)>(tavi, "GetRecData");
    ASSERT_NE(getSerNum, nullptr);
    ASSERT_NE(inventory, nullptr);
    ASSERT_NE(getRecData, nullptr);

    std::array<unsigned char, 64> data;
    // The 0xEE fill shows afterwards whether any exchange wrote into the buffer.
    data.fill(0xEE);
    // Both calls meet usb.dll's refusal to accept the frame. The test pins the result each
    // procedure gives for that, and the all_of check below shows neither call wrote into data.
    EXPECT_EQ(getSerNum(data.data()), 5);
    EXPECT_EQ(inventory(data.data(), data.data() + 1), 2);
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](unsigned char v) { return v == 0xEE; }));
    EXPECT_EQ(getRecData(5000), 0);
    // Nothing in this test loaded USB.dll itself, so a null handle here shows tavi.dll freed it
    // again after its exchanges.
    EXPECT_EQ(GetModuleHandleA("USB.dll"), nullptr);
}

TEST(UsbDll, WithoutAReaderWritesShortAndReadsNothing)
{
    HMODULE usb = LoadLibraryA("USB.dll");
    ASSERT_NE(usb, nullptr);
    auto write = reinterpret_cast<hidWriteDataProc>(reinterpret_cast<void*>(GetProcAddress(usb, "hidWriteData")));
    auto read = reinterpret_cast<hidReadDataProc>(reinterpret_cast<void*>(GetProcAddress(usb, "hidReadData")));
    ASSERT_NE(write, nullptr);
    ASSERT_NE(read, nullptr);
    // A complete six-byte frame, well under the 248-byte limit. A result of 0 therefore comes from
    // there being no reader, not from the frame's size.
    unsigned char frame[] = {0xAA, 0x00, 0x01, 0x83, 0x82, 0xBB};
    EXPECT_EQ(write(0, 6, frame), 0);
    std::array<unsigned char, 248> buffer;
    buffer.fill(0xEE);
    // Asking for a full 248-byte reply gets 0 bytes, and buffer[0] still holding 0xEE shows
    // nothing was delivered.
    EXPECT_EQ(read(0, 248, buffer.data()), 0);
    EXPECT_EQ(buffer[0], 0xEE);
    FreeLibrary(usb);
}

}  // namespace
