// The class factory of ReadWrite: one object per process, made at the first request and
// kept. References that clients hold on it, and LockServer, keep the module loaded.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace reader::automation::com {

// DllGetClassObject: the factory for CLSID_ReadWrite, CLASS_E_CLASSNOTAVAILABLE otherwise.
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);

}  // namespace reader::automation::com
