// The card in the reader's own slot that answers the key-and-file commands 40 to 47:
// a 16-byte key, and files of fixed-size records.
//
// Replies (reply layout shared with the serial library in protocol/key_file_layout.h;
// LEN is in byte 2 as in every reply, status in byte 3, data from byte 4):
//   40 load key      key 16 into the reader          -> no data
//   41 reset         -> 5 bytes of answer to reset: 3B 60 00 00 00 (unverifies, deselects)
//   42 verify key    loaded key against the card's   -> key version 2, 90 00; else 01 8C
//   43 create file   file id 2, record count, record size -> file id 2, 90 00 (needs a verified key)
//   44 select file   file id 2                       -> file id 2, 90 00; unknown file 01 93
//   45 write record  record number (from 1), n, n bytes -> record number, n, 90 00 (needs a verified key)
//   46 read record   record number, n                -> record number, n, then the n record bytes
//   47 modify key    new key 16                      -> key version 2, 90 00 (needs a verified key)
// Refusals: wrong sizes 01 89, no verified key 01 8C, no selected file or no such record 01 93,
// a file beyond the card's MaxFiles 01 96.
#pragma once

#include "sim/card.h"

#include <array>
#include <map>
#include <optional>

namespace sim {

class KeyFileCard {
public:
    using Key = std::array<std::uint8_t, 16>;
    static constexpr Key DefaultKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static constexpr std::uint16_t DefaultFile = 0x0001;  // 4 records of 16 bytes
    static constexpr std::size_t MaxFiles = 16;            // the default file included

    KeyFileCard();

    Answer handle(std::uint8_t command, std::span<const std::uint8_t> data);

    const Key& key() const { return key_; }
    // A record's bytes, or empty when the file or record does not exist.
    Bytes record(std::uint16_t file, std::size_t number) const;

private:
    struct File {
        std::size_t recordSize;
        std::vector<Bytes> records;
    };

    Key key_ = DefaultKey;
    std::uint16_t keyVersion_ = 1;
    std::optional<Key> loaded_;
    bool verified_ = false;
    std::optional<std::uint16_t> selected_;
    std::map<std::uint16_t, File> files_;
};

}  // namespace sim
