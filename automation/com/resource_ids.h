// Resource numbers of the COM server, shared by function.rc and the registrar's callers.
#pragma once

#define IDR_MODULE_SCRIPT 101
#define IDR_READWRITE_SCRIPT 106
#define IDR_TYPELIB 1
