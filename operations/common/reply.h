// The reply side that both tavi builds share: a view of the bytes received and, per
// operation, the copies into the caller's buffers. Every copy stops at the last byte
// received and at the size the caller was told to provide; a missing buffer is skipped.
// r[k] is reply byte k counted from the start byte: r[1] address, r[2] LEN, r[3] status.
#pragma once

#include "protocol/codes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace reader::ops {

class ReplyView {
public:
    explicit ReplyView(std::span<const std::uint8_t> received) : bytes_(received) {}

    std::size_t size() const { return bytes_.size(); }
    bool has(std::size_t k) const { return k < bytes_.size(); }
    std::uint8_t at(std::size_t k) const { return has(k) ? bytes_[k] : 0; }
    std::uint8_t len() const { return at(2); }
    std::uint8_t status() const { return at(3); }
    bool succeeded() const { return has(3) && status() == code(ReaderStatus::Success); }
    bool failed() const { return has(3) && status() == code(ReaderStatus::Failure); }

    // Copies up to `count` bytes from r[from] into out; returns the number copied.
    std::size_t copy(std::size_t from, std::size_t count, std::uint8_t* out) const;

private:
    std::span<const std::uint8_t> bytes_;
};

// Copies per operation, for every library. "Any status" copies are made whatever r[3]
// holds; the others only after status 00 or 01 as named. Where the builds copy the same
// reply differently, each variant has its own name.
namespace copies {

// Any status: out[0] := r[4] (the one-byte replies, and the error code after status 01).
void firstDataByte(const ReplyView& r, std::uint8_t* out);
// 03: 00 gives the two card-type bytes; 01 the error code in out[0].
void mfRequest(const ReplyView& r, std::uint8_t* out2);
// 04: 00 gives flag := r[4] and the serial number r[5..8]; 01 the error code in serial[0].
void mfAnticoll(const ReplyView& r, std::uint8_t* serial4, std::uint8_t* flag);
// 05: 00 gives the serial number r[4..7].
void mfSelect(const ReplyView& r, std::uint8_t* serial4);
// 25: 00 gives flag := r[4] and the serial number r[5..8]; 01 the error code in flag.
void getSnr(const ReplyView& r, std::uint8_t* flag, std::uint8_t* serial4);
// 20: 00 gives the serial number r[4..7] and 16 x blkNum bytes from r[8]; 01 out[0] := r[4].
void mfRead(const ReplyView& r, std::uint8_t* serial4, std::uint8_t* out, int blkNum);
// 21: any status: serial number r[4..7], data[0] := r[4].
void mfWrite(const ReplyView& r, std::uint8_t* serial4, std::uint8_t* data);
// 22 to 24: any status: serial number r[4..7]; value r[8..11] when a value buffer is given.
void mfValue(const ReplyView& r, std::uint8_t* serial4, std::uint8_t* value4);
// Any status: LEN - 1 bytes from r[4], none when LEN is 01 (28; 1D in the USB build).
void lenMinusOne(const ReplyView& r, std::uint8_t* out);
// Any status: r[4] to the last byte of the reply (the data, BCC and end byte; 86, 1B, 1C).
void throughEnd(const ReplyView& r, std::uint8_t* out);
// 09, 0A: 00 gives LEN - 1 bytes from r[4], at least one; 01 the error code in out[0].
void typeBAnswer(const ReplyView& r, std::uint8_t* out);
// 0D type B: any status: LEN bytes from r[4] (the response and the BCC), at least one.
void typeBTransCos(const ReplyView& r, std::uint8_t* out);
// 0D type B, USB build: any status: LEN bytes from r[4], none when LEN is 00.
void typeBTransCosUsb(const ReplyView& r, std::uint8_t* out);
// 0D type A: any status: `count` bytes from r[2] (LEN, status, response).
void typeATransCos(const ReplyView& r, std::uint8_t* out, int count);
// 1D: any status: LEN - 1 bytes from r[4], at least one.
void iso15693TransCos(const ReplyView& r, std::uint8_t* out);
// Fixed-size any-status copies: r[4] onward, `count` bytes (83 gives 9, 0C gives 4).
void fixed(const ReplyView& r, std::uint8_t* out, std::size_t count);
// 85: any status: the caller's count of bytes from r[4].
void readUserInfo(const ReplyView& r, std::uint8_t* out, int count);
// 11: 00 gives LEN - 1 bytes from r[4], at least one; 01 the error code in out[0].
void iso15693Read(const ReplyView& r, std::uint8_t* out);
// 11, USB build: 00 gives LEN - 1 bytes from r[4], none when LEN is 01; 01 the error code.
void iso15693ReadUsb(const ReplyView& r, std::uint8_t* out);
// 1B: any status: out[0] := r[4]; with LEN 10 (hex) also the 17 bytes from r[4] (15
// information bytes, BCC and end byte). False for any other LEN: not the reply asked for.
bool iso15693SysInfo(const ReplyView& r, std::uint8_t* out17);
// 1C, serial build: blkNum + 3 bytes from r[4] (the count, a status byte per block, BCC
// and end byte). False when r[4] is not the block count: not the reply asked for.
bool iso15693Security(const ReplyView& r, std::uint8_t* out, int blkNum);
// 1C, USB build: as above, but LEN + 1 bytes from r[4].
bool iso15693SecurityUsb(const ReplyView& r, std::uint8_t* out, int blkNum);
// 12: 01 gives the error code in data[0].
void iso15693Write(const ReplyView& r, std::uint8_t* data);
// 10: the tag count and, after 00, 10 bytes per tag from r[5]. Only whole records that
// arrived are copied (at most 25), and after 00 the count handed back is theirs.
void iso15693Inventory(const ReplyView& r, std::uint8_t* tagCount, std::uint8_t* out);
// E0: 00 gives 16 data bytes r[4..19] and the serial number r[20..26]; 01 out[0] := r[4].
void ulRead(const ReplyView& r, std::uint8_t* serial7, std::uint8_t* out16);
// E1, E3: 00 gives the serial number r[4..10]; 01 the error code into `errorOut`.
void ulSerial(const ReplyView& r, std::uint8_t* serial7, std::uint8_t* errorOut);
// 26: 00 gives out1 := r[4] and the ID card serial number r[5..12]; 01 the error code in out1.
void sfzSerial(const ReplyView& r, std::uint8_t* out1, std::uint8_t* serial8);
// 41 to 47: 00 gives `count` bytes from r[4].
void dataOnSuccess(const ReplyView& r, std::uint8_t* out, std::size_t count);
// 46: any status: up to the caller's `count` record bytes from r[6].
void readRecord(const ReplyView& r, std::uint8_t* out, int count);
// 20 as QXL_Read reads it: after 00 the serial number r[4..7] and the LEN - 5 data bytes
// from r[8] that arrived, at most 16 x blkNum; returns their count (negative, nothing
// copied, for a LEN below 5). Any other status: the error code into serial4[0]; nothing.
std::optional<int> qxlRead(const ReplyView& r, std::uint8_t* serial4, std::uint8_t* data, int blkNum);
// 21 and 12 as QXL_Write and ISO15693_Write read them: after 00 the serial number
// r[4..7]; any other status the error code into serial4[0].
void writeSerial(const ReplyView& r, std::uint8_t* serial4);
// 25 as QXL_GetSnr reads it: any status: LEN - 1 bytes from r[4], at most 5.
void qxlSerial(const ReplyView& r, std::uint8_t* out5);

}  // namespace copies

// The copy count of "LEN - 1 bytes, at least one".
constexpr std::size_t lenMinusOneAtLeastOne(std::uint8_t len) { return len > 1 ? len - 1u : 1u; }

inline constexpr std::size_t kInventoryRecord = 10;
inline constexpr std::size_t kMaxInventoryRecords = 25;

}  // namespace reader::ops
