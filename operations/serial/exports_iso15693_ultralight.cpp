// ISO 15693 and MIFARE Ultralight.
#include "operations/serial/exports.h"

using namespace tavi;

namespace {

// Wait in milliseconds for the commands here that have no wait of their own; the others pass 400,
// 500, 600 or 800 directly.
constexpr std::uint32_t kWait = 300;
// UL_HLRead and UL_HLWrite compare low(page) against this: any page above 16 is refused with
// OutOfRange, and UL_HLWrite also refuses page 0.
constexpr int kMaxUltralightPage = 16;
// GetSysInfo copies this many bytes starting at r[4], so its out buffer must hold at least 17
// bytes.
constexpr std::size_t kSysInfoCopy = 17;  // 15 information bytes, BCC and end byte
// The LEN a GetSysInfo reply must carry; any other LEN returns kUnexpectedReply and skips the
// 17-byte copy.
constexpr std::uint8_t kSysInfoLen = 0x10;
// The flags that the UID commands below always send; their own flags parameter is unnamed and
// ignored.
constexpr std::uint8_t kAddressedFlags = reader::iso15693_flags::Addressed;
// 5 also stands for a reply that is not the one asked for (LEN or block count differs).
constexpr int kUnexpectedReply = reader::api_status::AddressMismatch;

// Builds a Call that uses MakeCurrent::AfterAddress and no refusal. The foreign reply is reported
// as AddressMismatch unless the caller passes another value, as GetSysInfo and Inventory do with
// ReplyMismatch.
Call afterAddress(int handle, int address, ForeignReply foreign = ForeignReply::AddressMismatch)
{
    return {handle, address, MakeCurrent::AfterAddress, 0, foreign};
}

// The UID commands that always send flags 22 and the UID, whatever flags the caller gave.
int uidCommand(Command command, int handle, int address, int flags, const int* value,
               const unsigned char* uid8, unsigned char* out1, std::uint32_t waitMs)
{
    // The value pointer is passed through unchanged: it is nullptr for the reset and lock commands
    // and the address of the AFI or DSFID argument for the writes. Exactly one reply byte goes to
    // out1.
    return run(afterAddress(handle, address),
               request::iso15693Flagged(command, flags, value, uid8, /*uidAlways=*/true), waitMs,
               [&](const ReplyView& r) { copies::firstDataByte(r, out1); });
}

}  // namespace

// A block count for which low(blkNum) is 0 is refused with ArgumentRefused, while
// API_ISO15693Write refuses the same case with OutOfRange. The wait comes from blockWait with 330
// as its second argument.
TAVI_EXPORT API_ISO15693Read(int handle, int deviceAddress, int flags, int blkAddr, int blkNum,
                             const unsigned char* uid8, unsigned char* out)
{
    return shielded([&] {
        Call call{handle, deviceAddress, MakeCurrent::AfterChecks, low(blkNum) == 0 ? status::ArgumentRefused : 0};
        return run(call, request::iso15693Read(flags, blkAddr, blkNum, uid8), reader::ops::blockWait(blkNum, 330),
                   [&](const ReplyView& r) { copies::iso15693Read(r, out); });
    });
}

TAVI_EXPORT API_ISO15693Write(int handle, int deviceAddress, int flags, int blkAddr, int blkNum,
                              const unsigned char* uid8, unsigned char* data)
{
    return shielded([&] {
        // A count that does not fit the send buffer (60 blocks with the UID, 62 without)
        // refuses the request itself with 10.
        Call call{handle, deviceAddress, MakeCurrent::AfterChecks, low(blkNum) == 0 ? status::OutOfRange : 0};
        // The same data buffer is passed to the copy step, so reply bytes can be written back into
        // the caller's input.
        return run(call, request::iso15693Write(flags, blkAddr, blkNum, uid8, data),
                   reader::ops::blockWait(blkNum, 330), [&](const ReplyView& r) { copies::iso15693Write(r, data); });
    });
}

