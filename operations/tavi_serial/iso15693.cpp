// ISO 15693.
#include "operations/tavi_serial/exports.h"
#include "operations/tavi_serial/logged.h"

#include "transport/log/diag_log.h"

#include <string>

using reader::transport::diag::writeLog;
namespace logged = reader::ops::tavi_serial::logged;

namespace {

// Sent by ResetToReady, LockAFI, LockDSFID, WriteAFI and WriteDSFID in place of their third
// argument, which they leave unnamed and never read.
constexpr std::uint8_t kAddressedFlags = reader::iso15693_flags::Addressed;
// 5 also stands for a reply that is not the one asked for (LEN or block count differs).
constexpr int kUnexpectedReply = status::AddressMismatch;
// Inventory and system information give 2 for a reply from another address.
constexpr reader::ops::Policy kMismatchPolicy = kPolicy.withForeignReply(status::ReplyMismatch);

// The UID commands that always send flags 22 and the UID, whatever flags the caller gave.
int uidCommand(Command command, int handle, int address, int flags, const int* value,
               const unsigned char* uid8, unsigned char* out1, std::uint32_t waitMs)
{
    // The handle becomes current after the address check and before the request's own length
    // check. `value` is null for commands with no value byte; otherwise it points at the caller's
    // AFI or DSFID argument. The copy returns nothing, so the common runner supplies the result.
    return run(afterAddress(handle, address),
               request::iso15693WithUid(command, flags, uid8, value), waitMs,
               [&](const ReplyView& r) { copies::firstDataByte(r, out1); });
}

// ISO15693_Write: always with the UID, 16 data bytes per block.
Request writeWithUid(int flags, int blkAddr, int blkNum, const unsigned char* uid8, const unsigned char* data)
{
    Request r(Command::ISO15693_Write);
    r.put(low(flags));
    r.put(low(blkAddr));
    r.put(low(blkNum));
    r.put(uid8, 8);
    // Data is 16 bytes per block, counted by the low byte of blkNum. For blkNum 3 that puts 48
    // bytes after the 3 parameter bytes and the 8 UID bytes, 59 in all. logged::checks runs first
    // and holds the count to 1 to 4, so at most 64 bytes are read from `data`.
    r.put(data, static_cast<int>(logged::kMifareBlock * low(blkNum)));
    return r;
}

}  // namespace

READER_EXPORT API_ISO15693Read(int handle, int deviceAddress, int flags, int blkAddr, int blkNum,
                             const unsigned char* uid8, unsigned char* out)
{
    // A count whose low byte is 0 (0, 256, and so on) is refused with ArgumentRefused before
    // anything is sent.
    Call call = afterChecks(handle, deviceAddress, low(blkNum) == 0 ? status::ArgumentRefused : 0);
    // blockWait adds 300 ms for each whole 16 in the count's low byte: 5 blocks wait 330 ms, and
    // 20 blocks wait 300 + 330 = 630 ms.
    return run(call, request::iso15693Read(flags, blkAddr, blkNum, uid8), blockWait(blkNum, 330),
               [&](const ReplyView& r) { copies::iso15693Read(r, out); });
}

READER_EXPORT API_ISO15693Write(int handle, int deviceAddress, int flags, int blkAddr, int blkNum,
                              const unsigned char* uid8, unsigned char* data)
{
    // A count that does not fit the send buffer (60 blocks with the UID, 62 without)
    // refuses the request itself with 10.
    Call call = afterChecks(handle, deviceAddress, low(blkNum) == 0 ? status::OutOfRange : 0);
    // The same zero-count rule applies as for the read, but with OutOfRange. `data` supplies the
    // blocks sent and is then handed to the copy on an accepted reply.
    return run(call, request::iso15693Write(flags, blkAddr, blkNum, uid8, data),
               blockWait(blkNum, 330), [&](const ReplyView& r) { copies::iso15693Write(r, data); });
}

READER_EXPORT ISO15693_Write(int handle, int deviceAddress, int flags, int blkAddr, int blkNum, const unsigned char* uid8,
                           unsigned char* serial4, const unsigned char* data)
{
    // This is logged before any check, so every call leaves at least this line.
    writeLog("Enter ISO15693_Write function\n");
    // A count or block address out of range gives OutOfRange here, where QXL_Read and QXL_Write
    // give ArgumentRefused.
    logged::Call call{handle, deviceAddress, blkAddr, blkNum, status::OutOfRange,
                      "\tcheck sequence err, return = 5.\n"};
    if (int refused = logged::checks(call)) return refused;
    // First block 0 and no masking: every byte written appears in the log in hex, 16 per block of
    // the count's low byte.
    logged::Written written{data, logged::kMifareBlock * low(blkNum), 0, false};
    // The handle becomes current only inside logged::run, after the checks. The result and the
    // card-number log lines come from finishWrite.
    return logged::run(call, writeWithUid(flags, blkAddr, blkNum, uid8, data), &written,
                       [&](const ReplyView& r) { return logged::finishWrite(r, serial4); });
}

READER_EXPORT API_ISO15693Lock(int handle, int deviceAddress, int flags, int block, const unsigned char* uid8,
                             unsigned char* out1)
{
    // Unlike ISO15693_Lock, a block whose low byte is 0 is refused with ArgumentRefused. The wait
    // grows with the block number: block 40 waits 300 × 2 + 330 = 930 ms.
    Call call = afterAddress(handle, deviceAddress, low(block) == 0 ? status::ArgumentRefused : 0);
    return run(call, request::iso15693Lock(flags, block, uid8), blockWait(block, 330),
               [&](const ReplyView& r) { copies::firstDataByte(r, out1); });
}

