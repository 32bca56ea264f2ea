// The export table of the win64 build's function.dll: undecorated names, ordinals in the
// alphabetical order of the names with 4 to 8 left to the COM server, and each of the two
// name pairs on one entry point.
#include "tests/support/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Win64ExportTable, FunctionDll)
{
    fs::path dll = fs::path(READER_WIN64_BUILD_DIR) / "bin" / "function.dll";
    if (!fs::exists(dll)) GTEST_SKIP() << dll << " is not built (build the win64 preset first)";
    const std::map<std::string, int> expected = {
        {"CTR_BUZLED", 1}, {"ControlBuzzer", 2}, {"ControlLED", 3}, {"GetSerNum", 9}, {"GetVersionNum", 10},
        {"ISO15693_GetMulSecurity", 11}, {"ISO15693_GetSysInfo", 12}, {"ISO15693_Inventory", 13},
        {"ISO15693_Lock", 14}, {"ISO15693_LockAFI", 15}, {"ISO15693_LockDSFID", 16}, {"ISO15693_Read", 17},
        {"ISO15693_ResetToReady", 18}, {"ISO15693_Select", 19}, {"ISO15693_StayQuiet", 20},
        {"ISO15693_TransCOSCmd", 21}, {"ISO15693_Write", 22}, {"ISO15693_WriteAFI", 23},
        {"ISO15693_WriteDSFID", 24}, {"ISO15693_WriteUserInfo", 25}, {"MF_Anticoll", 26}, {"MF_Dec", 27},
        {"MF_Getsnr", 28}, {"MF_Halt", 29}, {"MF_Inc", 30}, {"MF_InitValue", 31}, {"MF_Read", 32},
        {"MF_Request", 33}, {"MF_Restore", 34}, {"MF_Select", 35}, {"MF_TypeATransCOSCmd", 36}, {"MF_Write", 37},
        {"ReadUserData", 38}, {"ReadUserInfo", 39}, {"SetDeviceAddress", 40}, {"SetSerNum", 41},
        {"TYPEB_SFZSNR", 42}, {"TypeB_Request", 43}, {"TypeB_TransCOS", 44}, {"Type_B", 45}, {"UL_HLRead", 46},
        {"UL_HLWrite", 47}, {"UL_Request", 48}, {"WriteUserData", 49}, {"WriteUserInfo", 50},
    };
    std::map<std::string, int> table = test_support::win32ExportTable(dll, "x86_64-w64-mingw32-objdump");
    // The COM server's entry points may join at 4 to 8; nothing else.
    for (const char* server : {"DllCanUnloadNow", "DllGetClassObject", "DllInstall", "DllRegisterServer",
                               "DllUnregisterServer"}) {
        if (table.count(server)) {
            EXPECT_GE(table[server], 4) << server;
            EXPECT_LE(table[server], 8) << server;
            table.erase(server);
        }
    }
    EXPECT_EQ(table, expected);

    // Entry addresses by ordinal: the pairs share theirs.
    std::string dump = test_support::runCommand("x86_64-w64-mingw32-objdump -p '" + dll.string() + "'");
    std::map<int, std::string> rva;
    static const std::regex entry(R"(\[\s*\d+\]\s+\+base\[\s*(\d+)\]\s+([0-9a-f]+)\s+Export RVA)");
    for (std::sregex_iterator it(dump.begin(), dump.end(), entry), end; it != end; ++it) {
        rva[std::stoi((*it)[1])] = (*it)[2];
    }
    EXPECT_EQ(rva.at(44), rva.at(36));  // TypeB_TransCOS, MF_TypeATransCOSCmd
    EXPECT_EQ(rva.at(45), rva.at(43));  // Type_B, TypeB_Request
    EXPECT_NE(rva.at(43), rva.at(36));
}

}  // namespace
