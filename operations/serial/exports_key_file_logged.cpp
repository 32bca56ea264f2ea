// Key-and-file commands (current port handle) and the logged block operations.
#include "operations/serial/exports.h"

#include "protocol/key_file_layout.h"
#include "transport/log/diag_log.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace tavi;
using diag::writeLog;
namespace kf = reader::key_file;

namespace {

constexpr std::uint32_t kWait = 300;
constexpr std::uint32_t kKeyVerifySettle = 1000;
constexpr int kMaxRecordCount = 248;  // a larger record does not fit the send buffer
constexpr int kMaxLoggedBlocks = 4;
constexpr int kMaxLoggedBlockAddr = 0x3F;
constexpr std::size_t kMifareBlock = 16;

// ---- key-and-file commands ----

// The shared run of the API_QZ exports on the current port handle.
template <class Copy>
int keyFileCommand(int address, const Request& request, Copy&& copy, std::uint32_t settleMs = 0)
{
    if (addressRefused(address)) return status::OutOfRange;
    Outcome o = exchange(address, request, kWait, settleMs);
    if (o.failure != 0) return o.failure;
    if (o.foreign) return status::AddressMismatch;
    copy(o.reply);
    return o.status();
}

// After status 00 only: `count` data bytes into out.
auto dataOnSuccess(unsigned char* out, std::size_t count)
{
    return [=](const ReplyView& r) {
        if (r.succeeded()) r.copy(kf::DataPos, count, out);
    };
}

Request withBytes(Command command, const unsigned char* bytes, int count)
{
    Request r(command);
    r.put(bytes, count);
    return r;
}

// ---- logged block operations ----

// Sector trailers (block 4n+3 below 128) hold key A in bytes 0 to 5 and key B in 10 to 15.
bool isTrailerKeyByte(std::size_t block, std::size_t offset)
{
    return block % 4 == 3 && (offset < 6 || offset >= 10);
}

// "%02x " per byte; key bytes of MIFARE sector trailers are shown as "** " so that no
// key reaches the log, not even inside block data.
std::string hexText(const unsigned char* bytes, std::size_t count, int firstBlock, bool maskTrailerKeys)
{
    std::string text;
    char cell[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t block = static_cast<std::size_t>(firstBlock) + i / kMifareBlock;
        if (maskTrailerKeys && isTrailerKeyByte(block, i % kMifareBlock)) {
            text += "** ";
        } else {
            std::snprintf(cell, sizeof cell, "%02x ", bytes[i]);
            text += cell;
        }
    }
    return text;
}

void logParameters(const char* name, int handle, int address, int mode, int blkAddr, int blkNum)
{
    writeLog("invoke %s function:\n", name);
    writeLog("\tcommHanle = %d.\n", handle);
    writeLog("\tdeviceAddress = %d.\n", address);
    writeLog("\tmode = %d.\n", low(mode));
    writeLog("\tblkAddr = %d.\n", low(blkAddr));
    writeLog("\tblkNum = %d.\n", low(blkNum));
}

// Address and range checks of the logged exports, each logged; 0 when the call may go on.
int loggedChecks(int address, int blocks, int blockAddr, int rangeResult)
{
    if (addressRefused(address)) {
        writeLog("\tdevice (%d) is out of range (0~%d), return err 1.\n", address, kMaxAddress);
        return status::OutOfRange;
    }
    if (blocks < 1 || blocks > kMaxLoggedBlocks) {
        writeLog("\blockNum (%d) is out of range (1~4), return err 1.\n", blocks);
        return rangeResult;
    }
    if (blockAddr > kMaxLoggedBlockAddr) {
        writeLog("\blockAddr (%d) is out of range (0x00~0x3F), return err 1.\n", blockAddr);
        return rangeResult;
    }
    return 0;
}

// The exchange of the logged exports: failures are logged in their own words.
// Returns 0 with `out` holding an accepted reply from the address sent.
struct WriteData {
    std::size_t length;
    std::string text;
};

int loggedExchange(int address, const Request& request, const char* sequenceText, const WriteData* written,
                   Outcome& out)
{
    if (request.refused()) return status::OutOfRange;
    if (link().currentHandle() == SerialLink::kNoPort) {
        writeLog("\ttransmit data err, return 3.\n");
        return status::NoPort;
    }
    if (written) writeLog("\twrite data (length %d) = %s.\n", static_cast<int>(written->length), written->text.c_str());
    out = exchange(address, request, kWait);
    switch (out.failure) {
    case 0: break;
    case status::NoPort: writeLog("\ttransmit data err, return 3.\n"); return status::NoPort;
    case status::CheckFailed: writeLog("\tcheck sum err, return 7.\n"); return status::CheckFailed;
    case status::NoReply: writeLog("\twait echo timeout, return 4.\n"); return status::NoReply;
    default: return out.failure;
    }
    if (out.foreign) {
        writeLog("%s", sequenceText);
        return status::AddressMismatch;
    }
    return 0;
}

// Status and card number of a write reply, as QXL_Write and ISO15693_Write report them.
int finishWrite(const Outcome& o, unsigned char* serial4)
{
    const ReplyView& r = o.reply;
    if (!r.succeeded()) {
        r.copy(4, 1, serial4);
        writeLog("\tCardNo = %02x.\n", r.at(4));
    } else {
        r.copy(4, 4, serial4);
        writeLog("\tCardNo = %02x %02x %02x %02x\n", r.at(4), r.at(5), r.at(6), r.at(7));
    }
    writeLog("\t return = %d.\n", o.status());
    return o.status();
}

}  // namespace

