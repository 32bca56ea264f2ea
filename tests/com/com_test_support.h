// What the COM server tests share: the library under test, registry reads, a plain COM
// object for the tests' side, child programs.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <optional>
#include <string>

namespace com_test {

// The library's path as Windows programs see it (wine maps / to Z:\).
std::wstring WindowsPath(const char* unixPath);

// The string value `name` (null: the default value) of `root`\`key`; nothing when absent.
std::optional<std::wstring> RegistryText(HKEY root, const std::wstring& key, const wchar_t* name = nullptr);
bool KeyExists(HKEY root, const std::wstring& key);

// The export `name` of `library`, as a pointer to Function.
template <class Function>
Function Export(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

// A plain COM object for the tests' side: a sink, a site, an outer object. It answers
// IUnknown and `answers`, counts its references and the calls its IDispatch receives.
class TestObject final : public IDispatch {
public:
    explicit TestObject(const IID& answers = IID_IUnknown) : answers_(answers) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, answers_)) {
            AddRef();
            *object = static_cast<IDispatch*>(this);
            return S_OK;
        }
        if (inner && !::IsEqualIID(iid, IID_IUnknown)) return inner->QueryInterface(iid, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return ++calls, E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return ++calls, E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return ++calls, E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return ++calls, E_NOTIMPL;
    }

    ULONG references = 1;  // the test's own
    int calls = 0;
    IUnknown* inner = nullptr;  // when this object aggregates one

private:
    IID answers_;
};

// Runs `commandLine` and gives its exit code (-1 when it cannot start).
long RunProgram(const std::wstring& commandLine);

// Paths compared as Windows compares them: without regard to case.
bool SamePath(const std::wstring& a, const std::wstring& b);

}  // namespace com_test
