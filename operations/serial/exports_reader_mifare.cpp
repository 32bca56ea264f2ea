// Reader system commands, MIFARE Classic and ISO 14443.
#include "operations/serial/exports.h"

using namespace tavi;

namespace {

// Default wait in milliseconds for card commands; reader system commands use kSystemWait instead.
constexpr std::uint32_t kWait = 300;
// Wait used by oneByteReply and API_GetSerNum, that is, by the reader's own settings and serial
// number commands.
constexpr std::uint32_t kSystemWait = 310;
constexpr int kMaxMifareBlocks = 15;  // what one reply frame can carry and one request can send

// A Call that uses MakeCurrent::First, with an optional refusal status that run is given in place
// of sending.
Call first(int handle, int address, int refusal = 0) { return {handle, address, MakeCurrent::First, refusal}; }
// Unlike the helper of the same name in the ISO 15693 file, this one takes no foreign-reply
// argument.
Call afterAddress(int handle, int address) { return {handle, address, MakeCurrent::AfterAddress}; }

// Shared by the system commands whose reply is one data byte, copied to out with the kSystemWait
// wait.
int oneByteReply(int handle, int address, const Request& request, unsigned char* out)
{
    return run(afterAddress(handle, address), request, kSystemWait,
               [&](const ReplyView& r) { copies::firstDataByte(r, out); });
}

int valueOperation(Command command, int handle, int address, int mode, int block, unsigned char* key,
                   const unsigned char* value, unsigned char* valueOut)
{
    // key goes to the copy step as well as the request, so the caller's key buffer can receive
    // reply bytes. API_PCDInitVal passes a null valueOut.
    return run(afterAddress(handle, address), request::mfValue(command, mode, block, key, value), kWait,
               [&](const ReplyView& r) { copies::mfValue(r, key, valueOut); });
}

}  // namespace

TAVI_EXPORT MF_Request(int handle, int deviceAddress, int mode, unsigned char* cardType2)
{
    return shielded([&] {
        // The port handle becomes current before any check, so a refused address or mode still
        // changes the current handle.
        link().setCurrentHandle(handle);
        if (addressRefused(deviceAddress)) return status::OutOfRange;
        // The mode is translated to a request code. A mode with no code is refused with OutOfRange
        // before anything is sent.
        auto code = reader::requestCodeForMode(mode);
        if (!code) return status::OutOfRange;
        Outcome o = exchange(deviceAddress, request::mfRequest(*code), kWait);
        // Every trouble short of a foreign reply reads as "no card answered".
        if (o.failure == status::CheckFailed) return status::NoReply;
        if (o.failure != 0) return o.failure;
        if (o.foreign) return status::AddressMismatch;
        copies::mfRequest(o.reply, cardType2);
        // cardType2 is filled whatever the reply status. Any status other than success becomes
        // NoReply.
        return o.reply.succeeded() ? status::Ok : status::NoReply;
    });
}

TAVI_EXPORT MF_Anticoll(int handle, int deviceAddress, unsigned char* serial4, unsigned char* flag1)
{
    return shielded([&] {
        return run(first(handle, deviceAddress), request::mfAnticoll(), kWait,
                   [&](const ReplyView& r) { copies::mfAnticoll(r, serial4, flag1); });
    });
}

TAVI_EXPORT MF_Select(int handle, int deviceAddress, unsigned char* serial4)
{
    return shielded([&] {
        // serial4 is both the serial sent in the select request and the buffer the reply is copied
        // into.
        return run(first(handle, deviceAddress), request::mfSelect(serial4), kWait,
                   [&](const ReplyView& r) { copies::mfSelect(r, serial4); });
    });
}

TAVI_EXPORT MF_Halt(int handle, int deviceAddress)
{
    // Halt waits 400 ms and copies nothing; only the status comes back.
    return shielded([&] { return run(first(handle, deviceAddress), request::mfHalt(), 400, kNoCopy); });
}

TAVI_EXPORT API_SetDeviceAddress(int handle, int deviceAddress, int newAddress, unsigned char* out1)
{
    return shielded([&] {
        // The request goes to the current deviceAddress; newAddress travels as its one data byte.
        return oneByteReply(handle, deviceAddress, request::oneByte(Command::SetDeviceAddress, newAddress), out1);
    });
}

