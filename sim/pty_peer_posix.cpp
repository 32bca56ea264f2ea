/*
 * Backs the reader's serial line with a pseudo-terminal: the constructor opens the pair in raw
 * 8-bit mode, makes a wake pipe and starts serve() on a thread, and the three line calls work on
 * the master side. Every wait polls the wake pipe, so the destructor's byte into the pipe,
 * together with stop_, ends any wait at once. The thread is joined before the descriptors are
 * closed.
 */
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

constexpr int pollPeriodMs = 20;

std::runtime_error systemError(const char* what)
{
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

PtyPeer::PtyPeer(VirtualReader& reader) : LinePeer(reader)
{
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver, so the line works
    // with no cable signals.
    raw.c_cflag |= CS8 | CREAD | CLOCAL;
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw systemError("openpty");
    slavePath_ = name;
    // Programs the tests start (wine, reader-sim) must not inherit the line or the wake pipe.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // The error is built before closeAll, since close may change errno.
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        auto error = systemError("pipe");
        closeAll();
        throw error;
    }
    try {
        // The thread starts last, once every descriptor it uses is open.
        thread_ = std::thread([this] { serve(stop_); });
    } catch (...) {
        closeAll();
        throw;
    }
}

PtyPeer::~PtyPeer()
{
    stop_ = true;
    // Nothing here reads this byte, so the pipe stays readable and any later poll returns at once,
    // which is harmless once stop_ is set.
    [[maybe_unused]] auto n = write(wake_[1], "x", 1);
    // Joined before closeAll so the thread never uses a closed descriptor.
    thread_.join();
    closeAll();
}

void PtyPeer::closeAll()
{
    // Setting each to -1 lets both the constructor's error paths and the destructor call this
    // without closing twice.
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
    // Only the wake pipe is watched, so the destructor cuts a sleep short; longer times are
    // clamped to what poll accepts.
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
        // EAGAIN comes from the non-blocking master when the line is full; any other error ends
        // the write as a failed line.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        // The line is full: wait until the client reads or we are stopped.
        pollfd p[2] = {{master_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
        // The timeout rechecks stop_ even when neither descriptor becomes ready.
        poll(p, 2, pollPeriodMs);
    }
    return true;
}

std::size_t PtyPeer::readSome(std::span<std::uint8_t> out, std::chrono::milliseconds wait)
{
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    poll(p, 2, static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), INT_MAX)));
    // A wake or a timeout returns 0, and so does a failed read.
    if (stop_ || !(p[0].revents & POLLIN)) return 0;
    ssize_t n = read(master_, out.data(), out.size());
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace sim
