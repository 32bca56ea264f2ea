// The ReadWrite automation object: IReadWrite over the portable method core, with the
// COM interfaces a script host looks for (dispatch from the type library, error-info
// support, one connection point, site and safety options) and support for aggregation.
#pragma once

#include "automation/com/connection_point.h"
#include "functionLib.h"

#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>

namespace reader::automation::com {

// Each interface is a separate base, so converting a ReadWrite pointer to each of them gives a
// distinct subobject address. The single QueryInterface, AddRef and Release below override the
// IUnknown methods of every base at once, so whichever interface pointer a client holds, its
// IUnknown calls land in the same forwarding methods.
class ReadWrite final : public IReadWrite,
                        public ISupportErrorInfo,
                        public IConnectionPointContainer,
                        public IObjectWithSite,
                        public IObjectSafety {
public:
    // A new object queried for `iid`; `outer` aggregates it and must then ask for IUnknown.
    static HRESULT Create(IUnknown* outer, REFIID iid, void** object);

    // IUnknown, through the controlling unknown.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override { return outer_->QueryInterface(iid, object); }
    // AddRef and Release never touch references_ directly. The count that moves is the controlling
    // unknown's, so while the object is aggregated, the outer object's lifetime governs this one.
    STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // IReadWrite
    STDMETHODIMP GetSerNum(BSTR* buffer_str, LONG* RetLong) override;
    // The new serial number arrives as an input BSTR by value. buffer_str is passed by pointer, as
    // in most methods here, so the call can hand a string back through it.
    STDMETHODIMP SetSerNum(BSTR newValue_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP SetDeviceAddress(LONG newAddress, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ReadUserInfo(LONG num_blk, LONG num_length, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP WriteUserInfo(LONG num_blk, LONG num_length, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ReadUserData(LONG Address, LONG Length, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP WriteUserData(LONG Address, LONG Length, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP GetVersionNum(BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ControlLED(LONG freq, LONG duration, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ControlBuzzer(LONG freq, LONG duration, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP CTR_BUZLED(LONG buz, LONG ledr, LONG ledg, LONG* RetLong) override;
    STDMETHODIMP MF_Request(LONG inf_mode, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP MF_Anticoll(BSTR* snr_str, BSTR* status_str, LONG* RetLong) override;
    STDMETHODIMP MF_Select(BSTR* snr_str, LONG* RetLong) override;
    STDMETHODIMP MF_Halt(LONG* RetLong) override;
    STDMETHODIMP MF_Read(LONG mode, LONG blk_add, LONG num_blk, BSTR* snr_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP MF_Write(LONG mode, LONG blk_add, LONG num_blk, BSTR* snr_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP MF_InitValue(LONG mode, LONG sec_num, BSTR* snr_str, LONG value, LONG* RetLong) override;
    // MF_Dec and MF_Inc take value by pointer while MF_InitValue takes it by value, so only these
    // two can report a value back to the caller.
    STDMETHODIMP MF_Dec(LONG mode, LONG sec_num, BSTR* snr_str, LONG* value, LONG* RetLong) override;
    STDMETHODIMP MF_Inc(LONG mode, LONG sec_num, BSTR* snr_str, LONG* value, LONG* RetLong) override;
    STDMETHODIMP MF_TypeATransCOSCmd(BSTR cmd, LONG cmdSize, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP MF_Getsnr(LONG mode, LONG halt, BSTR* snr_str, LONG* value, LONG* RetLong) override;
    STDMETHODIMP MF_Restore(LONG mode, LONG cardlength, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP TYPEB_SFZSNR(LONG mode, LONG halt, BSTR* snr_str, LONG* value, LONG* RetLong) override;
    STDMETHODIMP TypeB_Request(BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP Type_B(BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP TypeB_TransCOS(BSTR cmd, LONG cmdSize, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_WriteUserInfo(LONG num_blk, LONG num_length, BSTR* buffer_str, LONG* RetLong) override;
    // The ISO15693 methods take uid_str by value as an input, unlike the MF_ methods, whose
    // snr_str is passed by pointer.
    STDMETHODIMP ISO15693_Read(LONG flags, LONG blk_add, LONG num_blk, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_Write(LONG flags, LONG blk_add, LONG num_blk, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_Lock(LONG flags, LONG num_blk, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_TransCOSCmd(BSTR cmd_str, LONG cmdSize, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_GetSysInfo(LONG flag, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_GetMulSecurity(LONG flag, LONG blkAddr, LONG blkNum, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_Inventory(LONG* Cardnumber, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_StayQuiet(LONG flags, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_Select(LONG flags, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_ResetToReady(LONG flags, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_LockAFI(LONG flags, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_LockDSFID(LONG flags, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_WriteAFI(LONG flags, LONG afi, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP ISO15693_WriteDSFID(LONG flags, LONG DSFID, BSTR uid_str, BSTR* buffer_str, LONG* RetLong) override;
    STDMETHODIMP UL_HLRead(LONG mode, LONG blk_add, BSTR* snr_str, BSTR* buffer_str, LONG* RetLong) override;
    // Here buffer_str is a by-value input, unlike the BSTR* buffer of MF_Write and UL_HLRead.
    STDMETHODIMP UL_HLWrite(LONG mode, LONG blk_add, BSTR* snr_str, BSTR buffer_str, LONG* RetLong) override;
    STDMETHODIMP UL_Request(LONG mode, BSTR* snr_str, LONG* RetLong) override;
    // These three getters take only an out BSTR and no RetLong, so their only status is the
    // HRESULT.
    STDMETHODIMP GetBuffer_STR(BSTR* buffer_str) override;
    STDMETHODIMP GetSnr_STR(BSTR* snr_str) override;
    STDMETHODIMP GetBuffer(BSTR* buffer) override;

    // ISupportErrorInfo
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // IObjectWithSite
    STDMETHODIMP SetSite(IUnknown* site) override;
    STDMETHODIMP GetSite(REFIID iid, void** site) override;

    // IObjectSafety
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

private:
    // The object's own IUnknown: answers for the object's interfaces and owns its count.
    class OwnUnknown final : public IUnknown {
    public:
        explicit OwnUnknown(ReadWrite& object) : object_(object) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;

    private:
        // The enclosing ReadWrite. OwnUnknown is a member of that object, so this reference never
        // outlives its target.
        ReadWrite& object_;
    };

    // The constructor and destructor are private, so instances come only from Create. They can
    // only be destroyed by the class's own code, which includes the nested OwnUnknown.
    explicit ReadWrite(IUnknown* outer);
    ~ReadWrite();
    // Copying is deleted because own_ and events_ hold references to the object that built them; a
    // copy would still point back at the original.
    ReadWrite(const ReadWrite&) = delete;
    ReadWrite& operator=(const ReadWrite&) = delete;

    // The type information of IReadWrite, loaded from this library at first use: the
    // dispatch view that clients are given and the interface view that calls go through.
    HRESULT LoadTypeInfo();

    // Declared first and built from *this before the later members exist. Its constructor only
    // stores the reference, so nothing of the unfinished object is read.
    OwnUnknown own_{*this};
    // Has no default initializer, so the constructor must set it. Every IUnknown call made through
    // the public interfaces goes here.
    IUnknown* outer_;
    ULONG references_ = 0;  // single-threaded apartment: not atomic
    ITypeInfo* dispatchInfo_ = nullptr;
    ITypeInfo* interfaceInfo_ = nullptr;
    // Also built from *this. It is declared after the type-information pointers, so it is
    // constructed after them and destroyed before them.
    EventsConnectionPoint events_{*this};
    // Starts null; this is the slot behind SetSite and GetSite.
    IUnknown* site_ = nullptr;
    // Starts at zero, so no safety option is enabled until SetInterfaceSafetyOptions is called.
    DWORD enabledSafety_ = 0;
};

}  // namespace reader::automation::com
