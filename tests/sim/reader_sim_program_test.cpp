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
#include <vector>

// posix_spawn is handed this environment array, so the child sees the test's own variables, which
// the READER_SIM_FIELD case below depends on.
extern char** environ;

using namespace simtest;

namespace {

// Reads from fd until `count` bytes or a generous deadline.
Bytes readSome(int fd, std::size_t count)
{
    Bytes got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls in 50 ms slices, so the five-second deadline is checked again even when nothing
    // arrives. A read of zero or an error ends the loop early, so the result can be shorter than
    // count.
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        std::uint8_t buffer[256];
        // Asks for no more than is still missing. Bytes beyond count stay on the descriptor for
        // the next call, and this is what lets the path be read one byte at a time.
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0) break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

TEST(ReaderSimProgram, ServesTheFieldGivenAndStopsOnInterrupt)
{
    // The child's stdout goes into this pipe. The child drops the read end and the parent drops
    // the write end, so reading out[0] sees end of file once the child has exited.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // These are plain char arrays because posix_spawn takes argv as non-const char pointers.
    char program[] = READER_SIM_PATH;
    char fieldOption[] = "--field";
    char field[] = "classic4k 0A0B0C0D; iso15693 0102030405060708";
    char* argv[] = {program, fieldOption, field, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed, or out[0] would never report end of file.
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

    // Reads the first line one byte at a time so that nothing after its newline is taken. It stops
    // at the newline, or when readSome brings nothing before its deadline.
    std::string path;
    for (std::uint8_t c : readSome(out[0], 1)) path += static_cast<char>(c);
    while (!path.empty() && path.back() != '\n') {
        Bytes more = readSome(out[0], 1);
        if (more.empty()) break;
        path += static_cast<char>(more[0]);
    }
    ASSERT_FALSE(path.empty());
    // Drops the newline that ends the path.
    path.pop_back();

    // O_NOCTTY keeps the line from becoming the test's controlling terminal.
    int line = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(line, 0) << path;
    termios t{};
    tcgetattr(line, &t);
    // Raw mode on the test's side as well, so the request and reply bytes pass with no echo or
    // line editing.
    cfmakeraw(&t);
    tcsetattr(line, TCSANOW, &t);
    Bytes request = serialFrame(0x00, 0x25, hex("52 00"));
    ASSERT_EQ(::write(line, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    // 11 bytes is LEN plus five, where LEN is 06 (status plus five data bytes). The data ends with
    // the classic4k serial number given in --field.
    EXPECT_EQ(readSome(line, 11), serialFrame(0x00, 0x00, hex("00 0A0B0C0D")));
    close(line);

    // SIGINT stands in for Ctrl-C. The program must then end with a normal exit and status 0, not
    // be ended by the signal.
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Turns off Reap: the child has already been waited for.
    pid = 0;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(out[0]);
}

// Runs reader-sim to its end with these arguments; its exit status and what it wrote.
struct Finished {
    // Stays -1 when the spawn fails or the child does not exit normally.
    int status = -1;
    std::string out;
    std::string err;
};

// Reads until end of file, then closes the descriptor.
std::string readAll(int fd)
{
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

Finished runToEnd(std::vector<std::string> arguments)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::string program = READER_SIM_PATH;
    // argv[0] is the program path itself. The strings stay alive in program and arguments until
    // the spawn returns.
    std::vector<char*> argv{program.data()};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    Finished f;
    // If the spawn fails, both outputs stay empty and the status stays -1.
    if (spawned != 0) return f;
    // Small outputs: a pipe holds them all, so reading one after the other cannot block.
    f.out = readAll(out[0]);
    f.err = readAll(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal is reported as -1.
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return f;
}

TEST(ReaderSimProgram, RefusesAFieldItCannotReadAndSaysWhy)
{
    // "0102" is 2 bytes where classic1k needs 4, so the program must refuse to start: status 2,
    // nothing on stdout.
    Finished f = runToEnd({"--field", "classic1k 0102"});
    EXPECT_EQ(f.status, 2);
    EXPECT_EQ(f.out, "");
    // rfind with position 0 can match only at the very start, so this checks that stderr begins
    // with the whole message.
    EXPECT_EQ(f.err.rfind("reader-sim: --field: card \"classic1k 0102\": classic1k takes a 4-byte serial number "
                          "(8 hex digits), not 2 bytes\nexpected \"empty\" or cards separated by ';', each "
                          "\"<kind> <serial hex>\"", 0),
              0u) << f.err;

    // With no --field, the field comes from READER_SIM_FIELD. The error names that variable and
    // only the bad card, since typeb is valid. The variable is unset at once so later runs do not
    // inherit it.
    ASSERT_EQ(setenv("READER_SIM_FIELD", "typeb; mystery 01", 1), 0);
    f = runToEnd({});
    unsetenv("READER_SIM_FIELD");
    EXPECT_EQ(f.status, 2);
    EXPECT_NE(f.err.find("reader-sim: READER_SIM_FIELD: card \"mystery 01\": unknown kind \"mystery\""),
              std::string::npos) << f.err;
}

TEST(ReaderSimProgram, PrintsItsVersion)
{
    Finished f = runToEnd({"--version"});
    EXPECT_EQ(f.status, 0);
    // The version text must match READER_SDK_VERSION exactly, with nothing written to stderr.
    EXPECT_EQ(f.out, "reader-sim " READER_SDK_VERSION "\n");
    EXPECT_EQ(f.err, "");
}

}  // namespace
