// The inside of the usb library: one frame out and its reply back through the HID
// feature-report link, the reply kept until hidReadData hands it over.
#pragma once

#include "transport/hid/hid_bus.h"
#include "transport/hid/hid_link.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace reader::usb_over_hid {

class UsbExchange {
public:
    explicit UsbExchange(transport::HidBus& bus) : bus_(bus) {}

    // Sends the frame and fetches the reply. Returns `count` when both worked, else 0
    // (no reader, report failure, device other than 0, a frame that does not fit, or an
    // input report that holds no reply frame: start and end byte, LEN 01 to F3).
    int write(int device, int count, const std::uint8_t* bytes);
    // Hands the fetched reply over once: at most `count` bytes; returns the number written.
    int read(int device, int count, std::uint8_t* buffer);

private:
    transport::HidBus& bus_;
    std::array<std::uint8_t, kHidFrameBytes> reply_{};
    std::size_t replySize_ = 0;
};

}  // namespace reader::usb_over_hid
