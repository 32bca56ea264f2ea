// MIFARE Ultralight.
#include "operations/tavi_serial/exports.h"

namespace {

// Highest page that the read and write below accept. A low(page) of 16 passes, while 17 hands
// status::OutOfRange to first.
constexpr int kMaxUltralightPage = 16;

}  // namespace

READER_EXPORT UL_HLRead(int handle, int deviceAddress, int mode, int page, unsigned char* serial7, unsigned char* out16)
{
    Call call = first(handle, deviceAddress, low(page) > kMaxUltralightPage ? status::OutOfRange : 0);
    return run(call, request::ulRead(mode, page), 400,
               [&](const ReplyView& r) { copies::ulRead(r, serial7, out16); });
}

READER_EXPORT UL_HLWrite(int handle, int deviceAddress, int mode, int page, unsigned char* serial7,
                       const unsigned char* data4)
{
    // Page 0 is refused for writing, though reading it is allowed, so writes take pages 1 to 16.
    bool refused = low(page) == 0 || low(page) > kMaxUltralightPage;
    Call call = first(handle, deviceAddress, refused ? status::OutOfRange : 0);
    // serial7 is passed as both outputs of copies::ulSerial.
    return run(call, request::ulWrite(mode, page, data4), 400,
               [&](const ReplyView& r) { copies::ulSerial(r, serial7, serial7); });
}

READER_EXPORT UL_Request(int handle, int deviceAddress, int mode, unsigned char* serial7)
{
    return run(first(handle, deviceAddress), request::ulRequest(mode), 400,
               [&](const ReplyView& r) { copies::ulSerial(r, serial7, serial7); });
}
