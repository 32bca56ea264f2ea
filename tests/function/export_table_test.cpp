// The export table of the win64 build's function.dll: undecorated names, ordinals in the
// alphabetical order of the names (4 to 8 the COM server's entry points), and each of the
// two name pairs on one entry point.
#include "tests/support/commands.h"
#include "tests/support/export_catalogue.h"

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
    std::map<std::string, int> expected;
    for (const auto& e : test_support::kFunctionExports) expected[e.name] = e.ordinal;
    std::map<std::string, int> table = test_support::win32ExportTable(dll, "x86_64-w64-mingw32-objdump");
    // The COM server's entry points fill 4 to 8.
    const char* const server[] = {"DllCanUnloadNow", "DllGetClassObject", "DllInstall", "DllRegisterServer",
                                  "DllUnregisterServer"};
    for (int i = 0; i < 5; ++i) expected[server[i]] = 4 + i;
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
