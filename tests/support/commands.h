// Running the toolchain's programs from tests: a command's standard output, and the export
// table of a Windows DLL as the mingw objdump lists it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace test_support {

// The command's standard output; empty when it could not be started.
inline std::string runCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    ::pclose(pipe);
    return output;
}

// Export name to ordinal of a DLL (32-bit unless another objdump is named); empty when
// objdump lists no export table.
inline std::map<std::string, int> win32ExportTable(const std::filesystem::path& dll,
                                                   const std::string& objdump = "i686-w64-mingw32-objdump")
{
    std::string dump = runCommand(objdump + " -p '" + dll.string() + "'");
    std::map<std::string, int> table;
    std::smatch match;
    if (!std::regex_search(dump, match, std::regex(R"(Ordinal Base\s+(\d+))"))) return table;
    int base = std::stoi(match[1]);
    std::size_t start = dump.find("[Ordinal/Name Pointer] Table");
    if (start == std::string::npos) return table;
    std::istringstream lines(dump.substr(start));
    std::string line;
    std::getline(lines, line);
    // objdump counts the entries from the ordinal base.
    static const std::regex entry(R"(^\s*\[\s*(\d+)\]\s+(\S+)\s*$)");
    while (std::getline(lines, line) && std::regex_match(line, match, entry)) {
        table[match[2]] = std::stoi(match[1]) + base;
    }
    return table;
}

}  // namespace test_support
