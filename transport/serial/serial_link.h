// The serial link of the tavi library: one module-wide instance holds the current port
// handle, the send and reply buffers, their counts and the running check byte.
// Calls must not overlap (the library's contract with its host); there is no lock.
#pragma once

#include "protocol/frame.h"
#include "transport/link.h"
#include "transport/serial/serial_line.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace reader::transport {

class SerialLink {
public:
    static constexpr int kNoPort = -1;

    // GetRecData results.
    static constexpr int kNothingReceived = -1;
    static constexpr int kReplyAccepted = 0;
    static constexpr int kReplyFailedCheck = 1;

    SerialLink();

    // The port calls and the clock of every exchange: the platform's unless a test or a
    // fuzzer puts its own (an in-memory port on a clock it steps).
    void useLine(SerialPort& port, SerialClock& clock)
    {
        port_ = &port;
        clock_ = &clock;
    }

    int currentHandle() const { return handle_; }
    void setCurrentHandle(int handle) { handle_ = handle; }

    // One exchange on the current port: purges both queues, writes 02, the address, LEN,
    // the request (command and data), BCC and 03, waits for the transmit queue to empty,
    // sleeps `settleMs`, then receives. Failures: 3 no current port (nothing touched),
    // 10 a frame that does not fit the send buffer (nothing written), 4 no reply within
    // `waitMs`, 7 a reply that fails its check (check byte, LEN 00, or fewer bytes than
    // LEN + 5).
    LinkReply exchange(std::uint8_t address, std::span<const std::uint8_t> request, Timing timing);

    // Waits up to `waitMs` for the first bytes, then until the line has been quiet for a
    // step of more than 10 ms; reads at most 256 bytes and checks them: the check byte test,
    // LEN 01 or more, and at least the LEN + 5 bytes that LEN announces.
    int receive(std::uint32_t waitMs);

    // The bytes the last read delivered, never more.
    std::span<const std::uint8_t> reply() const { return std::span(reply_).first(received_); }

private:
    static constexpr std::uint32_t kQuietStepMs = 11;  // a step must exceed 10 ms

    bool waitForFirstBytes(std::uint32_t waitMs);
    void waitForQuietLine(std::uint32_t boundMs);

    SerialPort* port_;
    SerialClock* clock_;
    int handle_ = kNoPort;
    std::array<std::uint8_t, kLinkBufferSize> send_{};
    std::array<std::uint8_t, kLinkBufferSize> reply_{};
    std::size_t received_ = 0;
    FrameWriter writer_;
};

// The one link of the loaded library.
SerialLink& serialLink();

}  // namespace reader::transport
