// The state behind every ReadWrite object of the process: five 256-byte buffers and the
// three texts of the last outputs. The buffers start as 00 bytes and are never cleared; the
// texts start empty. Unguarded: calls must not overlap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace reader::automation {

inline constexpr std::size_t kBufferSize = 256;
using Buffer = std::array<std::uint8_t, kBufferSize>;

struct ModuleState {
    Buffer replyBuffer{};    // every operation's data buffer, and bytes parsed from buffer_str
    Buffer snrBuffer{};      // keys parsed from snr_str; serial numbers and flags coming back
    Buffer statusBuffer{};   // the status byte of MF_Anticoll
    Buffer commandBuffer{};  // card or tag commands parsed from cmd / cmd_str
    Buffer uidBuffer{};      // the ISO 15693 UID parsed from uid_str
    std::string bufferHex;   // the last buffer_str handed out
    std::string snrHex;      // the last snr_str handed out
    std::string statusHex;   // the last status_str handed out
};

ModuleState& moduleState();

// ReplyBuffer as 8-bit text up to its first 00 byte (all 256 bytes when there is none).
std::string GetBuffer();

}  // namespace reader::automation
