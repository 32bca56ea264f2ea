// Loads a private copy of libtavi_usb.so from a temporary folder, with a chosen usb library
// beside it (the simulated one, ours, a stub lacking a procedure, or none), and talks to the
// simulated reader through simUsbControl.
#pragma once

#include "include/tavi_usb.h"
#include "tests/support/bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavi_usb_test {

using test_support::Buffers;
using test_support::Bytes;
using test_support::hex;
using test_support::hexOf;
using test_support::kUntouched;
using test_support::usbFrameWithLen;

class TaviUsbLibrary : public ::testing::Test {
protected:
    // `usbLibrary`: the file copied as usb.so beside the library; empty for none.
    void load(const std::string& usbLibrary);
    void TearDown() override;

    void* symbol(const char* name);

    // The export catalogue the case tables share: per export name, one call with addressed
    // arguments (flags 22, UID 01 .. 08) into the buffers; MF_Read's key must stay in place,
    // else the call gives -999.
    using Call = std::function<int(Buffers&)>;
    std::map<std::string, Call> addressedCalls();
    // simUsbControl of the simulated usb library beside the library.
    std::string control(const std::string& command);
    std::vector<Bytes> requests();
    Bytes lastReply();

    std::optional<test_support::TemporaryFolder> temporary_;
    std::filesystem::path folder_;  // the temporary folder holding the copies
    void* tavi_ = nullptr;
    void* usb_ = nullptr;
};

// The simulated usb library beside the library, with a fresh reader.
class TaviUsb : public TaviUsbLibrary {
protected:
    void SetUp() override { load(SIM_USB_PATH); }
};

}  // namespace tavi_usb_test

// An export of the loaded USB build, typed as tavi_usb.h declares it.
#define TAVI_USB(name) (reinterpret_cast<decltype(&::name)>(symbol(#name)))
