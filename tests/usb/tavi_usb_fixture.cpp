#include "tavi_usb_fixture.h"

#include "protocol/frame.h"
#include "protocol/hex_text.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <sstream>

namespace tavi_usb_test {

namespace fs = std::filesystem;

Bytes hex(const std::string& text) { return reader::hexPairsToBytes(text); }

std::string hex(const std::uint8_t* bytes, std::size_t count)
{
    return reader::bytesToHex(std::span(bytes, count));
}

Bytes usbFrame(const std::string& lenCommandData)
{
    Bytes body = hex(lenCommandData);
    Bytes frame(body.size() + 4, 0x00);
    frame[0] = 0xAA;
    std::copy(body.begin(), body.end(), frame.begin() + 2);
    frame[frame.size() - 2] = reader::xorOf(std::span(frame).subspan(1, body.size() + 1));
    frame[frame.size() - 1] = 0xBB;
    return frame;
}

void TaviUsbLibrary::load(const std::string& usbLibrary)
{
    std::string pattern = (fs::temp_directory_path() / "tavi_usb_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::copy_file(TAVI_USB_PATH, folder_ / "libtavi_usb.so");
    if (!usbLibrary.empty()) {
        fs::copy_file(usbLibrary, folder_ / "usb.so");
        // Held open by the test, so the reader keeps its state while the library frees its handle.
        usb_ = dlopen((folder_ / "usb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(usb_, nullptr) << dlerror();
    }
    tavi_ = dlopen((folder_ / "libtavi_usb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(tavi_, nullptr) << dlerror();
}

void TaviUsbLibrary::TearDown()
{
    if (tavi_) dlclose(tavi_);
    if (usb_) dlclose(usb_);
    if (!folder_.empty()) fs::remove_all(folder_);
}

void* TaviUsbLibrary::symbol(const char* name)
{
    void* address = dlsym(tavi_, name);
    EXPECT_NE(address, nullptr) << name;
    return address;
}

std::string TaviUsbLibrary::control(const std::string& command)
{
    using Control = int (*)(const char*, char*, int);
    auto run = reinterpret_cast<Control>(dlsym(usb_, "simUsbControl"));
    if (!run) {
        ADD_FAILURE() << "no simUsbControl";
        return {};
    }
    std::string out(1 << 16, '\0');
    int n = run(command.c_str(), out.data(), static_cast<int>(out.size()));
    EXPECT_GE(n, 0) << command;
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::vector<Bytes> TaviUsbLibrary::requests()
{
    std::vector<Bytes> frames;
    std::istringstream lines(control("requests"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) frames.push_back(hex(line));
    }
    return frames;
}

Bytes TaviUsbLibrary::lastReply() { return hex(control("last reply")); }

}  // namespace tavi_usb_test
