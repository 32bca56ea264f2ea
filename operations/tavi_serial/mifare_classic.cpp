// MIFARE Classic and ISO 14443 A: selection, blocks and values, the logged block
// operations and the transparent type A command.
#include "operations/tavi_serial/exports.h"
#include "operations/tavi_serial/logged.h"

#include "transport/log/diag_log.h"

#include <optional>
#include <string>

using reader::transport::diag::writeLog;
namespace logged = reader::ops::tavi_serial::logged;

namespace {

constexpr int kMaxMifareBlocks = 15;  // what one reply frame can carry and one request can send

// Shared by the three value exports. The handle becomes current after the address check, and
// mfValue's copy gets the key and the buffer that takes the value back; InitVal passes null for
// that buffer.
int valueOperation(Command command, int handle, int address, int mode, int block, unsigned char* key,
                   const unsigned char* value, unsigned char* valueOut)
{
    return run(afterAddress(handle, address), request::mfValue(command, mode, block, key, value), kWait,
               [&](const ReplyView& r) { copies::mfValue(r, key, valueOut); });
}

int blockCountRefusal(int blkNum)
{
    // Judged by the low byte: 0 and 16 are refused, while 271 (low byte 15) passes.
    int blocks = low(blkNum);
    return (blocks == 0 || blocks > kMaxMifareBlocks) ? status::OutOfRange : 0;
}

}  // namespace

READER_EXPORT MF_Request(int handle, int deviceAddress, int mode, unsigned char* cardType2)
{
    // An empty result means the mode names no request code. All is then only a placeholder so the
    // request can be built, since the refusal stops the call before sending; the handle is already
    // current.
    auto code = reader::requestCodeForMode(mode);
    Call call = first(handle, deviceAddress, code ? 0 : status::OutOfRange);  // refused: nothing goes out
    int result = run(call, request::mfRequest(code.value_or(reader::RequestCode::All)), kWait,
                     [&](const ReplyView& r) -> CopyResult {
                         copies::mfRequest(r, cardType2);
                         // cardType2 is filled first, whatever the status; any nonzero reader
                         // status then becomes NoReply.
                         return r.succeeded() ? status::Ok : status::NoReply;
                     });
    // Every trouble short of a foreign reply reads as "no card answered".
    return result == status::CheckFailed ? status::NoReply : result;
}

READER_EXPORT MF_Anticoll(int handle, int deviceAddress, unsigned char* serial4, unsigned char* flag1)
{
    // The handle becomes current before any check, as in MF_Select and MF_Halt.
    return run(first(handle, deviceAddress), request::mfAnticoll(), kWait,
               [&](const ReplyView& r) { copies::mfAnticoll(r, serial4, flag1); });
}

READER_EXPORT MF_Select(int handle, int deviceAddress, unsigned char* serial4)
{
    // serial4 supplies the serial sent and then receives the reply's copy.
    return run(first(handle, deviceAddress), request::mfSelect(serial4), kWait,
               [&](const ReplyView& r) { copies::mfSelect(r, serial4); });
}

READER_EXPORT MF_Halt(int handle, int deviceAddress)
{
    // Waits 400 ms; nothing is copied, so only the result returns.
    return run(first(handle, deviceAddress), request::mfHalt(), 400, kNoCopy);
}

READER_EXPORT GET_SNR(int handle, int deviceAddress, int requestCode, int halt, unsigned char* flag1,
                    unsigned char* serial4)
{
    // The caller's request code and halt choice go out as given.
    return run(afterAddress(handle, deviceAddress), request::getSnr(requestCode, halt), kWait,
               [&](const ReplyView& r) { copies::getSnr(r, flag1, serial4); });
}

READER_EXPORT QXL_GetSnr(int handle, int deviceAddress, unsigned char* out5)
{
    // A fixed idle request that leaves the card active; out5 is filled by qxlSerial.
    return run(afterAddress(handle, deviceAddress), request::getSnr(code(reader::RequestCode::Idle), code(reader::Halt::LeaveActive)), kWait,
               [&](const ReplyView& r) { copies::qxlSerial(r, out5); });
}

// Any count that passes blockCountRefusal is below 16, so blockWait gives 330 ms here: 15 blocks
// wait 300 × 0 + 330.
READER_EXPORT API_PCDRead(int handle, int deviceAddress, int mode, int blkAddr, int blkNum, unsigned char* key,
                        unsigned char* out)
{
    // No reply frame carries more than 15 blocks, so more could never be read in full.
    return run(first(handle, deviceAddress, blockCountRefusal(blkNum)), request::mfRead(mode, blkAddr, blkNum, key),
               blockWait(blkNum, 330),
               [&](const ReplyView& r) { copies::mfRead(r, key, out, blkNum); });
}

READER_EXPORT API_PCDWrite(int handle, int deviceAddress, int mode, int blkAddr, int blkNum, unsigned char* key,
                         unsigned char* data)
{
    // Waits 300 ms per block plus 300: 4 blocks wait 1500 ms, and 15 blocks wait 4800 ms.
    return run(first(handle, deviceAddress, blockCountRefusal(blkNum)),
               request::mfWrite(mode, blkAddr, blkNum, key, data), kWait * low(blkNum) + kWait,
               [&](const ReplyView& reply) { copies::mfWrite(reply, key, data); });
}

