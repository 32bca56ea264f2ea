// The serial link of the tavi library: one module-wide instance holds the current port
// handle, the send and reply buffers, their counts and the running check byte.
// Calls must not overlap (the library's contract with its host); there is no lock.
#pragma once

#include "protocol/frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavi {

class SerialLink {
public:
    static constexpr int kNoPort = -1;
    static constexpr std::size_t kBufferSize = 256;

    // GetRecData results.
    static constexpr int kNothingReceived = -1;
    static constexpr int kReplyAccepted = 0;
    static constexpr int kReplyFailedCheck = 1;

    SerialLink();

    int currentHandle() const { return handle_; }
    void setCurrentHandle(int handle) { handle_ = handle; }

    // Purges both queues and starts a frame to the address's low byte.
    // False (nothing touched) when there is no current port.
    bool beginSerialFrame(int address);
    void putFrameByte(std::uint8_t byte) { writer_.put(byte); }
    void putFrameBytes(std::span<const std::uint8_t> bytes) { writer_.put(bytes); }
    // Adds the BCC and the end byte, writes the frame and waits for the transmit queue to
    // empty. False, with nothing written, when the frame did not fit the send buffer.
    bool sendSerialFrame();

    // Waits up to `waitMs` for the first bytes, then until the line has been quiet for a
    // step of more than 10 ms; reads at most 256 bytes and checks them.
    int getRecData(std::uint32_t waitMs);

    // True when the reply's address byte differs from the address sent.
    bool replyAddressDiffers() const;

    // The bytes the last read delivered, never more.
    std::span<const std::uint8_t> reply() const { return std::span(reply_).first(received_); }

private:
    static constexpr std::uint32_t kQuietStepMs = 11;  // a step must exceed 10 ms

    bool waitForFirstBytes(std::uint32_t waitMs);
    void waitForQuietLine(std::uint32_t boundMs);

    int handle_ = kNoPort;
    std::array<std::uint8_t, kBufferSize> send_{};
    std::array<std::uint8_t, kBufferSize> reply_{};
    std::size_t received_ = 0;
    reader::FrameWriter writer_;
};

// The one link of the loaded library.
SerialLink& serialLink();

}  // namespace tavi
