#include "operations/common/request.h"

#include "protocol/mifare_classic.h"

namespace reader::ops {

void Request::put(std::uint8_t byte)
{
    if (size_ >= kMaxData) {
        refused_ = true;
        return;
    }
    body_[1 + size_++] = byte;
}

void Request::put(const std::uint8_t* bytes, int count)
{
    if (count == 0) return;
    // A negative count, a missing buffer or a count that cannot fit refuses the request
    // unread: the frame's LEN would not describe its bytes, or would not fit.
    if (count < 0 || bytes == nullptr || static_cast<std::size_t>(count) > kMaxData - size_) {
        refused_ = true;
        return;
    }
    for (int i = 0; i < count; ++i) body_[1 + size_++] = bytes[i];
}

namespace request {

namespace {

constexpr int kKeySize = static_cast<int>(reader::classic::kKeySize);
constexpr int kUidSize = 8;
constexpr int kMifareBlock = 16;
constexpr int kIso15693Block = 4;

void putUidIfAddressed(Request& r, int flags, const std::uint8_t* uid8)
{
    if (iso15693_flags::carriesUid(low(flags))) r.put(uid8, kUidSize);
}

// 20 and 21: mode, the block count before the first block, the key.
Request mfBlocks(Command command, int mode, int blkAddr, int blkNum, const std::uint8_t* key6)
{
    Request r(command);
    r.put(low(mode));
    r.put(low(blkNum));
    r.put(low(blkAddr));
    r.put(key6, kKeySize);
    return r;
}

// 11, 12 and 1C: flags, first block, count, [UID].
Request iso15693Blocks(Command command, int flags, int blkAddr, int blkNum, const std::uint8_t* uid8)
{
    Request r(command);
    r.put(low(flags));
    r.put(low(blkAddr));
    r.put(low(blkNum));
    putUidIfAddressed(r, flags, uid8);
    return r;
}

}  // namespace

Request mfRequest(RequestCode code)
{
    Request r(Command::MF_Request);
    r.put(static_cast<std::uint8_t>(code));
    return r;
}

Request mfAnticoll() { return Request(Command::MF_Anticoll); }

Request mfSelect(const std::uint8_t* serial4)
{
    Request r(Command::MF_Select);
    r.put(serial4, 4);
    return r;
}

Request mfHalt() { return Request(Command::MF_Halt); }

Request getSnr(int requestCode, int halt)
{
    Request r(Command::MF_Getsnr);
    r.put(low(requestCode));
    r.put(low(halt));
    return r;
}

Request mfRead(int mode, int blkAddr, int blkNum, const std::uint8_t* key6)
{
    return mfBlocks(Command::MF_Read, mode, blkAddr, blkNum, key6);
}

Request mfWrite(int mode, int blkAddr, int blkNum, const std::uint8_t* key6, const std::uint8_t* data)
{
    Request r = mfBlocks(Command::MF_Write, mode, blkAddr, blkNum, key6);
    r.put(data, kMifareBlock * low(blkNum));
    return r;
}

Request mfValue(Command command, int mode, int block, const std::uint8_t* key6, const std::uint8_t* value4)
{
    Request r(command);
    r.put(low(mode));
    r.put(low(block));
    r.put(key6, kKeySize);
    r.put(value4, 4);
    return r;
}

Request mfRestore(int mode, int count, const std::uint8_t* bytes)
{
    Request r(Command::MF_Restore);
    r.put(low(mode));
    r.put(low(count));
    r.put(bytes, count);
    return r;
}

Request transCos(Command command, const std::uint8_t* bytes, int count)
{
    Request r(command);
    r.put(low(count));
    r.put(bytes, count);
    return r;
}

Request typeBRequest() { return Request(Command::TypeB_Request); }
Request typeBAnticoll() { return Request(Command::Type_B); }

Request selectTypeB(const std::uint8_t* id4)
{
    Request r(Command::SelectType_B);
    r.put(id4, 4);
    return r;
}

Request requestAB() { return Request(Command::Request_AB); }

Request oneByte(Command command, int value)
{
    Request r(command);
    r.put(low(value));
    return r;
}

Request twoBytes(Command command, int first, int second)
{
    Request r(command);
    r.put(low(first));
    r.put(low(second));
    return r;
}

Request setSerNum(const std::uint8_t* serial8)
{
    Request r(Command::SetSerNum);
    r.put(serial8, 8);
    return r;
}

Request plain(Command command) { return Request(command); }

Request writeUserInfo(int numBlk, int count, const std::uint8_t* bytes)
{
    Request r(Command::WriteUserInfo);
    r.put(low(numBlk));
    r.put(low(count));
    r.put(bytes, count);
    return r;
}

Request readUserInfo(int numBlk, int count) { return twoBytes(Command::ReadUserInfo, numBlk, count); }

namespace {

Request userData(Command command, int offset, int length)
{
    Request r(command);
    int at = offset + request_data::UserDataFirst;
    r.put(static_cast<std::uint8_t>(at >> 8));
    r.put(low(at));
    r.put(low(length));
    return r;
}

}  // namespace

Request readUserData(int offset, int length) { return userData(Command::ReadUserData, offset, length); }

Request writeUserData(int offset, int length, const std::uint8_t* bytes)
{
    Request r = userData(Command::WriteUserData, offset, length);
    r.put(bytes, length);
    return r;
}

Request buzzerAndLeds(int buz, int ledr, int ledg)
{
    Request r(Command::CTR_BUZLED);
    r.put(low(buz));
    r.put(low(ledr));
    r.put(low(ledg));
    return r;
}

Request iso15693Read(int flags, int blkAddr, int blkNum, const std::uint8_t* uid8)
{
    return iso15693Blocks(Command::ISO15693_Read, flags, blkAddr, blkNum, uid8);
}

Request iso15693Write(int flags, int blkAddr, int blkNum, const std::uint8_t* uid8, const std::uint8_t* data)
{
    Request r = iso15693Blocks(Command::ISO15693_Write, flags, blkAddr, blkNum, uid8);
    r.put(data, kIso15693Block * low(blkNum));
    return r;
}

Request iso15693Lock(int flags, int block, const std::uint8_t* uid8)
{
    Request r(Command::ISO15693_Lock);
    r.put(low(flags));
    r.put(low(block));
    putUidIfAddressed(r, flags, uid8);
    return r;
}

Request iso15693GetSysInfo(int flags, const std::uint8_t* uid8)
{
    Request r(Command::ISO15693_GetSysInfo);
    r.put(low(flags));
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
    for (std::uint8_t byte : request_data::Inventory) r.put(byte);
    return r;
}

namespace {

Request flagsAndValue(Command command, int flags, const int* value)
{
    Request r(command);
    r.put(low(flags));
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
    Request r = flagsAndValue(command, flags, value);
    r.put(uid8, kUidSize);
    return r;
}

Request ulRead(int mode, int page) { return twoBytes(Command::UL_HLRead, mode, page); }

Request ulWrite(int mode, int page, const std::uint8_t* data4)
{
    Request r(Command::UL_HLWrite);
    r.put(low(mode));
    r.put(request_data::UltralightWrite);
    r.put(low(page));
    r.put(data4, 4);
    return r;
}

Request ulRequest(int mode) { return oneByte(Command::UL_Request, mode); }

}  // namespace request
}  // namespace reader::ops
