// Request frames as the virtual reader reads them and its replies as it frames them.
#pragma once

#include "protocol/frame.h"
#include "sim/card.h"

#include <cstdint>
#include <optional>
#include <span>

namespace sim {

// The carrier of a well-formed request (start and end byte, LEN, BCC), or nothing.
std::optional<reader::Carrier> requestCarrier(std::span<const std::uint8_t> request);

// The carrier the request's start byte names: AA the usb one, anything else serial.
reader::Carrier carrierOfStart(std::span<const std::uint8_t> request);

// The address a reply carries. On the serial line the reader answers only its own address;
// over usb and HID the address is no filter and the reply carries the request's (so a reader
// whose address was changed still answers 00 to the USB build and the tools).
std::uint8_t replyAddress(std::span<const std::uint8_t> request, std::uint8_t own);

// The reply frame of an answer.
Bytes frameOf(reader::Carrier carrier, std::uint8_t address, const Answer& answer);

}  // namespace sim
