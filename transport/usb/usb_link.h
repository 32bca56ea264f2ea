// The usb link of the tavi library's USB build: one module-wide instance holds the send and
// reply buffers and the running check byte. Every frame goes to address 00 through the usb
// library, which is loaded for each exchange and freed after it. Calls must not overlap
// (the library's contract with its host); there is no lock.
#pragma once

#include "protocol/frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavi {

class UsbLink {
public:
    static constexpr std::size_t kBufferSize = 256;
    static constexpr std::size_t kReadLength = 248;
    // What the reply buffer holds when nothing was read: address 01 fails the address check.
    static constexpr std::size_t kMarkedBytes = 10;
    static constexpr std::uint8_t kMark = 0x01;

    UsbLink();

    // AA, then the address 00.
    void beginUsbFrame();
    void putFrameByte(std::uint8_t byte) { writer_.put(byte); }
    void putFrameBytes(std::span<const std::uint8_t> bytes) { writer_.put(bytes); }
    // Adds the BCC and BB and exchanges the frame: hidWriteData, and hidReadData for 248
    // bytes when every byte was accepted. Before the read, and instead of it after a short
    // write or when the usb library or one of its two procedures is missing, reply bytes 0
    // to 9 are set to 01, so that a read that delivers nothing is never taken for a reply.
    // False, with nothing sent, when the frame did not fit the send buffer.
    bool sendUsbFrame();

    // The reply is in the buffer when hidReadData returns: nothing to wait for.
    int getRecData(int /*waitMs*/) const { return 0; }
    // True when the reply's address byte is not 00.
    bool replyAddressDiffers() const;

    // The reply frame as its LEN gives it (LEN + 5 bytes), within the 248 bytes read; copies
    // out of the reply stay within it, so bytes an earlier, longer reply left behind in the
    // buffer are never handed out as data.
    std::span<const std::uint8_t> reply() const
    {
        std::size_t frame = reply_[reader::frame_pos::Len] + reader::kFrameOverhead;
        return std::span(reply_).first(frame < kReadLength ? frame : kReadLength);
    }

private:
    void markNothingRead();

    std::array<std::uint8_t, kBufferSize> send_{};
    std::array<std::uint8_t, kBufferSize> reply_{};
    reader::FrameWriter writer_;
};

// The one link of the loaded library.
UsbLink& usbLink();

}  // namespace tavi
