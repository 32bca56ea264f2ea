#include "transport/log/diag_log.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace reader::transport::diag::platform {

std::string currentDirectory()
{
    // getcwd with no buffer sizes the result itself, so a deep directory still works.
    char* dir = ::getcwd(nullptr, 0);
    if (!dir) return {};
    std::string result(dir);
    std::free(dir);
    return result;
}

bool switchOn()
{
    const char* value = std::getenv("TAVIDebug");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace reader::transport::diag::platform

namespace reader::transport::diag::platform {

char pathSeparator() { return '/'; }

bool localNow(std::tm& out)
{
    std::time_t now = std::time(nullptr);
    return localtime_r(&now, &out) != nullptr;
}

}  // namespace reader::transport::diag::platform
