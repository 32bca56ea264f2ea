// function.dll under wine64, loaded as a host program loads it. Wine's SetupAPI lists no
// reader, so every exchange ends in 800018 without touching the caller's buffers; the
// argument checks answer before any exchange.
#include "function.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

namespace {

// Builds the path from the running program's own full path, cut after its last backslash or slash,
// so the DLL is found beside the test executable whatever the working directory; with no
// separator, npos + 1 wraps to 0 and only the file name remains.
std::string besideThisProgram(const char* file)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of("\\/") + 1) + file;
}

class FunctionDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        dll = LoadLibraryA(besideThisProgram("function.dll").c_str());
        // A failed load ends the test here and leaves dll null, so TearDown frees nothing.
        ASSERT_NE(dll, nullptr);
    }
    void TearDown() override
    {
        if (dll) FreeLibrary(dll);
    }
    template <class F>
    F* procedure(const char* name)
    {
        // GetProcAddress returns a generic procedure pointer, so it is cast through void* to the
        // exported signature; an unknown name gives null, which each test checks before calling.
        return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    }
    HMODULE dll = nullptr;
};

TEST_F(FunctionDll, WithoutAReaderEveryExchangeGives800018AndTouchesNothing)
{
    auto getSerNum = procedure<decltype(::GetSerNum)>("GetSerNum");
    auto read = procedure<decltype(::ISO15693_Read)>("ISO15693_Read");
    auto typeB = procedure<decltype(::Type_B)>("Type_B");
    ASSERT_TRUE(getSerNum && read && typeB);
    // One entry point answers to both names and to ordinal 45.
    EXPECT_EQ(reinterpret_cast<void*>(typeB), reinterpret_cast<void*>(GetProcAddress(dll, "TypeB_Request")));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(45))), reinterpret_cast<void*>(typeB));

    std::array<unsigned char, 256> data;
    // EE in every byte makes any write by an export visible afterwards.
    data.fill(0xEE);
    std::array<unsigned char, 8> uid = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(getSerNum(data.data()), 800018);
    EXPECT_EQ(read(0x22, 0, 1, uid.data(), data.data()), 800018);
    EXPECT_EQ(typeB(data.data()), 800018);
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](unsigned char v) { return v == 0xEE; }));
}

TEST_F(FunctionDll, ArgumentChecksComeFirst)
{
    auto readUserData = procedure<decltype(::ReadUserData)>("ReadUserData");
    auto writeUserData = procedure<decltype(::WriteUserData)>("WriteUserData");
    auto restore = procedure<decltype(::MF_Restore)>("MF_Restore");
    ASSERT_TRUE(readUserData && writeUserData && restore);
    std::array<unsigned char, 256> data;
    data.fill(0xEE);
    // 600 + 41 = 641 runs one byte past the end of the user data area, so both calls answer 10;
    // the refused read leaves the buffer alone while the refused write puts 91 in its first byte.
    EXPECT_EQ(readUserData(600, 41, data.data()), 10);
    EXPECT_EQ(data[0], 0xEE);
    EXPECT_EQ(writeUserData(640, 1, data.data()), 10);
    EXPECT_EQ(data[0], 0x91);
    // A count of 241 and a negative count are both refused with 10 before any exchange.
    EXPECT_EQ(restore(0, 241, data.data()), 10);
    EXPECT_EQ(restore(0, -1, data.data()), 10);
}

TEST_F(FunctionDll, WriteUserInfoPollsForAboutOneSecond)
{
    auto writeUserInfo = procedure<decltype(::WriteUserInfo)>("WriteUserInfo");
    ASSERT_NE(writeUserInfo, nullptr);
    std::array<unsigned char, 4> data = {1, 2, 3, 0xEE};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(writeUserInfo(0, 3, data.data()), 800018);
    auto took = std::chrono::steady_clock::now() - start;
    // The upper bound leaves room for the slowness of running under wine.
    EXPECT_GE(took, std::chrono::milliseconds(950));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
}

}  // namespace