READER_EXPORT API_PCDInitVal(int handle, int deviceAddress, int mode, int block, unsigned char* key,
                           const unsigned char* value4)
{
    // No value comes back into a buffer, because InitVal passes no valueOut.
    return valueOperation(Command::MF_InitValue, handle, deviceAddress, mode, block, key, value4, nullptr);
}

READER_EXPORT API_PCDDec(int handle, int deviceAddress, int mode, int block, unsigned char* key, unsigned char* value4)
{
    // value4 supplies the operand and then receives the value the reply carries.
    return valueOperation(Command::MF_Dec, handle, deviceAddress, mode, block, key, value4, value4);
}

READER_EXPORT API_PCDInc(int handle, int deviceAddress, int mode, int block, unsigned char* key, unsigned char* value4)
{
    // Same as API_PCDDec, with the increment command.
    return valueOperation(Command::MF_Inc, handle, deviceAddress, mode, block, key, value4, value4);
}

READER_EXPORT MF_Restore(int handle, int deviceAddress, int mode, int count, unsigned char* buffer)
{
    // `buffer` both supplies the bytes sent and receives the copy made by lenMinusOne.
    return run(first(handle, deviceAddress), request::mfRestore(mode, count, buffer), kWait,
               [&](const ReplyView& r) { copies::lenMinusOne(r, buffer); });
}

READER_EXPORT QXL_Read(int commHanle, int deviceAddress, int mode, int blkAddr, int blkNum, const unsigned char* key6,
                     unsigned char* serial4, int* dataLength, unsigned char* data)
{
    // Logged before the checks, so a refused call still leaves its parameters in the log.
    logged::logParameters("QXL_Read", commHanle, deviceAddress, mode, blkAddr, blkNum);  // never the key
    // A count or block address out of range gives ArgumentRefused here.
    logged::Call call{commHanle, deviceAddress, blkAddr, blkNum, status::ArgumentRefused,
                      "\tcheck sequence err, return 5.\n"};
    if (int refused = logged::checks(call)) return refused;
    // There is no Written record, so a read logs no data before sending.
    return logged::run(call, request::mfRead(mode, blkAddr, blkNum, key6), nullptr, [&](const ReplyView& r) {
        std::optional<int> length = copies::qxlRead(r, serial4, data, blkNum);
        // When qxlRead gives no length, only the reply's byte 4 is logged as the card number and
        // dataLength is left as it was.
        if (!length) {
            writeLog("\tCardNo = %02x.\n", r.at(4));
        } else {
            if (*length >= 0) {
                writeLog("\tCardNo = %02x %02x %02x %02x.\n", r.at(4), r.at(5), r.at(6), r.at(7));
                std::size_t copied = static_cast<std::size_t>(*length);
                // Read data is masked from blkAddr's low byte, so trailer keys of the blocks read
                // stay out of the log; a null `data` gives empty text.
                std::string text = data ? logged::hexText(data, copied, low(blkAddr), true) : std::string();
                writeLog("\tReceived data (length %d) = %s.\n", *length, text.c_str());
            }
            // dataLength gets the length even when it is negative, though nothing is logged in
            // that case.
            if (dataLength) *dataLength = *length;
        }
        // The result is the policy's status of the reply, not the copied length.
        int result = kPolicy.status(r);
        writeLog("\treturn = %d.\n", result);
        return result;
    });
}

READER_EXPORT QXL_Write(int commHanle, int deviceAddress, int mode, int blkAddr, int blkNum, const unsigned char* key6,
                      unsigned char* serial4, const unsigned char* data)
{
    logged::logParameters("QXL_Write", commHanle, deviceAddress, mode, blkAddr, blkNum);  // never the key
    logged::Call call{commHanle, deviceAddress, blkAddr, blkNum, status::ArgumentRefused,
                      "\tcheck sequence err, return = 5.\n"};
    if (int refused = logged::checks(call)) return refused;
    // Trailer keys are masked from blkAddr's low byte, 16 bytes per block, so the keys of a
    // written trailer stay out of the log.
    logged::Written written{data, logged::kMifareBlock * low(blkNum), low(blkAddr), true};
    // The request is built only after the checks pass, so at most 4 blocks of `data` are read.
    return logged::run(call, request::mfWrite(mode, blkAddr, blkNum, key6, data), &written,
                       [&](const ReplyView& r) { return logged::finishWrite(r, serial4); });
}

READER_EXPORT API_ISO14443TypeATransCOSCmd(int handle, int deviceAddress, const unsigned char* command, int count,
                                         unsigned char* out)
{
    // The result is the reply's LEN, not its status.
    return run(afterAddress(handle, deviceAddress), request::transCos(Command::TypeB_TransCOS, command, count), kWait,
               [&](const ReplyView& r) {
                   // The copy is given the caller's count along with out.
                   copies::typeATransCos(r, out, count);
                   // The result is the reply's LEN for every reply that reaches the copy, whatever
                   // its status byte.
                   return static_cast<int>(r.len());
               });
}
