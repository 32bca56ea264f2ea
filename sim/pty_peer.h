// The serial line of the virtual reader: a pseudo-terminal whose slave side is opened as the
// serial port, served from the master side on a thread of its own (LinePeer says how).
#pragma once

#include "sim/line_peer.h"

#include <atomic>
#include <string>
#include <thread>

namespace sim {

class PtyPeer : public LinePeer {
public:
    explicit PtyPeer(VirtualReader& reader);
    ~PtyPeer();  // stops the thread, closes the master

    const std::string& slavePath() const;  // open this as the serial port (e.g. /dev/pts/7)

private:
    std::size_t readSome(std::span<std::uint8_t> out, std::chrono::milliseconds wait) override;
    bool writeAll(std::span<const std::uint8_t> bytes) override;
    bool sleepFor(std::chrono::milliseconds time) override;
    void closeAll();

    int master_ = -1;
    int slave_ = -1;  // kept open so the line stays up while clients open and close it
    int wake_[2] = {-1, -1};
    std::string slavePath_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace sim
