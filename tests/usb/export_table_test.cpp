// The export tables of the two 32-bit DLLs of the win32 build: usb/tavi.dll and usb.dll.
// Names undecorated, ordinals fixed, and the procedures themselves stdcall (their symbols
// carry the callee-cleaned byte count).
#include "tests/support/commands.h"
#include "tests/support/export_catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// One expected export: its fixed ordinal and the byte count that its stdcall symbol carries.
struct Export {
    int ordinal;
    int argumentBytes;
};

void expectExports(const fs::path& dll, const std::map<std::string, Export>& expected)
{
    // The test is skipped, not failed, when the win32 build has not produced this DLL.
    if (!fs::exists(dll)) GTEST_SKIP() << dll << " is not built (build the win32 preset first)";
    std::map<std::string, int> table = test_support::win32ExportTable(dll);
    // Equal sizes, with every expected name found below, leave no room for an extra export.
    EXPECT_EQ(table.size(), expected.size());
    std::string symbols = test_support::runCommand("i686-w64-mingw32-nm '" + dll.string() + "'");
    for (const auto& [name, e] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(table.count(name)) << "not exported";
        EXPECT_EQ(table[name], e.ordinal);
        // nm prints the stdcall symbol with a leading underscore and @bytes at the end of its
        // line, for instance _Name@12 for three arguments.
        std::string stdcallSymbol = " _" + name + "@" + std::to_string(e.argumentBytes) + "\n";
        EXPECT_NE(symbols.find(stdcallSymbol), std::string::npos) << "no" << stdcallSymbol;
    }
    // The exported names themselves must carry no decoration.
    for (const auto& [name, ordinal] : table) EXPECT_EQ(name.find('@'), std::string::npos) << name;
}

template <std::size_t N>
std::map<std::string, Export> expectedFrom(const std::array<test_support::CatalogueEntry, N>& catalogue)
{
    std::map<std::string, Export> expected;
    // Each argument counts as four bytes on 32-bit stdcall.
    for (const auto& e : catalogue) expected[e.name] = {e.ordinal, 4 * e.arguments};
    return expected;
}

// Both tables come from the shared catalogue, so each built DLL is checked against it.
TEST(Win32ExportTable, TaviUsbBuild)
{
    expectExports(fs::path(READER_WIN32_BUILD_DIR) / "bin" / "usb" / "tavi.dll",
                  expectedFrom(test_support::kTaviUsbExports));
}

TEST(Win32ExportTable, UsbLibrary)
{
    expectExports(fs::path(READER_WIN32_BUILD_DIR) / "bin" / "usb.dll", expectedFrom(test_support::kUsbLibraryExports));
}

}  // namespace
