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

// Address and range checks (1 to 4 blocks, blocks 00 to 3F), each logged; 0 when the call
// may go on, else OutOfRange for the address and `rangeResult` for the others.
int checks(int address, int blocks, int blockAddr, int rangeResult);

// What a write sends, for the log.
struct WriteData {
    std::size_t length;
    std::string text;
};

// The exchange with its failures logged; 0 with `out` holding a reply from the address sent.
int exchange(int address, const Request& request, const char* sequenceText, const WriteData* written, Outcome& out);

// Status and card number of a write reply, as QXL_Write and ISO15693_Write report them.
int finishWrite(const Outcome& o, unsigned char* serial4);

}  // namespace reader::ops::tavi_serial::logged
