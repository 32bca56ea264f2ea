// The seam between the COM shell and the portable method core: arguments as 8-bit texts and
// 32-bit values, in parameter order.
#pragma once

#include "automation/com/method_call.h"

#include <cstdint>
#include <string>
#include <vector>

namespace automation::com {

struct CoreArg {
    MethodArg::Direction direction;
    bool isText;
    std::string text;         // in: the caller's text; out: the text to hand back
    std::int32_t value = 0;   // in: the caller's value; out: the value to hand back
};

// Runs method `dispid` (1 to 45) and gives its RetLong; fills the out-going arguments.
std::int32_t RunCoreMethod(int dispid, std::vector<CoreArg>& args);

// The text of GetBuffer_STR, GetSnr_STR or GetBuffer (46 to 48).
std::string RunCoreTextMethod(int dispid);

}  // namespace automation::com
