// Calls DllInstall of a library in a process of its own, as regsvr32 /i does, so that the
// library's per-user switch starts off: com_install <library> <0|1> [command line].
// Prints the result and exits 0 for S_OK.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

int main()
{
    int count = 0;
    LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!args || count < 3) {
        std::fprintf(stderr, "usage: com_install <library> <0|1> [command line]\n");
        return 2;
    }
    HMODULE library = ::LoadLibraryW(args[1]);
    using Install = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);
    auto install = library ? reinterpret_cast<Install>(reinterpret_cast<void*>(::GetProcAddress(library, "DllInstall")))
                           : nullptr;
    if (!install) {
        std::fprintf(stderr, "com_install: no DllInstall\n");
        return 2;
    }
    HRESULT hr = install(std::wcscmp(args[2], L"0") != 0, count > 3 ? args[3] : nullptr);
    std::printf("%08lX\n", static_cast<unsigned long>(hr));
    return hr == S_OK ? 0 : 1;
}
