// POSIX backend: the handle is the file descriptor of the tty.
#include "transport/serial/serial_port.h"

#include <cerrno>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace reader::transport::serial_port {

namespace {

speed_t speedFor(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

unsigned baudOf(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 9600;
    }
}

// A handle that no longer names a tty (closed, or its number reused by the host for a file
// or a socket) is left alone: no frame is written into it and nothing is read from it.
// Handle 0 is the failed open's result, never a port, though descriptor 0 is often the
// host's terminal.
bool isPort(int handle) { return handle != 0 && ::isatty(handle) == 1; }

}  // namespace

OpenResult open(const char* name, int baud)
{
    // Without O_NONBLOCK the open of a modem-controlled port waits for carrier detect,
    // which a reader never raises; blocking mode comes back once CLOCAL is set.
    int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {0, errno};
    if (fd == 0) {
        // 0 means failure to the host; move the port to another descriptor.
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
        ::close(fd);
        if (moved < 0) return {0, errno};
        fd = moved;
    }
    // No sharing, as on Windows.
    ::ioctl(fd, TIOCEXCL);

    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (speed_t speed = speedFor(baud); speed != B0) ::cfsetspeed(&tio, speed);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    ::tcflush(fd, TCOFLUSH);
    return {fd, 0};
}

void close(int handle)
{
    ::tcflush(handle, TCIFLUSH);
    ::ioctl(handle, TIOCNXCL);
    ::close(handle);
}

bool canOpen(const char* name)
{
    const int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string errorText(long systemError)
{
    return std::generic_category().message(static_cast<int>(systemError));
}

void raiseControlLines(int handle)
{
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (isPort(handle)) ::ioctl(handle, TIOCMBIS, &lines);
}

void purgeTransmit(int handle)
{
    if (isPort(handle)) ::tcflush(handle, TCOFLUSH);
}

void purgeReceive(int handle)
{
    if (isPort(handle)) ::tcflush(handle, TCIFLUSH);
}

void write(int handle, std::span<const std::uint8_t> bytes)
{
    if (!isPort(handle)) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void waitTransmitEmpty(int handle, std::size_t frameBytes)
{
    termios tio{};
    if (!isPort(handle) || ::tcgetattr(handle, &tio) != 0) return;
    // Ten bits per byte, twice over, plus slack for the driver.
    const std::uint32_t bound =
        static_cast<std::uint32_t>(frameBytes * 10 * 1000 * 2 / baudOf(::cfgetospeed(&tio))) + 50;
    const std::uint32_t start = tickMs();
    for (;;) {
        int pending = 0;
        if (::ioctl(handle, TIOCOUTQ, &pending) != 0 || pending <= 0) return;
        if (tickMs() - start >= bound) return;
        sleepMs(1);
    }
}

long queuedInput(int handle)
{
    if (!isPort(handle)) return -1;
    int count = 0;
    if (::ioctl(handle, FIONREAD, &count) != 0) return -1;
    return count;
}

void waitForInput(int handle, std::uint32_t ms)
{
    if (!isPort(handle)) {
        sleepMs(ms < 5 ? ms : 5);
        return;
    }
    pollfd p{handle, POLLIN, 0};
    int timeout = ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(ms);
    if (::poll(&p, 1, timeout) < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        // A hung-up or invalid descriptor reports at once; do not turn that into a spin.
        sleepMs(ms < 5 ? ms : 5);
    }
}

std::size_t read(int handle, std::span<std::uint8_t> out)
{
    if (!isPort(handle)) return 0;
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(handle, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::uint32_t tickMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

void sleepMs(std::uint32_t ms)
{
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace reader::transport::serial_port
