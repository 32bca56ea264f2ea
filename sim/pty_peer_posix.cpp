#include "sim/pty_peer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr std::uint8_t frameStart = 0x02;
constexpr auto incompleteFrameLimit = std::chrono::milliseconds(500);
constexpr int pollPeriodMs = 20;

std::runtime_error systemError(const char* what)
{
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

PtyPeer::PtyPeer(VirtualReader& reader) : reader_(reader)
{
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cflag |= CS8 | CREAD | CLOCAL;
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw systemError("openpty");
    slavePath_ = name;
    // Programs the tests start (wine, reader-sim) must not inherit the line or the wake pipe.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        auto error = systemError("pipe");
        closeAll();
        throw error;
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        closeAll();
        throw;
    }
}

PtyPeer::~PtyPeer()
{
    stop_ = true;
    [[maybe_unused]] auto n = write(wake_[1], "x", 1);
    thread_.join();
    closeAll();
}

void PtyPeer::closeAll()
{
    for (int* fd : {&wake_[0], &wake_[1], &master_, &slave_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

const std::string& PtyPeer::slavePath() const { return slavePath_; }

bool PtyPeer::sleepFor(std::chrono::milliseconds time)
{
    if (stop_) return false;
    if (time.count() <= 0) return true;
    pollfd p{wake_[0], POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(time.count(), INT_MAX)));
    return !stop_;
}

bool PtyPeer::writeAll(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        if (stop_) return false;
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        // The line is full: wait until the client reads or we are stopped.
        pollfd p[2] = {{master_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
        poll(p, 2, pollPeriodMs);
    }
    return true;
}

void PtyPeer::send(const Reply& reply)
{
    if (reply.bytes.empty() || !sleepFor(reply.delay)) return;
    std::span<const std::uint8_t> rest(reply.bytes);
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastWrite;
    long long longestUs = 0;
    for (std::size_t i = 0; i < reply.pieces.size() && !rest.empty(); ++i) {
        if (i > 0 && !sleepFor(reply.gap)) return;
        std::size_t n = std::min(reply.pieces[i], rest.size());
        const Clock::time_point now = Clock::now();
        if (i > 0) longestUs = std::max<long long>(longestUs, std::chrono::duration_cast<std::chrono::microseconds>(now - lastWrite).count());
        if (!writeAll(rest.first(n))) return;
        lastWrite = Clock::now();
        rest = rest.subspan(n);
    }
    if (!reply.pieces.empty()) longestGapUs_ = longestUs;
    writeAll(rest);
}

void PtyPeer::run()
{
    Bytes pending;
    auto frameBegan = std::chrono::steady_clock::now();
    while (!stop_) {
        for (const Bytes& report : reader_.takeReports()) writeAll(report);

        pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        poll(p, 2, pollPeriodMs);
        if (stop_) break;
        if (p[0].revents & POLLIN) {
            std::uint8_t buffer[512];
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                if (pending.empty()) frameBegan = std::chrono::steady_clock::now();
                pending.insert(pending.end(), buffer, buffer + n);
            }
        }

        for (;;) {
            auto start = std::find(pending.begin(), pending.end(), frameStart);
            if (start != pending.begin()) {
                pending.erase(pending.begin(), start);
                frameBegan = std::chrono::steady_clock::now();
            }
            if (pending.size() < 3) break;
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
            send(reader_.exchange(frame));
        }
    }
}

}  // namespace sim
