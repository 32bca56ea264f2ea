#include "sim_reader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>

namespace tools_test {

namespace {
using ControlFn = int (*)(const char*, char*, int);

ControlFn control()
{
    // The same usb.so the tools load by name, found on LD_LIBRARY_PATH.
    static ControlFn fn = [] {
        void* handle = dlopen("usb.so", RTLD_NOW | RTLD_LOCAL);
        return handle ? reinterpret_cast<ControlFn>(dlsym(handle, "simUsbControl")) : nullptr;
    }();
    return fn;
}
}  // namespace

std::string simControl(const std::string& command)
{
    ControlFn fn = control();
    if (!fn) {
        ADD_FAILURE() << "the simulated usb.so is not on LD_LIBRARY_PATH";
        return {};
    }
    std::string out(1 << 16, '\0');
    int n = fn(command.c_str(), out.data(), static_cast<int>(out.size()));
    EXPECT_GE(n, 0) << command;
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

void resetReader()
{
    simControl("reset");
    simControl("requests clear");
}

std::vector<std::string> requests()
{
    std::vector<std::string> lines;
    std::istringstream in(simControl("requests"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string compact(const std::string& spacedHex)
{
    std::string out;
    for (char c : spacedHex)
        if (c != ' ') out += c;
    return out;
}

}  // namespace tools_test