// `block` is passed as the value byte of the UID request. Nothing is copied back, so only the
// result reaches the caller.
READER_EXPORT ISO15693_Lock(int handle, int deviceAddress, int flags, int block, const unsigned char* uid8)
{
    // Always with the UID, and block 0 is not refused here.
    return run(afterAddress(handle, deviceAddress),
               request::iso15693WithUid(Command::ISO15693_Lock, flags, uid8, &block), kWait,
               kNoCopy);
}

READER_EXPORT API_ISO15693TransCOSCmd(int handle, int deviceAddress, const unsigned char* command, int count,
                                    unsigned char* out)
{
    // There is no check on count here. A command too long for the send buffer makes the request
    // refuse itself, and check() then returns OutOfRange before the exchange.
    return run(afterAddress(handle, deviceAddress),
               request::transCos(Command::ISO15693_TransCOSCmd, command, count), kWait,
               [&](const ReplyView& r) { copies::iso15693TransCos(r, out); });
}

READER_EXPORT ISO15693_GetSysInfo(int handle, int deviceAddress, int flags, const unsigned char* uid8,
                                unsigned char* out)
{
    Call call = afterAddress(handle, deviceAddress);
    // A reply from another address gives ReplyMismatch instead of AddressMismatch.
    call.policy = kMismatchPolicy;
    return run(call, request::iso15693GetSysInfo(flags, uid8), kWait, [&](const ReplyView& r) -> CopyResult {
        // A reply that iso15693SysInfo rejects gives AddressMismatch; otherwise the reader's
        // status byte is the result.
        if (!copies::iso15693SysInfo(r, out)) return kUnexpectedReply;
        return kReplyStatus;
    });
}

READER_EXPORT ISO15693_GetMulSecurity(int handle, int deviceAddress, int flags, int blkAddr, int blkNum,
                                    const unsigned char* uid8, unsigned char* out)
{
    // This keeps the default policy, so a foreign reply and a reply that iso15693Security rejects
    // for blkNum both give AddressMismatch.
    return run(afterAddress(handle, deviceAddress), request::iso15693GetMulSecurity(flags, blkAddr, blkNum, uid8),
               kWait, [&](const ReplyView& r) -> CopyResult {
                   if (!copies::iso15693Security(r, out, blkNum)) return kUnexpectedReply;
                   return kReplyStatus;
               });
}

READER_EXPORT ISO15693_Inventory(int handle, int deviceAddress, unsigned char* tagCount1, unsigned char* out)
{
    Call call = afterAddress(handle, deviceAddress);
    call.policy = kMismatchPolicy;
    // Waits 600 ms, twice kWait, and reports a foreign reply as ReplyMismatch, as system
    // information does.
    return run(call, request::iso15693Inventory(), 600,
               [&](const ReplyView& r) { copies::iso15693Inventory(r, tagCount1, out); });
}

// Waits 500 ms; out1 gets the reply's first data byte.
READER_EXPORT ISO15693StayQuiet(int handle, int deviceAddress, int flags, const unsigned char* uid8, unsigned char* out1)
{
    // The caller's flags go out here; the UID is always sent.
    return run(afterAddress(handle, deviceAddress),
               request::iso15693WithUid(Command::ISO15693_StayQuiet, flags, uid8), 500,
               [&](const ReplyView& r) { copies::firstDataByte(r, out1); });
}

READER_EXPORT ISO15693Select(int handle, int deviceAddress, int flags, const unsigned char* uid8, unsigned char* out1)
{
    // Same shape as ISO15693StayQuiet: the caller's flags, the UID and a 500 ms wait.
    return run(afterAddress(handle, deviceAddress),
               request::iso15693WithUid(Command::ISO15693_Select, flags, uid8), 500,
               [&](const ReplyView& r) { copies::firstDataByte(r, out1); });
}

READER_EXPORT ResetToReady(int handle, int deviceAddress, int, const unsigned char* uid8, unsigned char* out1)
{
    // No value byte is sent, and the wait is 500 ms.
    return uidCommand(Command::ISO15693_ResetToReady, handle, deviceAddress, kAddressedFlags, nullptr, uid8,
                      out1, 500);
}

READER_EXPORT LockAFI(int handle, int deviceAddress, int, const unsigned char* uid8, unsigned char* out1)
{
    // Same as ResetToReady, with its own command.
    return uidCommand(Command::ISO15693_LockAFI, handle, deviceAddress, kAddressedFlags, nullptr, uid8, out1, 500);
}

READER_EXPORT LockDSFID(int handle, int deviceAddress, int, const unsigned char* uid8, unsigned char* out1)
{
    // Same as ResetToReady, with its own command.
    return uidCommand(Command::ISO15693_LockDSFID, handle, deviceAddress, kAddressedFlags, nullptr, uid8, out1,
                      500);
}

READER_EXPORT WriteAFI(int handle, int deviceAddress, int, int afi, const unsigned char* uid8, unsigned char* out1)
{
    // `afi` goes out as the value byte. This write waits 800 ms, the longest of the UID commands
    // here.
    return uidCommand(Command::ISO15693_WriteAFI, handle, deviceAddress, kAddressedFlags, &afi, uid8, out1, 800);
}

READER_EXPORT WriteDSFID(int handle, int deviceAddress, int, int dsfid, const unsigned char* uid8, unsigned char* out1)
{
    // `dsfid` goes out as the value byte, with the 500 ms wait of the other UID commands rather
    // than WriteAFI's 800 ms.
    return uidCommand(Command::ISO15693_WriteDSFID, handle, deviceAddress, kAddressedFlags, &dsfid, uid8, out1,
                      500);
}
