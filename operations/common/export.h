// How every library defines its exports: C names, int results, and on 32-bit Windows the
// standard calling convention (the .def files then give the undecorated names).
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define READER_EXPORT_CALL __stdcall
#else
#define READER_EXPORT_CALL
#endif

#if defined(__GNUC__) && !defined(_WIN32)
#define READER_EXPORT_VISIBLE __attribute__((visibility("default")))
#else
#define READER_EXPORT_VISIBLE
#endif

#define READER_EXPORT extern "C" READER_EXPORT_VISIBLE int READER_EXPORT_CALL
