// The library's entry routine on Windows: at load, unload and every thread notification
// the log follows the directory current at that moment.
#include "transport/log/diag_log.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    tavi::diag::captureLogDirectory();
    return TRUE;
}
