// IDispatch::Invoke through the type library, accepting the arguments that script hosts
// pass. VBScript hands every variable over as a VARIANT by reference (VT_VARIANT|VT_BYREF),
// which the type library's own Invoke refuses for BSTR* and long* parameters. Such arguments,
// and plain values given for them, are converted to typed temporaries for the call; after a
// successful call the [out] results are stored back into the caller's variants. Throws
// std::bad_alloc when memory runs out; the caller's edge catches it.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace reader::automation::com {

HRESULT InvokeWithReferenceArguments(ITypeInfo& interfaceInfo, void* instance, DISPID id, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError);

}  // namespace reader::automation::com
