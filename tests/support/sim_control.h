// The control entry point of a simulated library (simUsbControl of the usb library build,
// simHidControl of the hid.dll stand-in): one command to the virtual reader behind it, and
// the answer text.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace test_support {

using SimControl = int (*)(const char* command, char* out, int outSize);

// `run`: the entry point of the library that `library` names, or null when it is not loaded.
// A missing entry point, or a refused command, fails the running test.
inline std::string simControl(SimControl run, const char* library, const std::string& command)
{
    if (!run) {
        ADD_FAILURE() << "no " << library << " with its control entry point is loaded";
        return {};
    }
    std::string out(1 << 16, '\0');
    int n = run(command.c_str(), out.data(), static_cast<int>(out.size()));
    EXPECT_GE(n, 0) << command;
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

}  // namespace test_support
