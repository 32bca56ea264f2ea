// What the suites over the Windows system stand-ins share. Their programs sit in bin/standins/
// beside the stand-ins for setupapi.dll and hid.dll, which wine loads in place of its own
// (WINEDLLOVERRIDES names them native), and load the shipped DLLs from bin/.
#pragma once

#include "tests/support/bytes.h"
#include "tests/support/sim_control.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace standins {

// `file` in the build's bin/, the folder above this program's.
inline std::string inBin(const std::string& file)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    folder.resize(folder.find_last_of('\\'));
    return folder.substr(0, folder.find_last_of('\\') + 1) + file;
}

// One command to the hid.dll stand-in (sim/README.md); a refused one fails the running test.
inline std::string control(const std::string& command)
{
    static HMODULE hid = LoadLibraryA("hid.dll");
    auto run = hid ? reinterpret_cast<test_support::SimControl>(reinterpret_cast<void*>(GetProcAddress(hid, "simHidControl")))
                   : nullptr;
    return test_support::simControl(run, "hid.dll stand-in", command);
}

// The data bytes of the reader's last reply, after its status: what an export hands over.
inline test_support::Bytes lastReplyData()
{
    test_support::Bytes frame = test_support::hex(control("last reply"));
    if (frame.size() < 6) return {};
    return test_support::Bytes(frame.begin() + 4, frame.end() - 2);
}

// The first `n` bytes of a caller buffer.
template <std::size_t N>
test_support::Bytes first(const std::array<std::uint8_t, N>& buffer, std::size_t n)
{
    return test_support::Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(n, N)));
}

// A procedure of a loaded DLL, as the type of the header's declaration.
template <class F>
F* procedure(HMODULE module, const char* name)
{
    return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace standins
