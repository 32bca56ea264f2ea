#include "transport/log/diag_log.h"

#include <windows.h>

namespace reader::transport::diag::platform {

std::string currentDirectory()
{
    // Ask for the size first, so a directory longer than any fixed buffer still works.
    DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return {};
    std::string dir(needed, '\0');
    DWORD got = ::GetCurrentDirectoryA(needed, dir.data());
    if (got == 0 || got >= needed) return {};
    dir.resize(got);
    return dir;
}

bool switchOn()
{
    // The process environment as it is now (the C runtime's copy can be stale).
    char value[4] = {};
    DWORD got = ::GetEnvironmentVariableA("TAVIDebug", value, sizeof value);
    return got == 1 && value[0] == '1';
}

}  // namespace reader::transport::diag::platform

namespace reader::transport::diag::platform {

char pathSeparator() { return '\\'; }

bool localNow(std::tm& out)
{
    std::time_t now = std::time(nullptr);
    return localtime_s(&out, &now) == 0;
}

}  // namespace reader::transport::diag::platform
