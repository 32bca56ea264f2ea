/*
 * Implements the ReadWrite COM object. Create builds it, optionally inside an aggregating outer
 * object, and the nested OwnUnknown keeps its reference count and answers QueryInterface.
 * IDispatch calls load the type library from the module's own file on first use and run through
 * InvokeWithReferenceArguments. Each IReadWrite method passes its parameters, in order and with
 * its method number, to CallMethod or CallTextMethod. The object also serves one connection point,
 * a site and per-object safety options, and every method runs inside Guarded.
 */
#include "automation/com/read_write.h"

#include "automation/com/dispatch_invoke.h"
#include "automation/com/guarded.h"
#include "automation/com/method_call.h"
#include "automation/com/server_module.h"
#include "automation/com/snapshot_enumerator.h"

#include <olectl.h>

#include <new>

namespace reader::automation::com {
namespace {

// These are the only safety options this object reports, and the only bits
// SetInterfaceSafetyOptions accepts in a mask.
constexpr DWORD kSupportedSafety = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

}  // namespace

HRESULT ReadWrite::Create(IUnknown* outer, REFIID iid, void** object)
{
    // Called from the class factory's edge.
    if (!object) return E_POINTER;
    *object = nullptr;
    // An aggregated object may be asked only for IUnknown, so that the outer object receives the
    // inner, non-delegating unknown.
    if (outer && !::IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    // With nothrow new, a failed allocation becomes E_OUTOFMEMORY instead of an exception.
    auto* created = new (std::nothrow) ReadWrite(outer);
    if (!created) return E_OUTOFMEMORY;
    // The reference held across QueryInterface is dropped right after it, leaving only the
    // reference that QueryInterface handed out.
    created->own_.AddRef();
    // With an outer object the request is for IUnknown, which is answered with own_ itself.
    HRESULT hr = created->own_.QueryInterface(iid, object);
    created->own_.Release();
    return hr;
}

// outer_ is the aggregator, or own_ when the object stands alone. Each live object keeps the
// module locked until its destructor unlocks it.
ReadWrite::ReadWrite(IUnknown* outer) : outer_(outer ? outer : &own_) { LockModule(); }

// Runs from OwnUnknown::Release when the count reaches zero, and drops the references to the site
// and to both type infos.
ReadWrite::~ReadWrite()
{
    if (site_) site_->Release();
    if (interfaceInfo_) interfaceInfo_->Release();
    if (dispatchInfo_) dispatchInfo_->Release();
    UnlockModule();
}

// QueryInterface answers in this order; anything else is refused.
STDMETHODIMP ReadWrite::OwnUnknown::QueryInterface(REFIID iid, void** object)
{
    return Guarded([&] {
        if (!object) return E_POINTER;
        *object = nullptr;
        ReadWrite& o = object_;
        IUnknown* found = nullptr;
        // IDispatch is answered with the IReadWrite view, since a dual interface's vtable begins
        // with IDispatch's methods.
        if (::IsEqualIID(iid, IID_IReadWrite) || ::IsEqualIID(iid, IID_IDispatch)) {
            found = static_cast<IReadWrite*>(&o);
        } else if (::IsEqualIID(iid, IID_ISupportErrorInfo)) {
            found = static_cast<ISupportErrorInfo*>(&o);
        } else if (::IsEqualIID(iid, IID_IConnectionPointContainer)) {
            found = static_cast<IConnectionPointContainer*>(&o);
        } else if (::IsEqualIID(iid, IID_IObjectWithSite)) {
            found = static_cast<IObjectWithSite*>(&o);
        } else if (::IsEqualIID(iid, IID_IObjectSafety)) {
            found = static_cast<IObjectSafety*>(&o);
        } else if (::IsEqualIID(iid, IID_IUnknown)) {
            // IUnknown is answered with own_, not the outer object, so an aggregator asking this
            // object gets the inner unknown.
            found = this;
        } else {
            return E_NOINTERFACE;
        }
        found->AddRef();
        *object = found;
        return S_OK;
    });
}

STDMETHODIMP_(ULONG) ReadWrite::OwnUnknown::AddRef() { return ++object_.references_; }

STDMETHODIMP_(ULONG) ReadWrite::OwnUnknown::Release()
{
    // The remaining count is read before delete, so the return value does not touch freed memory.
    // At zero the whole ReadWrite is deleted, not just this member.
    ULONG left = --object_.references_;
    if (left == 0) delete &object_;
    return left;
}

// --- IDispatch ------------------------------------------------------------------------

HRESULT ReadWrite::LoadTypeInfo()
{
    // The result is cached: after the first success both type infos stay held until the object
    // goes, and later calls return at once. A failure leaves both null, so the next call tries
    // again.
    if (interfaceInfo_) return S_OK;
    std::wstring path = ModulePath();
    if (path.empty()) return TYPE_E_CANTLOADLIBRARY;
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the type library from the module's own file without registering it.
    HRESULT hr = ::LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    ITypeInfo* dispatch = nullptr;
    // Asking by IID_IReadWrite gives the dispatch view of the dual interface.
    hr = library->GetTypeInfoOfGuid(IID_IReadWrite, &dispatch);
    library->Release();
    if (FAILED(hr)) return hr;
    // A dual interface's dispatch view refers to its vtable view as implemented type -1.
    ITypeInfo* vtable = nullptr;
    HREFTYPE reference = 0;
    // The vtable view is kept for GetIDsOfNames and Invoke, whose calls go through the IReadWrite
    // slots. When it cannot be found, the dispatch view serves both roles.
    if (SUCCEEDED(dispatch->GetRefTypeOfImplType(-1, &reference)) &&
        SUCCEEDED(dispatch->GetRefTypeInfo(reference, &vtable))) {
        interfaceInfo_ = vtable;
    } else {
        // Both fields then hold the same type info, each with its own reference, which matches the
        // two Releases in the destructor.
        dispatch->AddRef();
        interfaceInfo_ = dispatch;
    }
    // dispatchInfo_ takes over the reference from GetTypeInfoOfGuid. This is the view that
    // GetTypeInfo hands to callers.
    dispatchInfo_ = dispatch;
    return S_OK;
}

STDMETHODIMP ReadWrite::GetTypeInfoCount(UINT* count)
{
    return Guarded([&] {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    });
}

STDMETHODIMP ReadWrite::GetTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    return Guarded([&] {
        if (!info) return E_POINTER;
        *info = nullptr;
        // Only index 0 exists, matching the count of 1 that GetTypeInfoCount reports.
        if (index != 0) return DISP_E_BADINDEX;
        if (HRESULT hr = LoadTypeInfo(); FAILED(hr)) return hr;
        // The caller receives its own reference to the dispatch view.
        dispatchInfo_->AddRef();
        *info = dispatchInfo_;
        return S_OK;
    });
}

STDMETHODIMP ReadWrite::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    return Guarded([&] {
        // Any iid other than IID_NULL is refused before the type library is loaded.
        if (!::IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        if (HRESULT hr = LoadTypeInfo(); FAILED(hr)) return hr;
        // Names resolve against interfaceInfo_, the same view Invoke uses, so the ids agree.
        return interfaceInfo_->GetIDsOfNames(names, count, ids);
    });
}

STDMETHODIMP ReadWrite::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* exception, UINT* argumentError)
{
    return Guarded([&] {
        if (!::IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        if (HRESULT hr = LoadTypeInfo(); FAILED(hr)) return hr;
        // The instance is passed as IReadWrite* because interfaceInfo_ describes that vtable. The
        // wrapper lets script variables passed by reference reach BSTR* and long* parameters.
        return InvokeWithReferenceArguments(*interfaceInfo_, static_cast<IReadWrite*>(this), id, flags,
                                            params, result, exception, argumentError);
    });
}

// --- IReadWrite: each method hands its parameters to the core, in parameter order --------

STDMETHODIMP ReadWrite::GetSerNum(BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(1, {Out(buffer_str)}, RetLong); }
// Each number is the core's method index. CallMethod compares the argument list, kind by kind and
// direction by direction, with that method's descriptor, and on a mismatch returns E_UNEXPECTED
// without running anything, so an edit on one side must be matched on the other.
STDMETHODIMP ReadWrite::SetSerNum(BSTR newValue_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(2, {In(newValue_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::SetDeviceAddress(LONG newAddress, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(3, {In(newAddress), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ReadUserInfo(LONG num_blk, LONG num_length, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(4, {In(num_blk), In(num_length), Out(buffer_str)}, RetLong); }
// The buffer goes both ways: the caller's string is read as input, then released and replaced by
// the core's output. ReadUserInfo above only receives one.
STDMETHODIMP ReadWrite::WriteUserInfo(LONG num_blk, LONG num_length, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(5, {In(num_blk), In(num_length), InOut(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ReadUserData(LONG Address, LONG Length, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(6, {In(Address), In(Length), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::WriteUserData(LONG Address, LONG Length, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(7, {In(Address), In(Length), InOut(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::GetVersionNum(BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(8, {Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ControlLED(LONG freq, LONG duration, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(9, {In(freq), In(duration), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ControlBuzzer(LONG freq, LONG duration, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(10, {In(freq), In(duration), Out(buffer_str)}, RetLong); }
// Only in-going values, so the result is the RetLong alone.
STDMETHODIMP ReadWrite::CTR_BUZLED(LONG buz, LONG ledr, LONG ledg, LONG* RetLong)
{ return CallMethod(11, {In(buz), In(ledr), In(ledg)}, RetLong); }
STDMETHODIMP ReadWrite::MF_Request(LONG inf_mode, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(12, {In(inf_mode), Out(buffer_str)}, RetLong); }
// Two out strings, both set to null before anything can fail, so no failure leaves them undefined.
STDMETHODIMP ReadWrite::MF_Anticoll(BSTR* snr_str, BSTR* status_str, LONG* RetLong)
{ return CallMethod(13, {Out(snr_str), Out(status_str)}, RetLong); }
STDMETHODIMP ReadWrite::MF_Select(BSTR* snr_str, LONG* RetLong)
{ return CallMethod(14, {InOut(snr_str)}, RetLong); }
// An empty list still needs a descriptor whose only parameter is RetLong, or Matches refuses the
// call.
STDMETHODIMP ReadWrite::MF_Halt(LONG* RetLong)
{ return CallMethod(15, {}, RetLong); }
STDMETHODIMP ReadWrite::MF_Read(LONG mode, LONG blk_add, LONG num_blk, BSTR* snr_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(16, {In(mode), In(blk_add), In(num_blk), InOut(snr_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::MF_Write(LONG mode, LONG blk_add, LONG num_blk, BSTR* snr_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(17, {In(mode), In(blk_add), In(num_blk), InOut(snr_str), InOut(buffer_str)}, RetLong); }
// value goes in by value here, while MF_Dec and MF_Inc below take it in and out by pointer.
STDMETHODIMP ReadWrite::MF_InitValue(LONG mode, LONG sec_num, BSTR* snr_str, LONG value, LONG* RetLong)
{ return CallMethod(18, {In(mode), In(sec_num), InOut(snr_str), In(value)}, RetLong); }
STDMETHODIMP ReadWrite::MF_Dec(LONG mode, LONG sec_num, BSTR* snr_str, LONG* value, LONG* RetLong)
{ return CallMethod(19, {In(mode), In(sec_num), InOut(snr_str), InOut(value)}, RetLong); }
STDMETHODIMP ReadWrite::MF_Inc(LONG mode, LONG sec_num, BSTR* snr_str, LONG* value, LONG* RetLong)
{ return CallMethod(20, {In(mode), In(sec_num), InOut(snr_str), InOut(value)}, RetLong); }
// Unlike TypeB_TransCOS, the buffer here is [in,out], so the caller's string is read before it is
// replaced.
STDMETHODIMP ReadWrite::MF_TypeATransCOSCmd(BSTR cmd, LONG cmdSize, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(21, {In(cmd), In(cmdSize), InOut(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::MF_Getsnr(LONG mode, LONG halt, BSTR* snr_str, LONG* value, LONG* RetLong)
{ return CallMethod(22, {In(mode), In(halt), InOut(snr_str), InOut(value)}, RetLong); }
STDMETHODIMP ReadWrite::MF_Restore(LONG mode, LONG cardlength, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(23, {In(mode), In(cardlength), InOut(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::TYPEB_SFZSNR(LONG mode, LONG halt, BSTR* snr_str, LONG* value, LONG* RetLong)
{ return CallMethod(24, {In(mode), In(halt), InOut(snr_str), InOut(value)}, RetLong); }
STDMETHODIMP ReadWrite::TypeB_Request(BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(25, {Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::Type_B(BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(26, {Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::TypeB_TransCOS(BSTR cmd, LONG cmdSize, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(27, {In(cmd), In(cmdSize), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_WriteUserInfo(LONG num_blk, LONG num_length, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(28, {In(num_blk), In(num_length), InOut(buffer_str)}, RetLong); }
// uid_str is only read, and any character outside ASCII reaches the core as '?'.
STDMETHODIMP ReadWrite::ISO15693_Read(LONG flags, LONG blk_add, LONG num_blk, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(29, {In(flags), In(blk_add), In(num_blk), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_Write(LONG flags, LONG blk_add, LONG num_blk, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(30, {In(flags), In(blk_add), In(num_blk), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_Lock(LONG flags, LONG num_blk, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(31, {In(flags), In(num_blk), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_TransCOSCmd(BSTR cmd_str, LONG cmdSize, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(32, {In(cmd_str), In(cmdSize), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_GetSysInfo(LONG flag, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(33, {In(flag), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_GetMulSecurity(LONG flag, LONG blkAddr, LONG blkNum, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(34, {In(flag), In(blkAddr), In(blkNum), In(uid_str), Out(buffer_str)}, RetLong); }
// Two out values, a long and a string, each cleared before the call.
STDMETHODIMP ReadWrite::ISO15693_Inventory(LONG* Cardnumber, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(35, {Out(Cardnumber), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_StayQuiet(LONG flags, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(36, {In(flags), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_Select(LONG flags, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(37, {In(flags), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_ResetToReady(LONG flags, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(38, {In(flags), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_LockAFI(LONG flags, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(39, {In(flags), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_LockDSFID(LONG flags, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(40, {In(flags), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_WriteAFI(LONG flags, LONG afi, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(41, {In(flags), In(afi), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::ISO15693_WriteDSFID(LONG flags, LONG DSFID, BSTR uid_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(42, {In(flags), In(DSFID), In(uid_str), Out(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::UL_HLRead(LONG mode, LONG blk_add, BSTR* snr_str, BSTR* buffer_str, LONG* RetLong)
{ return CallMethod(43, {In(mode), In(blk_add), Out(snr_str), Out(buffer_str)}, RetLong); }
// Arguments follow the declared parameter order, so here the out string comes before the in
// string.
STDMETHODIMP ReadWrite::UL_HLWrite(LONG mode, LONG blk_add, BSTR* snr_str, BSTR buffer_str, LONG* RetLong)
{ return CallMethod(44, {In(mode), In(blk_add), Out(snr_str), In(buffer_str)}, RetLong); }
STDMETHODIMP ReadWrite::UL_Request(LONG mode, BSTR* snr_str, LONG* RetLong)
{ return CallMethod(45, {In(mode), Out(snr_str)}, RetLong); }
// The three text methods take no arguments, and their descriptors are queries whose only result is
// the text. A string that cannot be allocated comes back null, with S_OK.
STDMETHODIMP ReadWrite::GetBuffer_STR(BSTR* buffer_str) { return CallTextMethod(46, buffer_str); }
STDMETHODIMP ReadWrite::GetSnr_STR(BSTR* snr_str) { return CallTextMethod(47, snr_str); }
STDMETHODIMP ReadWrite::GetBuffer(BSTR* buffer) { return CallTextMethod(48, buffer); }

// --- ISupportErrorInfo ------------------------------------------------------------------

STDMETHODIMP ReadWrite::InterfaceSupportsErrorInfo(REFIID iid)
{
    // Error info is claimed for IReadWrite alone; every other interface gets S_FALSE, IDispatch
    // included.
    return Guarded([&] { return ::IsEqualIID(iid, IID_IReadWrite) ? S_OK : S_FALSE; });
}

// --- IConnectionPointContainer ------------------------------------------------------------

STDMETHODIMP ReadWrite::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return Guarded([&] {
        if (!points) return E_POINTER;
        *points = nullptr;
        // The list's one item is the events point, and the AddRef below is the reference that item
        // carries. Since the point counts through this object, that reference keeps the object
        // alive.
        ConnectionPointEnumerator::Items items{&events_};
        events_.AddRef();
        return ConnectionPointEnumerator::create(ConnectionPointEnumerator::share(std::move(items)), 0, points);
    });
}

STDMETHODIMP ReadWrite::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    return Guarded([&] {
        if (!point) return E_POINTER;
        *point = nullptr;
        // The events interface is the only one with a connection point.
        if (!::IsEqualIID(iid, DIID__IReadWriteEvents)) return CONNECT_E_NOCONNECTION;
        // This counts on the object itself, as the point delegates its references to its
        // container.
        events_.AddRef();
        *point = &events_;
        return S_OK;
    });
}

// --- IObjectWithSite --------------------------------------------------------------------

STDMETHODIMP ReadWrite::SetSite(IUnknown* site)
{
    return Guarded([&] {
        // AddRef comes before Release, so setting the same site again cannot drop its last
        // reference in between. A null site clears the current one.
        if (site) site->AddRef();
        if (site_) site_->Release();
        site_ = site;
        return S_OK;
    });
}

STDMETHODIMP ReadWrite::GetSite(REFIID iid, void** site)
{
    return Guarded([&] {
        if (!site) return E_POINTER;
        *site = nullptr;
        // With no site set, the call fails with the out pointer null.
        if (!site_) return E_FAIL;
        return site_->QueryInterface(iid, site);
    });
}

// --- IObjectSafety ----------------------------------------------------------------------

STDMETHODIMP ReadWrite::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled)
{
    return Guarded([&] {
        if (!supported || !enabled) return E_POINTER;
        IUnknown* asked = nullptr;
        // Options are reported only for interfaces this object's QueryInterface gives. The
        // reference taken for the check is released at once.
        HRESULT hr = own_.QueryInterface(iid, reinterpret_cast<void**>(&asked));
        if (FAILED(hr)) {
            *supported = 0;
            *enabled = 0;
            return hr;
        }
        asked->Release();
        *supported = kSupportedSafety;
        *enabled = enabledSafety_;
        return S_OK;
    });
}

STDMETHODIMP ReadWrite::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled)
{
    return Guarded([&] {
        IUnknown* asked = nullptr;
        if (FAILED(own_.QueryInterface(iid, reinterpret_cast<void**>(&asked)))) return E_NOINTERFACE;
        asked->Release();
        // A mask with any option outside the two supported ones changes nothing.
        if (mask & ~kSupportedSafety) return E_FAIL;
        // Only the bits in mask change: with both options enabled (3), mask 1 and enabled 0 give
        // (3 & ~1) | (1 & 0) = 2.
        enabledSafety_ = (enabledSafety_ & ~mask) | (mask & enabled);
        return S_OK;
    });
}

}  // namespace reader::automation::com
