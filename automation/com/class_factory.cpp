/*
 * Hands out one process-wide factory for CLSID_ReadWrite, built on the first matching
 * GetClassObject call. Its reference counts only lock and unlock the module, and CreateInstance
 * passes straight to ReadWrite::Create inside Guarded.
 */
#include "automation/com/class_factory.h"

#include "automation/com/guarded.h"
#include "automation/com/read_write.h"
#include "automation/com/server_module.h"

namespace reader::automation::com {
namespace {

class ReadWriteFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        return QuerySingle(static_cast<IClassFactory*>(this), IID_IClassFactory, iid, object);
    }

    // The module keeps the factory itself; every client reference locks the module.
    STDMETHODIMP_(ULONG) AddRef() override
    {
        LockModule();
        // These are fixed numbers, not a real count: the factory is a function-local static and is
        // never deleted.
        return 2;
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        UnlockModule();
        return 1;
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        return Guarded([&] { return ReadWrite::Create(outer, iid, object); });
    }

    STDMETHODIMP LockServer(BOOL lock) override
    {
        return Guarded([&] {
            reader::automation::com::LockServer(lock != FALSE);
            return S_OK;
        });
    }
};

}  // namespace

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    // A null out pointer is refused before anything is written. Every other failure leaves *object
    // null.
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!::IsEqualCLSID(clsid, CLSID_ReadWrite)) return CLASS_E_CLASSNOTAVAILABLE;
    static ReadWriteFactory factory;
    return factory.QueryInterface(iid, object);
}

}  // namespace reader::automation::com
