/*
 * Registers and unregisters the server by running two REGISTRY resource scripts and registering
 * the type library. Everything is written under HKEY_CLASSES_ROOT, or under
 * HKEY_CURRENT_USER\Software\Classes when PerUserRegistration is on. Registration runs the module
 * script, then the object script, then the type library. Unregistration runs the object script,
 * then the type library, then the module script. Each step stops at the first failure without
 * undoing earlier ones, and the thread locale is held at the system default throughout.
 */
#include "automation/com/registration.h"

#include "automation/com/owned_bstr.h"
#include "automation/com/registrar.h"
#include "automation/com/resource_ids.h"
#include "automation/com/server_module.h"

#include <oleauto.h>

#include <string>

namespace reader::automation::com {
namespace {

// Replaces %APPID%, and only in the module script.
constexpr wchar_t kAppId[] = L"{337A7485-9EA1-475D-B9C2-004A4793BB4A}";

// Holds the system default locale on this thread while registration runs.
class SystemLocale {
public:
    // The destructor restores the saved locale, so every return path of the caller gets it back.
    SystemLocale() : saved_(::GetThreadLocale()) { ::SetThreadLocale(::GetSystemDefaultLCID()); }
    ~SystemLocale() { ::SetThreadLocale(saved_); }
    SystemLocale(const SystemLocale&) = delete;
    SystemLocale& operator=(const SystemLocale&) = delete;

private:
    LCID saved_;
};

// HKEY_CLASSES_ROOT, or HKEY_CURRENT_USER\Software\Classes while the per-user switch is on.
class ClassesRoot {
public:
    ClassesRoot()
    {
        // PerUserRegistration is read once, when the root is built.
        if (!PerUserRegistration()) {
            key_ = HKEY_CLASSES_ROOT;
            return;
        }
        LONG status = ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0,
                                        KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        // On failure key() is null and error() holds the cause; callers check key() before any
        // use.
        if (status != ERROR_SUCCESS) {
            key_ = nullptr;
            error_ = HRESULT_FROM_WIN32(status);
        } else {
            // Only the created Software\Classes handle is closed; the predefined HKEY_CLASSES_ROOT
            // never is.
            owned_ = true;
        }
    }
    ~ClassesRoot()
    {
        if (owned_) ::RegCloseKey(key_);
    }
    ClassesRoot(const ClassesRoot&) = delete;
    ClassesRoot& operator=(const ClassesRoot&) = delete;

    HKEY key() const { return key_; }
    HRESULT error() const { return error_; }

private:
    HKEY key_ = nullptr;
    bool owned_ = false;
    HRESULT error_ = S_OK;
};

HRESULT RunScript(int id, ScriptAction action, HKEY root)
{
    std::wstring script;
    if (!LoadResourceText(L"REGISTRY", id, script)) return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
    const std::wstring path = ModulePath();
    // Called right after ModulePath returns empty, so GetLastError still reports that failure.
    if (path.empty()) return HRESULT_FROM_WIN32(::GetLastError());
    const ScriptReplacement module{L"MODULE", path};
    const ScriptReplacement appId{L"APPID", kAppId};
    // Only the module script gets APPID. A %APPID% in the object script finds no entry and yields
    // DISP_E_EXCEPTION.
    if (id == IDR_MODULE_SCRIPT) {
        const ScriptReplacement replacements[] = {module, appId};
        return RunRegistrationScript(script, replacements, action, root);
    }
    const ScriptReplacement replacements[] = {module};
    return RunRegistrationScript(script, replacements, action, root);
}

// The type library from the library's resource 1, else from the same path ending in .tlb.
HRESULT LoadOwnTypeLib(ITypeLib** typeLib, std::wstring& loadedFrom)
{
    // REGKIND_NONE only loads the library; registering it is left to RegisterOwnTypeLib.
    loadedFrom = ModulePath();
    if (loadedFrom.empty()) return HRESULT_FROM_WIN32(::GetLastError());
    HRESULT hr = ::LoadTypeLibEx(loadedFrom.c_str(), REGKIND_NONE, typeLib);
    if (SUCCEEDED(hr)) return hr;
    // Worked case: C:\dir\reader.dll becomes C:\dir\reader.tlb. For C:\dir.x\reader the last match
    // is a backslash, so nothing is erased and the result is C:\dir.x\reader.tlb.
    std::size_t dot = loadedFrom.find_last_of(L".\\/");
    if (dot != std::wstring::npos && loadedFrom[dot] == L'.') loadedFrom.erase(dot);
    loadedFrom += L".tlb";
    // loadedFrom keeps the path actually tried, and the second attempt's result is returned.
    return ::LoadTypeLibEx(loadedFrom.c_str(), REGKIND_NONE, typeLib);
}

class TypeLibRef {
public:
    ~TypeLibRef()
    {
        if (lib_) lib_->Release();
    }
    ITypeLib** out() { return &lib_; }
    ITypeLib* operator->() const { return lib_; }
    ITypeLib* get() const { return lib_; }

private:
    ITypeLib* lib_ = nullptr;
};

template <class Function>
Function OleAutomationFunction(const char* name)
{
    // GetModuleHandleW neither loads OLEAUT32 nor adds a reference to it. A null result, from a
    // missing module or a missing export, sends callers to the plain registration call.
    HMODULE oleaut = ::GetModuleHandleW(L"OLEAUT32.DLL");
    return oleaut ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(oleaut, name)))
                  : nullptr;
}

