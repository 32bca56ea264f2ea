// The library's entry routine on Windows: at load, unload and every thread notification
// the log follows the directory current at that moment.
#include "transport/log/diag_log.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // When the process exits, its other threads are already gone, one of them perhaps
    // holding the log's lock; nothing is logged after this point anyway.
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) return TRUE;
    reader::transport::diag::captureLogDirectory();
    return TRUE;
}
