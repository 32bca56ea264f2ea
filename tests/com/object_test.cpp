// A ReadWrite object of function.dll, made through its class factory: the interfaces it
// answers, object safety, its connection point, site, aggregation, the module's lock count
// and IDispatch::Invoke with the arguments script hosts pass.
#include "com_test_support.h"
#include "functionLib.h"

#include <gtest/gtest.h>

#include <objsafe.h>
#include <ocidl.h>
#include <olectl.h>

#include <string>

using namespace com_test;

namespace {

// The function-local static loads the library on first use only, so every test in the process
// shares one module and its counts.
HMODULE Library()
{
    static HMODULE library = ::LoadLibraryW(WindowsPath(FUNCTION_DLL_PATH).c_str());
    return library;
}

template <class Function>
Function Entry(const char* name)
{
    return Export<Function>(Library(), name);
}

// The module is asked directly, so its answer reflects the objects, factories and locks that the
// tests below count.
HRESULT CanUnloadNow() { return Entry<HRESULT(STDAPICALLTYPE*)()>("DllCanUnloadNow")(); }

HRESULT ClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return Entry<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>("DllGetClassObject")(clsid, iid, object);
}

// Each test starts with its own apartment, the module's class factory and one IReadWrite object.
// TearDown releases whatever is still non-null and then requires the module to be unloadable, so a
// test that releases a pointer itself sets it to null, and any reference a test keeps makes
// TearDown fail.
class ReadWriteObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_EQ(ClassObject(CLSID_ReadWrite, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IReadWrite, reinterpret_cast<void**>(&object)), S_OK);
    }
    void TearDown() override
    {
        if (object) object->Release();
        if (factory) factory->Release();
        EXPECT_EQ(CanUnloadNow(), S_OK);
        ::CoUninitialize();
    }

    // EXPECT rather than ASSERT lets the caller go on with a null result; a returned interface
    // carries a reference the caller must release.
    template <class Interface>
    Interface* As(REFIID iid)
    {
        Interface* result = nullptr;
        EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&result)), S_OK);
        return result;
    }

    IClassFactory* factory = nullptr;
    IReadWrite* object = nullptr;
};

TEST_F(ReadWriteObject, AnswersItsInterfacesAndRefusesOthers)
{
    struct Case {
        const char* name;
        const IID* iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"IReadWrite", &IID_IReadWrite, S_OK},
        {"IDispatch", &IID_IDispatch, S_OK},
        {"ISupportErrorInfo", &IID_ISupportErrorInfo, S_OK},
        {"IConnectionPointContainer", &IID_IConnectionPointContainer, S_OK},
        {"IObjectWithSite", &IID_IObjectWithSite, S_OK},
        {"IObjectSafety", &IID_IObjectSafety, S_OK},
        {"IUnknown", &IID_IUnknown, S_OK},
        {"IProvideClassInfo", &IID_IProvideClassInfo, E_NOINTERFACE},
        {"IMarshal", &IID_IMarshal, E_NOINTERFACE},
        {"IPersistStreamInit", &IID_IPersistStreamInit, E_NOINTERFACE},
    };
    // Every interface the object answers must lead back to this same IUnknown pointer, the rule by
    // which COM tells that two pointers belong to one object.
    IUnknown* identity = As<IUnknown>(IID_IUnknown);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IUnknown* answer = nullptr;
        EXPECT_EQ(object->QueryInterface(*c.iid, reinterpret_cast<void**>(&answer)), c.expected);
        if (c.expected != S_OK) {
            EXPECT_EQ(answer, nullptr);
            continue;
        }
        ASSERT_NE(answer, nullptr);
        IUnknown* same = nullptr;
        EXPECT_EQ(answer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&same)), S_OK);
        EXPECT_EQ(same, identity);
        same->Release();
        answer->Release();
    }
    IDispatch* dispatch = As<IDispatch>(IID_IDispatch);
    // IDispatch and IReadWrite are one pointer, as for a dual interface whose vtable begins with
    // IDispatch's methods.
    EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(object));
    dispatch->Release();
    identity->Release();
}

TEST_F(ReadWriteObject, SupportsErrorInfoOnlyForIReadWrite)
{
    ISupportErrorInfo* info = As<ISupportErrorInfo>(IID_ISupportErrorInfo);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IReadWrite), S_OK);
    // Only IReadWrite reports rich error information; any other IID, IUnknown included, gets
    // S_FALSE.
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);
    info->Release();
}

