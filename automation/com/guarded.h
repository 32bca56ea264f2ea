// The edge of every entry point and COM method of the server: no exception leaves it. Running
// out of memory is E_OUTOFMEMORY, anything else E_UNEXPECTED.
#pragma once

#include <windows.h>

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

}  // namespace reader::automation::com