TAVI_EXPORT API_SetBandrate(int handle, int deviceAddress, int baudRateCode, unsigned char* out1)
{
    return shielded([&] {
        // The baud rate code is sent as a single byte; the reply's first data byte goes to out1.
        return oneByteReply(handle, deviceAddress, request::oneByte(Command::SetBandrate, baudRateCode), out1);
    });
}

TAVI_EXPORT API_SetSerNum(int handle, int deviceAddress, const unsigned char* serial8, unsigned char* out1)
{
    return shielded([&] { return oneByteReply(handle, deviceAddress, request::setSerNum(serial8), out1); });
}

TAVI_EXPORT API_GetSerNum(int handle, int deviceAddress, unsigned char* out9)
{
    return shielded([&] {
        // Exactly 9 reply bytes are copied, so out9 must hold 9.
        return run(afterAddress(handle, deviceAddress), request::plain(Command::GetSerNum), kSystemWait,
                   [&](const ReplyView& r) { copies::fixed(r, out9, 9); });
    });
}

TAVI_EXPORT API_ControlLED(int handle, int deviceAddress, int freq, int duration, unsigned char* out1)
{
    return shielded([&] {
        // freq and duration travel as the request's two bytes; the buzzer below uses the same
        // layout.
        return oneByteReply(handle, deviceAddress, request::twoBytes(Command::ControlLED, freq, duration), out1);
    });
}

TAVI_EXPORT API_ControlBuzzer(int handle, int deviceAddress, int freq, int duration, unsigned char* out1)
{
    return shielded([&] {
        return oneByteReply(handle, deviceAddress, request::twoBytes(Command::ControlBuzzer, freq, duration), out1);
    });
}

TAVI_EXPORT GetVersionNum(int handle, int deviceAddress, unsigned char* out)
{
    return shielded([&] {
        // Everything from r[4] to the last byte received: the version bytes, BCC and end byte.
        return run(first(handle, deviceAddress), request::plain(Command::GetVersionNum), kWait,
                   [&](const ReplyView& r) { r.copy(4, r.size(), out); });
    });
}

TAVI_EXPORT RequestType_B(int handle, int deviceAddress, unsigned char* out)
{
    return shielded([&] {
        // Request and anticollision for Type B share one copy step, so their out buffers get the
        // same layout.
        return run(afterAddress(handle, deviceAddress), request::typeBRequest(), kWait,
                   [&](const ReplyView& r) { copies::typeBAnswer(r, out); });
    });
}

TAVI_EXPORT AntiType_B(int handle, int deviceAddress, unsigned char* out)
{
    return shielded([&] {
        return run(afterAddress(handle, deviceAddress), request::typeBAnticoll(), kWait,
                   [&](const ReplyView& r) { copies::typeBAnswer(r, out); });
    });
}

TAVI_EXPORT SelectType_B(int handle, int deviceAddress, const unsigned char* cardId4)
{
    // The four card ID bytes are sent and no reply data is copied.
    return shielded(
        [&] { return run(afterAddress(handle, deviceAddress), request::selectTypeB(cardId4), kWait, kNoCopy); });
}

TAVI_EXPORT Request_AB(int handle, int deviceAddress, unsigned char* serial4)
{
    return shielded([&] {
        return run(afterAddress(handle, deviceAddress), request::requestAB(), kWait,
                   [&](const ReplyView& r) { copies::fixed(r, serial4, 4); });
    });
}

TAVI_EXPORT MF_Restore(int handle, int deviceAddress, int mode, int count, unsigned char* buffer)
{
    return shielded([&] {
        // buffer supplies the data that is sent and also receives the reply copy.
        return run(first(handle, deviceAddress), request::mfRestore(mode, count, buffer), kWait,
                   [&](const ReplyView& r) { copies::mfRestore(r, buffer); });
    });
}

TAVI_EXPORT GET_SNR(int handle, int deviceAddress, int requestCode, int halt, unsigned char* flag1,
                    unsigned char* serial4)
{
    return shielded([&] {
        // The request code and halt value are sent as given; QXL_GetSnr builds the same request
        // with 0x26 and 0x00.
        return run(afterAddress(handle, deviceAddress), request::getSnr(requestCode, halt), kWait,
                   [&](const ReplyView& r) { copies::getSnr(r, flag1, serial4); });
    });
}

TAVI_EXPORT WriteUserInfo(int handle, int deviceAddress, int num_blk, int num_length, const unsigned char* data)
{
    return shielded([&] {
        // Nothing is checked or copied here; num_length is used as given, with a 400 ms wait.
        return run(first(handle, deviceAddress), request::writeUserInfo(num_blk, num_length, data), 400, kNoCopy);
    });
}

