// The export tables: libtavi.so exports exactly the names of the .def file, and the 32-bit
// DLL exports them undecorated with the .def's ordinals (read with the mingw objdump).
#include "tests/support/commands.h"
#include "tests/support/export_catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

// Reads the .def file at TAVI_DEF into a map from export name to ordinal.
std::map<std::string, int> defExports() { return test_support::defExports(TAVI_DEF); }

}  // namespace

TEST(ExportTable, DefFileHasTheFiftyNineOrdinalsInOrder)
{
    auto exports = defExports();
    // 59 names, 59 distinct ordinals, the smallest 1 and the largest 59: together these leave only
    // the ordinals 1 to 59, none skipped.
    ASSERT_EQ(exports.size(), 59u);
    std::set<int> ordinals;
    for (const auto& [name, ordinal] : exports) ordinals.insert(ordinal);
    EXPECT_EQ(ordinals.size(), 59u);
    EXPECT_EQ(*ordinals.begin(), 1);
    EXPECT_EQ(*ordinals.rbegin(), 59);
    EXPECT_EQ(exports["GetRecData"], 1);
    EXPECT_EQ(exports["API_OpenComm"], 3);
    EXPECT_EQ(exports["API_PCDRead"], 23);
    EXPECT_EQ(exports["API_QZLoadKey"], 34);
    EXPECT_EQ(exports["API_QZReset"], 41);
    EXPECT_EQ(exports["QXL_GetSnr"], 45);
    EXPECT_EQ(exports["UL_Request"], 59);
}

TEST(ExportTable, LinuxLibraryExportsExactlyTheseNames)
{
    // nm lists the library's defined dynamic symbols as address, type letter and name; lines in
    // any other shape are ignored, and the name of each match is kept.
    std::string out = test_support::runCommand("nm -D --defined-only '" TAVI_LIBRARY "'");
    ASSERT_FALSE(out.empty()) << "nm found nothing";
    std::set<std::string> names;
    static const std::regex symbol(R"(^[0-9a-f]+ [A-Za-z] (\S+)$)");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, symbol)) names.insert(m[1]);
    }
    std::set<std::string> expected;
    for (const auto& [name, ordinal] : defExports()) expected.insert(name);
    // Comparing whole sets catches a missing export and an extra one alike.
    EXPECT_EQ(names, expected);
}

TEST(ExportTable, Win32DllHasUndecoratedNamesWithTheirOrdinals)
{
    // TAVI_WIN32_DLL overrides the built-in path, and without a 32-bit build the test is skipped,
    // not failed.
    const char* env = std::getenv("TAVI_WIN32_DLL");
    std::filesystem::path dll = env ? env : TAVI_WIN32_DLL_DEFAULT;
    if (!std::filesystem::exists(dll)) GTEST_SKIP() << "no 32-bit build at " << dll;

    std::string out = test_support::runCommand("i686-w64-mingw32-objdump -p '" + dll.string() + "'");
    std::smatch m;
    // objdump's listing must name the DLL tavi.dll before its export table is compared.
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\bName\s+\w+\s+tavi\.dll)"))) << "DLL name";
    std::map<std::string, int> exports = test_support::win32ExportTable(dll);
    // The whole map is compared, so a wrong ordinal fails as surely as a wrong name.
    EXPECT_EQ(exports, defExports());
}
