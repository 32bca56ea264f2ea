#include "sim_reader.h"

#include "tests/support/sim_usb_control.h"

#include <dlfcn.h>

#include <sstream>

namespace tools_test {

std::string simControl(const std::string& command)
{
    // The same usb.so the tools load by name, found on LD_LIBRARY_PATH.
    static void* library = dlopen("usb.so", RTLD_NOW | RTLD_LOCAL);
    return test_support::simUsbControl(library, command);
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
