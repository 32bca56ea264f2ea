// The link of the tavi library's USB build: the usb library, loaded by name for every
// exchange and freed after it. One module-wide instance holds the send and reply buffers
// and the running check byte. Calls must not overlap (the library's contract with its
// host); there is no lock.
#pragma once

#include "protocol/frame.h"
#include "transport/link.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace reader::transport {

class UsbLoaderLink {
public:
    // What the reply buffer holds when nothing was read: address 01 fails the address check.
    static constexpr std::size_t kMarkedBytes = 10;
    static constexpr std::uint8_t kMark = 0x01;

    UsbLoaderLink();

    // Frames the request (AA, the address, LEN, command and data, BCC, BB) and exchanges it:
    // hidWriteData, and hidReadData for 248 bytes when every byte was accepted. The reply
    // is there when the read returns, so the timing is not needed. Before the read, and
    // instead of it after a short write or when the usb library or one of its two
    // procedures is missing, reply bytes 0 to 9 are set to 01, so that a read that
    // delivers nothing is never taken for a reply from the address sent. The one failure:
    // 10, a frame that does not fit the send buffer (nothing sent).
    LinkReply exchange(std::uint8_t address, std::span<const std::uint8_t> request, Timing timing);

    // The reply frame as its LEN gives it (LEN + 5 bytes), within the 248 bytes read; copies
    // out of the reply stay within it, so bytes an earlier, longer reply left behind in the
    // buffer are never handed out as data.
    std::span<const std::uint8_t> reply() const
    {
        std::size_t frame = reply_[frame_pos::Len] + kFrameOverhead;
        return std::span(reply_).first(frame < kHidFrameBytes ? frame : kHidFrameBytes);
    }

private:
    void markNothingRead();

    std::array<std::uint8_t, kLinkBufferSize> send_{};
    std::array<std::uint8_t, kLinkBufferSize> reply_{};
    FrameWriter writer_;
};

// The one link of the loaded library.
UsbLoaderLink& usbLoaderLink();

}  // namespace reader::transport
