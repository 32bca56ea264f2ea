// The logged block operations (QXL_Read, QXL_Write, ISO15693_Write): their checks and
// failures written to the diagnostic log in their own words; key bytes never reach it.
#pragma once

#include "operations/tavi_serial/exports.h"

#include <cstddef>
#include <string>

namespace reader::ops::tavi_serial::logged {

inline constexpr std::size_t kMifareBlock = 16;

// "%02x " per byte; with `maskTrailerKeys` the key bytes of MIFARE sector trailers (from
// `firstBlock` on) are shown as "** ".
std::string hexText(const unsigned char* bytes, std::size_t count, int firstBlock, bool maskTrailerKeys);

void logParameters(const char* name, int handle, int address, int mode, int blkAddr, int blkNum);

// A logged call: its arguments as the checks and the log see them.
struct Call {
    int handle;
    int address;
    int blkAddr;
    int blkNum;
    int rangeResult;           // the result of a count or block address out of range
    const char* sequenceText;  // logged for a reply from another address
};

// What a write sends, for the log: `size` bytes of `data` (trailer keys masked from
// `firstBlock` on when `maskTrailerKeys`).
struct Written {
    const unsigned char* data;
    std::size_t size;
    int firstBlock;
    bool maskTrailerKeys;
};

// Address and range checks (1 to 4 blocks, blocks 00 to 3F), each logged; 0 when the call
// may go on.
int checks(const Call& call);
// The exchange with its failures logged; 0 with `out` holding a reply from the address sent.
int exchange(const Call& call, const Request& request, const Written* written, Outcome& out);

// The logged operations' runner, once the checks passed (a request they refuse is never
// built: it would read the caller's data by a count out of range): the handle made current,
// the exchange with its failures logged, then `copy` on a reply from the address sent, whose
// result is the export's. Nothing thrown leaves it.
template <class Copy>
int run(const Call& call, const Request& request, const Written* written, Copy&& copy) noexcept
{
    try {
        link().setCurrentHandle(call.handle);
        Outcome o;
        if (int failed = exchange(call, request, written, o)) return failed;
        return copy(o.reply);
    } catch (...) {
        return kPolicy.thrown;
    }
}

// Status and card number of a write reply, as QXL_Write and ISO15693_Write report them.
int finishWrite(const ReplyView& r, unsigned char* serial4);

}  // namespace reader::ops::tavi_serial::logged
