/*
 * A fixture that copies the tavi usb library, and optionally a usb library, into a temporary
 * folder and loads both with dlopen. load must run first. symbol then resolves tavi procedures,
 * while control, requests and lastReply reach the simulator through the usb copy's simUsbControl.
 * addressedCalls pairs procedure names with calls that fill a Buffers pair, so tests can run them
 * alike. TearDown closes both handles before the folder goes.
 */
#include "tavi_usb_fixture.h"

#include "tests/support/sim_usb_control.h"

#include <dlfcn.h>

#include <algorithm>
#include <sstream>

namespace tavi_usb_test {

namespace fs = std::filesystem;

void TaviUsbLibrary::load(const std::string& usbLibrary)
{
    temporary_.emplace("tavi_usb");
    folder_ = temporary_->path();
    // The copies sit side by side in the one folder, as libtavi_usb.so and usb.so.
    fs::copy_file(TAVI_USB_PATH, folder_ / "libtavi_usb.so");
    if (!usbLibrary.empty()) {
        fs::copy_file(usbLibrary, folder_ / "usb.so");
        // Held open by the test, so the reader keeps its state while the library frees its handle.
        usb_ = dlopen((folder_ / "usb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(usb_, nullptr) << dlerror();
    }
    // Without a usb library only the tavi library is loaded, and control looks up no procedure.
    tavi_ = dlopen((folder_ / "libtavi_usb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(tavi_, nullptr) << dlerror();
}

void TaviUsbLibrary::TearDown()
{
    // Both handles close before the temporary folder and its files are removed.
    if (tavi_) dlclose(tavi_);
    if (usb_) dlclose(usb_);
    temporary_.reset();
}

void* TaviUsbLibrary::symbol(const char* name)
{
    void* address = dlsym(tavi_, name);
    EXPECT_NE(address, nullptr) << name;
    return address;
}

std::string TaviUsbLibrary::control(const std::string& command)
{
    return test_support::simUsbControlAt(usb_ ? dlsym(usb_, "simUsbControl") : nullptr, command);
}

std::vector<Bytes> TaviUsbLibrary::requests()
{
    std::vector<Bytes> frames;
    std::istringstream lines(control("requests"));
    for (std::string line; std::getline(lines, line);) {
        // Each non-empty line of the simulator's answer is one frame in hex.
        if (!line.empty()) frames.push_back(hex(line));
    }
    return frames;
}

std::map<std::string, TaviUsbLibrary::Call> TaviUsbLibrary::addressedCalls()
{
    // Every call shares these: a fixed eight-byte UID and a six-byte all-FF key.
    static const Bytes uid = hex("0102030405060708");
    static const Bytes key = hex("FFFFFFFFFFFF");
    return {
        {"MF_Read", [this](Buffers& o) { Bytes k = key; int r = TAVI_USB(MF_Read)(1, 4, 1, k.data(), o.a.data()); return k == key ? r : -999; }},
        {"ISO15693_Read", [this](Buffers& o) { return TAVI_USB(ISO15693_Read)(0x22, 0, 1, uid.data(), o.a.data()); }},
        {"ISO15693_Write", [this](Buffers& o) { o.a.fill(kUntouched); return TAVI_USB(ISO15693_Write)(0x22, 0, 1, uid.data(), o.a.data()); }},
        {"ISO15693_Lock", [this](Buffers& o) { return TAVI_USB(ISO15693_Lock)(0x22, 3, uid.data(), o.a.data()); }},
        {"ISO15693_StayQuiet", [this](Buffers& o) { return TAVI_USB(ISO15693_StayQuiet)(0x22, uid.data(), o.a.data()); }},
        {"ISO15693_Select", [this](Buffers& o) { return TAVI_USB(ISO15693_Select)(0x22, uid.data(), o.a.data()); }},
        {"ISO15693_ResetToReady", [this](Buffers& o) { return TAVI_USB(ISO15693_ResetToReady)(0x22, uid.data(), o.a.data()); }},
        {"ISO15693_LockAFI", [this](Buffers& o) { return TAVI_USB(ISO15693_LockAFI)(0x22, uid.data(), o.a.data()); }},
        {"ISO15693_LockDSFID", [this](Buffers& o) { return TAVI_USB(ISO15693_LockDSFID)(0x22, uid.data(), o.a.data()); }},
        {"ISO15693_WriteAFI", [this](Buffers& o) { return TAVI_USB(ISO15693_WriteAFI)(0x22, 1, uid.data(), o.a.data()); }},
        {"ISO15693_WriteDSFID", [this](Buffers& o) { return TAVI_USB(ISO15693_WriteDSFID)(0x22, 1, uid.data(), o.a.data()); }},
        {"GetSerNum", [this](Buffers& o) { return TAVI_USB(GetSerNum)(o.a.data()); }},
        {"MF_Request", [this](Buffers& o) { return TAVI_USB(MF_Request)(0, o.a.data()); }},
        {"ISO15693_GetSysInfo", [this](Buffers& o) { return TAVI_USB(ISO15693_GetSysInfo)(0x22, uid.data(), o.a.data()); }},
        {"ISO15693_Inventory", [this](Buffers& o) { return TAVI_USB(ISO15693_Inventory)(o.a.data(), o.b.data()); }},
    };
}

Bytes TaviUsbLibrary::lastReply() { return hex(control("last reply")); }

}  // namespace tavi_usb_test
