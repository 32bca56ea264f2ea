// The serial line of the virtual reader: a pseudo-terminal whose slave side is opened as the
// serial port, served from the master side on a thread of its own.
#pragma once

#include "sim/virtual_reader.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace sim {

// Reads frames (02, address, LEN, ..., 03: LEN + 5 bytes from a 02) from the line, hands each
// to the reader and writes its reply with the scripted delay, pieces and gaps. Bytes before a
// start byte are dropped; a frame that stays incomplete for half a second is dropped too.
// In active read mode it also writes the reader's card reports as cards are detected: when
// they are placed, and those already in the field when active reading is switched on.
class PtyPeer {
public:
    explicit PtyPeer(VirtualReader& reader);
    ~PtyPeer();  // stops the thread, closes the master
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& slavePath() const;  // open this as the serial port (e.g. /dev/pts/7)

    // The longest pause between two pieces of the last reply sent in pieces, as it came out:
    // a busy machine can stretch the scripted gap.
    std::chrono::microseconds longestPieceGap() const { return std::chrono::microseconds(longestGapUs_.load()); }

private:
    void run();
    bool sleepFor(std::chrono::milliseconds time);  // false when stopping
    bool writeAll(std::span<const std::uint8_t> bytes);
    void send(const Reply& reply);
    void closeAll();

    VirtualReader& reader_;
    int master_ = -1;
    int slave_ = -1;  // kept open so the line stays up while clients open and close it
    int wake_[2] = {-1, -1};
    std::string slavePath_;
    std::atomic<bool> stop_{false};
    std::atomic<long long> longestGapUs_{0};
    std::thread thread_;
};

}  // namespace sim
