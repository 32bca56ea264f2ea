// Registration of function.dll under wine64: DllRegisterServer, regsvr32, DllInstall per user
// and per machine, the keys of the class's script and the type library read back.
#include "com_test_support.h"
#include "functionLib.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <string>
#include <vector>

using namespace com_test;

namespace {

// The class and library GUIDs the registration script is expected to write; the type library
// checks use the generated CLSID_ReadWrite and LIBID_functionLib instead.
const std::wstring kClsid = L"{5CE6C307-0B83-4B60-9382-668C04851366}";
const std::wstring kLibId = L"{0F9A1FD8-71E2-46C5-A978-805803BEF43A}";
// Relative to a classes root: it follows kClasses under HKLM or HKCU and stands alone under
// HKEY_CLASSES_ROOT.
const std::wstring kClassKey = L"CLSID\\" + kClsid;
const std::wstring kClasses = L"Software\\Classes\\";

std::wstring LibraryPath() { return WindowsPath(FUNCTION_DLL_PATH); }

using EntryPoint = HRESULT(STDAPICALLTYPE*)();

EntryPoint Entry(const char* name)
{
    // Loaded once into the test process; if loading fails every Entry is null, which SetUp turns
    // into a failed assertion.
    static HMODULE library = ::LoadLibraryW(LibraryPath().c_str());
    return library ? Export<EntryPoint>(library, name) : nullptr;
}

// Every key and value of the class's registration script under `root`\`classes`.
void ExpectClassKeys(HKEY root, const std::wstring& classes)
{
    // A row names a key below `classes`, the value in it (null for the default value) and the text
    // expected there.
    struct Row {
        std::wstring key;
        const wchar_t* value;
        std::wstring text;
    };
    const Row rows[] = {
        {L"function.ReadWrite.1", nullptr, L"ReadWrite Class"},
        {L"function.ReadWrite.1\\CLSID", nullptr, kClsid},
        {L"function.ReadWrite", nullptr, L"ReadWrite Class"},
        {L"function.ReadWrite\\CLSID", nullptr, kClsid},  // hosts that do not follow CurVer
        {L"function.ReadWrite\\CurVer", nullptr, L"function.ReadWrite.1"},
        {kClassKey, nullptr, L"ReadWrite Class"},
        {kClassKey + L"\\ProgID", nullptr, L"function.ReadWrite.1"},
        {kClassKey + L"\\VersionIndependentProgID", nullptr, L"function.ReadWrite"},
        {kClassKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {kClassKey + L"\\TypeLib", nullptr, kLibId},
        {kClassKey + L"\\Version", nullptr, L"1.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key.begin(), row.key.end()));
        // An absent value is an empty optional, which compares unequal to any text, so a missing
        // key fails under its row's trace.
        EXPECT_EQ(RegistryText(root, classes + row.key, row.value), row.text);
    }
    // The module path is checked apart from the rows because it may differ in case from the path
    // the library was loaded by.
    auto module = RegistryText(root, classes + kClassKey + L"\\InprocServer32");
    ASSERT_TRUE(module);
    EXPECT_TRUE(SamePath(*module, LibraryPath())) << std::string(module->begin(), module->end());
    // For Programmable only the key's existence is checked.
    EXPECT_TRUE(KeyExists(root, classes + kClassKey + L"\\Programmable"));
}

void ExpectClassKeysGone(HKEY root, const std::wstring& classes)
{
    // The shared CLSID key must survive; unregistering removes only this class's keys and its
    // ProgIDs.
    EXPECT_TRUE(KeyExists(root, classes + L"CLSID"));
    EXPECT_FALSE(KeyExists(root, classes + kClassKey));
    EXPECT_FALSE(KeyExists(root, classes + L"function.ReadWrite"));
    EXPECT_FALSE(KeyExists(root, classes + L"function.ReadWrite.1"));
}

bool TypeLibRegistered()
{
    ITypeLib* library = nullptr;
    // Version 1.0 and LCID 0, the same ones the type library checks read back.
    if (FAILED(::LoadRegTypeLib(LIBID_functionLib, 1, 0, 0, &library))) return false;
    library->Release();
    return true;
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Entry("DllRegisterServer"), nullptr);
        ASSERT_NE(Entry("DllUnregisterServer"), nullptr);
    }
    // Every test ends by unregistering, its result ignored, so a registration left by a failed
    // test does not carry over into the next.
    void TearDown() override { Entry("DllUnregisterServer")(); }
};

TEST_F(Registration, DllRegisterServerWritesTheScriptAndTheTypeLibrary)
{
    // Registration runs in the system's locale and gives the thread its own back.
    const LCID german = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
    const LCID saved = ::GetThreadLocale();
    ASSERT_TRUE(::SetThreadLocale(german));
    ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
    // The call must leave the thread's locale as the test set it.
    EXPECT_EQ(::GetThreadLocale(), german);
    ::SetThreadLocale(saved);
    // Per-machine registration lands under HKLM\Software\Classes.
    ExpectClassKeys(HKEY_LOCAL_MACHINE, kClasses);

    BSTR path = nullptr;
    ASSERT_EQ(::QueryPathOfRegTypeLib(LIBID_functionLib, 1, 0, 0, &path), S_OK);
    // The registered type library is the module itself.
    EXPECT_TRUE(SamePath(path, LibraryPath()));
    ::SysFreeString(path);

    ASSERT_EQ(Entry("DllUnregisterServer")(), S_OK);
    ExpectClassKeysGone(HKEY_LOCAL_MACHINE, kClasses);
    EXPECT_FALSE(TypeLibRegistered());
}

TEST_F(Registration, ForceRemoveClearsWhatAnEarlierRegistrationLeftBelowTheClassKey)
{
    HKEY stale = nullptr;
    // A key that registration never writes, placed below InprocServer32 through HKEY_CLASSES_ROOT.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CLASSES_ROOT, (kClassKey + L"\\InprocServer32\\Stale").c_str(), 0, nullptr, 0,
                                KEY_WRITE, nullptr, &stale, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(stale);
    ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
    // Registration clears the InprocServer32 key before writing it again, so the stale child is
    // gone while the key itself returns.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32\\Stale"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32"));
}

TEST_F(Registration, Regsvr32RegistersAndUnregisters)
{
    // /s keeps regsvr32 from showing a message; /u below unregisters instead; exit code 0 means
    // success.
    ASSERT_EQ(RunProgram(L"regsvr32.exe /s \"" + LibraryPath() + L"\""), 0);
    ExpectClassKeys(HKEY_LOCAL_MACHINE, kClasses);
    EXPECT_TRUE(TypeLibRegistered());
    ASSERT_EQ(RunProgram(L"regsvr32.exe /u /s \"" + LibraryPath() + L"\""), 0);
    ExpectClassKeysGone(HKEY_LOCAL_MACHINE, kClasses);
}

// The module path enters the script only after the script has been read, so quotes, braces
// and percent signs in a folder name reach the registry as they are.
TEST_F(Registration, ModulePathIsWrittenAsItIsWhateverItsFolderIsCalled)
{
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    // A folder name with an apostrophe, braces and a percent sign, characters a registration
    // script could read as its own syntax.
    const std::wstring folder = std::wstring(temp) + L"it's {odd} 100%";
    const std::wstring copy = folder + L"\\function.dll";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // The folder's creation goes unchecked as it may already exist; FALSE lets CopyFileW overwrite
    // a copy left there.
    ASSERT_TRUE(::CopyFileW(LibraryPath().c_str(), copy.c_str(), FALSE));
    EXPECT_EQ(RunProgram(L"regsvr32.exe /s \"" + copy + L"\""), 0);
    auto module = RegistryText(HKEY_LOCAL_MACHINE, kClasses + kClassKey + L"\\InprocServer32");
    ASSERT_TRUE(module);
    // The registry holds the copy's path as it is, case aside.
    EXPECT_TRUE(SamePath(*module, copy));
    EXPECT_EQ(RunProgram(L"regsvr32.exe /u /s \"" + copy + L"\""), 0);
    ::DeleteFileW(copy.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST_F(Registration, BothProgIdsCreateTheObject)
{
    ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
    ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // The version-independent ProgID reaches the CLSID through its own CLSID key or through
    // CurVer, the versioned one directly.
    for (const wchar_t* progId : {L"function.ReadWrite", L"function.ReadWrite.1"}) {
        SCOPED_TRACE(std::string(progId, progId + wcslen(progId)));
        CLSID clsid{};
        ASSERT_EQ(::CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_TRUE(::IsEqualCLSID(clsid, CLSID_ReadWrite));
        IReadWrite* object = nullptr;
        // CoCreateInstance finds the class through the registration written above.
        ASSERT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IReadWrite,
                                     reinterpret_cast<void**>(&object)),
                  S_OK);
        IDispatch* dispatch = nullptr;
        EXPECT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
        if (dispatch) dispatch->Release();
        object->Release();
    }
    ::CoUninitialize();
}

// The type library as a client finds it through the registry.
TEST_F(Registration, TypeLibraryReadBack)
{
    ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
    ITypeLib* library = nullptr;
    ASSERT_EQ(::LoadRegTypeLib(LIBID_functionLib, 1, 0, 0, &library), S_OK);
    TLIBATTR* libAttr = nullptr;
    ASSERT_EQ(library->GetLibAttr(&libAttr), S_OK);
    EXPECT_TRUE(::IsEqualGUID(libAttr->guid, LIBID_functionLib));  // widl once spoiled its last byte
    EXPECT_EQ(libAttr->wMajorVerNum, 1);
    EXPECT_EQ(libAttr->wMinorVerNum, 0);
    // LCID 0 is the neutral locale, and SYS_WIN64 marks a 64-bit type library.
    EXPECT_EQ(libAttr->lcid, 0u);
    EXPECT_EQ(libAttr->syskind, SYS_WIN64);
    library->ReleaseTLibAttr(libAttr);
    // The three types are the ones fetched below: IReadWrite, the _IReadWriteEvents dispinterface
    // and the ReadWrite coclass.
    EXPECT_EQ(library->GetTypeInfoCount(), 3u);

    ITypeInfo* dispatchView = nullptr;
    ASSERT_EQ(library->GetTypeInfoOfGuid(IID_IReadWrite, &dispatchView), S_OK);
    HREFTYPE reference = 0;
    ITypeInfo* info = nullptr;
    // For a dual interface the GUID yields its dispatch view, and implemented type -1 leads from
    // it to the vtable interface, whose functions and parameters are checked from here on.
    ASSERT_EQ(dispatchView->GetRefTypeOfImplType(-1, &reference), S_OK);
    ASSERT_EQ(dispatchView->GetRefTypeInfo(reference, &info), S_OK);
    dispatchView->Release();
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
    // Masking confines the check to these three flags, whatever others the type carries.
    EXPECT_EQ(attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION),
              TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION);
    info->ReleaseTypeAttr(attr);

    // In dispid order: names[i] belongs to dispid i + 1.
    static const char* const names[48] = {
        "GetSerNum", "SetSerNum", "SetDeviceAddress", "ReadUserInfo", "WriteUserInfo", "ReadUserData",
        "WriteUserData", "GetVersionNum", "ControlLED", "ControlBuzzer", "CTR_BUZLED", "MF_Request",
        "MF_Anticoll", "MF_Select", "MF_Halt", "MF_Read", "MF_Write", "MF_InitValue", "MF_Dec", "MF_Inc",
        "MF_TypeATransCOSCmd", "MF_Getsnr", "MF_Restore", "TYPEB_SFZSNR", "TypeB_Request", "Type_B",
        "TypeB_TransCOS", "ISO15693_WriteUserInfo", "ISO15693_Read", "ISO15693_Write", "ISO15693_Lock",
        "ISO15693_TransCOSCmd", "ISO15693_GetSysInfo", "ISO15693_GetMulSecurity", "ISO15693_Inventory",
        "ISO15693_StayQuiet", "ISO15693_Select", "ISO15693_ResetToReady", "ISO15693_LockAFI",
        "ISO15693_LockDSFID", "ISO15693_WriteAFI", "ISO15693_WriteDSFID", "UL_HLRead", "UL_HLWrite",
        "UL_Request", "GetBuffer_STR", "GetSnr_STR", "GetBuffer"};
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    ASSERT_EQ(attr->cFuncs, 48);
    info->ReleaseTypeAttr(attr);

    // Parameter directions of a sample, RetLong included: i in, o out, b in and out, r retval.
    struct Sample {
        int dispid;
        std::string directions;
        std::vector<VARTYPE> types;  // VT_PTR stands for BSTR* or long*
    };
    // For dispid 16, MF_Read, "iiibor" reads mode, blk_add and num_blk in, snr_str in and out,
    // buffer_str out and the result as retval, the same parameters the Invoke test passes in
    // reverse.
    const Sample samples[] = {
        {1, "or", {VT_PTR, VT_PTR}},
        {16, "iiibor", {VT_I4, VT_I4, VT_I4, VT_PTR, VT_PTR, VT_PTR}},
        {18, "iibir", {VT_I4, VT_I4, VT_PTR, VT_I4, VT_PTR}},
        {19, "iibbr", {VT_I4, VT_I4, VT_PTR, VT_PTR, VT_PTR}},
        {27, "iior", {VT_BSTR, VT_I4, VT_PTR, VT_PTR}},
        {35, "oor", {VT_PTR, VT_PTR, VT_PTR}},
        {44, "iioir", {VT_I4, VT_I4, VT_PTR, VT_BSTR, VT_PTR}},
        {48, "r", {VT_PTR}},
    };
    for (UINT i = 0; i < 48; ++i) {
        FUNCDESC* function = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
        // Functions are laid out in dispid order, so index i holds dispid i + 1.
        EXPECT_EQ(function->memid, static_cast<MEMBERID>(i + 1));
        EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT);
        BSTR name = nullptr;
        ASSERT_EQ(info->GetDocumentation(function->memid, &name, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(std::wstring(name), std::wstring(names[i], names[i] + strlen(names[i])));
        ::SysFreeString(name);
        for (const Sample& sample : samples) {
            if (sample.dispid != function->memid) continue;
            SCOPED_TRACE(names[i]);
            std::string directions;
            std::vector<VARTYPE> types;
            for (SHORT p = 0; p < function->cParams; ++p) {
                const ELEMDESC& param = function->lprgelemdescParam[p];
                USHORT flags = param.paramdesc.wParamFlags;
                // Retval is tested first because a retval parameter is also marked out; in and out
                // together give 'b', out alone 'o', and no flag counts as 'i'.
                directions += (flags & PARAMFLAG_FRETVAL) ? 'r'
                              : (flags & PARAMFLAG_FIN) && (flags & PARAMFLAG_FOUT) ? 'b'
                              : (flags & PARAMFLAG_FOUT) ? 'o'
                                                         : 'i';
                types.push_back(param.tdesc.vt);
            }
            EXPECT_EQ(directions, sample.directions);
            EXPECT_EQ(types, sample.types);
        }
        info->ReleaseFuncDesc(function);
    }
    info->Release();

    ITypeInfo* events = nullptr;
    ASSERT_EQ(library->GetTypeInfoOfGuid(DIID__IReadWriteEvents, &events), S_OK);
    ASSERT_EQ(events->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // The event interface declares no methods, in keeping with the object never calling its sinks.
    EXPECT_EQ(attr->cFuncs, 0);
    events->ReleaseTypeAttr(attr);
    events->Release();

    ITypeInfo* coclass = nullptr;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_ReadWrite, &coclass), S_OK);
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
    EXPECT_EQ(attr->cImplTypes, 2);
    coclass->ReleaseTypeAttr(attr);
    INT flags = 0;
    // Implemented type 0 is the default interface and type 1 the default event source.
    EXPECT_EQ(coclass->GetImplTypeFlags(0, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
    EXPECT_EQ(coclass->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    coclass->Release();
    library->Release();
}

// DllInstall in a process of its own, where the per-user switch starts off.
long Install(bool install, const wchar_t* commandLine)
{
    // Builds "<com_install>" "<library>" 1 or 0 with both paths quoted; a command line is appended
    // in quotes too, so " user", "user " and "" each arrive intact as one argument.
    std::wstring line = L"\"" + WindowsPath(COM_INSTALL_PATH) + L"\" \"" + LibraryPath() + L"\" " +
                        (install ? L"1" : L"0");
    if (commandLine) line += L" \"" + std::wstring(commandLine) + L"\"";
    return RunProgram(line);
}

// "user" in any case, and only the whole word, registers under the current user's classes.
TEST_F(Registration, DllInstallRegistersPerUserForTheWordUserAlone)
{
    struct Case {
        const wchar_t* commandLine;
        bool perUser;
    };
    const Case cases[] = {{L"user", true},   {L"USER", true},    {L"uSeR", true}, {L"users", false},
                          {L"user ", false}, {L" user", false}, {L"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine, c.commandLine + wcslen(c.commandLine)));
        // Only the whole word "user", in any case, lands under HKCU; every other text, the empty
        // one included, lands under HKLM, and the other hive must stay free of the class.
        HKEY written = c.perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        HKEY other = c.perUser ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        ASSERT_EQ(Install(true, c.commandLine), 0);
        ExpectClassKeys(written, kClasses);
        EXPECT_FALSE(KeyExists(other, kClasses + kClassKey));
        // Removed the same way; without a command line it is DllUnregisterServer.
        ASSERT_EQ(Install(false, c.perUser ? c.commandLine : nullptr), 0);
        // Unregistering removes the keys from the hive they were written to.
        ExpectClassKeysGone(written, kClasses);
    }
}

}  // namespace
