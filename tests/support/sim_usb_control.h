// The test control entry point of the simulated usb library: one command to the virtual
// reader behind it, and the answer text.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace test_support {

// `procedure`: the library's simUsbControl (cdecl on every platform) as dlsym or
// GetProcAddress found it. A missing entry point, or a refused command, fails the running test.
inline std::string simUsbControlAt(void* procedure, const std::string& command)
{
    using Control = int (*)(const char*, char*, int);
    auto run = reinterpret_cast<Control>(procedure);
    if (!run) {
        ADD_FAILURE() << "no simulated usb library with simUsbControl is loaded";
        return {};
    }
    std::string out(1 << 16, '\0');
    int n = run(command.c_str(), out.data(), static_cast<int>(out.size()));
    EXPECT_GE(n, 0) << command;
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

}  // namespace test_support
