// What the link does with a port and with time during an exchange, as interfaces: the
// platform's port backend and its millisecond tick by default. A test or a fuzzer puts an
// in-memory port and a clock it steps in their place, so that the waits cost no real time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace reader::transport {

// The time the link's waits are measured and spent in.
class SerialClock {
public:
    virtual ~SerialClock() = default;
    // Millisecond tick (wraps at 2^32; compare by unsigned difference).
    virtual std::uint32_t tickMs() = 0;
    virtual void sleepMs(std::uint32_t ms) = 0;
};

// The port calls of one exchange, on the handle the host passed (see serial_port.h).
class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual void purgeTransmit(int handle) = 0;
    virtual void purgeReceive(int handle) = 0;
    virtual void write(int handle, std::span<const std::uint8_t> bytes) = 0;
    virtual void waitTransmitEmpty(int handle, std::size_t frameBytes) = 0;
    // Bytes waiting in the input queue, or -1 when the handle cannot be polled.
    virtual long queuedInput(int handle) = 0;
    // Returns when input may have arrived or after `ms` of the link's clock.
    virtual void waitForInput(int handle, std::uint32_t ms) = 0;
    // Reads at most out.size() bytes that are already queued; returns the count delivered.
    virtual std::size_t read(int handle, std::span<std::uint8_t> out) = 0;
};

// The platform's tick and sleep, and its serial port.
SerialClock& systemClock();
SerialPort& systemSerialPort();

}  // namespace reader::transport