TEST_F(ReadWriteObject, ObjectSafetyOptions)
{
    IObjectSafety* safety = As<IObjectSafety>(IID_IObjectSafety);
    // 9 is a value neither call should leave behind, so an output that was not written shows up.
    DWORD supported = 9, enabled = 9;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    // 3 is INTERFACESAFE_FOR_UNTRUSTED_CALLER (1) together with INTERFACESAFE_FOR_UNTRUSTED_DATA
    // (2); neither is enabled at first.
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 0u);

    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), S_OK);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, 3u);
    // Only the bits of the mask change.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER, 0), S_OK);
    // Mask 1 with enabled 0 turns off the caller bit alone, so 3 becomes 2. Reading back through
    // IReadWrite what was set through IDispatch shows that both interfaces share one setting.
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IReadWrite, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, static_cast<DWORD>(INTERFACESAFE_FOR_UNTRUSTED_DATA));

    // Bit 4 lies outside the supported mask 3, so the request gets E_FAIL.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4), E_FAIL);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IMarshal, 1, 1), E_NOINTERFACE);
    // An interface without safety options zeroes both outputs over the 9s.
    supported = enabled = 9;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IMarshal, &supported, &enabled), E_NOINTERFACE);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
    // A null pointer for either output is refused.
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, nullptr), E_POINTER);
    safety->Release();
}

TEST_F(ReadWriteObject, ConnectionPointAcceptsOnlyEventSinksAndNeverCallsThem)
{
    IConnectionPointContainer* container = As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    IConnectionPoint* point = nullptr;
    // Only the event interface has a connection point, and a miss also clears the out pointer.
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point, nullptr);
    ASSERT_EQ(container->FindConnectionPoint(DIID__IReadWriteEvents, &point), S_OK);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_TRUE(::IsEqualIID(iid, DIID__IReadWriteEvents));
    IConnectionPointContainer* back = nullptr;
    EXPECT_EQ(point->GetConnectionPointContainer(&back), S_OK);
    // The point hands back the very container it was found through.
    EXPECT_EQ(back, container);
    back->Release();

    // The sink answers the event dispinterface while the stranger answers only IUnknown, so Advise
    // tells them apart by QueryInterface.
    TestObject sink(DIID__IReadWriteEvents);
    TestObject stranger;
    DWORD cookie = 0, second = 0, refused = 7;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    // Advising the same sink twice is allowed and yields two distinct cookies.
    ASSERT_EQ(point->Advise(&sink, &second), S_OK);
    EXPECT_NE(cookie, second);
    EXPECT_EQ(point->Advise(&stranger, &refused), CONNECT_E_CANNOTCONNECT);
    // A refused Advise zeroes the cookie (7 was only a marker) and keeps no reference on the
    // stranger.
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(stranger.references, 1u);
    EXPECT_EQ(point->Advise(nullptr, &refused), E_POINTER);

    IEnumConnections* connections = nullptr;
    ASSERT_EQ(point->EnumConnections(&connections), S_OK);
    CONNECTDATA data[3]{};
    ULONG fetched = 0;
    // Asking for 3 when 2 exist gives S_FALSE with fetched 2, in the order they were advised; each
    // pUnk comes with a reference that the loop below gives back.
    EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(data[0].dwCookie, cookie);
    EXPECT_EQ(data[1].dwCookie, second);
    for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
    connections->Release();

    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // A cookie already removed and one never handed out are refused alike.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(12345), CONNECT_E_NOCONNECTION);
    // The two Advise calls took two references and Unadvise gave one back: 1 + 2 - 1.
    EXPECT_EQ(sink.references, 2u);  // the test's and the second connection's

    IEnumConnectionPoints* points = nullptr;
    ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
    IConnectionPoint* listed[2]{};
    // The container lists exactly one point, the one found above.
    EXPECT_EQ(points->Next(2, listed, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(listed[0], point);
    listed[0]->Release();
    points->Release();

    BSTR text = nullptr;
    // A method call must not fire anything at the sink, which the call count checked after the
    // release confirms.
    EXPECT_EQ(object->GetBuffer_STR(&text), S_OK);
    ::SysFreeString(text);
    point->Release();
    container->Release();
    // Releasing the object ends the remaining connection; the null keeps TearDown from releasing
    // it a second time.
    object->Release();
    object = nullptr;
    EXPECT_EQ(sink.calls, 0);
    EXPECT_EQ(sink.references, 1u);  // released with the object
}

TEST_F(ReadWriteObject, KeepsTheSiteItIsGiven)
{
    IObjectWithSite* withSite = As<IObjectWithSite>(IID_IObjectWithSite);
    IUnknown* got = reinterpret_cast<IUnknown*>(1);
    // Before any SetSite, GetSite fails and clears the out pointer; the 1 only shows that it was
    // overwritten.
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, reinterpret_cast<void**>(&got)), E_FAIL);
    EXPECT_EQ(got, nullptr);

    TestObject site, next;
    EXPECT_EQ(withSite->SetSite(&site), S_OK);
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, reinterpret_cast<void**>(&got)), S_OK);
    EXPECT_EQ(got, static_cast<IUnknown*>(&site));
    got->Release();
    // GetSite queries the site itself, and a TestObject built with the default IID answers only
    // IUnknown.
    EXPECT_EQ(withSite->GetSite(IID_IMarshal, reinterpret_cast<void**>(&got)), E_NOINTERFACE);
    EXPECT_EQ(withSite->SetSite(&next), S_OK);
    // Replacing the site gave back the reference held on the first one, leaving only the test's.
    EXPECT_EQ(site.references, 1u);
    withSite->Release();
    object->Release();
    object = nullptr;
    // Releasing the last reference to the object released the current site too.
    EXPECT_EQ(next.references, 1u);
}

