// A serial line without a pty, for the link's timing tests and the serial fuzzer: an
// in-memory port whose peer answers each frame written with bytes that arrive at set times
// of a clock the caller steps. Waiting on it costs no real time and gives the same result
// on every run.
#pragma once

#include "transport/serial/serial_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace serial_test {

using Bytes = std::vector<std::uint8_t>;

// Time moves only when the link sleeps or waits for input.
class SteppedClock final : public reader::transport::SerialClock {
public:
    std::uint32_t tickMs() override { return now_; }
    void sleepMs(std::uint32_t ms) override { now_ += ms; }
    void advance(std::uint32_t ms) { now_ += ms; }
    void set(std::uint32_t now) { now_ = now; }

private:
    std::uint32_t now_ = 0;
};

// Bytes that reach the input queue `atMs` after the frame was written.
struct Arrival {
    std::uint32_t atMs;
    Bytes bytes;
};

class MemoryPort final : public reader::transport::SerialPort {
public:
    // The one handle that names this port; any other is not a port.
    static constexpr int kHandle = 7;

    explicit MemoryPort(SteppedClock& clock) : clock_(clock) {}

    // The answer to the next frame written, in order of time. A write replaces whatever of
    // the previous answer had not arrived yet.
    void answer(std::vector<Arrival> arrivals) { next_ = std::move(arrivals); }

    // Every frame written, the bytes the last read delivered, and when (ms after the write).
    const std::vector<Bytes>& frames() const { return frames_; }
    const Bytes& delivered() const { return delivered_; }
    std::uint32_t readAtMs() const { return readAt_; }
    bool wasRead() const { return wasRead_; }
    // Ms since the last write.
    std::uint32_t sinceWrite() const { return clock_.tickMs() - writtenAt_; }

    // Back to a fresh port, its memory released (a fuzzer run must free what it took).
    void forget()
    {
        next_ = {};
        scheduled_ = {};
        due_ = 0;
        queue_ = {};
        frames_ = {};
        delivered_ = {};
        wasRead_ = false;
    }

    void purgeTransmit(int) override {}
    void purgeReceive(int handle) override
    {
        if (handle != kHandle) return;
        arrive();
        queue_.clear();
    }
    void write(int handle, std::span<const std::uint8_t> bytes) override
    {
        if (handle != kHandle) return;
        frames_.emplace_back(bytes.begin(), bytes.end());
        writtenAt_ = clock_.tickMs();
        scheduled_ = std::move(next_);
        next_ = {};
        due_ = 0;
    }
    void waitTransmitEmpty(int, std::size_t) override {}
    long queuedInput(int handle) override
    {
        if (handle != kHandle) return -1;
        arrive();
        return static_cast<long>(queue_.size());
    }
    void waitForInput(int handle, std::uint32_t ms) override
    {
        if (handle == kHandle && queuedInput(handle) > 0) return;
        // Up to the next arrival, as a blocking poll would return.
        std::uint32_t step = ms;
        if (handle == kHandle && due_ < scheduled_.size()) step = std::min(step, scheduled_[due_].atMs - sinceWrite());
        clock_.advance(step);
    }
    std::size_t read(int handle, std::span<std::uint8_t> out) override
    {
        if (handle != kHandle) return 0;
        arrive();
        std::size_t n = std::min(out.size(), queue_.size());
        std::copy_n(queue_.begin(), n, out.begin());
        delivered_.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        readAt_ = sinceWrite();
        wasRead_ = true;
        return n;
    }

private:
    // Moves what is due by now into the input queue.
    void arrive()
    {
        for (; due_ < scheduled_.size() && scheduled_[due_].atMs <= sinceWrite(); ++due_) {
            const Bytes& b = scheduled_[due_].bytes;
            queue_.insert(queue_.end(), b.begin(), b.end());
        }
    }

    SteppedClock& clock_;
    std::vector<Arrival> next_;
    std::vector<Arrival> scheduled_;
    std::size_t due_ = 0;  // the first of scheduled_ that has not arrived
    Bytes queue_;
    std::vector<Bytes> frames_;
    Bytes delivered_;
    std::uint32_t writtenAt_ = 0;
    std::uint32_t readAt_ = 0;
    bool wasRead_ = false;
};

}  // namespace serial_test
