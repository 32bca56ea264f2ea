// function's result names are the numbers the library returns.
#include "function.h"

#include "operations/common/results.h"

using namespace reader;

// Each assertion holds only while the public FUNCTION_ name has the value of the library's
// api_status code, so a renumbering on either side stops the build.
static_assert(FUNCTION_OK == api_status::Ok);
static_assert(FUNCTION_FRAME_ERROR == api_status::FrameError);
static_assert(FUNCTION_BCC_ERROR == api_status::BccError);
static_assert(FUNCTION_OUT_OF_RANGE == api_status::OutOfRange);
static_assert(FUNCTION_DEVICE_LIST_REFUSED == api_status::HidListRefused);
static_assert(FUNCTION_NO_READER == api_status::HidReaderMissing);
static_assert(FUNCTION_REPORT_FAILED == api_status::HidReportFailedBase);
