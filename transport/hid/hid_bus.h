// The HID bus that the feature-report link searches: the list of present HID interfaces,
// opening one, its vendor and product ids, and its feature reports. One implementation per
// platform (hidapi, SetupAPI with the HID class driver) and a test bus beside the simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace reader::transport {

struct HidAttributes {
    std::uint16_t vendorId;
    std::uint16_t productId;
};

// Outcome of one feature-report call: ok, or the system's error code at the failure.
struct HidIoResult {
    bool ok;
    std::uint32_t error;

    static HidIoResult success() { return {true, 0}; }
    static HidIoResult failure(std::uint32_t error) { return {false, error}; }
};

// One open HID interface; destroying it closes the handle.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    // Nothing when the ids cannot be read.
    virtual std::optional<HidAttributes> attributes() = 0;
    // The report's byte 0 is its report id; the whole span is sent or fetched.
    virtual HidIoResult setFeature(std::span<const std::uint8_t> report) = 0;
    virtual HidIoResult getFeature(std::span<std::uint8_t> report) = 0;
};

// The present HID interfaces as one search sees them; destroying it releases the list.
class HidInterfaceList {
public:
    enum class Entry {
        Opened,   // `device` holds the open interface
        Skipped,  // its path could not be obtained or it could not be opened (held by the system)
        End,      // no interface at this index
    };

    virtual ~HidInterfaceList() = default;
    // Opens the interface at `index` for reading and writing, shared, synchronous.
    virtual Entry open(std::size_t index, std::unique_ptr<HidDevice>& device) = 0;
};

class HidBus {
public:
    virtual ~HidBus() = default;
    // The interfaces present now; null when the platform refuses the list.
    virtual std::unique_ptr<HidInterfaceList> presentInterfaces() = 0;
};

// The platform's bus: hidapi (hidraw) on Linux, SetupAPI and the HID class driver on Windows.
HidBus& systemHidBus();

}  // namespace reader::transport
