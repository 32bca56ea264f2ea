/*
 * Keeps the log path in a function-local static string guarded by a mutex: captureLogDirectory
 * sets it and logPath copies it out, so writeLog on any thread reads a whole string. writeLog
 * checks the switch and the path on every call, formats the message in two vsnprintf passes, then
 * opens the file, appends one timestamped line and closes it again. Every failure returns quietly.
 */
#include "transport/log/diag_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace reader::transport::diag {

namespace {

// The entry routine may run on any thread (thread notifications on Windows).
std::mutex& pathMutex()
{
    static std::mutex m;
    return m;
}

std::string& pathStore()
{
    static std::string path;
    return path;
}

}  // namespace

void captureLogDirectory()
{
    try {
        std::string dir = platform::currentDirectory();
        std::string path;
        // An unreadable directory leaves the path empty, and writeLog then skips every line.
        if (!dir.empty()) {
            path = dir;
            // A directory that already ends in the separator, such as the root "/", gets no second
            // one: "/tavi.log".
            if (path.back() != platform::pathSeparator()) path += platform::pathSeparator();
            path += "tavi.log";
        }
        std::lock_guard lock(pathMutex());
        pathStore() = std::move(path);
    } catch (...) {
        // Out of memory at load: the log stays off.
    }
}

std::string logPath()
{
    std::lock_guard lock(pathMutex());
    return pathStore();
}

void writeLog(const char* format, ...)
{
    try {
        if (!platform::switchOn()) return;
        std::string path = logPath();
        if (path.empty()) return;

        va_list args;
        va_start(args, format);
        va_list again;
        // The sizing pass uses up `args`, so the writing pass needs its own copy.
        va_copy(again, args);
        int size = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        std::string message;
        // A size of 0 or a format error leaves the message empty; the timestamp is still written.
        if (size > 0) {
            // One byte more for vsnprintf's terminating NUL, which the next resize drops.
            message.resize(static_cast<std::size_t>(size) + 1);
            std::vsnprintf(message.data(), message.size(), format, again);
            message.resize(static_cast<std::size_t>(size));
        }
        va_end(again);

        std::tm t{};
        if (!platform::localNow(t)) return;
        // The file is opened and closed for each line, so no handle stays open between calls.
        std::FILE* file = std::fopen(path.c_str(), "a+");
        if (!file) return;
        std::fprintf(file, "<%04d.%02d.%02d %02d:%02d:%02d> %s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                     t.tm_hour, t.tm_min, t.tm_sec, message.c_str());
        std::fclose(file);
    } catch (...) {
        // Nothing in the log reaches the caller.
    }
}

}  // namespace reader::transport::diag
