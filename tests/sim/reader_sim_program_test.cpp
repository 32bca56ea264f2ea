// The reader-sim program: prints its serial line, answers on it, stops on Ctrl-C.
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

using namespace simtest;

namespace {

// Reads from fd until `count` bytes or a generous deadline.
Bytes readSome(int fd, std::size_t count)
{
    Bytes got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        std::uint8_t buffer[256];
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0) break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

TEST(ReaderSimProgram, ServesTheFieldGivenAndStopsOnInterrupt)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char program[] = READER_SIM_PATH;
    char fieldOption[] = "--field";
    char field[] = "classic4k 0A0B0C0D; iso15693 0102030405060708";
    char* argv[] = {program, fieldOption, field, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // A failed assertion must not leave the program serving: it holds the test's stderr
    // open, and CTest would wait for it until the timeout.
    struct Reap {
        pid_t& pid;
        ~Reap()
        {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reap{pid};

    std::string path;
    for (std::uint8_t c : readSome(out[0], 1)) path += static_cast<char>(c);
    while (!path.empty() && path.back() != '\n') {
        Bytes more = readSome(out[0], 1);
        if (more.empty()) break;
        path += static_cast<char>(more[0]);
    }
    ASSERT_FALSE(path.empty());
    path.pop_back();

    int line = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(line, 0) << path;
    termios t{};
    tcgetattr(line, &t);
    cfmakeraw(&t);
    tcsetattr(line, TCSANOW, &t);
    Bytes request = serialFrame(0x00, 0x25, hex("52 00"));
    ASSERT_EQ(::write(line, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    EXPECT_EQ(readSome(line, 11), serialFrame(0x00, 0x00, hex("00 0A0B0C0D")));
    close(line);

    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    pid = 0;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(out[0]);
}

TEST(ReaderSimProgram, RefusesAFieldItCannotRead)
{
    char program[] = READER_SIM_PATH;
    char fieldOption[] = "--field";
    char field[] = "classic1k 0102";
    char* argv[] = {program, fieldOption, field, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
