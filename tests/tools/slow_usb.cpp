// A usb library for benchmarks: the simulated reader, with every exchange taking a modelled
// time (BENCH_EXCHANGE_MS, 8 ms unless set): a HID round trip plus the card's own work.
#include "usb.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

struct SimulatedUsb {
    hidWriteDataProc write = nullptr;
    hidReadDataProc read = nullptr;

    SimulatedUsb()
    {
        if (void* sim = dlopen(SIM_USB_PATH, RTLD_NOW | RTLD_LOCAL)) {
            write = reinterpret_cast<hidWriteDataProc>(dlsym(sim, "hidWriteData"));
            read = reinterpret_cast<hidReadDataProc>(dlsym(sim, "hidReadData"));
        }
    }
};

SimulatedUsb& usb()
{
    static SimulatedUsb instance;
    return instance;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int hidWriteData(int device, int count, unsigned char* bytes)
{
    if (!usb().write) return 0;
    // Read at every exchange, so that one run can measure with and without it.
    const char* ms = std::getenv("BENCH_EXCHANGE_MS");
    const std::chrono::milliseconds exchangeTime(ms ? std::atoi(ms) : 8);
    // Sleeping alone overshoots by a fraction of a millisecond; the last one is waited out.
    const auto end = std::chrono::steady_clock::now() + exchangeTime;
    // BENCH_SPIN=1 spins the whole time: the thread keeps its processor and its caches.
    if (exchangeTime > std::chrono::milliseconds(1) && !std::getenv("BENCH_SPIN"))
        std::this_thread::sleep_until(end - std::chrono::milliseconds(1));
    while (std::chrono::steady_clock::now() < end) {
    }
    return usb().write(device, count, bytes);
}

extern "C" __attribute__((visibility("default"))) int hidReadData(int device, int count, unsigned char* buffer)
{
    return usb().read ? usb().read(device, count, buffer) : 0;
}
