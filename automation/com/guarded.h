// The edge of every entry point and COM method of the server: no exception leaves it. Running
// out of memory is E_OUTOFMEMORY, anything else E_UNEXPECTED.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <new>

namespace reader::automation::com {

template <class Body>
HRESULT Guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// QueryInterface of an object that answers IUnknown and `own` alone, both as `self`.
template <class Interface>
HRESULT QuerySingle(Interface* self, REFIID own, REFIID iid, void** object) noexcept
{
    return Guarded([&] {
        if (!object) return E_POINTER;
        if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, own)) {
            *object = self;
            self->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    });
}

}  // namespace reader::automation::com
