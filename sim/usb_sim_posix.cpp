// The POSIX side of the usb library build (usb.so).
#include "sim/usb_sim.h"

namespace sim {

void keepUsbLibraryLoaded() {}  // linked with -z nodelete

const char* const kUsbLibraryName = "usb.so";

}  // namespace sim
