// What the two stand-ins share: the HID interface class, and how setupapi.dll learns from
// hid.dll, which owns the devices, the interfaces present.
#pragma once

#include <windows.h>

namespace sim::windows_system {

// GUID_DEVINTERFACE_HID, which HidD_GetHidGuid gives.
inline constexpr GUID kHidInterfaceClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// simHidControl's answer to this: the device path of each interface present, in the order
// the list holds them, one per line.
inline constexpr char kPresentInterfaces[] = "interfaces";

}  // namespace sim::windows_system

// hid.dll's control entry point (sim/README.md).
extern "C" int simHidControl(const char* command, char* out, int outSize);
