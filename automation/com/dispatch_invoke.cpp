/*
 * Runs ITypeInfo::Invoke on a copy of the argument array. In that copy, each variant by reference
 * or plain value given for a BSTR* or long* parameter is replaced by a pointer to a typed
 * Temporary. After a successful call, StoreResult moves the [out] values back into the caller's
 * variables.
 */
#include "automation/com/dispatch_invoke.h"

#include "automation/com/owned_bstr.h"

#include <oleauto.h>

#include <vector>

namespace reader::automation::com {
namespace {

// The declared parameters of a function that a caller supplies (no retval, no locale).
class CallerParameters {
public:
    // Keeps the first function description whose member id is `id` and whose invoke kind shares a
    // bit with `flags`. The stored parameter pointers point into it, so it stays held until the
    // destructor.
    CallerParameters(ITypeInfo& info, DISPID id, WORD flags) : info_(info)
    {
        TYPEATTR* attributes = nullptr;
        if (FAILED(info.GetTypeAttr(&attributes))) return;
        const WORD functions = attributes->cFuncs;
        info.ReleaseTypeAttr(attributes);
        for (UINT i = 0; i < functions && !function_; ++i) {
            FUNCDESC* function = nullptr;
            if (FAILED(info.GetFuncDesc(i, &function))) continue;
            if (function->memid == id && (function->invkind & flags)) {
                function_ = function;
            } else {
                info.ReleaseFuncDesc(function);
            }
        }
        // With no matching function the list stays empty, and every argument is then passed
        // unchanged.
        if (!function_) return;
        for (SHORT i = 0; i < function_->cParams; ++i) {
            const ELEMDESC& parameter = function_->lprgelemdescParam[i];
            // Skipping the retval and locale parameters makes a list position equal the position a
            // caller fills.
            if (parameter.paramdesc.wParamFlags & (PARAMFLAG_FRETVAL | PARAMFLAG_FLCID)) continue;
            parameters_.push_back(&parameter);
        }
    }
    ~CallerParameters()
    {
        if (function_) info_.ReleaseFuncDesc(function_);
    }
    CallerParameters(const CallerParameters&) = delete;
    CallerParameters& operator=(const CallerParameters&) = delete;

