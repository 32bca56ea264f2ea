/*
 * Builds each reader operation's request body. A Request keeps the command byte at body_[0] and
 * appends data bytes after it in wire order. Each builder starts from the constructor's leading
 * bytes and chains put calls onto them. A put that does not fit, or that has no buffer, writes
 * nothing and sets a refused flag that never clears, so callers need to check refused() only once,
 * after the whole chain. Helpers in the anonymous namespaces hold the layouts that several
 * commands share: MIFARE blocks, ISO 15693 blocks, the optional UID, flags with an optional value,
 * and user-data offsets.
 */
#include "operations/common/request.h"

#include "protocol/mifare_classic.h"

namespace reader::ops {

Request& Request::put(std::uint8_t byte)
{
    // Data occupy body_[1..kMaxData], so size_ == kMaxData means full. The byte is dropped and
    // refused_ stays true, even though later puts that still fit go on appending.
    if (size_ >= kMaxData) {
        refused_ = true;
    } else {
        // The offset of 1 skips the command byte, so data byte i lands at body_[1 + i].
        body_[1 + size_++] = byte;
    }
    return *this;
}

Request& Request::put(const std::uint8_t* bytes, int count)
{
    // An empty put succeeds even with a null buffer, so a block count of 0 sends no data without
    // refusing the request.
    if (count == 0) return *this;
    // A negative count, a missing buffer or a count that cannot fit refuses the request
    // unread: the frame's LEN would not describe its bytes, or would not fit.
    if (count < 0 || bytes == nullptr || static_cast<std::size_t>(count) > kMaxData - size_) {
        refused_ = true;
        return *this;
    }
    // The check above guarantees all count bytes fit, so the loop writes them without testing each
    // one.
    for (int i = 0; i < count; ++i) body_[1 + size_++] = bytes[i];
    return *this;
}

namespace request {

// A null bytes with a nonzero count gives a refused request holding only the command.
Request withBytes(Command command, const std::uint8_t* bytes, int count) { return Request(command).put(bytes, count); }

namespace {

constexpr int kKeySize = static_cast<int>(reader::classic::kKeySize);
constexpr int kUidSize = 8;
constexpr int kMifareBlock = static_cast<int>(reader::classic::kBlockSize);
constexpr int kIso15693Block = 4;

// A null uid8 refuses the request only when the flags call for the UID; otherwise uid8 is never
// read.
void putUidIfAddressed(Request& r, int flags, const std::uint8_t* uid8)
{
    if (iso15693_flags::carriesUid(low(flags))) r.put(uid8, kUidSize);
}

// 20 and 21: mode, the block count before the first block, the key.
Request mfBlocks(Command command, int mode, int blkAddr, int blkNum, const std::uint8_t* key6)
{
    // The key comes last, so a null key6 refuses the request after the three leading bytes are
    // already in place.
    return Request(command, {low(mode), low(blkNum), low(blkAddr)}).put(key6, kKeySize);
}

// 11, 12 and 1C: flags, first block, count, [UID].
Request iso15693Blocks(Command command, int flags, int blkAddr, int blkNum, const std::uint8_t* uid8)
{
    Request r(command, {low(flags), low(blkAddr), low(blkNum)});
    putUidIfAddressed(r, flags, uid8);
    return r;
}

}  // namespace

Request mfRequest(RequestCode code) { return Request(Command::MF_Request, {static_cast<std::uint8_t>(code)}); }

Request mfAnticoll() { return Request(Command::MF_Anticoll); }

Request mfSelect(const std::uint8_t* serial4) { return withBytes(Command::MF_Select, serial4, 4); }

Request mfHalt() { return Request(Command::MF_Halt); }

Request getSnr(int requestCode, int halt) { return twoBytes(Command::MF_Getsnr, requestCode, halt); }

Request mfRead(int mode, int blkAddr, int blkNum, const std::uint8_t* key6)
{
    return mfBlocks(Command::MF_Read, mode, blkAddr, blkNum, key6);
}

Request mfWrite(int mode, int blkAddr, int blkNum, const std::uint8_t* key6, const std::uint8_t* data)
{
    // The data length follows the low byte of blkNum. For example, blkNum 3 appends 48 bytes, and
    // blkNum 256 becomes 0 and appends none.
    return mfBlocks(Command::MF_Write, mode, blkAddr, blkNum, key6).put(data, kMifareBlock * low(blkNum));
}

Request mfValue(Command command, int mode, int block, const std::uint8_t* key6, const std::uint8_t* value4)
{
    // The key and the value are put separately, so a missing key or a missing value each refuses
    // the whole request.
    return Request(command, {low(mode), low(block)}).put(key6, kKeySize).put(value4, 4);
}

Request mfRestore(int mode, int count, const std::uint8_t* bytes)
{
    // The count goes out as one byte, but put still receives the full int. A negative count
    // refuses the request.
    return Request(Command::MF_Restore, {low(mode), low(count)}).put(bytes, count);
}

Request transCos(Command command, const std::uint8_t* bytes, int count)
{
    return Request(command, {low(count)}).put(bytes, count);
}

Request typeBRequest() { return Request(Command::TypeB_Request); }
Request typeBAnticoll() { return Request(Command::Type_B); }

Request selectTypeB(const std::uint8_t* id4) { return withBytes(Command::SelectType_B, id4, 4); }

Request requestAB() { return Request(Command::Request_AB); }

Request oneByte(Command command, int value) { return Request(command, {low(value)}); }

Request twoBytes(Command command, int first, int second) { return Request(command, {low(first), low(second)}); }

Request setSerNum(const std::uint8_t* serial8) { return withBytes(Command::SetSerNum, serial8, 8); }

Request plain(Command command) { return Request(command); }

Request writeUserInfo(int numBlk, int count, const std::uint8_t* bytes)
{
    return Request(Command::WriteUserInfo, {low(numBlk), low(count)}).put(bytes, count);
}

Request readUserInfo(int numBlk, int count) { return twoBytes(Command::ReadUserInfo, numBlk, count); }

namespace {

Request userData(Command command, int offset, int length)
{
    // With the base of 4000 (hex), offset 10 gives at = 400A and sends 40, 0A, then the length
    // byte.
    int at = offset + request_data::UserDataFirst;
    return Request(command, {static_cast<std::uint8_t>(at >> 8), low(at), low(length)});
}

}  // namespace

Request readUserData(int offset, int length) { return userData(Command::ReadUserData, offset, length); }

Request writeUserData(int offset, int length, const std::uint8_t* bytes)
{
    return userData(Command::WriteUserData, offset, length).put(bytes, length);
}

Request buzzerAndLeds(int buz, int ledr, int ledg)
{
    return Request(Command::CTR_BUZLED, {low(buz), low(ledr), low(ledg)});
}

Request iso15693Read(int flags, int blkAddr, int blkNum, const std::uint8_t* uid8)
{
    return iso15693Blocks(Command::ISO15693_Read, flags, blkAddr, blkNum, uid8);
}

Request iso15693Write(int flags, int blkAddr, int blkNum, const std::uint8_t* uid8, const std::uint8_t* data)
{
    // 4 bytes per block, so blkNum 2 appends 8 data bytes after the flags, block, count and any
    // UID.
    return iso15693Blocks(Command::ISO15693_Write, flags, blkAddr, blkNum, uid8).put(data, kIso15693Block * low(blkNum));
}

Request iso15693Lock(int flags, int block, const std::uint8_t* uid8)
{
    Request r(Command::ISO15693_Lock, {low(flags), low(block)});
    putUidIfAddressed(r, flags, uid8);
    return r;
}

Request iso15693GetSysInfo(int flags, const std::uint8_t* uid8)
{
    Request r(Command::ISO15693_GetSysInfo, {low(flags)});
    putUidIfAddressed(r, flags, uid8);
    return r;
}

Request iso15693GetMulSecurity(int flags, int blkAddr, int blkNum, const std::uint8_t* uid8)
{
    return iso15693Blocks(Command::ISO15693_GetMulSecurity, flags, blkAddr, blkNum, uid8);
}

Request iso15693Inventory()
{
    Request r(Command::ISO15693_Inventory);
    // Each byte goes through the single-byte put, so an oversized Inventory table refuses the
    // request instead of overflowing.
    for (std::uint8_t byte : request_data::Inventory) r.put(byte);
    return r;
}

namespace {

Request flagsAndValue(Command command, int flags, const int* value)
{
    Request r(command, {low(flags)});
    // A null value adds no byte, so the UID (if any) follows the flags directly and LEN is one
    // smaller.
    if (value) r.put(low(*value));
    return r;
}

}  // namespace

Request iso15693Flagged(Command command, int flags, const std::uint8_t* uid8, const int* value)
{
    Request r = flagsAndValue(command, flags, value);
    putUidIfAddressed(r, flags, uid8);
    return r;
}

Request iso15693WithUid(Command command, int flags, const std::uint8_t* uid8, const int* value)
{
    // The UID is always put, so a null uid8 refuses the request whatever the flags.
    return flagsAndValue(command, flags, value).put(uid8, kUidSize);
}

Request ulRead(int mode, int page) { return twoBytes(Command::UL_HLRead, mode, page); }

Request ulWrite(int mode, int page, const std::uint8_t* data4)
{
    // The fixed UltralightWrite byte sits between mode and page, ahead of the 4 data bytes.
    return Request(Command::UL_HLWrite, {low(mode), request_data::UltralightWrite, low(page)}).put(data4, 4);
}

Request ulRequest(int mode) { return oneByte(Command::UL_Request, mode); }

}  // namespace request
}  // namespace reader::ops