TAVI_EXPORT API_QZLoadKey(int deviceAddress, const unsigned char* key16)
{
    return shielded([&] { return keyFileCommand(deviceAddress, withBytes(Command::API_QZLoadKey, key16, 16), kNoCopy); });
}

TAVI_EXPORT API_QZKeyVerify(int deviceAddress, unsigned char* out4)
{
    return shielded([&] {
        // The reader takes its time over the verification; its reply waits in the queue.
        return keyFileCommand(deviceAddress, Request(Command::API_QZKeyVerify),
                              dataOnSuccess(out4, kf::ShortDataSize), kKeyVerifySettle);
    });
}

TAVI_EXPORT API_QZCreateFile(int deviceAddress, unsigned char* fileId, int parameter1, int parameter2)
{
    return shielded([&] {
        Request r = withBytes(Command::API_QZCreateFile, fileId, 2);
        r.put(low(parameter1));
        r.put(low(parameter2));
        return keyFileCommand(deviceAddress, r, dataOnSuccess(fileId, kf::ShortDataSize));
    });
}

TAVI_EXPORT API_QZSelectFile(int deviceAddress, unsigned char* fileId)
{
    return shielded([&] {
        return keyFileCommand(deviceAddress, withBytes(Command::API_QZSelectFile, fileId, 2),
                              dataOnSuccess(fileId, kf::ShortDataSize));
    });
}

TAVI_EXPORT API_QZWriteRecord(int deviceAddress, int record, int count, unsigned char* data)
{
    return shielded([&] {
        if (addressRefused(deviceAddress)) return status::OutOfRange;
        if (count > kMaxRecordCount) return status::OutOfRange;
        Request r(Command::API_QZWriteRecord);
        r.put(low(record));
        r.put(low(count));
        r.put(data, count);
        return keyFileCommand(deviceAddress, r, dataOnSuccess(data, kf::ShortDataSize));
    });
}

TAVI_EXPORT API_QZReadRecord(int deviceAddress, int record, int count, unsigned char* out)
{
    return shielded([&] {
        // A negative count would send FF and copy into a buffer of no size.
        if (count < 0) return status::OutOfRange;
        Request r(Command::API_QZReadRecord);
        r.put(low(record));
        r.put(low(count));
        // The record bytes whatever the status, as many as the caller asked for and arrived.
        return keyFileCommand(deviceAddress, r, [&](const ReplyView& reply) { reply.copy(kf::RecordPos, low(count), out); });
    });
}

TAVI_EXPORT API_QZModifyKey(int deviceAddress, unsigned char* key16)
{
    return shielded([&] {
        return keyFileCommand(deviceAddress, withBytes(Command::API_QZModifyKey, key16, 16),
                              dataOnSuccess(key16, kf::ShortDataSize));
    });
}

TAVI_EXPORT API_QZReset(int deviceAddress, unsigned char* out5)
{
    return shielded([&] {
        return keyFileCommand(deviceAddress, Request(Command::API_QZReset), dataOnSuccess(out5, kf::ResetDataSize));
    });
}

