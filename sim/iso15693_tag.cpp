#include "sim/iso15693_tag.h"

#include <algorithm>
#include <optional>

namespace sim {

namespace {
constexpr std::uint8_t optionFlag = 0x40;
constexpr std::uint8_t noErrorFlags = 0x00;  // the tag's response flags byte
constexpr std::uint8_t icReference = 0x01;
}  // namespace

Iso15693Tag::Iso15693Tag(Uid uid) : uid_(uid) {}

Bytes Iso15693Tag::inventoryRecord() const
{
    Bytes r(2 + uid_.size());
    r[0] = noErrorFlags;
    r[1] = dsfid_;
    std::copy(uid_.begin(), uid_.end(), r.begin() + 2);
    return r;
}

Bytes Iso15693Tag::block(std::size_t index) const
{
    const auto& b = blocks_.at(index);
    return {b.begin(), b.end()};
}

Answer Iso15693Tag::handle(std::uint8_t command, std::span<const std::uint8_t> d)
{
    if (command == 0x1D) return transparent(d);
    if (d.empty()) return Answer::fail(error::BadFormat);
    const std::uint8_t flags = d[0];
    const Answer done = Answer::ok({noErrorFlags});
    // First block and count of 11, 12 and 1C, checked against the tag's size.
    const auto range = [&](std::size_t& first, std::size_t& count) -> std::optional<Answer> {
        if (d.size() < 3 || d[2] == 0) return Answer::fail(error::BadFormat);
        first = d[1];
        count = d[2];
        if (first + count > Blocks) return Answer::fail(error::NoSuchBlock);
        return std::nullopt;
    };
    std::size_t first = 0, count = 0;

    switch (command) {
    case 0x11: {  // read: response flags, then per block [security status if option flag,] data
        if (d.size() != 3) return Answer::fail(error::BadFormat);
        if (auto refused = range(first, count)) return *refused;
        Bytes out{noErrorFlags};
        for (std::size_t b = first; b < first + count; ++b) {
            if (flags & optionFlag) out.push_back(locked_[b] ? 0x01 : 0x00);
            out.insert(out.end(), blocks_[b].begin(), blocks_[b].end());
        }
        return Answer::ok(std::move(out));
    }
    case 0x12: {  // write 4 bytes per block; nothing is written when one block is locked
        if (auto refused = range(first, count)) return *refused;
        if (d.size() != 3 + count * BlockSize) return Answer::fail(error::BadFormat);
        for (std::size_t b = first; b < first + count; ++b)
            if (locked_[b]) return Answer::fail(error::Locked);
        for (std::size_t i = 0; i < count; ++i)
            std::copy_n(d.begin() + 3 + static_cast<std::ptrdiff_t>(i * BlockSize), BlockSize, blocks_[first + i].begin());
        return Answer::ok();
    }
    case 0x13:  // lock a block
        if (d.size() != 2) return Answer::fail(error::BadFormat);
        if (d[1] >= Blocks) return Answer::fail(error::NoSuchBlock);
        if (locked_[d[1]]) return Answer::fail(error::LockFailed);
        locked_[d[1]] = true;
        return done;
    case 0x17:  // write AFI
    case 0x19:  // write DSFID
    {
        if (d.size() != 2) return Answer::fail(error::BadFormat);
        bool isAfi = command == 0x17;
        if (isAfi ? afiLocked_ : dsfidLocked_) return Answer::fail(error::Locked);
        (isAfi ? afi_ : dsfid_) = d[1];
        return done;
    }
    case 0x18:  // lock AFI
    case 0x1A:  // lock DSFID
    {
        if (d.size() != 1) return Answer::fail(error::BadFormat);
        bool& lock = command == 0x18 ? afiLocked_ : dsfidLocked_;
        if (lock) return Answer::fail(error::LockFailed);
        lock = true;
        return done;
    }
    case 0x1B: {  // system information
        if (d.size() != 1) return Answer::fail(error::BadFormat);
        // Response flags, information flags (DSFID, AFI, memory size, IC reference present),
        // UID, DSFID, AFI, block count - 1, block size - 1, IC reference.
        Bytes out{noErrorFlags, 0x0F};
        out.insert(out.end(), uid_.begin(), uid_.end());
        out.insert(out.end(), {dsfid_, afi_, Blocks - 1, BlockSize - 1, icReference});
        return Answer::ok(std::move(out));
    }
    case 0x1C: {  // block security status: the count, then 01 for a locked block, 00 otherwise
        if (d.size() != 3) return Answer::fail(error::BadFormat);
        if (auto refused = range(first, count)) return *refused;
        Bytes out{static_cast<std::uint8_t>(count)};
        for (std::size_t b = first; b < first + count; ++b) out.push_back(locked_[b] ? 0x01 : 0x00);
        return Answer::ok(std::move(out));
    }
    default:
        return Answer::fail(error::Unsupported);
    }
}

// 1D: n, then a raw tag command (flags, command code, [UID when flags carry the address bit],
// parameters). The tag reads single blocks (20) and writes them (21); to anything else it
// answers with its error flag and code 01, command not supported.
Answer Iso15693Tag::transparent(std::span<const std::uint8_t> d)
{
    if (d.empty() || d.size() != 1u + d[0]) return Answer::fail(error::BadParameter);
    auto raw = d.subspan(1);
    if (raw.size() < 2) return Answer::ok({0x01, 0x0F});  // error flag, unspecified error
    std::size_t at = 2 + ((raw[0] & 0x20) ? 8 : 0);
    if (raw.size() < at) return Answer::ok({0x01, 0x0F});
    auto params = raw.subspan(at);
    if (raw[1] == 0x20 && params.size() == 1 && params[0] < Blocks) {
        Bytes out{noErrorFlags};
        out.insert(out.end(), blocks_[params[0]].begin(), blocks_[params[0]].end());
        return Answer::ok(std::move(out));
    }
    if (raw[1] == 0x21 && params.size() == 1 + BlockSize && params[0] < Blocks) {
        if (locked_[params[0]]) return Answer::ok({0x01, 0x12});  // error flag, block locked
        std::copy(params.begin() + 1, params.end(), blocks_[params[0]].begin());
        return Answer::ok({noErrorFlags});
    }
    return Answer::ok({0x01, 0x01});
}

}  // namespace sim
