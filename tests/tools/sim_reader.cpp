#include "sim_reader.h"

#include "tests/support/sim_usb_control.h"
#include "transport/usb_loader/dynamic_library.h"

#include <sstream>

namespace tools_test {

std::string simControl(const std::string& command)
{
    // The same usb library the tools load by name (usb.so on LD_LIBRARY_PATH, USB.dll by
    // Windows' search), kept for the program's life as the tools keep it.
    static const reader::transport::LoadedLibrary library = reader::transport::loadUsbLibrary();
    return test_support::simUsbControlAt(library.procedure("simUsbControl"), command);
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
