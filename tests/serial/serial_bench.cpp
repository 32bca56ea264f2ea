// Figures for scripts/bench-serial: wall time and CPU time of the calling thread while
// libtavi.so waits for replies from the virtual reader on a pty. Not a test.
#include "include/tavi.h"
#include "sim/pty_peer.h"
#include "sim/virtual_reader.h"
#include "tests/serial/tavi_library.h"

#include <chrono>
#include <cstdio>

#include <sys/resource.h>

namespace {

// Seconds spent in one measured call: elapsed steady-clock time, and the calling thread's user
// plus system CPU time.
struct Sample {
    double wall;
    double cpu;
};

// RUSAGE_THREAD counts the calling thread only, so CPU used by other threads is left out. For
// example, 1 s plus 250000 µs gives 1.25.
double threadCpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

template <class F>
Sample measure(F&& f)
{
    // The CPU readings bracket the clock readings, so the CPU window is never shorter than the
    // wall window.
    double cpu0 = threadCpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    f();
    auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    return {wall, threadCpuSeconds() - cpu0};
}

void report(const char* what, const Sample& s)
{
    // A ratio near zero means the thread slept while it waited. The guard gives 0 when no wall
    // time passed.
    std::printf("%-34s wall %8.3f s   cpu (user+sys) %7.3f s   cpu/wall %.4f\n", what, s.wall, s.cpu,
                s.wall > 0 ? s.cpu / s.wall : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    // An optional first argument names another library to load.
    tavi_test::TaviLibrary lib(argc > 1 ? argv[1] : TAVI_LIBRARY);
    sim::VirtualReader reader;
    sim::PtyPeer peer(reader);

    int handle = lib.fn<decltype(API_OpenComm)>("API_OpenComm")(peer.slavePath().c_str(), 9600);
    if (handle == 0) {
        std::fprintf(stderr, "cannot open %s\n", peer.slavePath().c_str());
        return 1;
    }
    auto halt = lib.fn<decltype(MF_Halt)>("MF_Halt");
    auto getRecData = lib.fn<decltype(GetRecData)>("GetRecData");
    auto getSerNum = lib.fn<decltype(API_GetSerNum)>("API_GetSerNum");
    halt(handle, 4097);  // refused, but makes the handle current

    int result = 0;
    // No request is outstanding, so nothing answers and -1 is expected after the 1000 ms wait.
    report("no-reply wait of 1000 ms", measure([&] { result = getRecData(1000); }));
    if (result != -1) std::fprintf(stderr, "unexpected GetRecData result %d\n", result);

    int failures = 0;
    unsigned char out[9];
    report("100 GetSerNum exchanges", measure([&] {
               for (int i = 0; i < 100; ++i) failures += getSerNum(handle, 0, out) != 0;
           }));
    if (failures) std::fprintf(stderr, "%d exchanges failed\n", failures);

    lib.fn<decltype(API_CloseComm)>("API_CloseComm")(handle);
    // Exits 0 only when all 100 exchanges succeeded and the wait gave -1.
    return failures == 0 && result == -1 ? 0 : 1;
}
