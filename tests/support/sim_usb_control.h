// The test control entry point of the simulated usb library: one command to the virtual
// reader behind it, and the answer text.
#pragma once

#include "tests/support/sim_control.h"

#include <string>

namespace test_support {

// `procedure`: the library's simUsbControl (cdecl on every platform) as dlsym or
// GetProcAddress found it. A missing entry point, or a refused command, fails the running test.
inline std::string simUsbControlAt(void* procedure, const std::string& command)
{
    return simControl(reinterpret_cast<SimControl>(procedure), "simulated usb library", command);
}

}  // namespace test_support
