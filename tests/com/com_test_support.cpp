/*
 * Helpers the COM tests share for working with Windows under wine: a Unix path turned into its Z:
 * form, registry string and key lookups, a child program run to its end for its exit code, and a
 * path comparison that ignores case. Each function stands alone, keeps no state and reports
 * failure as an empty result, false or -1.
 */
#include "com_test_support.h"

namespace com_test {

std::wstring WindowsPath(const char* unixPath)
{
    std::wstring path = L"Z:";
    // Each byte is widened on its own and each slash becomes a backslash, so "/tmp/f.dll" gives
    // "Z:\tmp\f.dll".
    for (const char* c = unixPath; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

std::optional<std::wstring> RegistryText(HKEY root, const std::wstring& key, const wchar_t* name)
{
    DWORD bytes = 0;
    if (::RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call leaves in bytes the size actually written, terminator included: "Apartment"
    // gives 20 bytes, so 10 characters, and the loop below drops the trailing null to leave 9.
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

bool KeyExists(HKEY root, const std::wstring& key)
{
    HKEY opened = nullptr;
    // A key that exists but cannot be opened for reading also counts as absent.
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    ::RegCloseKey(opened);
    return true;
}

long RunProgram(const std::wstring& commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so it gets a modifiable copy rather than the
    // caller's string.
    std::wstring line = commandLine;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return -1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace com_test
