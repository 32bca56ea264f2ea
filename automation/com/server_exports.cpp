// The five entry points of the in-process server. None of them lets an exception out.
#include "automation/com/class_factory.h"
#include "automation/com/guarded.h"
#include "automation/com/registration.h"
#include "automation/com/server_module.h"

#include <windows.h>

using reader::automation::com::Guarded;

extern "C" {

HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return reader::automation::com::ModuleCanUnload() ? S_OK : S_FALSE;
}

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return Guarded([&] { return reader::automation::com::GetClassObject(clsid, iid, object); });
}

HRESULT STDAPICALLTYPE DllRegisterServer()
{
    return Guarded([] { return reader::automation::com::RegisterServer(); });
}

HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    return Guarded([] { return reader::automation::com::UnregisterServer(); });
}

// "user" in any case, as the whole command line, switches to per-user registration for
// this and every later call; any other command line leaves the switch as it is.
HRESULT STDAPICALLTYPE DllInstall(BOOL install, LPCWSTR commandLine)
{
    return Guarded([&] {
        if (commandLine && ::CompareStringOrdinal(commandLine, -1, L"user", -1, TRUE) == CSTR_EQUAL) {
            reader::automation::com::SetPerUserRegistration(true);
        }
        if (!install) return reader::automation::com::UnregisterServer();
        HRESULT hr = reader::automation::com::RegisterServer();
        if (FAILED(hr)) reader::automation::com::UnregisterServer();
        return hr;
    });
}

}  // extern "C"
