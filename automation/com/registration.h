// Registration of the server: its two scripts and its type library, per machine or, while
// the per-user switch is on, under HKEY_CURRENT_USER\Software\Classes.
#pragma once

#include <windows.h>

namespace reader::automation::com {

// S_OK, or the first failure; the steps stop there and what was written stays.
HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace reader::automation::com