    const ELEMDESC* at(long index) const
    {
        // A negative or too large index, such as a named argument that is not a parameter
        // position, gives null.
        return index >= 0 && static_cast<std::size_t>(index) < parameters_.size() ? parameters_[index] : nullptr;
    }

private:
    ITypeInfo& info_;
    FUNCDESC* function_ = nullptr;
    std::vector<const ELEMDESC*> parameters_;
};

// The typed temporary that stands in for one argument during the call; it owns its string.
struct Temporary {
    VARTYPE type = VT_EMPTY;       // VT_BSTR or VT_I4; VT_EMPTY: the argument is passed as given
    OwnedBstr text;
    LONG value = 0;
    VARIANT* writeBack = nullptr;  // the caller's variant that receives an [out] result
};

bool ReferencedType(const ELEMDESC& parameter, VARTYPE& type)
{
    // True only for a pointer to BSTR or to long: a BSTR* parameter gives VT_BSTR, a long* gives
    // VT_I4, and a by-value LONG gives false.
    if (parameter.tdesc.vt != VT_PTR || !parameter.tdesc.lptdesc) return false;
    type = parameter.tdesc.lptdesc->vt;
    return type == VT_BSTR || type == VT_I4;
}

// Prepares `argument` for `parameter`; DISP_E_TYPEMISMATCH when its value cannot become
// the parameter's type.
HRESULT Prepare(const ELEMDESC& parameter, VARIANT& argument, Temporary& temporary)
{
    VARTYPE type = VT_EMPTY;
    if (!ReferencedType(parameter, type)) {
        // A by-value parameter given a variable: pass the variable's value.
        if (argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal) argument = *argument.pvarVal;
        return S_OK;
    }
    // The argument already has the exact reference type, so it is passed as given. The temporary
    // stays VT_EMPTY, so nothing is written back.
    if (argument.vt == (VT_BYREF | type)) return S_OK;

    VARIANT* source = &argument;
    if (argument.vt == (VT_BYREF | VT_VARIANT)) {
        if (!argument.pvarVal) return DISP_E_TYPEMISMATCH;
        source = argument.pvarVal;
        // Only an [out] parameter given through a variable gets its result copied back into that
        // variable.
        if (parameter.paramdesc.wParamFlags & PARAMFLAG_FOUT) temporary.writeBack = source;
    }
    const USHORT direction = parameter.paramdesc.wParamFlags & (PARAMFLAG_FIN | PARAMFLAG_FOUT);
    // A pure [out] parameter needs no input and starts as a null string or 0, while [in], [in,out]
    // and unflagged ones are converted. For example, a variable holding the text 12 given for a
    // long* becomes 12 in temporary.value.
    if (direction != PARAMFLAG_FOUT) {
        VARIANT converted;
        ::VariantInit(&converted);
        if (FAILED(::VariantChangeType(&converted, source, 0, type))) return DISP_E_TYPEMISMATCH;
        // The converted string moves into the temporary, which frees it later, so `converted` is
        // not cleared.
        if (type == VT_BSTR) {
            *temporary.text.slot() = converted.bstrVal;
        } else {
            temporary.value = converted.lVal;
        }
    }
    temporary.type = type;
    // From here on the argument points into the temporary, which must stay in place until the call
    // ends.
    argument.vt = VT_BYREF | type;
    if (type == VT_BSTR) {
        argument.pbstrVal = temporary.text.slot();
    } else {
        argument.plVal = &temporary.value;
    }
    return S_OK;
}

void StoreResult(Temporary& temporary)
{
    if (!temporary.writeBack || temporary.type == VT_EMPTY) return;
    // The variable's old value is freed first. release then hands the string over, so the
    // temporary does not free it a second time.
    VARIANT& target = *temporary.writeBack;
    ::VariantClear(&target);
    target.vt = temporary.type;
    if (temporary.type == VT_BSTR) {
        target.bstrVal = temporary.text.release();
    } else {
        target.lVal = temporary.value;
    }
}

}  // namespace

HRESULT InvokeWithReferenceArguments(ITypeInfo& interfaceInfo, void* instance, DISPID id, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError)
{
    // Empty or inconsistent parameter blocks go to the type info's Invoke untouched.
    if (!params || params->cArgs == 0 || !params->rgvarg ||
        (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) || params->cNamedArgs > params->cArgs) {
        return interfaceInfo.Invoke(instance, id, flags, params, result, exception, argumentError);
    }
    CallerParameters parameters(interfaceInfo, id, flags);
    const UINT count = params->cArgs;
    // This is a shallow copy: the caller's array is left as it was, while rewritten entries point
    // into the temporaries.
    std::vector<VARIANT> arguments(params->rgvarg, params->rgvarg + count);
    // Sized once, so the addresses that Prepare stores into the arguments stay valid.
    std::vector<Temporary> temporaries(count);
    for (UINT k = 0; k < count; ++k) {
        // Named arguments come first; positional ones follow, the last parameter first.
        long index = k < params->cNamedArgs ? params->rgdispidNamedArgs[k] : static_cast<long>(count - 1 - k);
        const ELEMDESC* parameter = parameters.at(index);
        // An argument with no known parameter is passed as given.
        if (!parameter) continue;
        if (HRESULT hr = Prepare(*parameter, arguments[k], temporaries[k]); FAILED(hr)) {
            if (argumentError) *argumentError = k;
            return hr;
        }
    }
    DISPPARAMS converted = *params;
    converted.rgvarg = arguments.data();
    HRESULT hr = interfaceInfo.Invoke(instance, id, flags, &converted, result, exception, argumentError);
    if (SUCCEEDED(hr)) {
        // Results reach the caller only after success; otherwise the temporaries free their
        // strings when they go.
        for (auto& temporary : temporaries) StoreResult(temporary);
    }
    return hr;
}

}  // namespace reader::automation::com
