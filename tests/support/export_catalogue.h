// The export catalogues of the libraries, for the tests that walk them: each export's name,
// its ordinal and the number of its (4-byte) arguments. The serial build's catalogue is its
// .def file.
#pragma once

#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace test_support {

struct CatalogueEntry {
    const char* name;
    int ordinal;
    int arguments;
};

inline constexpr std::array<CatalogueEntry, 42> kTaviUsbExports = {{
    {"GetRecData", 1, 1}, {"MF_Request", 2, 2}, {"MF_Anticoll", 3, 2}, {"MF_Select", 4, 1},
    {"MF_Halt", 5, 0}, {"SetDeviceAddress", 6, 2}, {"SetBandrate", 7, 2}, {"SetSerNum", 8, 2},
    {"TYPEB_SFZSNR", 9, 4}, {"GetSerNum", 10, 1}, {"ControlLED", 11, 3}, {"ControlBuzzer", 12, 3},
    {"GetVersionNum", 13, 1}, {"TypeB_Request", 14, 1}, {"Type_B", 15, 1}, {"MF_Restore", 16, 3},
    {"MF_Getsnr", 17, 4}, {"ISO15693_WriteUserInfo", 18, 3}, {"MF_Read", 19, 5}, {"MF_Write", 20, 5},
    {"MF_InitValue", 21, 4}, {"MF_Dec", 22, 4}, {"MF_Inc", 23, 4}, {"ISO15693_Read", 24, 5},
    {"ISO15693_Write", 25, 5}, {"ISO15693_Lock", 26, 4}, {"TypeB_TransCOS", 27, 3},
    {"MF_TypeATransCOSCmd", 28, 3}, {"ISO15693_TransCOSCmd", 29, 3}, {"ISO15693_GetSysInfo", 30, 3},
    {"ISO15693_GetMulSecurity", 31, 5}, {"ISO15693_Inventory", 32, 2}, {"ISO15693_StayQuiet", 33, 3},
    {"ISO15693_Select", 34, 3}, {"ISO15693_ResetToReady", 35, 3}, {"ISO15693_LockAFI", 36, 3},
    {"ISO15693_LockDSFID", 37, 3}, {"ISO15693_WriteAFI", 38, 4}, {"ISO15693_WriteDSFID", 39, 4},
    {"UL_HLRead", 40, 4}, {"UL_HLWrite", 41, 4}, {"UL_Request", 42, 2},
}};

inline constexpr std::array<CatalogueEntry, 2> kUsbLibraryExports = {{
    {"hidWriteData", 1, 3},
    {"hidReadData", 2, 3},
}};

// Name -> ordinal from a .def file ("    Name @N" lines).
inline std::map<std::string, int> defExports(const std::string& defFile)
{
    std::ifstream in(defFile);
    std::map<std::string, int> exports;
    static const std::regex entry(R"(^\s+(\w+)\s+@(\d+)\s*$)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, entry)) exports[m[1]] = std::stoi(m[2]);
    }
    return exports;
}

}  // namespace test_support