HRESULT RegisterOwnTypeLib()
{
    TypeLibRef typeLib;
    std::wstring path;
    if (HRESULT hr = LoadOwnTypeLib(typeLib.out(), path); FAILED(hr)) return hr;

    // The help directory is the folder of the library's help file; functionLib names none.
    OwnedBstr helpFile;
    std::wstring helpDirectory;
    // Worked case: a help file C:\help\reader.chm gives C:\help. A bare name without a slash
    // leaves the directory empty, and null is passed.
    if (SUCCEEDED(typeLib->GetDocumentation(-1, nullptr, nullptr, nullptr, helpFile.slot())) && helpFile.get()) {
        std::wstring file(helpFile.get(), ::SysStringLen(helpFile.get()));
        std::size_t slash = file.find_last_of(L"\\/");
        if (slash != std::wstring::npos) helpDirectory = file.substr(0, slash);
    }
    // The registration APIs take non-const OLECHAR pointers, hence the casts.
    auto* directory = helpDirectory.empty() ? nullptr : const_cast<wchar_t*>(helpDirectory.c_str());
    auto* file = const_cast<wchar_t*>(path.c_str());

    using RegisterForUser = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
    // When the per-user export is missing, the machine-wide RegisterTypeLib is used instead.
    if (PerUserRegistration()) {
        if (auto forUser = OleAutomationFunction<RegisterForUser>("RegisterTypeLibForUser")) {
            return forUser(typeLib.get(), file, directory);
        }
    }
    return ::RegisterTypeLib(typeLib.get(), file, directory);
}

HRESULT UnregisterOwnTypeLib()
{
    TypeLibRef typeLib;
    std::wstring path;
    if (HRESULT hr = LoadOwnTypeLib(typeLib.out(), path); FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    if (HRESULT hr = typeLib->GetLibAttr(&attributes); FAILED(hr)) return hr;
    // The copy is taken before ReleaseTLibAttr, after which the pointer must not be read.
    const TLIBATTR attr = *attributes;
    typeLib->ReleaseTLibAttr(attributes);

    using UnregisterForUser = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);
    if (PerUserRegistration()) {
        if (auto forUser = OleAutomationFunction<UnregisterForUser>("UnRegisterTypeLibForUser")) {
            return forUser(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum, attr.lcid, attr.syskind);
        }
    }
    return ::UnRegisterTypeLib(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum, attr.lcid, attr.syskind);
}

}  // namespace

HRESULT RegisterServer()
{
    // Declared first, so it is destroyed last and the locale stays set through every step.
    SystemLocale locale;
    ClassesRoot root;
    if (!root.key()) return root.error();
    // A failure at any step returns at once; keys written by earlier steps stay.
    if (HRESULT hr = RunScript(IDR_MODULE_SCRIPT, ScriptAction::Register, root.key()); FAILED(hr)) return hr;
    if (HRESULT hr = RunScript(IDR_READWRITE_SCRIPT, ScriptAction::Register, root.key()); FAILED(hr)) return hr;
    if (HRESULT hr = RegisterOwnTypeLib(); FAILED(hr)) return hr;
    return S_OK;
}

HRESULT UnregisterServer()
{
    SystemLocale locale;
    ClassesRoot root;
    if (!root.key()) return root.error();
    // Unregistration runs in reverse order, so the module script's keys are removed last.
    if (HRESULT hr = RunScript(IDR_READWRITE_SCRIPT, ScriptAction::Unregister, root.key()); FAILED(hr)) return hr;
    if (HRESULT hr = UnregisterOwnTypeLib(); FAILED(hr)) return hr;
    if (HRESULT hr = RunScript(IDR_MODULE_SCRIPT, ScriptAction::Unregister, root.key()); FAILED(hr)) return hr;
    return S_OK;
}

}  // namespace reader::automation::com
