#include "sim/classic_card.h"

#include "protocol/mifare_classic.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace sim {

using reader::classic::sectorOfBlock;
using reader::classic::trailerOfSector;

namespace {

constexpr std::uint8_t cmdRead = 0x20;
constexpr std::uint8_t cmdWrite = 0x21;
constexpr std::uint8_t cmdInitValue = 0x22;
constexpr std::uint8_t cmdDecrement = 0x23;
constexpr std::uint8_t cmdIncrement = 0x24;

constexpr std::size_t maxBlocksPerCommand = 15;
constexpr std::size_t keySize = reader::classic::kKeySize;
constexpr std::size_t valueSize = 4;

// Who may do something: no key, Key A, Key B or both.
constexpr std::uint8_t no = 0, A = 1, B = 2, AB = 3;

// Data blocks, indexed by C1C2C3: read, write, increment, decrement/transfer/restore.
constexpr std::uint8_t dataRules[8][4] = {
    {AB, AB, AB, AB},  // 000 transport
    {AB, no, no, AB},  // 001 value block, decrement only
    {AB, no, no, no},  // 010 read only
    {B, B, no, no},    // 011
    {AB, B, no, no},   // 100
    {B, no, no, no},   // 101
    {AB, B, B, AB},    // 110 value block
    {no, no, no, no},  // 111 blocked
};

// Sector trailer, indexed by C1C2C3: write Key A, read access bits, write access bits,
// read Key B, write Key B. Key A itself is never readable.
constexpr std::uint8_t trailerRules[8][5] = {
    {A, A, no, A, A},     // 000
    {A, A, A, A, A},      // 001 transport
    {no, A, no, A, no},   // 010
    {B, AB, B, no, B},    // 011
    {B, AB, no, no, B},   // 100
    {no, AB, B, no, no},  // 101
    {no, AB, no, no, no}, // 110
    {no, AB, no, no, no}, // 111
};

std::uint32_t valueOf(std::span<const std::uint8_t> b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

void putValue(std::uint8_t* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Value block format: value, inverted value, value (low byte first), then the address
// byte, its inverse, the address, its inverse.
std::array<std::uint8_t, ClassicCard::BlockSize> valueBlock(std::uint32_t v, std::uint8_t address)
{
    std::array<std::uint8_t, ClassicCard::BlockSize> b{};
    putValue(&b[0], v);
    putValue(&b[4], ~v);
    putValue(&b[8], v);
    b[12] = address;
    b[13] = static_cast<std::uint8_t>(~address);
    b[14] = address;
    b[15] = static_cast<std::uint8_t>(~address);
    return b;
}

std::optional<std::uint32_t> readValueBlock(std::span<const std::uint8_t, 16> b)
{
    std::uint32_t v = valueOf(b.subspan(0, 4));
    if (valueOf(b.subspan(4, 4)) != ~v || valueOf(b.subspan(8, 4)) != v) return std::nullopt;
    if (b[13] != static_cast<std::uint8_t>(~b[12]) || b[14] != b[12] || b[15] != b[13])
        return std::nullopt;
    return v;
}

}  // namespace

const std::array<std::uint8_t, ClassicCard::BlockSize> ClassicCard::TransportTrailer = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// --- AccessConditions ---

std::optional<AccessConditions> AccessConditions::decode(std::span<const std::uint8_t, 3> b)
{
    if (!reader::classic::accessBytesConsistent(b)) return std::nullopt;
    // Byte 7's high nibble is C1, byte 8 holds C3 | C2.
    std::uint8_t c1 = b[1] >> 4, c2 = b[2] & 0x0F, c3 = b[2] >> 4;
    AccessConditions ac;
    for (std::size_t g = 0; g < 4; ++g)
        ac.codes_[g] = static_cast<std::uint8_t>(((c1 >> g) & 1) << 2 | ((c2 >> g) & 1) << 1 | ((c3 >> g) & 1));
    return ac;
}

std::array<std::uint8_t, 3> AccessConditions::encode(const std::array<std::uint8_t, 4>& codes)
{
    std::uint8_t c1 = 0, c2 = 0, c3 = 0;
    for (std::size_t g = 0; g < 4; ++g) {
        c1 |= ((codes[g] >> 2) & 1) << g;
        c2 |= ((codes[g] >> 1) & 1) << g;
        c3 |= (codes[g] & 1) << g;
    }
    return {static_cast<std::uint8_t>((~c2 & 0x0F) << 4 | (~c1 & 0x0F)),
            static_cast<std::uint8_t>(c1 << 4 | (~c3 & 0x0F)), static_cast<std::uint8_t>(c3 << 4 | c2)};
}

namespace {
// A key may act when the rule names it; Key B never acts while it is readable.
bool permits(std::uint8_t rule, bool keyB, bool keyBReadable)
{
    if (keyB) return (rule & B) && !keyBReadable;
    return rule & A;
}
}  // namespace

bool AccessConditions::keyBReadable() const { return trailerRules[codes_[3]][3] != no; }
bool AccessConditions::mayRead(std::size_t g, bool keyB) const { return permits(dataRules[codes_[g]][0], keyB, keyBReadable()); }
bool AccessConditions::mayWrite(std::size_t g, bool keyB) const { return permits(dataRules[codes_[g]][1], keyB, keyBReadable()); }
bool AccessConditions::mayIncrement(std::size_t g, bool keyB) const { return permits(dataRules[codes_[g]][2], keyB, keyBReadable()); }
bool AccessConditions::mayDecrement(std::size_t g, bool keyB) const { return permits(dataRules[codes_[g]][3], keyB, keyBReadable()); }
bool AccessConditions::mayWriteKeyA(bool keyB) const { return permits(trailerRules[codes_[3]][0], keyB, keyBReadable()); }
bool AccessConditions::mayReadAccessBits(bool keyB) const { return permits(trailerRules[codes_[3]][1], keyB, keyBReadable()); }
bool AccessConditions::mayWriteAccessBits(bool keyB) const { return permits(trailerRules[codes_[3]][2], keyB, keyBReadable()); }
bool AccessConditions::mayReadKeyB(bool keyB) const { return permits(trailerRules[codes_[3]][3], keyB, keyBReadable()); }
bool AccessConditions::mayWriteKeyB(bool keyB) const { return permits(trailerRules[codes_[3]][4], keyB, keyBReadable()); }

// --- ClassicCard ---

ClassicCard::ClassicCard(Uid uid, bool fourK) : uid_(uid), fourK_(fourK), blocks_(fourK ? 256 : 64)
{
    // Manufacturer block: serial number, its check byte, SAK, ATQA, fixed maker bytes.
    Block& b0 = blocks_[0];
    std::copy(uid_.begin(), uid_.end(), b0.begin());
    b0[4] = uid_[0] ^ uid_[1] ^ uid_[2] ^ uid_[3];
    b0[5] = fourK_ ? 0x18 : 0x08;
    b0[6] = fourK_ ? 0x02 : 0x04;
    b0[7] = 0x00;
    const std::uint8_t maker[8] = {0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69};
    std::copy(std::begin(maker), std::end(maker), b0.begin() + 8);
    for (std::size_t s = 0, n = fourK_ ? 40 : 16; s < n; ++s) blocks_[trailerOfSector(s)] = TransportTrailer;
}

namespace {
// Which access group a block belongs to: 0 to 2 data, 3 the trailer.
std::size_t groupOf(std::size_t block)
{
    if (block < 128) return block % 4;
    std::size_t i = (block - 128) % 16;
    return i == 15 ? 3 : i / 5;
}
}  // namespace

Bytes ClassicCard::block(std::size_t index) const
{
    const Block& b = blocks_.at(index);
    return {b.begin(), b.end()};
}

void ClassicCard::setBlock(std::size_t index, std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != BlockSize) throw std::invalid_argument("a block is 16 bytes");
    std::copy(bytes.begin(), bytes.end(), blocks_.at(index).begin());
}

// The card authenticates each sector that a command reaches, with the key type of the mode.
struct ClassicCard::Session {
    ClassicCard& card;
    bool keyB;
    std::span<const std::uint8_t> key;
    std::optional<std::size_t> sector;
    std::optional<AccessConditions> access;  // nothing: malformed access bits, sector unusable

