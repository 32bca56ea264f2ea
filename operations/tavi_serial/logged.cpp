/*
 * Writes the logged block operations' trail around the common exchange: parameters, each refused
 * check, the data sent as hex and each transport failure. A caller logs its parameters and passes
 * checks. Then run in logged.h makes the handle current and calls exchange here, whose zero result
 * hands the reply to the caller's copy; writes end in finishWrite. When hexText is asked to mask,
 * key bytes of MIFARE sector trailers show as asterisks.
 */
#include "operations/tavi_serial/logged.h"

#include "protocol/mifare_classic.h"
#include "transport/log/diag_log.h"

#include <cstdio>

namespace reader::ops::tavi_serial::logged {

using transport::diag::writeLog;

namespace {

constexpr int kMaxLoggedBlocks = 4;
constexpr int kMaxLoggedBlockAddr = 0x3F;

// Key A and Key B of a sector trailer; its access bytes and general-purpose byte show.
bool isTrailerKeyByte(std::size_t block, std::size_t offset)
{
    using namespace reader::classic;
    // True for the first and the last kKeySize bytes of a trailer block; the bytes between them
    // are logged as they are.
    return isSectorTrailer(block) && (offset < kKeySize || offset >= kBlockSize - kKeySize);
}

}  // namespace

std::string hexText(const unsigned char* bytes, std::size_t count, int firstBlock, bool maskTrailerKeys)
{
    std::string text;
    char cell[4];
    for (std::size_t i = 0; i < count; ++i) {
        // Blocks count from firstBlock in steps of 16 bytes: firstBlock 2 with i 20 gives block 3,
        // offset 4.
        std::size_t block = static_cast<std::size_t>(firstBlock) + i / kMifareBlock;
        if (maskTrailerKeys && isTrailerKeyByte(block, i % kMifareBlock)) {
            text += "** ";
        } else {
            // Four chars hold two hex digits, the space and the terminator.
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

// The address is checked first, so a refused address gives OutOfRange whatever rangeResult says.
// Count and block address are judged by their low bytes: blkNum 260 (low byte 4) passes, and
// blkAddr 0x140 (low byte 0x40) is refused.
int checks(const Call& call)
{
    int address = call.address;
    int blocks = low(call.blkNum);
    int blockAddr = low(call.blkAddr);
    int rangeResult = call.rangeResult;
    if (addressRefused(address)) {
        writeLog("\tdevice (%d) is out of range (0~%d), return err 1.\n", address, kMaxAddress);
        return api_status::OutOfRange;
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

int exchange(const Call& call, const Request& request, const Written* written, Outcome& out)
{
    if (request.refused()) return api_status::OutOfRange;
    // A refused request returns with no log line. With no port current, nothing beyond this line
    // is logged, not even the written data.
    if (link().currentHandle() == SerialLink::kNoPort) {
        writeLog("\ttransmit data err, return 3.\n");
        return api_status::NoPort;
    }
    if (written) {
        std::string text = written->data ? hexText(written->data, written->size, written->firstBlock,
                                                   written->maskTrailerKeys)
                                         : std::string();
        writeLog("\twrite data (length %d) = %s.\n", static_cast<int>(written->size), text.c_str());
    }
    out = ops::exchange(link(), low(call.address), request, kWait);
    // Failures other than these three come back without a log line.
    switch (out.failure) {
    case 0: break;
    case api_status::NoPort: writeLog("\ttransmit data err, return 3.\n"); return api_status::NoPort;
    case api_status::CheckFailed: writeLog("\tcheck sum err, return 7.\n"); return api_status::CheckFailed;
    case api_status::NoReply: writeLog("\twait echo timeout, return 4.\n"); return api_status::NoReply;
    default: return out.failure;
    }
    if (out.foreign) {
        writeLog("%s", call.sequenceText);
        return api_status::AddressMismatch;
    }
    return 0;
}

int finishWrite(const ReplyView& r, unsigned char* serial4)
{
    // The serial is copied before the card number is logged from the same reply; a failed reply
    // logs only byte 4.
    copies::writeSerial(r, serial4);
    if (!r.succeeded()) {
        writeLog("\tCardNo = %02x.\n", r.at(4));
    } else {
        writeLog("\tCardNo = %02x %02x %02x %02x\n", r.at(4), r.at(5), r.at(6), r.at(7));
    }
    int status = kPolicy.status(r);
    writeLog("\t return = %d.\n", status);
    return status;
}

}  // namespace reader::ops::tavi_serial::logged
