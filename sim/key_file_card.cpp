/*
 * Simulates a key-file card: a 16-byte key with a version number, and a map of files, each with a
 * fixed record size and numbered records. Load key stores a candidate, and verify compares it with
 * the key. Creating files, writing records and modifying the key require a successful verify, and
 * reset clears both that and the file selection. Select file sets the file that read and write
 * record use. Replies that echo two bytes add 90 00, matching the positions the layout asserts.
 */
#include "sim/key_file_card.h"

#include "protocol/frame.h"
#include "protocol/key_file_layout.h"

#include <algorithm>
#include <optional>

namespace sim {

// The reader frames these replies like every other one; the serial library reads them at
// the positions of key_file_layout.h.
static_assert(reader::key_file::StatusPos == reader::frame_pos::Status);
static_assert(reader::key_file::DataPos == reader::frame_pos::Data);
// If the frame layout and the key-file layout drift apart, these asserts stop the build instead of
// letting the library read misplaced bytes.
static_assert(reader::key_file::RecordPos == reader::frame_pos::Data + 2);  // after number and count

namespace {
// The reply to reset, whose size is pinned to ResetDataSize.
const Bytes answerToReset = {0x3B, 0x60, 0x00, 0x00, 0x00};
static_assert(reader::key_file::ResetDataSize == 5);
static_assert(reader::key_file::ShortDataSize == 4);  // withOk

// Two echoed bytes followed by the status bytes 90 00.
Bytes withOk(std::uint8_t a, std::uint8_t b) { return {a, b, 0x90, 0x00}; }
// A big-endian file id from the first two bytes, for example 3F 00 gives 0x3F00. Callers check
// that the size is at least 2 first.
std::uint16_t fileId(std::span<const std::uint8_t> d) { return static_cast<std::uint16_t>(d[0] << 8 | d[1]); }
}  // namespace

KeyFileCard::KeyFileCard()
{
    // A default file of four 16-byte records whose first byte is the record number, so record 2
    // starts with 02 followed by 15 zeros.
    File file{16, {}};
    for (std::uint8_t i = 1; i <= 4; ++i) {
        Bytes r(16, 0x00);
        r[0] = i;
        file.records.push_back(r);
    }
    files_.emplace(DefaultFile, std::move(file));
}

Bytes KeyFileCard::record(std::uint16_t file, std::size_t number) const
{
    auto f = files_.find(file);
    // Record numbers are 1-based. Zero, an unknown file or a number past the last record all give
    // empty bytes.
    if (f == files_.end() || number == 0 || number > f->second.records.size()) return {};
    return f->second.records[number - 1];
}

Answer KeyFileCard::handle(std::uint8_t command, std::span<const std::uint8_t> d)
{
    // The key version big-endian, then 90 00. Version 0x0102 gives 01 02 90 00.
    const auto version = [this] { return withOk(static_cast<std::uint8_t>(keyVersion_ >> 8),
                                                static_cast<std::uint8_t>(keyVersion_)); };
    switch (command) {
    case 0x40:  // load key
        if (d.size() != 16) return Answer::fail(error::BadParameter);
        // Replaces any earlier candidate. Nothing is verified until 0x42.
        loaded_.emplace();
        std::copy(d.begin(), d.end(), loaded_->begin());
        return Answer::ok();
    case 0x41:  // reset
        if (!d.empty()) return Answer::fail(error::BadParameter);
        verified_ = false;
        selected_.reset();
        return Answer::ok(answerToReset);
    case 0x42:  // verify key
        if (!d.empty()) return Answer::fail(error::BadParameter);
        // A failed verify, or one with no key loaded, also cancels an earlier successful verify.
        verified_ = loaded_ && *loaded_ == key_;
        if (!verified_) return Answer::fail(error::AuthFailed);
        return Answer::ok(version());
    case 0x43: {  // create file
        // Data: file id (2 bytes), record count, record size. A zero count or size is refused.
        if (d.size() != 4 || d[2] == 0 || d[3] == 0) return Answer::fail(error::BadParameter);
        if (!verified_) return Answer::fail(error::AuthFailed);
        // The file limit applies only to new ids. An existing id passes here and is then refused
        // as a duplicate.
        if (files_.size() >= MaxFiles && !files_.count(fileId(d))) return Answer::fail(error::WriteFailed);
        auto [it, fresh] = files_.try_emplace(fileId(d), File{d[3], std::vector<Bytes>(d[2], Bytes(d[3], 0x00))});
        if (!fresh) return Answer::fail(error::BadParameter);
        return Answer::ok(withOk(d[0], d[1]));
    }
    case 0x44:  // select file
        if (d.size() != 2) return Answer::fail(error::BadParameter);
        // An unknown id leaves the earlier selection in place.
        if (!files_.count(fileId(d))) return Answer::fail(error::NoSuchBlock);
        selected_ = fileId(d);
        return Answer::ok(withOk(d[0], d[1]));
    case 0x45: {  // write record
        // Data: record number, length n, then n bytes, which overwrite the start of the record and
        // keep the rest. For example, 02 03 AA BB CC writes AA BB CC into the first three bytes of
        // record 2.
        if (d.size() < 2 || d.size() != 2u + d[1]) return Answer::fail(error::BadParameter);
        if (!verified_) return Answer::fail(error::AuthFailed);
        if (!selected_) return Answer::fail(error::NoSuchBlock);
        File& f = files_.at(*selected_);
        std::size_t number = d[0], n = d[1];
        if (number == 0 || number > f.records.size()) return Answer::fail(error::NoSuchBlock);
        if (n > f.recordSize) return Answer::fail(error::BadParameter);
        std::copy(d.begin() + 2, d.end(), f.records[number - 1].begin());
        return Answer::ok(withOk(d[0], d[1]));
    }
    case 0x46: {  // read record
        // Reading needs no verify. The reply echoes the number and n, then the first n bytes of
        // the record.
        if (d.size() != 2) return Answer::fail(error::BadParameter);
        if (!selected_) return Answer::fail(error::NoSuchBlock);
        const File& f = files_.at(*selected_);
        std::size_t number = d[0], n = d[1];
        if (number == 0 || number > f.records.size()) return Answer::fail(error::NoSuchBlock);
        if (n > f.recordSize) return Answer::fail(error::BadParameter);
        Bytes out{d[0], d[1]};
        out.insert(out.end(), f.records[number - 1].begin(), f.records[number - 1].begin() + n);
        return Answer::ok(std::move(out));
    }
    case 0x47:  // modify key
        if (d.size() != 16) return Answer::fail(error::BadParameter);
        if (!verified_) return Answer::fail(error::AuthFailed);
        // The new key counts from the next verify, and the current verified state stays. The reply
        // carries the incremented version.
        std::copy(d.begin(), d.end(), key_.begin());
        ++keyVersion_;
        return Answer::ok(version());
    default:
        return Answer::fail(error::UndefinedCommand);
    }
}

}  // namespace sim
