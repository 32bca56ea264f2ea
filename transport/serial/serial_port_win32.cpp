// Win32 backend: the handle is a synchronous comm handle from CreateFileA.
#include "transport/serial/serial_port.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

namespace reader::transport::serial_port {

namespace {

HANDLE toHandle(int handle) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle)); }

// Input and output queue sizes that the readers' frames fit.
constexpr DWORD kInputQueue = 512;
constexpr DWORD kOutputQueue = 255;

// The mode text "<name>:<baud>,n,8,1", sized to the text: a \\.\COMnn name and a six-digit
// rate do not fit 20 bytes. Empty when it cannot be formatted.
std::string modeText(const char* name, int baud)
{
    int size = std::snprintf(nullptr, 0, "%s:%d,n,8,1", name, baud);
    if (size <= 0) return {};
    std::string mode(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(mode.data(), mode.size(), "%s:%d,n,8,1", name, baud);
    mode.resize(static_cast<std::size_t>(size));
    return mode;
}

}  // namespace

OpenResult open(const char* name, int baud)
{
    // Formatted before the port is opened: nothing that can throw runs while the handle
    // has no owner.
    const std::string mode = modeText(name, baud);
    HANDLE h = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {0, static_cast<long>(::GetLastError())};

    ::SetupComm(h, kInputQueue, kOutputQueue);

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ::GetCommState(h, &dcb);
    if (!mode.empty() && ::BuildCommDCBA(mode.c_str(), &dcb)) ::SetCommState(h, &dcb);
    ::GetCommState(h, &dcb);

    COMMTIMEOUTS timeouts{};
    ::GetCommTimeouts(h, &timeouts);
    timeouts.ReadIntervalTimeout = 1000;
    ::SetCommTimeouts(h, &timeouts);

    ::SetCommMask(h, EV_TXEMPTY);
    ::PurgeComm(h, PURGE_TXCLEAR);
    return {static_cast<int>(reinterpret_cast<INT_PTR>(h)), 0};
}

void close(int handle)
{
    ::PurgeComm(toHandle(handle), PURGE_RXCLEAR);
    ::CloseHandle(toHandle(handle));
}

bool canOpen(const char* name)
{
    HANDLE h = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

std::string errorText(long systemError)
{
    wchar_t* wide = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(systemError), 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
    std::string text;
    if (length > 0) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr, nullptr);
    }
    if (wide) ::LocalFree(wide);
    // The system's texts end with a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) text = "Error " + std::to_string(systemError);
    return text;
}

void raiseControlLines(int handle)
{
    ::EscapeCommFunction(toHandle(handle), SETDTR);
    ::EscapeCommFunction(toHandle(handle), SETRTS);
}

void purgeTransmit(int handle) { ::PurgeComm(toHandle(handle), PURGE_TXCLEAR); }
void purgeReceive(int handle) { ::PurgeComm(toHandle(handle), PURGE_RXCLEAR); }

void write(int handle, std::span<const std::uint8_t> bytes)
{
    // Only to a comm port: a closed handle's value may name another file of the host by now.
    DWORD errors = 0;
    COMSTAT stat{};
    if (!::ClearCommError(toHandle(handle), &errors, &stat)) return;
    DWORD written = 0;
    ::WriteFile(toHandle(handle), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void waitTransmitEmpty(int handle, std::size_t frameBytes)
{
    HANDLE h = toHandle(handle);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb) || dcb.BaudRate == 0) return;
    ::SetCommMask(h, EV_TXEMPTY);
    // A synchronous WaitCommEvent cannot be bounded, so watch the output queue instead:
    // ten bits per byte, twice over, plus slack for the driver.
    const DWORD bound = static_cast<DWORD>(frameBytes * 10 * 1000 * 2 / dcb.BaudRate) + 50;
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD errors = 0;
        COMSTAT stat{};
        if (!::ClearCommError(h, &errors, &stat) || stat.cbOutQue == 0) return;
        if (::GetTickCount() - start >= bound) return;
        ::Sleep(1);
    }
}

long queuedInput(int handle)
{
    DWORD errors = 0;
    COMSTAT stat{};
    if (!::ClearCommError(toHandle(handle), &errors, &stat)) return -1;
    return static_cast<long>(stat.cbInQue);
}

void waitForInput(int, std::uint32_t ms)
{
    // About one character time at 9600 baud; the caller polls the queue again.
    ::Sleep(ms < 1 ? ms : 1);
}

std::size_t read(int handle, std::span<std::uint8_t> out)
{
    if (queuedInput(handle) < 0) return 0;
    DWORD got = 0;
    if (!::ReadFile(toHandle(handle), out.data(), static_cast<DWORD>(out.size()), &got, nullptr)) return 0;
    return got;
}

std::uint32_t tickMs() { return ::GetTickCount(); }

void sleepMs(std::uint32_t ms) { ::Sleep(ms); }

}  // namespace reader::transport::serial_port
