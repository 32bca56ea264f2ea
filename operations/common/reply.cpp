/*
 * Fills the caller's buffers from a received reply frame for each operation. ReplyView::copy is
 * the one bounded copy every routine goes through: it clips to the bytes received and skips a null
 * buffer, so a short or empty reply copies less rather than reading past it. Most routines choose
 * what to copy from the status byte r[3], taking data after 00 and only the error code r[4] after
 * 01; other statuses usually copy nothing. A few return false or a count so the export can turn an
 * unexpected reply into its own result.
 */
#include "operations/common/reply.h"

#include "operations/common/request.h"
#include "protocol/frame.h"
#include "protocol/key_file_layout.h"

#include <algorithm>

namespace reader::ops {

namespace {
constexpr std::size_t D = frame_pos::Data;  // r[4]
}

std::size_t ReplyView::copy(std::size_t from, std::size_t count, std::uint8_t* out) const
{
    // Also covers an empty reply. Example: a 10-byte reply with from 4 and count 16 copies 6
    // bytes.
    if (out == nullptr || from >= bytes_.size()) return 0;
    std::size_t n = std::min(count, bytes_.size() - from);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(from), n, out);
    return n;
}

namespace copies {

void firstDataByte(const ReplyView& r, std::uint8_t* out) { r.copy(D, 1, out); }

void mfRequest(const ReplyView& r, std::uint8_t* out2)
{
    // A status other than 00 or 01 leaves out2 untouched.
    if (r.succeeded()) r.copy(D, 2, out2);
    else if (r.failed()) r.copy(D, 1, out2);
}

void mfAnticoll(const ReplyView& r, std::uint8_t* serial4, std::uint8_t* flag)
{
    if (r.succeeded()) {
        r.copy(D, 1, flag);
        r.copy(D + 1, 4, serial4);
    } else if (r.failed()) {
        r.copy(D, 1, serial4);
    }
}

void mfSelect(const ReplyView& r, std::uint8_t* serial4)
{
    if (r.succeeded()) r.copy(D, 4, serial4);
}

namespace {

// 00 gives flag := r[4] and `count` serial number bytes from r[5]; 01 the error code in flag.
void flagAndSerial(const ReplyView& r, std::uint8_t* flag, std::uint8_t* serial, std::size_t count)
{
    if (r.succeeded()) {
        r.copy(D, 1, flag);
        r.copy(D + 1, count, serial);
    } else if (r.failed()) {
        r.copy(D, 1, flag);
    }
}

}  // namespace

void getSnr(const ReplyView& r, std::uint8_t* flag, std::uint8_t* serial4) { flagAndSerial(r, flag, serial4, 4); }

void mfRead(const ReplyView& r, std::uint8_t* serial4, std::uint8_t* out, int blkNum)
{
    if (r.succeeded()) {
        r.copy(D, 4, serial4);
        // The cast keeps only blkNum's low byte: 15 asks for 240 bytes from r[8], and 256 asks for
        // none.
        r.copy(D + 4, 16u * static_cast<std::uint8_t>(blkNum), out);
    } else if (r.failed()) {
        r.copy(D, 1, out);
    }
}

void mfWrite(const ReplyView& r, std::uint8_t* serial4, std::uint8_t* data)
{
    // Both copies start at r[4] whatever the status, so data[0] holds the same byte as serial4[0].
    r.copy(D, 4, serial4);
    r.copy(D, 1, data);
}

void mfValue(const ReplyView& r, std::uint8_t* serial4, std::uint8_t* value4)
{
    r.copy(D, 4, serial4);
    if (value4) r.copy(D + 4, 4, value4);
}

void lenMinusOne(const ReplyView& r, std::uint8_t* out)
{
    // LEN 00 or 01 copies nothing; LEN 05 copies r[4..7].
    if (r.len() > 1) r.copy(D, r.len() - 1u, out);
}

// The count r.size() is clipped by copy to size - 4, so this takes everything from r[4] to the end
// byte.
void throughEnd(const ReplyView& r, std::uint8_t* out) { r.copy(D, r.size(), out); }

void typeBAnswer(const ReplyView& r, std::uint8_t* out)
{
    // With LEN 01 one byte, r[4], is still copied.
    if (r.succeeded()) r.copy(D, lenMinusOneAtLeastOne(r.len()), out);
    else if (r.failed()) r.copy(D, 1, out);
}

// LEN 00 still copies r[4].
void typeBTransCos(const ReplyView& r, std::uint8_t* out) { r.copy(D, std::max<std::size_t>(r.len(), 1), out); }

void typeBTransCosUsb(const ReplyView& r, std::uint8_t* out) { r.copy(D, r.len(), out); }

void typeATransCos(const ReplyView& r, std::uint8_t* out, int count)
{
    // Starts at r[2], so out[0] is LEN and out[1] the status.
    if (count > 0) r.copy(frame_pos::Len, static_cast<std::size_t>(count), out);
}

void iso15693TransCos(const ReplyView& r, std::uint8_t* out) { r.copy(D, lenMinusOneAtLeastOne(r.len()), out); }

void fixed(const ReplyView& r, std::uint8_t* out, std::size_t count) { r.copy(D, count, out); }

void readUserInfo(const ReplyView& r, std::uint8_t* out, int count)
{
    if (count > 0) r.copy(D, static_cast<std::size_t>(count), out);
}

void iso15693Read(const ReplyView& r, std::uint8_t* out) { typeBAnswer(r, out); }

void iso15693ReadUsb(const ReplyView& r, std::uint8_t* out)
{
    if (r.succeeded()) lenMinusOne(r, out);
    else if (r.failed()) r.copy(D, 1, out);
}

bool iso15693SysInfo(const ReplyView& r, std::uint8_t* out17)
{
    constexpr std::uint8_t kSysInfoLen = 0x10;
    constexpr std::size_t kSysInfoCopy = 17;
    // Copied before the LEN check, so out17[0] holds r[4] even when false is returned.
    firstDataByte(r, out17);
    if (r.len() != kSysInfoLen) return false;
    r.copy(D, kSysInfoCopy, out17);
    return true;
}

bool iso15693Security(const ReplyView& r, std::uint8_t* out, int blkNum)
{
    // Without has(D), at() would return 0 and an empty reply would match a block count whose low
    // byte is 0. With low byte 4, seven bytes are copied.
    if (!r.has(D) || r.at(D) != low(blkNum)) return false;
    r.copy(D, static_cast<std::size_t>(low(blkNum)) + 3, out);
    return true;
}

bool iso15693SecurityUsb(const ReplyView& r, std::uint8_t* out, int blkNum)
{
    if (r.at(D) != low(blkNum)) return false;
    r.copy(D, r.len() + 1u, out);
    return true;
}

void iso15693Write(const ReplyView& r, std::uint8_t* data)
{
    if (r.failed()) r.copy(D, 1, data);
}

void iso15693Inventory(const ReplyView& r, std::uint8_t* tagCount, std::uint8_t* out)
{
    if (!r.has(D)) return;
    std::uint8_t count = r.at(D);
    if (r.succeeded()) {
        // Only whole 10-byte records after the count byte are counted. Example: a 28-byte reply
        // holds (28 - 5) / 10 = 2 records; with r[4] = 3, two records (20 bytes) are copied and 2
        // is handed back.
        std::size_t arrived = r.size() > D + 1 ? (r.size() - D - 1) / kInventoryRecord : 0;
        std::size_t records = std::min({static_cast<std::size_t>(count), arrived, kMaxInventoryRecords});
        r.copy(D + 1, records * kInventoryRecord, out);
        count = static_cast<std::uint8_t>(records);
    }
    // After a status other than 00, the raw r[4] is handed back.
    if (tagCount) *tagCount = count;
}

void ulRead(const ReplyView& r, std::uint8_t* serial7, std::uint8_t* out16)
{
    if (r.succeeded()) {
        r.copy(D, 16, out16);
        r.copy(D + 16, 7, serial7);
    } else if (r.failed()) {
        r.copy(D, 1, out16);
    }
}

void ulSerial(const ReplyView& r, std::uint8_t* serial7, std::uint8_t* errorOut)
{
    if (r.succeeded()) r.copy(D, 7, serial7);
    else if (r.failed()) r.copy(D, 1, errorOut);
}

void sfzSerial(const ReplyView& r, std::uint8_t* out1, std::uint8_t* serial8) { flagAndSerial(r, out1, serial8, 8); }

void dataOnSuccess(const ReplyView& r, std::uint8_t* out, std::size_t count)
{
    if (r.succeeded()) r.copy(key_file::DataPos, count, out);
}

void readRecord(const ReplyView& r, std::uint8_t* out, int count)
{
    r.copy(key_file::RecordPos, low(count), out);
}

std::optional<int> qxlRead(const ReplyView& r, std::uint8_t* serial4, std::uint8_t* data, int blkNum)
{
    if (!r.succeeded()) {
        r.copy(D, 1, serial4);
        return std::nullopt;
    }
    // Data length is LEN minus the status byte and the four serial bytes. LEN 05 gives 0: the
    // serial is copied and 0 returned.
    int length = static_cast<int>(r.len()) - 5;
    if (length < 0) return length;
    r.copy(D, 4, serial4);
    // Only what arrived, and never more than the blocks asked for.
    std::size_t room = 16u * low(blkNum);
    // Example: LEN 37 with blkNum 1 gives length 32 but room 16, so at most 16 bytes are copied,
    // fewer if the frame is shorter.
    return static_cast<int>(r.copy(D + 4, std::min<std::size_t>(static_cast<std::size_t>(length), room), data));
}

void writeSerial(const ReplyView& r, std::uint8_t* serial4)
{
    r.copy(D, r.succeeded() ? 4 : 1, serial4);
}

void qxlSerial(const ReplyView& r, std::uint8_t* out5)
{
    // LEN 07 would give 6 bytes but is capped at 5.
    if (r.len() > 1) r.copy(D, std::min<std::size_t>(r.len() - 1u, 5), out5);
}

}  // namespace copies
}  // namespace reader::ops
