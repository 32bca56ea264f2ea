// The reader's side of its serial line, whatever carries the bytes (a pty, a COM port).
#pragma once

#include "sim/virtual_reader.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

// Reads frames (02, address, LEN, ..., 03: LEN + 5 bytes from a 02) from the line, hands each
// to the reader and writes its reply with the scripted delay, pieces and gaps. Bytes before a
// start byte are dropped; a frame that stays incomplete for half a second is dropped too.
// In active read mode it also writes the reader's card reports as cards are detected: when
// they are placed, and those already in the field when active reading is switched on.
// A carrier derives from it, supplies the three calls below and runs serve() on a thread.
class LinePeer {
public:
    // The longest pause between two pieces of the last reply sent in pieces, as it came out:
    // a busy machine can stretch the scripted gap.
    std::chrono::microseconds longestPieceGap() const { return std::chrono::microseconds(longestGapUs_.load()); }

protected:
    explicit LinePeer(VirtualReader& reader) : reader_(reader) {}
    ~LinePeer() = default;
    LinePeer(const LinePeer&) = delete;
    LinePeer& operator=(const LinePeer&) = delete;

    // Waits at most `wait` for bytes and reads what came; 0 when nothing did.
    virtual std::size_t readSome(std::span<std::uint8_t> out, std::chrono::milliseconds wait) = 0;
    // False when stopping or the line failed.
    virtual bool writeAll(std::span<const std::uint8_t> bytes) = 0;
    // False when stopping.
    virtual bool sleepFor(std::chrono::milliseconds time) = 0;

    // Serves the line until `stop` is set.
    void serve(const std::atomic<bool>& stop);

private:
    void send(const Reply& reply);

    VirtualReader& reader_;
    std::atomic<long long> longestGapUs_{0};
};

}  // namespace sim
