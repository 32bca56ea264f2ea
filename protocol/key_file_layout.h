// Replies to the key-and-file commands 40 to 47. The reader frames them like every
// other reply (LEN in byte 2), so the status is byte 3 and the data follow from byte 4:
//   41 (reset)          status, 5 bytes of the card's answer to reset
//   42, 43, 44, 45, 47  status, 4 bytes
//   46 (read record)    status, record number, count n, then the n record bytes
//   40 (load key)       status only
// The reader and the serial library both read these positions from here.
#pragma once

#include <cstddef>

namespace reader::key_file {

inline constexpr std::size_t StatusPos = 3;
inline constexpr std::size_t DataPos = 4;
inline constexpr std::size_t ResetDataSize = 5;
inline constexpr std::size_t ShortDataSize = 4;  // 42 to 45 and 47
inline constexpr std::size_t RecordPos = 6;      // 46: after the echoed record number and count

}  // namespace reader::key_file