TAVI_EXPORT API_ISO15693Lock(int handle, int deviceAddress, int flags, int block, const unsigned char* uid8,
                             unsigned char* out1)
{
    return shielded([&] {
        // Unlike Read and Write, this uses MakeCurrent::AfterAddress, and its wait grows with the
        // block number rather than with a count. Block 0 is refused with ArgumentRefused.
        Call call{handle, deviceAddress, MakeCurrent::AfterAddress, low(block) == 0 ? status::ArgumentRefused : 0};
        return run(call, request::iso15693Lock(flags, block, uid8), reader::ops::blockWait(block, 330),
                   [&](const ReplyView& r) { copies::firstDataByte(r, out1); });
    });
}

TAVI_EXPORT API_ISO15693TransCOSCmd(int handle, int deviceAddress, const unsigned char* command, int count,
                                    unsigned char* out)
{
    return shielded([&] {
        // The caller's command bytes and count go into the request unchanged, with the default 300
        // ms wait.
        return run(afterAddress(handle, deviceAddress),
                   request::transCos(Command::ISO15693_TransCOSCmd, command, count), kWait,
                   [&](const ReplyView& r) { copies::iso15693TransCos(r, out); });
    });
}

// Nothing is copied back: this variant has no out parameter, and the block goes out through the
// value pointer.
TAVI_EXPORT ISO15693_Lock(int handle, int deviceAddress, int flags, int block, const unsigned char* uid8)
{
    return shielded([&] {
        // Always with the UID, and block 0 is not refused here.
        return run(afterAddress(handle, deviceAddress),
                   request::iso15693Flagged(Command::ISO15693_Lock, flags, &block, uid8, /*uidAlways=*/true), kWait,
                   kNoCopy);
    });
}

TAVI_EXPORT ISO15693_GetSysInfo(int handle, int deviceAddress, int flags, const unsigned char* uid8,
                                unsigned char* out)
{
    return shielded([&] {
        return run(afterAddress(handle, deviceAddress, ForeignReply::ReplyMismatch),
                   request::iso15693GetSysInfo(flags, uid8), kWait, [&](const ReplyView& r) {
                       // out gets the first data byte even when the LEN check below fails.
                       copies::firstDataByte(r, out);
                       if (r.len() != kSysInfoLen) return kUnexpectedReply;
                       r.copy(4, kSysInfoCopy, out);
                       return static_cast<int>(r.status());
                   });
    });
}

TAVI_EXPORT ISO15693_GetMulSecurity(int handle, int deviceAddress, int flags, int blkAddr, int blkNum,
                                    const unsigned char* uid8, unsigned char* out)
{
    return shielded([&] {
        return run(afterAddress(handle, deviceAddress), request::iso15693GetMulSecurity(flags, blkAddr, blkNum, uid8),
                   kWait, [&](const ReplyView& r) {
                       // Byte 4 must echo the block count that was asked for; a missing byte 4 or
                       // a different count gives kUnexpectedReply, and nothing more is copied.
                       if (!r.has(4) || r.at(4) != low(blkNum)) return kUnexpectedReply;
                       // The count, one status byte per block, the BCC and the end byte.
                       r.copy(4, static_cast<std::size_t>(low(blkNum)) + 3, out);
                       return static_cast<int>(r.status());
                   });
    });
}

TAVI_EXPORT ISO15693_Inventory(int handle, int deviceAddress, unsigned char* tagCount1, unsigned char* out)
{
    return shielded([&] {
        // Inventory has the longest wait in this file, 600 ms, and reports a foreign reply as
        // ReplyMismatch.
        return run(afterAddress(handle, deviceAddress, ForeignReply::ReplyMismatch), request::iso15693Inventory(),
                   600, [&](const ReplyView& r) { copies::iso15693Inventory(r, tagCount1, out); });
    });
}

TAVI_EXPORT ISO15693StayQuiet(int handle, int deviceAddress, int flags, const unsigned char* uid8, unsigned char* out1)
{
    return shielded([&] {
        // The caller's flags go out here; the UID is always sent.
        return run(afterAddress(handle, deviceAddress),
                   request::iso15693Flagged(Command::ISO15693_StayQuiet, flags, nullptr, uid8, true), 500,
                   [&](const ReplyView& r) { copies::firstDataByte(r, out1); });
    });
}