    // Nothing on success, else the reader's failure answer.
    std::optional<Answer> enter(std::size_t block)
    {
        if (block >= card.blocks_.size()) return Answer::fail(error::NoSuchBlock);
        std::size_t s = sectorOfBlock(block);
        if (sector == s) return std::nullopt;
        const Block& trailer = card.blocks_[trailerOfSector(s)];
        const std::uint8_t* stored = trailer.data() + (keyB ? 10 : 0);
        if (!std::equal(key.begin(), key.end(), stored)) return Answer::fail(error::AuthFailed);
        // Access bits without their inverted copy lock the sector for good: as on a real
        // card, no key authenticates it any more.
        access = AccessConditions::decode(std::span<const std::uint8_t, 3>(trailer.data() + 6, 3));
        if (!access) return Answer::fail(error::AuthFailed);
        sector = s;
        return std::nullopt;
    }
};

Answer ClassicCard::handle(std::uint8_t command, std::span<const std::uint8_t> data)
{
    switch (command) {
    case cmdRead: return read(data);
    case cmdWrite: return write(data);
    case cmdInitValue:
    case cmdDecrement:
    case cmdIncrement: return value(command, data);
    default: return Answer::fail(error::Unsupported);
    }
}

// 20: mode, count, first block, key 6 -> serial number, 16 bytes per block.
Answer ClassicCard::read(std::span<const std::uint8_t> data)
{
    if (data.size() != 3 + keySize) return Answer::fail(error::BadParameter);
    std::size_t count = data[1], first = data[2];
    if (count == 0 || count > maxBlocksPerCommand) return Answer::fail(error::BadParameter);
    Session session{*this, (data[0] & 0x02) != 0, data.subspan(3, keySize), {}, {}};
    Bytes out = uid();
    for (std::size_t b = first; b < first + count; ++b) {
        if (auto refused = session.enter(b)) return *refused;
        if (!session.access) return Answer::fail(error::CardRefused);
        const AccessConditions& ac = *session.access;
        std::size_t group = groupOf(b);
        Block shown = blocks_[b];
        if (group == 3) {
            // Key A never shows; access bits and Key B show as zero where not readable.
            std::fill(shown.begin(), shown.begin() + 6, 0);
            if (!ac.mayReadAccessBits(session.keyB)) std::fill(shown.begin() + 6, shown.begin() + 10, 0);
            if (!ac.mayReadKeyB(session.keyB)) std::fill(shown.begin() + 10, shown.end(), 0);
            if (!ac.mayReadAccessBits(session.keyB) && !ac.mayReadKeyB(session.keyB))
                return Answer::fail(error::CardRefused);
        } else if (!ac.mayRead(group, session.keyB)) {
            return Answer::fail(error::CardRefused);
        }
        out.insert(out.end(), shown.begin(), shown.end());
    }
    return Answer::ok(std::move(out));
}

// 21: mode, count, first block, key 6, 16 bytes per block -> serial number.
// Blocks are written in order; a refused block stops the command, earlier ones stay written.
Answer ClassicCard::write(std::span<const std::uint8_t> data)
{
    if (data.size() < 3 + keySize) return Answer::fail(error::BadParameter);
    std::size_t count = data[1], first = data[2];
    if (count == 0 || count > maxBlocksPerCommand || data.size() != 3 + keySize + count * BlockSize)
        return Answer::fail(error::BadParameter);
    Session session{*this, (data[0] & 0x02) != 0, data.subspan(3, keySize), {}, {}};
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t b = first + i;
        auto bytes = data.subspan(3 + keySize + i * BlockSize, BlockSize);
        if (auto refused = session.enter(b)) return *refused;
        if (b == 0 || !session.access) return Answer::fail(error::WriteFailed);
        const AccessConditions& ac = *session.access;
        Block& target = blocks_[b];
        if (groupOf(b) == 3) {
            // Each part of the trailer changes only where the access bits allow it.
            bool keyA = ac.mayWriteKeyA(session.keyB), bits = ac.mayWriteAccessBits(session.keyB),
                 keyBPart = ac.mayWriteKeyB(session.keyB);
            if (!keyA && !bits && !keyBPart) return Answer::fail(error::WriteFailed);
            if (keyA) std::copy(bytes.begin(), bytes.begin() + 6, target.begin());
            if (bits) std::copy(bytes.begin() + 6, bytes.begin() + 10, target.begin() + 6);
            if (keyBPart) std::copy(bytes.begin() + 10, bytes.end(), target.begin() + 10);
            // The new keys count from the next authentication on.
        } else {
            if (!ac.mayWrite(groupOf(b), session.keyB)) return Answer::fail(error::WriteFailed);
            std::copy(bytes.begin(), bytes.end(), target.begin());
        }
    }
    return Answer::ok(uid());
}

