// The request side of the reader operations that both tavi builds send: per operation the
// command byte, LEN and the data bytes after the command, in wire order. The builds frame
// them on their own links (02 ... 03 with an address, or AA ... BB to address 00).
#pragma once

#include "protocol/codes.h"
#include "protocol/frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace reader::ops {

// Byte-valued arguments travel as int; only their low byte is sent.
constexpr std::uint8_t low(int value) { return static_cast<std::uint8_t>(value); }

class Request {
public:
    // A request frame (data + 6 bytes) must fit the links' send buffers.
    static constexpr std::size_t kMaxData = kLinkBufferSize - kFrameOverhead - 1;

    explicit Request(Command command) { body_[0] = code(command); }
    // The command and its first data bytes, in wire order.
    Request(Command command, std::initializer_list<std::uint8_t> bytes) : Request(command)
    {
        for (std::uint8_t byte : bytes) put(byte);
    }

    Request& put(std::uint8_t byte);
    // Puts `count` bytes of `bytes`; a count of 0 puts none. A negative count, a count that
    // cannot fit or a missing buffer refuses the request without reading the caller's buffer.
    Request& put(const std::uint8_t* bytes, int count);

    std::uint8_t command() const { return body_[0]; }
    std::uint8_t len() const { return static_cast<std::uint8_t>(size_ + 1); }
    std::span<const std::uint8_t> data() const { return std::span(body_).subspan(1, size_); }
    // The command byte and the data: what a link frames.
    std::span<const std::uint8_t> body() const { return std::span(body_).first(size_ + 1); }
    // True when the frame would not fit a send buffer (or a buffer was missing):
    // refuse it before anything is sent.
    bool refused() const { return refused_; }

private:
    std::array<std::uint8_t, kMaxData + 1> body_{};
    std::size_t size_ = 0;
    bool refused_ = false;
};

namespace request {

// The command and `count` bytes of `bytes`.
Request withBytes(Command command, const std::uint8_t* bytes, int count);

// MIFARE Classic and ISO 14443 A.
Request mfRequest(RequestCode code);
Request mfAnticoll();
Request mfSelect(const std::uint8_t* serial4);
Request mfHalt();
Request getSnr(int requestCode, int halt);
Request mfRead(int mode, int blkAddr, int blkNum, const std::uint8_t* key6);
// 16 data bytes per block; blkNum is the low byte.
Request mfWrite(int mode, int blkAddr, int blkNum, const std::uint8_t* key6, const std::uint8_t* data);
// Commands 22 (init), 23 (dec), 24 (inc): mode, block, key, the 4 value bytes in buffer order.
Request mfValue(Command command, int mode, int block, const std::uint8_t* key6, const std::uint8_t* value4);
Request mfRestore(int mode, int count, const std::uint8_t* bytes);
// Transparent commands 0D (ISO 14443 A and B) and 1D (ISO 15693): count, then the bytes.
Request transCos(Command command, const std::uint8_t* bytes, int count);

// ISO 14443 B.
Request typeBRequest();
Request typeBAnticoll();
Request selectTypeB(const std::uint8_t* id4);
Request requestAB();

// Reader system commands.
Request oneByte(Command command, int value);                  // 80 address, 81 baud rate code
Request twoBytes(Command command, int first, int second);     // 88 LED, 89 buzzer
Request setSerNum(const std::uint8_t* serial8);
Request plain(Command command);                               // 83, 86 and other bare commands
Request writeUserInfo(int numBlk, int count, const std::uint8_t* bytes);
Request readUserInfo(int numBlk, int count);
// 8B and 8C: the offset in the user-data area goes as offset + 4000 (hex), high byte first,
// then the length's low byte (8C: and `length` bytes).
Request readUserData(int offset, int length);
Request writeUserData(int offset, int length, const std::uint8_t* bytes);
Request buzzerAndLeds(int buz, int ledr, int ledg);           // 8E

// ISO 15693. [UID] means the 8 UID bytes follow only when the flags byte is 22.
Request iso15693Read(int flags, int blkAddr, int blkNum, const std::uint8_t* uid8);
// 4 data bytes per block after the optional UID.
Request iso15693Write(int flags, int blkAddr, int blkNum, const std::uint8_t* uid8, const std::uint8_t* data);
Request iso15693Lock(int flags, int block, const std::uint8_t* uid8);
Request iso15693GetSysInfo(int flags, const std::uint8_t* uid8);
Request iso15693GetMulSecurity(int flags, int blkAddr, int blkNum, const std::uint8_t* uid8);
Request iso15693Inventory();
// Flags, the optional value, then [UID].
Request iso15693Flagged(Command command, int flags, const std::uint8_t* uid8, const int* value = nullptr);
// Flags, the optional value, then the UID whatever the flags (14 and 15 always carry it).
Request iso15693WithUid(Command command, int flags, const std::uint8_t* uid8, const int* value = nullptr);

// MIFARE Ultralight.
Request ulRead(int mode, int page);
Request ulWrite(int mode, int page, const std::uint8_t* data4);
Request ulRequest(int mode);

}  // namespace request
}  // namespace reader::ops
