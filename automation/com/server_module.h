// The module-wide state of the COM server: the lock count that DllCanUnloadNow reads, the
// per-user registration switch, and the library's own handle, path and resources.
#pragma once

#include <windows.h>

#include <string>

namespace reader::automation::com {

// Objects alive, class-factory references held by clients and enumerators.
void LockModule();
void UnlockModule();

// IClassFactory::LockServer. An unlock without a matching lock is ignored, so a careless
// client cannot bring the count below the objects that still live.
void LockServer(bool lock);

// True when no object, client-held factory reference or server lock remains.
bool ModuleCanUnload();

// Off when the library is loaded; once on it stays on for every later registration call.
bool PerUserRegistration();
void SetPerUserRegistration(bool on);

// The library that holds this code, and the full path of its file.
HMODULE ModuleHandle();
std::wstring ModulePath();

// Resource `id` of `type` as text in the system's 8-bit code page; false when it is missing.
bool LoadResourceText(const wchar_t* type, int id, std::wstring& text);

}  // namespace reader::automation::com