// 22, 23, 24: mode, block, key 6, value 4 (low byte first) -> serial number [, new value].
Answer ClassicCard::value(std::uint8_t command, std::span<const std::uint8_t> data)
{
    if (data.size() != 2 + keySize + valueSize) return Answer::fail(error::BadParameter);
    std::size_t b = data[1];
    Session session{*this, (data[0] & 0x02) != 0, data.subspan(2, keySize), {}, {}};
    std::uint32_t operand = valueOf(data.subspan(2 + keySize, valueSize));
    if (auto refused = session.enter(b)) return *refused;
    std::size_t group = groupOf(b);
    const bool refusedBlock = b == 0 || group == 3 || !session.access;
    Block& target = blocks_[b];

    if (command == cmdInitValue) {
        if (refusedBlock || !session.access->mayWrite(group, session.keyB)) return Answer::fail(error::InitFailed);
        target = valueBlock(operand, static_cast<std::uint8_t>(b));
        return Answer::ok(uid());
    }
    bool allowed = !refusedBlock && session.access->mayDecrement(group, session.keyB) &&
                   (command == cmdDecrement || session.access->mayIncrement(group, session.keyB));
    if (!allowed) return Answer::fail(error::WriteFailed);
    auto current = readValueBlock(std::span<const std::uint8_t, 16>(target));
    if (!current) return Answer::fail(error::CardRefused);  // not in value format
    std::uint32_t result = command == cmdIncrement ? *current + operand : *current - operand;
    target = valueBlock(result, target[12]);  // the address byte is kept
    Bytes out = uid();
    out.insert(out.end(), target.begin(), target.begin() + 4);
    return Answer::ok(std::move(out));
}

}  // namespace sim