TAVI_EXPORT QXL_Read(int commHanle, int deviceAddress, int mode, int blkAddr, int blkNum, const unsigned char* key6,
                     unsigned char* serial4, int* dataLength, unsigned char* data)
{
    return shielded([&] {
        logParameters("QXL_Read", commHanle, deviceAddress, mode, blkAddr, blkNum);  // never the key
        if (int refused = loggedChecks(deviceAddress, low(blkNum), low(blkAddr), status::ArgumentRefused)) {
            return refused;
        }
        link().setCurrentHandle(commHanle);

        Outcome o;
        int failed = loggedExchange(deviceAddress, request::mfRead(mode, blkAddr, blkNum, key6),
                                    "\tcheck sequence err, return 5.\n", nullptr, o);
        if (failed != 0) return failed;

        const ReplyView& r = o.reply;
        if (!r.succeeded()) {
            r.copy(4, 1, serial4);
            writeLog("\tCardNo = %02x.\n", r.at(4));
        } else {
            int length = static_cast<int>(r.len()) - 5;
            if (length >= 0) {
                r.copy(4, 4, serial4);
                writeLog("\tCardNo = %02x %02x %02x %02x.\n", r.at(4), r.at(5), r.at(6), r.at(7));
                // Only what arrived, and never more than the blocks asked for.
                std::size_t room = kMifareBlock * low(blkNum);
                std::size_t copied = r.copy(8, std::min<std::size_t>(static_cast<std::size_t>(length), room), data);
                length = static_cast<int>(copied);
                std::string text = data ? hexText(data, copied, low(blkAddr), true) : std::string();
                writeLog("\tReceived data (length %d) = %s.\n", length, text.c_str());
            }
            if (dataLength) *dataLength = length;
        }
        writeLog("\treturn = %d.\n", o.status());
        return o.status();
    });
}

TAVI_EXPORT QXL_Write(int commHanle, int deviceAddress, int mode, int blkAddr, int blkNum, const unsigned char* key6,
                      unsigned char* serial4, const unsigned char* data)
{
    return shielded([&] {
        logParameters("QXL_Write", commHanle, deviceAddress, mode, blkAddr, blkNum);  // never the key
        if (int refused = loggedChecks(deviceAddress, low(blkNum), low(blkAddr), status::ArgumentRefused)) {
            return refused;
        }
        link().setCurrentHandle(commHanle);

        std::size_t size = kMifareBlock * low(blkNum);
        WriteData written{size, data ? hexText(data, size, low(blkAddr), true) : std::string()};
        Outcome o;
        int failed = loggedExchange(deviceAddress, request::mfWrite(mode, blkAddr, blkNum, key6, data),
                                    "\tcheck sequence err, return = 5.\n", &written, o);
        if (failed != 0) return failed;
        return finishWrite(o, serial4);
    });
}

TAVI_EXPORT ISO15693_Write(int handle, int deviceAddress, int flags, int blkAddr, int blkNum, const unsigned char* uid8,
                           unsigned char* serial4, const unsigned char* data)
{
    return shielded([&] {
        writeLog("Enter ISO15693_Write function\n");
        if (int refused = loggedChecks(deviceAddress, low(blkNum), low(blkAddr), status::OutOfRange)) {
            return refused;
        }
        link().setCurrentHandle(handle);

        // Always with the UID, 16 data bytes per block.
        std::size_t size = kMifareBlock * low(blkNum);
        Request r(Command::ISO15693_Write);
        r.put(low(flags));
        r.put(low(blkAddr));
        r.put(low(blkNum));
        r.put(uid8, 8);
        r.put(data, static_cast<int>(size));
        WriteData written{size, data ? hexText(data, size, 0, false) : std::string()};
        Outcome o;
        int failed = loggedExchange(deviceAddress, r, "\tcheck sequence err, return = 5.\n", &written, o);
        if (failed != 0) return failed;
        return finishWrite(o, serial4);
    });
}

TAVI_EXPORT QXL_GetSnr(int handle, int deviceAddress, unsigned char* out5)
{
    return shielded([&] {
        return run(Call{handle, deviceAddress, MakeCurrent::AfterAddress}, request::getSnr(0x26, 0x00), kWait,
                   [&](const ReplyView& r) {
                       // LEN - 1 bytes whatever the status, within the 5 bytes the caller provides.
                       if (r.len() > 1) r.copy(4, std::min<std::size_t>(r.len() - 1u, 5), out5);
                   });
    });
}
