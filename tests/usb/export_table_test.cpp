// The export tables of the two 32-bit DLLs of the win32 build: usb/tavi.dll and usb.dll.
// Names undecorated, ordinals fixed, and the procedures themselves stdcall (their symbols
// carry the callee-cleaned byte count).
#include "tests/support/commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Export {
    int ordinal;
    int argumentBytes;
};

void expectExports(const fs::path& dll, const std::map<std::string, Export>& expected)
{
    if (!fs::exists(dll)) GTEST_SKIP() << dll << " is not built (build the win32 preset first)";
    std::map<std::string, int> table = test_support::win32ExportTable(dll);
    EXPECT_EQ(table.size(), expected.size());
    std::string symbols = test_support::runCommand("i686-w64-mingw32-nm '" + dll.string() + "'");
    for (const auto& [name, e] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(table.count(name)) << "not exported";
        EXPECT_EQ(table[name], e.ordinal);
        std::string stdcallSymbol = " _" + name + "@" + std::to_string(e.argumentBytes) + "\n";
        EXPECT_NE(symbols.find(stdcallSymbol), std::string::npos) << "no" << stdcallSymbol;
    }
    for (const auto& [name, ordinal] : table) EXPECT_EQ(name.find('@'), std::string::npos) << name;
}

TEST(Win32ExportTable, TaviUsbBuild)
{
    const char* names[] = {
        "GetRecData", "MF_Request", "MF_Anticoll", "MF_Select", "MF_Halt", "SetDeviceAddress",
        "SetBandrate", "SetSerNum", "TYPEB_SFZSNR", "GetSerNum", "ControlLED", "ControlBuzzer",
        "GetVersionNum", "TypeB_Request", "Type_B", "MF_Restore", "MF_Getsnr",
        "ISO15693_WriteUserInfo", "MF_Read", "MF_Write", "MF_InitValue", "MF_Dec", "MF_Inc",
        "ISO15693_Read", "ISO15693_Write", "ISO15693_Lock", "TypeB_TransCOS",
        "MF_TypeATransCOSCmd", "ISO15693_TransCOSCmd", "ISO15693_GetSysInfo",
        "ISO15693_GetMulSecurity", "ISO15693_Inventory", "ISO15693_StayQuiet", "ISO15693_Select",
        "ISO15693_ResetToReady", "ISO15693_LockAFI", "ISO15693_LockDSFID", "ISO15693_WriteAFI",
        "ISO15693_WriteDSFID", "UL_HLRead", "UL_HLWrite", "UL_Request",
    };
    const int arguments[] = {1, 2, 2, 1, 0, 2, 2, 2, 4, 1, 3, 3, 1, 1, 1, 3, 4, 3, 5, 5, 4,
                             4, 4, 5, 5, 4, 3, 3, 3, 3, 5, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 2};
    static_assert(std::size(names) == 42 && std::size(arguments) == 42);
    std::map<std::string, Export> expected;
    for (int i = 0; i < 42; ++i) expected[names[i]] = {i + 1, 4 * arguments[i]};
    expectExports(fs::path(READER_WIN32_BUILD_DIR) / "bin" / "usb" / "tavi.dll", expected);
}

TEST(Win32ExportTable, UsbLibrary)
{
    expectExports(fs::path(READER_WIN32_BUILD_DIR) / "bin" / "usb.dll",
                  {{"hidWriteData", {1, 12}}, {"hidReadData", {2, 12}}});
}

}  // namespace
