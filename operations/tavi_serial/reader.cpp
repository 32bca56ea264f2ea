// The reader's own commands: address, baud rate, serial number, LED, buzzer, version and
// the user-information area.
#include "operations/tavi_serial/exports.h"

namespace {

// Passed to run as the wait for the system commands below that go through afterAddress.
// GetVersionNum and ReadUserInfo pass kWait instead, and WriteUserInfo passes 400.
constexpr std::uint32_t kSystemWait = 310;

// Shared by the exports whose reply is one byte after the status. copies::firstDataByte writes
// that byte to out, so out needs room for at least one byte.
int oneByteReply(int handle, int address, const Request& request, unsigned char* out)
{
    return run(afterAddress(handle, address), request, kSystemWait,
               [&](const ReplyView& r) { copies::firstDataByte(r, out); });
}

}  // namespace

READER_EXPORT API_SetDeviceAddress(int handle, int deviceAddress, int newAddress, unsigned char* out1)
{
    return oneByteReply(handle, deviceAddress, request::oneByte(Command::SetDeviceAddress, newAddress), out1);
}

READER_EXPORT API_SetBandrate(int handle, int deviceAddress, int baudRateCode, unsigned char* out1)
{
    return oneByteReply(handle, deviceAddress, request::oneByte(Command::SetBandrate, baudRateCode), out1);
}

READER_EXPORT API_SetSerNum(int handle, int deviceAddress, const unsigned char* serial8, unsigned char* out1)
{
    return oneByteReply(handle, deviceAddress, request::setSerNum(serial8), out1);
}

READER_EXPORT API_GetSerNum(int handle, int deviceAddress, unsigned char* out9)
{
    // The reply's data reaches out9 as a fixed copy of 9 bytes, so out9 needs room for 9.
    return run(afterAddress(handle, deviceAddress), request::plain(Command::GetSerNum), kSystemWait,
               [&](const ReplyView& r) { copies::fixed(r, out9, 9); });
}

READER_EXPORT API_ControlLED(int handle, int deviceAddress, int freq, int duration, unsigned char* out1)
{
    return oneByteReply(handle, deviceAddress, request::twoBytes(Command::ControlLED, freq, duration), out1);
}

READER_EXPORT API_ControlBuzzer(int handle, int deviceAddress, int freq, int duration, unsigned char* out1)
{
    return oneByteReply(handle, deviceAddress, request::twoBytes(Command::ControlBuzzer, freq, duration), out1);
}

READER_EXPORT GetVersionNum(int handle, int deviceAddress, unsigned char* out)
{
    // Everything from r[4] to the last byte received: the version bytes, BCC and end byte.
    return run(first(handle, deviceAddress), request::plain(Command::GetVersionNum), kWait,
               [&](const ReplyView& r) { copies::throughEnd(r, out); });
}

READER_EXPORT WriteUserInfo(int handle, int deviceAddress, int num_blk, int num_length, const unsigned char* data)
{
    // With kNoCopy nothing from the reply reaches the caller, so the result is all that
    // WriteUserInfo hands back.
    return run(first(handle, deviceAddress), request::writeUserInfo(num_blk, num_length, data), 400, kNoCopy);
}

READER_EXPORT ReadUserInfo(int handle, int deviceAddress, int num_blk, int num_length, unsigned char* out)
{
    // A negative count is refused like the other exports' counts; the copy takes the caller's count.
    Call call = first(handle, deviceAddress, num_length < 0 ? status::OutOfRange : 0);
    // The same num_length goes into the request and into copies::readUserInfo, so the caller's
    // count, not one read from the reply here, decides the copy into out.
    return run(call, request::readUserInfo(num_blk, num_length), kWait,
               [&](const ReplyView& r) { copies::readUserInfo(r, out, num_length); });
}
