// The serial port as the link needs it: one backend per platform (file descriptors and
// termios on POSIX, comm handles on Windows). Handles travel as int, the way the
// library hands them to host programs; -1 is never an open port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace reader::transport::serial_port {

struct OpenResult {
    int handle = 0;          // 0 when the port could not be opened
    long systemError = 0;    // errno or GetLastError() of the failed open
};

// Opens the port by name, 8N1 at `baud`. A rate the platform cannot express leaves the
// port at its previous rate. Never returns handle 0 for an open port.
OpenResult open(const char* name, int baud);
// Drops pending input and closes the handle; failures are not reported.
void close(int handle);
// Whether the port opens now for reading and writing; it is closed again untouched.
bool canOpen(const char* name);
// The system's text (UTF-8) for an OpenResult's systemError.
std::string errorText(long systemError);
// Raises DTR and RTS; a port without modem lines (a pty) is no failure.
void raiseControlLines(int handle);

void purgeTransmit(int handle);
void purgeReceive(int handle);

// Writes the whole frame (failures show up later as a missing reply).
void write(int handle, std::span<const std::uint8_t> bytes);
// Waits until the transmit queue is empty, at most about twice the time the frame needs
// on the line; a handle that is not a port ends the wait at once.
void waitTransmitEmpty(int handle, std::size_t frameBytes);

// Bytes waiting in the input queue, or -1 when the handle cannot be polled.
long queuedInput(int handle);
// Returns when input may have arrived or after `ms`, without spinning.
void waitForInput(int handle, std::uint32_t ms);
// Reads at most out.size() bytes that are already queued; returns the count delivered.
std::size_t read(int handle, std::span<std::uint8_t> out);

// Millisecond tick for time-outs (wraps at 2^32; compare by unsigned difference).
std::uint32_t tickMs();
void sleepMs(std::uint32_t ms);

}  // namespace reader::transport::serial_port