TEST_F(ReadWriteObject, AggregatesUnderAnOuterObject)
{
    TestObject outer;
    IReadWrite* refused = nullptr;
    // An aggregate may be asked only for IUnknown when it is created under an outer object; any
    // other IID is refused and the out pointer cleared.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IReadWrite, reinterpret_cast<void**>(&refused)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);

    // The inner object's own IUnknown goes into outer.inner, so the outer's QueryInterface passes
    // IReadWrite requests on to it.
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    IReadWrite* inner = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IReadWrite, reinterpret_cast<void**>(&inner)), S_OK);
    // References of the inner object's interfaces count on the outer object.
    EXPECT_EQ(outer.references, 2u);
    IUnknown* identity = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // The inner object's interfaces delegate IUnknown to the outer, so the identity found is the
    // outer object.
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    BSTR text = nullptr;
    EXPECT_EQ(inner->GetBuffer_STR(&text), S_OK);
    ::SysFreeString(text);
    inner->Release();
    EXPECT_EQ(outer.references, 1u);
    // The inner object is still alive, so the module must stay loaded.
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    // Releasing the inner object's own IUnknown destroys it, which lets TearDown find the module
    // unloadable.
    outer.inner->Release();
}

TEST_F(ReadWriteObject, ModuleStaysWhileObjectsFactoriesOrLocksRemain)
{
    CLSID other{};
    // Any CLSID other than ReadWrite's gets CLASS_E_CLASSNOTAVAILABLE.
    ASSERT_EQ(::CLSIDFromString(L"{00000000-0000-0000-C000-000000000046}", &other), S_OK);
    IClassFactory* none = nullptr;
    EXPECT_EQ(ClassObject(other, IID_IClassFactory, reinterpret_cast<void**>(&none)), CLASS_E_CLASSNOTAVAILABLE);

    EXPECT_EQ(CanUnloadNow(), S_FALSE);  // the object and the factory
    object->Release();
    object = nullptr;
    EXPECT_EQ(CanUnloadNow(), S_FALSE);  // the factory
    IClassFactory* again = nullptr;
    ASSERT_EQ(ClassObject(CLSID_ReadWrite, IID_IClassFactory, reinterpret_cast<void**>(&again)), S_OK);
    // The extra reference this second request took is released at once.
    EXPECT_EQ(again, factory);  // one factory per process
    again->Release();

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    // After this release no object or factory reference remains, so the S_FALSE below comes from
    // the lock alone.
    factory->Release();
    EXPECT_EQ(CanUnloadNow(), S_FALSE);  // the lock
    // The factory is fetched again only to undo the lock.
    ASSERT_EQ(ClassObject(CLSID_ReadWrite, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    // An unlock without a lock must not hide a living object.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    // The object created after the surplus unlock must still keep the module loaded, as the last
    // check shows; TearDown then releases it and expects S_OK.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IReadWrite, reinterpret_cast<void**>(&object)), S_OK);
    factory->Release();
    factory = nullptr;
    EXPECT_EQ(CanUnloadNow(), S_FALSE);  // the object
}

// VBScript passes variables as VARIANTs by reference; the results land in those variables.
TEST_F(ReadWriteObject, InvokeTakesVariablesByReference)
{
    IDispatch* dispatch = As<IDispatch>(IID_IDispatch);
    OLECHAR name[] = L"MF_Read";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    // 16 is MF_Read's dispid, the same one the type library gives it in the registration tests.
    EXPECT_EQ(id, 16);

    VARIANT key, data, result;
    ::VariantInit(&key);
    ::VariantInit(&data);
    ::VariantInit(&result);
    key.vt = VT_BSTR;
    // The 12-character text goes in by reference and comes back replaced.
    key.bstrVal = ::SysAllocString(L"FFFFFFFFFFFF");
    // Arguments last to first: buffer_str, snr_str by reference, num_blk, blk_add, mode.
    VARIANT args[5];
    for (auto& a : args) ::VariantInit(&a);
    // rgvarg holds the arguments in reverse, so index 0 is the last parameter, buffer_str, and
    // index 4 the first, mode.
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &data;
    args[1].vt = VT_BYREF | VT_VARIANT;
    args[1].pvarVal = &key;
    args[2].vt = VT_I2;
    args[2].iVal = 1;
    args[3].vt = VT_BSTR;  // a text that converts
    // A text where an integer parameter is expected is converted before the call, as script hosts
    // rely on.
    args[3].bstrVal = ::SysAllocString(L"4");
    args[4].vt = VT_I4;
    args[4].lVal = 0;
    // The arguments, no named arguments, 5 arguments in all and 0 of them named.
    DISPPARAMS params{args, nullptr, 5, 0};
    ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_NE(result.lVal, 0);  // no reader here
    // Out-going texts replace the variables' values, as empty texts after a failure.
    EXPECT_EQ(key.vt, VT_BSTR);
    // Two characters per byte: 4 bytes make 8.
    EXPECT_EQ(::SysStringLen(key.bstrVal), 8u);  // the snr buffer's 4 bytes
    EXPECT_EQ(data.vt, VT_BSTR);
    ::VariantClear(&key);
    ::VariantClear(&data);
    ::VariantClear(&args[3]);

    // A value that cannot become the parameter's type is refused, with its position.
    VARIANT notText;
    ::VariantInit(&notText);
    notText.vt = VT_DISPATCH;
    // An IDispatch pointer has no text form, so it cannot be converted to the parameter's type.
    notText.pdispVal = dispatch;
    VARIANT one[1];
    one[0].vt = VT_BYREF | VT_VARIANT;
    one[0].pvarVal = &notText;
    DISPPARAMS single{one, nullptr, 1, 0};
    // 99 marks the argument error slot as unwritten; 0 afterwards names rgvarg index 0, the only
    // argument.
    UINT position = 99;
    EXPECT_EQ(dispatch->Invoke(14, IID_NULL, 0, DISPATCH_METHOD, &single, &result, nullptr, &position),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(position, 0u);
    // Any riid other than IID_NULL is refused with DISP_E_UNKNOWNINTERFACE.
    EXPECT_EQ(dispatch->Invoke(14, IID_IDispatch, 0, DISPATCH_METHOD, &single, &result, nullptr, &position),
              DISP_E_UNKNOWNINTERFACE);
    dispatch->Release();
}

// A text is read on its own characters: a look-alike of a digit (full-width, accented) is
// refused with 10 like any other character, whatever the code page would narrow it to. The
// same text in ASCII goes on to look for the reader, and finds none here.
TEST_F(ReadWriteObject, LookAlikeDigitsAreRefused)
{
    // Each text holds at least one non-ASCII character, first or after an ASCII one, so the check
    // must look at every character and not only the first.
    for (const wchar_t* text : {L"\xFF11\xFF12", L"\xFF21\xFF22", L"\x0100" L"B", L"0\xFF10", L"\x00BD" L"1"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(text)));
        BSTR data = ::SysAllocString(text);
        LONG result = -1;
        // A refused text also comes back empty through the in-out BSTR.
        EXPECT_EQ(object->WriteUserData(30, 1, &data, &result), S_OK);
        EXPECT_EQ(result, 10);
        EXPECT_EQ(::SysStringLen(data), 0u);
        ::SysFreeString(data);

        // Twelve ASCII characters come first, so only the appended tail can cause the refusal.
        BSTR uid = ::SysAllocString((std::wstring(L"010203040506") + text).c_str());
        BSTR block = nullptr;
        EXPECT_EQ(object->ISO15693_Read(0x22, 0, 1, uid, &block, &result), S_OK);
        EXPECT_EQ(result, 10);
        ::SysFreeString(block);
        ::SysFreeString(uid);
    }
    BSTR ascii = ::SysAllocString(L"12");
    LONG result = -1;
    EXPECT_EQ(object->WriteUserData(30, 1, &ascii, &result), S_OK);
    // The ASCII text passes the character check and fails later, at the reader, with a code other
    // than 10.
    EXPECT_EQ(result, 800018);
    ::SysFreeString(ascii);
}

TEST_F(ReadWriteObject, NullOutPointersAreRefused)
{
    BSTR text = nullptr;
    // Either out pointer being null is enough for E_POINTER.
    EXPECT_EQ(object->GetSerNum(&text, nullptr), E_POINTER);
    LONG result = 0;
    EXPECT_EQ(object->GetSerNum(nullptr, &result), E_POINTER);
    EXPECT_EQ(object->GetBuffer(nullptr), E_POINTER);
}

}  // namespace