TAVI_EXPORT ReadUserInfo(int handle, int deviceAddress, int num_blk, int num_length, unsigned char* out)
{
    return shielded([&] {
        // A negative count is refused like the other exports' counts; the copy takes the caller's count.
        Call call = first(handle, deviceAddress, num_length < 0 ? status::OutOfRange : 0);
        // The copy writes num_length bytes, the same count the request asked for.
        return run(call, request::readUserInfo(num_blk, num_length), kWait,
                   [&](const ReplyView& r) { copies::readUserInfo(r, out, num_length); });
    });
}

TAVI_EXPORT API_PCDRead(int handle, int deviceAddress, int mode, int blkAddr, int blkNum, unsigned char* key,
                        unsigned char* out)
{
    return shielded([&] {
        // No reply frame carries more than 15 blocks, so more could never be read in full.
        int blocks = low(blkNum);
        // low(blkNum) must be from 1 to 15. The request and the copy still receive the caller's
        // blkNum as passed.
        int refusal = (blocks == 0 || blocks > kMaxMifareBlocks) ? status::OutOfRange : 0;
        return run(first(handle, deviceAddress, refusal), request::mfRead(mode, blkAddr, blkNum, key),
                   reader::ops::blockWait(blkNum, 330),
                   [&](const ReplyView& r) { copies::mfRead(r, key, out, blkNum); });
    });
}

TAVI_EXPORT API_PCDWrite(int handle, int deviceAddress, int mode, int blkAddr, int blkNum, unsigned char* key,
                         unsigned char* data)
{
    return shielded([&] {
        int blocks = low(blkNum);
        int refusal = (blocks == 0 || blocks > kMaxMifareBlocks) ? status::OutOfRange : 0;
        // The wait grows 300 ms per block: for example, 4 blocks give 300 × 4 + 300 = 1500 ms.
        return run(first(handle, deviceAddress, refusal), request::mfWrite(mode, blkAddr, blkNum, key, data),
                   300u * static_cast<std::uint32_t>(blocks) + 300,
                   [&](const ReplyView& reply) { copies::mfWrite(reply, key, data); });
    });
}

TAVI_EXPORT API_PCDInitVal(int handle, int deviceAddress, int mode, int block, unsigned char* key,
                           const unsigned char* value4)
{
    return shielded([&] {
        // The value is only sent; valueOut is null, so no value is copied back.
        return valueOperation(Command::MF_InitValue, handle, deviceAddress, mode, block, key, value4, nullptr);
    });
}

TAVI_EXPORT API_PCDDec(int handle, int deviceAddress, int mode, int block, unsigned char* key, unsigned char* value4)
{
    return shielded([&] {
        // value4 is both the amount sent and the buffer that receives the value from the reply, as
        // in API_PCDInc below.
        return valueOperation(Command::MF_Dec, handle, deviceAddress, mode, block, key, value4, value4);
    });
}

TAVI_EXPORT API_PCDInc(int handle, int deviceAddress, int mode, int block, unsigned char* key, unsigned char* value4)
{
    return shielded([&] {
        return valueOperation(Command::MF_Inc, handle, deviceAddress, mode, block, key, value4, value4);
    });
}

TAVI_EXPORT API_ISO14443TypeBTransCOSCmd(int handle, int deviceAddress, const unsigned char* command, int count,
                                         unsigned char* out)
{
    return shielded([&] {
        // The caller's command bytes go out unchanged; the result is the status from run.
        return run(afterAddress(handle, deviceAddress), request::transCos(Command::TypeB_TransCOS, command, count), kWait,
                   [&](const ReplyView& r) { copies::typeBTransCos(r, out); });
    });
}

TAVI_EXPORT API_ISO14443TypeATransCOSCmd(int handle, int deviceAddress, const unsigned char* command, int count,
                                         unsigned char* out)
{
    return shielded([&] {
        // The result is the reply's LEN, not its status.
        return run(afterAddress(handle, deviceAddress), request::transCos(Command::TypeB_TransCOS, command, count), kWait,
                   [&](const ReplyView& r) {
                       // count, the length of the command that was sent, is passed to the copy
                       // step along with out.
                       copies::typeATransCos(r, out, count);
                       return static_cast<int>(r.len());
                   });
    });
}
