/*
 * Adapts the platform's serial_port functions to the SerialClock and SerialPort interfaces, and
 * each method forwards its call unchanged. systemClock and systemSerialPort each hand out one
 * function-local static instance, which is built on the first call. SerialLink uses these two
 * until useLine puts a test's port and clock in their place.
 */
#include "transport/serial/serial_line.h"

#include "transport/serial/serial_port.h"

namespace reader::transport {

namespace {

class PlatformClock final : public SerialClock {
public:
    std::uint32_t tickMs() override { return serial_port::tickMs(); }
    void sleepMs(std::uint32_t ms) override { serial_port::sleepMs(ms); }
};

class PlatformPort final : public SerialPort {
public:
    void purgeTransmit(int handle) override { serial_port::purgeTransmit(handle); }
    void purgeReceive(int handle) override { serial_port::purgeReceive(handle); }
    void write(int handle, std::span<const std::uint8_t> bytes) override { serial_port::write(handle, bytes); }
    void waitTransmitEmpty(int handle, std::size_t frameBytes) override
    {
        serial_port::waitTransmitEmpty(handle, frameBytes);
    }
    long queuedInput(int handle) override { return serial_port::queuedInput(handle); }
    void waitForInput(int handle, std::uint32_t ms) override { serial_port::waitForInput(handle, ms); }
    std::size_t read(int handle, std::span<std::uint8_t> out) override { return serial_port::read(handle, out); }
};

}  // namespace

SerialClock& systemClock()
{
    static PlatformClock clock;
    return clock;
}

SerialPort& systemSerialPort()
{
    static PlatformPort port;
    return port;
}

}  // namespace reader::transport
