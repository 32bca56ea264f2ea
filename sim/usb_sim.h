// What the usb library build of the virtual reader leaves to its platform's file.
#pragma once

namespace sim {

// Keeps the library loaded until the process ends, from its first use on: host programs
// load and free `usb` around every exchange, and the reader must keep its state. The POSIX
// build is linked with -z nodelete instead.
void keepUsbLibraryLoaded();

// The library's file name, for its messages.
extern const char* const kUsbLibraryName;

}  // namespace sim
