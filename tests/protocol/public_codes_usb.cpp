// The USB build's and function's result names are the numbers the libraries return.
#include "tavi_usb.h"

#include "operations/common/results.h"

using namespace reader;

static_assert(TAVI_USB_OK == api_status::Ok);
static_assert(TAVI_USB_ARGUMENT_REFUSED == api_status::ArgumentRefused);
static_assert(TAVI_USB_REPLY_MISMATCH == api_status::ReplyMismatch);
static_assert(TAVI_USB_NO_CARD == api_status::NoReply);
static_assert(TAVI_USB_NO_REPLY == api_status::AddressMismatch);
static_assert(TAVI_USB_OUT_OF_RANGE == api_status::OutOfRange);
