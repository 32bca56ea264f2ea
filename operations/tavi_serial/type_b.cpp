// ISO 14443 B.
#include "operations/tavi_serial/exports.h"

READER_EXPORT RequestType_B(int handle, int deviceAddress, unsigned char* out)
{
    // RequestType_B and AntiType_B differ only in the request. Both hand the reply to
    // copies::typeBAnswer, so out needs room for what that copy writes.
    return run(afterAddress(handle, deviceAddress), request::typeBRequest(), kWait,
               [&](const ReplyView& r) { copies::typeBAnswer(r, out); });
}

READER_EXPORT AntiType_B(int handle, int deviceAddress, unsigned char* out)
{
    return run(afterAddress(handle, deviceAddress), request::typeBAnticoll(), kWait,
               [&](const ReplyView& r) { copies::typeBAnswer(r, out); });
}

READER_EXPORT SelectType_B(int handle, int deviceAddress, const unsigned char* cardId4)
{
    // kNoCopy writes nothing back, and cardId4 only feeds the request.
    return run(afterAddress(handle, deviceAddress), request::selectTypeB(cardId4), kWait, kNoCopy);
}

READER_EXPORT Request_AB(int handle, int deviceAddress, unsigned char* serial4)
{
    // A fixed copy of 4 bytes into serial4.
    return run(afterAddress(handle, deviceAddress), request::requestAB(), kWait,
               [&](const ReplyView& r) { copies::fixed(r, serial4, 4); });
}

READER_EXPORT API_ISO14443TypeBTransCOSCmd(int handle, int deviceAddress, const unsigned char* command, int count,
                                         unsigned char* out)
{
    // count tells request::transCos how many bytes of command to frame.
    return run(afterAddress(handle, deviceAddress), request::transCos(Command::TypeB_TransCOS, command, count), kWait,
               [&](const ReplyView& r) { copies::typeBTransCos(r, out); });
}
