// A test build of function.dll whose allocations fail on request (allocation_fault.cpp).
// Every allocation that a COM call makes is failed in turn: each time the call hands back an
// error instead of letting the exception out, and the same object answers the call again as
// usual afterwards.
#include "com_test_support.h"
#include "functionLib.h"

#include <gtest/gtest.h>

#include <ocidl.h>

#include <functional>
#include <string>

using namespace com_test;

namespace {

constexpr wchar_t kFailingAllocation[] = L"FUNCTION_FAILING_ALLOCATION";

// The library's n-th allocation from now on throws std::bad_alloc.
void FailAllocation(int n) { ::SetEnvironmentVariableW(kFailingAllocation, std::to_wstring(n).c_str()); }

// True when no allocation was failed since FailAllocation; the request is withdrawn.
bool NoneFailed()
{
    bool pending = ::GetEnvironmentVariableW(kFailingAllocation, nullptr, 0) > 0;
    ::SetEnvironmentVariableW(kFailingAllocation, nullptr);
    return pending;
}

HMODULE FaultLibrary()
{
    static HMODULE library = ::LoadLibraryW(WindowsPath(FAULT_FUNCTION_DLL_PATH).c_str());
    return library;
}

HRESULT CanUnloadNow() { return Export<HRESULT(STDAPICALLTYPE*)()>(FaultLibrary(), "DllCanUnloadNow")(); }

// MF_Select through IDispatch::Invoke with the serial number as a variable by reference, as
// VBScript passes it; S_OK only with a whole result.
HRESULT InvokeSelect(IDispatch& dispatch)
{
    VARIANT serial, result;
    ::VariantInit(&serial);
    ::VariantInit(&result);
    serial.vt = VT_BSTR;
    serial.bstrVal = ::SysAllocString(L"A1B2C3D4");
    VARIANT argument;
    argument.vt = VT_BYREF | VT_VARIANT;
    argument.pvarVal = &serial;
    DISPPARAMS params{&argument, nullptr, 1, 0};
    HRESULT hr = dispatch.Invoke(14, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    if (hr == S_OK && (result.vt != VT_I4 || serial.vt != VT_BSTR)) hr = E_FAIL;
    ::VariantClear(&serial);
    ::VariantClear(&result);
    return hr;
}

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(FaultLibrary(), nullptr);
        ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        auto classObject = Export<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(FaultLibrary(), "DllGetClassObject");
        ASSERT_EQ(classObject(CLSID_ReadWrite, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    }
    void TearDown() override
    {
        NoneFailed();
        if (factory) factory->Release();
        EXPECT_EQ(CanUnloadNow(), S_OK);  // nothing was left alive by a failed call
        ::CoUninitialize();
    }

    IReadWrite* NewObject()
    {
        IReadWrite* object = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IReadWrite, reinterpret_cast<void**>(&object)), S_OK);
        return object;
    }

    IClassFactory* factory = nullptr;
};

TEST_F(AllocationFailure, InvokeReportsOutOfMemoryAndTheNextCallWorks)
{
    IReadWrite* object = NewObject();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(InvokeSelect(*object), S_OK);  // the type information is loaded now
    FailAllocation(1);
    EXPECT_EQ(InvokeSelect(*object), E_OUTOFMEMORY);
    EXPECT_FALSE(NoneFailed());
    EXPECT_EQ(InvokeSelect(*object), S_OK);
    object->Release();
}

TEST_F(AllocationFailure, NoCallLetsItOut)
{
    struct Call {
        const char* name;
        std::function<HRESULT(IReadWrite&)> run;
    };
    const Call calls[] = {
        {"GetIDsOfNames",
         [](IReadWrite& o) {
             OLECHAR name[] = L"MF_Read";
             LPOLESTR names[] = {name};
             DISPID id = 0;
             return o.GetIDsOfNames(IID_NULL, names, 1, 0, &id);
         }},
        {"GetTypeInfo",
         [](IReadWrite& o) {
             ITypeInfo* info = nullptr;
             HRESULT hr = o.GetTypeInfo(0, 0, &info);
             if (info) info->Release();
             return hr;
         }},
        {"Invoke", [](IReadWrite& o) { return InvokeSelect(o); }},
        {"MF_Read",
         [](IReadWrite& o) {
             BSTR key = ::SysAllocString(L"FFFFFFFFFFFF");
             BSTR block = nullptr;
             LONG result = 0;
             HRESULT hr = o.MF_Read(0, 4, 1, &key, &block, &result);
             ::SysFreeString(key);
             ::SysFreeString(block);
             return hr;
         }},
        {"EnumConnectionPoints",
         [](IReadWrite& o) {
             IConnectionPointContainer* container = nullptr;
             o.QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
             IEnumConnectionPoints* points = nullptr;
             HRESULT hr = container->EnumConnectionPoints(&points);
             if (points) points->Release();
             container->Release();
             return hr;
         }},
        {"Advise and EnumConnections",
         [](IReadWrite& o) {
             TestObject sink(DIID__IReadWriteEvents);
             IConnectionPointContainer* container = nullptr;
             o.QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
             IConnectionPoint* point = nullptr;
             container->FindConnectionPoint(DIID__IReadWriteEvents, &point);
             container->Release();
             DWORD cookie = 0;
             HRESULT hr = point->Advise(&sink, &cookie);
             IEnumConnections* connections = nullptr;
             if (hr == S_OK) hr = point->EnumConnections(&connections);
             if (connections) connections->Release();
             if (cookie) point->Unadvise(cookie);
             point->Release();
             EXPECT_EQ(sink.references, 1u);
             return hr;
         }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        int failed = 0;
        for (int n = 1; n < 500; ++n) {
            IReadWrite* object = NewObject();
            ASSERT_NE(object, nullptr);
            FailAllocation(n);
            HRESULT hr = call.run(*object);
            if (NoneFailed()) {
                EXPECT_EQ(hr, S_OK);
                object->Release();
                break;
            }
            ++failed;
            // Out of memory, through Invoke the method's failure, or a call whose failed
            // allocation was inside the operation, which reports it in its own result.
            EXPECT_TRUE(hr == E_OUTOFMEMORY || hr == DISP_E_EXCEPTION || hr == S_OK) << "allocation " << n << ": " << std::hex << hr;
            EXPECT_EQ(call.run(*object), S_OK) << "after allocation " << n;
            object->Release();
        }
        EXPECT_GT(failed, 0);
    }
}

}  // namespace
