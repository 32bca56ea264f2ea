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
    // What the reply buffer holds before every read: a read that stops short leaves these,
    // never BB, where its LEN puts the end byte.
    static constexpr std::uint8_t kUnread = 0x01;

    UsbLoaderLink();

    // Frames the request (AA, the address, LEN, command and data, BCC, BB) and exchanges it:
    // hidWriteData, and hidReadData for 248 bytes when every byte was accepted. The reply
    // is there when the read returns, so the timing is not needed. The count the read
    // reports is not relied on (usb libraries of other makes report other things): the
    // whole reply buffer is filled with 01 before the read, and a reply is taken only when
    // its LEN is 01 or more and its end byte BB stands at byte LEN + 4. Anything else (a
    // short write, a read that delivered nothing or stopped short, a usb library that is
    // missing or lacks a procedure) gives no bytes. The one failure: 10, a frame that does
    // not fit the send buffer (nothing sent).
    LinkReply exchange(std::uint8_t address, std::span<const std::uint8_t> request, Timing timing);

private:

    std::array<std::uint8_t, kLinkBufferSize> send_{};
    std::array<std::uint8_t, kLinkBufferSize> reply_{};
    FrameWriter writer_;
};

// The one link of the loaded library.
UsbLoaderLink& usbLoaderLink();

}  // namespace reader::transport
