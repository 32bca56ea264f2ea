/*
 * Holds the COM server's module-wide counts and per-user switch in atomics, and finds this
 * library's handle, file path and text resources. LockModule and UnlockModule count live objects,
 * LockServer counts client locks on its own, and ModuleCanUnload reads both counts. ModulePath and
 * LoadResourceText each start from ModuleHandle, which looks up the module that contains this
 * code.
 */
#include "automation/com/server_module.h"

#include <atomic>
#include <vector>

namespace reader::automation::com {
namespace {

std::atomic<long> objectLocks{0};
// Kept apart from objectLocks so that an unmatched unlock can stop at zero without touching the
// count of live objects.
std::atomic<long> serverLocks{0};
std::atomic<bool> perUser{false};

}  // namespace

void LockModule() { ++objectLocks; }
void UnlockModule() { --objectLocks; }

void LockServer(bool lock)
{
    if (lock) {
        ++serverLocks;
        return;
    }
    // A failed compare_exchange_weak reloads `held`, so an unlock that races another one re-checks
    // the floor; with held at 0 nothing changes.
    long held = serverLocks.load();
    while (held > 0 && !serverLocks.compare_exchange_weak(held, held - 1)) {
    }
}

bool ModuleCanUnload() { return objectLocks.load() == 0 && serverLocks.load() == 0; }

bool PerUserRegistration() { return perUser.load(); }
void SetPerUserRegistration(bool on) { perUser.store(on); }

HMODULE ModuleHandle()
{
    // UNCHANGED_REFCOUNT means no module reference is added, so callers have nothing to free.
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ModuleHandle), &module);
    return module;
}

std::wstring ModulePath()
{
    // Paths may pass MAX_PATH; grow until the whole name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = ::GetModuleFileNameW(ModuleHandle(), buffer.data(),
                                            static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A length equal to the buffer size means the name was cut short, so the loop grows the
        // buffer and tries again.
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        // Starting from 260 and doubling, the tries are 260, 520, and so on up to 33280
        // characters; a name that still fills that gives the empty string.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool LoadResourceText(const wchar_t* type, int id, std::wstring& text)
{
    HMODULE module = ModuleHandle();
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found) return false;
    HGLOBAL loaded = ::LoadResource(module, found);
    DWORD size = ::SizeofResource(module, found);
    const char* bytes = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
    if (!bytes) return false;
    text.clear();
    // An empty resource succeeds with empty text.
    if (size == 0) return true;
    // The first call only measures; the second converts into text that is already the measured
    // size.
    int wide = ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), nullptr, 0);
    if (wide <= 0) return false;
    text.resize(static_cast<std::size_t>(wide));
    ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), text.data(), wide);
    // A resource file may end in padding zeros.
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return true;
}

}  // namespace reader::automation::com
