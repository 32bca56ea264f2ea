/*
 * Splits the bytes read from the line into request frames, passes each to the reader and writes
 * the reply back in scripted pieces with pauses between them. serve() is the loop a carrier runs
 * on its thread, polling every 20 ms and writing the reader's pending reports before each read.
 * send() stores the measured spacing of pieces in longestGapUs_, which other threads read.
 */
#include "sim/line_peer.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t frameStart = 0x02;
constexpr auto incompleteFrameLimit = std::chrono::milliseconds(500);
constexpr auto pollPeriod = std::chrono::milliseconds(20);

}  // namespace

void LinePeer::send(const Reply& reply)
{
    // An empty reply writes nothing and skips the delay; a stop during the delay drops the whole
    // reply.
    if (reply.bytes.empty() || !sleepFor(reply.delay)) return;
    std::span<const std::uint8_t> rest(reply.bytes);
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastWrite;
    long long longestUs = 0;
    // Each piece is a byte count cut to what remains, and bytes left after the last piece go out
    // in one write below: pieces {2, 3} with 8 bytes give 2, gap, 3, then 3.
    for (std::size_t i = 0; i < reply.pieces.size() && !rest.empty(); ++i) {
        if (i > 0 && !sleepFor(reply.gap)) return;
        std::size_t n = std::min(reply.pieces[i], rest.size());
        const Clock::time_point now = Clock::now();
        // Measured from the end of one write to the start of the next, so it includes the gap and
        // any scheduling delay.
        if (i > 0) longestUs = std::max<long long>(longestUs, std::chrono::duration_cast<std::chrono::microseconds>(now - lastWrite).count());
        if (!writeAll(rest.first(n))) return;
        lastWrite = Clock::now();
        rest = rest.subspan(n);
    }
    // Reached only when every piece was written; a reply without pieces keeps the last value.
    if (!reply.pieces.empty()) longestGapUs_ = longestUs;
    writeAll(rest);
}

void LinePeer::serve(const std::atomic<bool>& stop)
{
    Bytes pending;
    auto frameBegan = std::chrono::steady_clock::now();
    while (!stop) {
        for (const Bytes& report : reader_.takeReports()) writeAll(report);

        std::uint8_t buffer[512];
        std::size_t n = readSome(buffer, pollPeriod);
        if (stop) break;
        if (n > 0) {
            // An incomplete frame's age counts from its first bytes, not from the latest read.
            if (pending.empty()) frameBegan = std::chrono::steady_clock::now();
            pending.insert(pending.end(), buffer, buffer + n);
        }

        for (;;) {
            auto start = std::find(pending.begin(), pending.end(), frameStart);
            // With no start byte at all, start is end and the whole buffer is dropped.
            if (start != pending.begin()) {
                pending.erase(pending.begin(), start);
                frameBegan = std::chrono::steady_clock::now();
            }
            if (pending.size() < 3) break;
            // LEN 3 gives an 8-byte frame.
            std::size_t size = pending[2] + 5u;
            if (pending.size() < size) {
                if (std::chrono::steady_clock::now() - frameBegan > incompleteFrameLimit) {
                    pending.erase(pending.begin());  // resynchronise on the next start byte
                    continue;
                }
                break;
            }
            Bytes frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
            frameBegan = std::chrono::steady_clock::now();
            // The reply is written on this thread before the next frame is taken, so a long
            // scripted delay also holds up reading.
            send(reader_.exchange(frame));
        }
    }
}

}  // namespace sim
