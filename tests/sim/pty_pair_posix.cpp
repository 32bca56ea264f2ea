// Two pseudo-terminals joined like a null-modem cable: what is written to one's slave side is
// read from the other's. Under wine, a COM port on each slave gives the virtual reader in
// usb.dll and the program under test the two ends of a serial line (wine_suite_run.sh).
// Prints the two slave paths, one a line, then carries bytes both ways until it is stopped.
#include <pty.h>

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const unsigned char* bytes, ssize_t count)
{
    while (count > 0) {
        ssize_t n = write(fd, bytes, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= n;
    }
    return true;
}

}  // namespace

int main()
{
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cflag |= CS8 | CREAD | CLOCAL;
    int master[2], slave[2];  // the slaves stay open, so each line stays up while its client reopens it
    char name[2][256] = {};
    for (int i = 0; i < 2; ++i) {
        if (openpty(&master[i], &slave[i], name[i], &raw, nullptr) != 0) {
            std::perror("pty-pair: openpty");
            return 1;
        }
    }
    std::printf("%s\n%s\n", name[0], name[1]);
    std::fflush(stdout);
    for (;;) {
        pollfd p[2] = {{master[0], POLLIN, 0}, {master[1], POLLIN, 0}};
        if (poll(p, 2, -1) < 0 && errno != EINTR) return 1;
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & POLLIN)) continue;
            unsigned char buffer[512];
            ssize_t n = read(master[i], buffer, sizeof buffer);
            if (n > 0 && !writeAll(master[1 - i], buffer, n)) return 1;
        }
    }
}