TAVI_EXPORT ISO15693Select(int handle, int deviceAddress, int flags, const unsigned char* uid8, unsigned char* out1)
{
    return shielded([&] {
        // Same form as StayQuiet: the caller's flags, the UID always sent, a 500 ms wait and one
        // byte into out1.
        return run(afterAddress(handle, deviceAddress),
                   request::iso15693Flagged(Command::ISO15693_Select, flags, nullptr, uid8, true), 500,
                   [&](const ReplyView& r) { copies::firstDataByte(r, out1); });
    });
}

TAVI_EXPORT ResetToReady(int handle, int deviceAddress, int, const unsigned char* uid8, unsigned char* out1)
{
    return shielded([&] {
        // The third argument is ignored; kAddressedFlags is always sent, along with the UID.
        return uidCommand(Command::ISO15693_ResetToReady, handle, deviceAddress, kAddressedFlags, nullptr, uid8,
                          out1, 500);
    });
}

TAVI_EXPORT LockAFI(int handle, int deviceAddress, int, const unsigned char* uid8, unsigned char* out1)
{
    return shielded([&] {
        // Same form as ResetToReady, with the lock command and no value byte.
        return uidCommand(Command::ISO15693_LockAFI, handle, deviceAddress, kAddressedFlags, nullptr, uid8, out1, 500);
    });
}

TAVI_EXPORT LockDSFID(int handle, int deviceAddress, int, const unsigned char* uid8, unsigned char* out1)
{
    return shielded([&] {
        return uidCommand(Command::ISO15693_LockDSFID, handle, deviceAddress, kAddressedFlags, nullptr, uid8, out1,
                          500);
    });
}

TAVI_EXPORT WriteAFI(int handle, int deviceAddress, int, int afi, const unsigned char* uid8, unsigned char* out1)
{
    return shielded([&] {
        // Only WriteAFI waits 800 ms; the AFI goes out through the value pointer.
        return uidCommand(Command::ISO15693_WriteAFI, handle, deviceAddress, kAddressedFlags, &afi, uid8, out1, 800);
    });
}

TAVI_EXPORT WriteDSFID(int handle, int deviceAddress, int, int dsfid, const unsigned char* uid8, unsigned char* out1)
{
    return shielded([&] {
        // The DSFID goes out through the value pointer, with the same 500 ms wait as the lock
        // commands.
        return uidCommand(Command::ISO15693_WriteDSFID, handle, deviceAddress, kAddressedFlags, &dsfid, uid8, out1,
                          500);
    });
}

TAVI_EXPORT UL_HLRead(int handle, int deviceAddress, int mode, int page, unsigned char* serial7, unsigned char* out16)
{
    return shielded([&] {
        // Page 0 is accepted for reading; only pages above 16 are refused.
        Call call{handle, deviceAddress, MakeCurrent::First, low(page) > kMaxUltralightPage ? status::OutOfRange : 0};
        return run(call, request::ulRead(mode, page), 400,
                   [&](const ReplyView& r) { copies::ulRead(r, serial7, out16); });
    });
}

TAVI_EXPORT UL_HLWrite(int handle, int deviceAddress, int mode, int page, unsigned char* serial7,
                       const unsigned char* data4)
{
    return shielded([&] {
        // Page 0 is refused for writing as well as any page above 16.
        bool refused = low(page) == 0 || low(page) > kMaxUltralightPage;
        Call call{handle, deviceAddress, MakeCurrent::First, refused ? status::OutOfRange : 0};
        // serial7 is passed twice to the copy step, so both of its outputs go to one buffer.
        return run(call, request::ulWrite(mode, page, data4), 400,
                   [&](const ReplyView& r) { copies::ulSerial(r, serial7, serial7); });
    });
}

TAVI_EXPORT UL_Request(int handle, int deviceAddress, int mode, unsigned char* serial7)
{
    return shielded([&] {
        // No range check applies here: the Call names only the handle, the address and
        // MakeCurrent::First.
        return run(Call{handle, deviceAddress, MakeCurrent::First}, request::ulRequest(mode), 400,
                   [&](const ReplyView& r) { copies::ulSerial(r, serial7, serial7); });
    });
}
