// The simulated usb library as the tools find it (usb.so on LD_LIBRARY_PATH, usb.dll beside
// the program): scripting the virtual reader and reading the frames it received.
#pragma once

#include <string>
#include <vector>

namespace tools_test {

// One simUsbControl command; its answer.
std::string simControl(const std::string& command);

// A fresh reader with the field of READER_SIM_FIELD, requests forgotten.
void resetReader();

// The requests received since the last reset, uppercase hex, in order.
std::vector<std::string> requests();

// "AA 00 01 83 82 BB" -> "AA00018382BB".
std::string compact(const std::string& spacedHex);

}  // namespace tools_test
