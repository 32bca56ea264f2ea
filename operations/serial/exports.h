// Definitions of the serial build's exports.
#pragma once

#include "include/tavi.h"
#include "operations/serial/serial_exchange.h"

#define TAVI_EXPORT extern "C" TAVI_API int TAVI_CALL

namespace tavi {
namespace request = reader::ops::request;
namespace copies = reader::ops::copies;
using reader::Command;
using reader::ops::low;
}  // namespace tavi
