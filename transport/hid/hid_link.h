// The HID feature-report link: every exchange finds the reader (vendor FFFF, product 0035)
// anew, sends the request frame in output report 01, fetches the reply from input report 02
// and closes the reader again. Nothing stays open between exchanges.
#pragma once

#include "protocol/frame.h"
#include "transport/hid/hid_bus.h"
#include "transport/link.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace reader::transport {

inline constexpr std::uint16_t kReaderVendorId = 0xFFFF;
inline constexpr std::uint16_t kReaderProductId = 0x0035;

// HidFeatureReport: 256 bytes; report id, 00, two unused bytes, the reserved word and the
// frame length (both least significant byte first), then 248 frame bytes.
namespace hid_report {
inline constexpr std::size_t Size = 256;
inline constexpr std::size_t Id = 0;
inline constexpr std::size_t ReservedWord = 4;
inline constexpr std::size_t FrameLength = 6;
inline constexpr std::size_t Frame = 8;
inline constexpr std::uint8_t OutputId = 0x01;
inline constexpr std::uint8_t InputId = 0x02;
static_assert(Size - Frame == kHidFrameBytes);
}  // namespace hid_report

inline constexpr std::uint8_t kHidFrameErrorByte = 0x07;

// HidReaderDevice: the record of one exchange, made afresh for each.
struct HidReaderDevice {
    std::uint16_t productId = kReaderProductId;
    std::uint16_t vendorId = kReaderVendorId;
    std::unique_ptr<HidDevice> handle;  // the open reader, only during the transfer
    std::size_t startIndex = 0;
    std::array<std::uint8_t, hid_report::Size> outputReport{};
    std::array<std::uint8_t, hid_report::Size> inputReport{};
};

// Sends output report 01 carrying the first 248 bytes of `frame` (shorter frames are
// padded with 00). Returns 0, or 900000 + the system error code.
int HidWriteReport(HidReaderDevice& device, HidDevice& reader, std::uint16_t reservedWord,
                   std::uint16_t frameLength, std::span<const std::uint8_t> frame);

// Fetches input report 02 and copies `readLength` frame bytes (at most 248, at most the
// destination's size) to `destination`. Returns 0, or 900000 + the system error code;
// the destination is untouched on failure.
int HidReadReport(HidReaderDevice& device, HidDevice& reader, std::size_t readLength,
                  std::span<std::uint8_t> destination);

// Finds the reader on `bus` from the record's start index, writes the output report and,
// when that worked, reads the input report. Returns 0, 800016 (list refused), 800018 (no
// reader that could be opened) or 900000 + e. The reader is closed before it returns.
int HidTransfer(HidBus& bus, HidReaderDevice& device, std::uint16_t reservedWord,
                std::uint16_t frameLength, std::span<const std::uint8_t> frame,
                std::size_t readLength, std::span<std::uint8_t> destination);

// The link of one library: its bus and the module-wide frame buffer in which every request
// frame is built. Calls must not overlap.
class HidLink {
public:
    explicit HidLink(HidBus& bus) : bus_(bus) {}

    // One exchange: `request` is the command byte and its data (LEN bytes, 1 to 243), the
    // reply the frame as its LEN gives it. The timing is not needed: the reply is there
    // when the transfer returns. Failures: 10 a request that does not fit one report
    // (nothing sent); a transport result of HidTransfer; 1 a wrong start or end byte or a
    // reply LEN of 00 or above 243; 2 a wrong BCC.
    LinkReply exchange(std::uint8_t address, std::span<const std::uint8_t> request, Timing timing = {});

private:
    HidBus& bus_;
    std::array<std::uint8_t, kLinkBufferSize> frameBuffer_{};
    std::array<std::uint8_t, kLinkBufferSize> replyArea_{};
};

}  // namespace reader::transport
