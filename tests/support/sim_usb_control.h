// The test control entry point of the simulated usb library: one command to the virtual
// reader behind it, and the answer text.
#pragma once

#include "tests/support/sim_control.h"

#include <dlfcn.h>

#include <string>

namespace test_support {

// `library`: a dlopen handle of the simulated usb library. A missing library or entry point,
// or a refused command, fails the running test.
inline std::string simUsbControl(void* library, const std::string& command)
{
    auto run = library ? reinterpret_cast<SimControl>(dlsym(library, "simUsbControl")) : nullptr;
    return simControl(run, "simulated usb library", command);
}

}  // namespace test_support
