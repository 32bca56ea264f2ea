// What the COM server tests share: the library under test, registry reads, child programs.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace com_test {

// The library's path as Windows programs see it (wine maps / to Z:\).
std::wstring WindowsPath(const char* unixPath);

// The string value `name` (null: the default value) of `root`\`key`; nothing when absent.
std::optional<std::wstring> RegistryText(HKEY root, const std::wstring& key, const wchar_t* name = nullptr);
bool KeyExists(HKEY root, const std::wstring& key);

// Runs `commandLine` and gives its exit code (-1 when it cannot start).
long RunProgram(const std::wstring& commandLine);

// Paths compared as Windows compares them: without regard to case.
bool SamePath(const std::wstring& a, const std::wstring& b);

}  // namespace com_test
