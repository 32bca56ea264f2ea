#include "sim/virtual_reader.h"

#include "sim/classic_card.h"
#include "sim/iso15693_tag.h"
#include "sim/key_file_card.h"

#include "protocol/codes.h"
#include "protocol/frame.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace sim {

namespace {

constexpr std::uint8_t ack = 0x80;  // the data byte of a reader setting that took effect
constexpr std::size_t maxReplyData = reader::kMaxLen - 1;

// The carrier of a well-formed request, or nothing.
std::optional<reader::Carrier> requestCarrier(std::span<const std::uint8_t> f)
{
    using namespace reader;
    if (f.size() < kFrameOverhead + 1) return std::nullopt;
    Carrier carrier;
    if (f[0] == kSerialDelimiters.start) carrier = Carrier::Serial;
    else if (f[0] == kUsbDelimiters.start) carrier = Carrier::Usb;
    else return std::nullopt;
    std::size_t len = f[frame_pos::Len];
    if (len == 0 || f.size() != len + kFrameOverhead || f.back() != delimiters(carrier).end) return std::nullopt;
    if (xorOf(f.subspan(1, len + 3)) != 0) return std::nullopt;  // address to BCC
    return carrier;
}

bool isClassic(const Card& c) { return c.kind() == CardKind::Classic1K || c.kind() == CardKind::Classic4K; }

reader::Carrier carrierOfStart(std::span<const std::uint8_t> f)
{
    return !f.empty() && f[0] == reader::kUsbDelimiters.start ? reader::Carrier::Usb : reader::Carrier::Serial;
}

Bytes frameOf(reader::Carrier carrier, std::uint8_t address, const Answer& a)
{
    return reader::buildFrame(carrier, address, a.status, a.data);
}

// The address a reply carries. On the serial line the reader answers only its own address;
// over usb and HID the address is no filter and the reply carries the request's (so a reader
// whose address was changed still answers 00 to the USB build and the tools).
std::uint8_t replyAddress(std::span<const std::uint8_t> request, std::uint8_t own)
{
    if (carrierOfStart(request) == reader::Carrier::Serial) return own;
    return request.size() > reader::frame_pos::Address ? request[reader::frame_pos::Address] : 0x00;
}

}  // namespace

struct VirtualReader::ScriptEntry {
    enum class Kind { Exact, NoReply, Foreign, WrongBcc, Failure, Status, Pieces, TooLong, Delay } kind;
    Bytes bytes{};
    std::uint8_t byte = 0;
    std::vector<std::size_t> sizes{};
    std::chrono::milliseconds time{0};
    std::size_t total = 0;
};

std::unique_ptr<Card> defaultCard()
{
    return std::make_unique<ClassicCard>(ClassicCard::Uid{0xA1, 0xB2, 0xC3, 0xD4});
}

VirtualReader::VirtualReader()
    : serial_{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80},
      version_{'V', '1', '.', '0', '0'},
      keyFile_(std::make_unique<KeyFileCard>())
{
    field_.push_back(defaultCard());
}

VirtualReader::~VirtualReader() = default;

// --- exchange ---

Reply VirtualReader::exchange(std::span<const std::uint8_t> request)
{
    std::lock_guard lock(mutex_);
    requests_.emplace_back(request.begin(), request.end());

    std::optional<ScriptEntry> entry;
    if (!script_.empty()) {
        entry = std::move(script_.front());
        script_.pop_front();
    }

    using K = ScriptEntry::Kind;
    Reply reply;
    const auto finish = [&]() -> Reply {
        lastReply_ = reply.bytes;
        return reply;
    };
    if (entry) {
        switch (entry->kind) {
        case K::Exact: reply.bytes = entry->bytes; return finish();
        case K::NoReply: return finish();
        case K::Failure:
            reply.bytes = frameOf(carrierOfStart(request), replyAddress(request, address_), Answer::fail(entry->byte));
            return finish();
        case K::Status:
            reply.bytes = frameOf(carrierOfStart(request), replyAddress(request, address_), Answer{entry->byte, {}});
            return finish();
        default: break;
        }
    }

    auto carrier = requestCarrier(request);
    if (!carrier) return finish();
    if (*carrier == reader::Carrier::Serial && request[reader::frame_pos::Address] != address_) return finish();

    const std::uint8_t from = replyAddress(request, address_);  // a new address counts from the next request
    std::size_t len = request[reader::frame_pos::Len];
    Answer a = answer(request[reader::frame_pos::Status], request.subspan(reader::frame_pos::Data, len - 1));
    if (a.data.size() > maxReplyData) a = Answer::fail(error::BadParameter);
    reply.bytes = frameOf(*carrier, from, a);

    if (entry) {
        switch (entry->kind) {
        case K::Foreign: reply.bytes = frameOf(*carrier, entry->byte, a); break;
        case K::WrongBcc: reply.bytes[reply.bytes.size() - 2] ^= 0xFF; break;
        case K::Pieces: {
            reply.gap = entry->time;
            std::size_t left = reply.bytes.size();
            for (std::size_t s : entry->sizes) {
                if (left == 0) break;
                s = std::min(s, left);
                if (s == 0) continue;
                reply.pieces.push_back(s);
                left -= s;
            }
            if (left) reply.pieces.push_back(left);
            break;
        }
        case K::TooLong:
            if (reply.bytes.size() < entry->total) reply.bytes.resize(entry->total, 0x00);
            break;
        case K::Delay: reply.delay = entry->time; break;
        default: break;
        }
    }
    return finish();
}

// --- scripting ---

void VirtualReader::scriptReply(Bytes exact)
{
    std::lock_guard lock(mutex_);
    script_.push_back({ScriptEntry::Kind::Exact, std::move(exact)});
}

void VirtualReader::scriptNoReply()
{
    std::lock_guard lock(mutex_);
    script_.push_back({ScriptEntry::Kind::NoReply});
}

void VirtualReader::scriptForeignAddress(std::uint8_t address)
{
    std::lock_guard lock(mutex_);
    script_.push_back({ScriptEntry::Kind::Foreign, {}, address});
}

void VirtualReader::scriptWrongBcc()
{
    std::lock_guard lock(mutex_);
    script_.push_back({ScriptEntry::Kind::WrongBcc});
}

void VirtualReader::scriptFailure(std::uint8_t errorCode)
{
    std::lock_guard lock(mutex_);
    script_.push_back({ScriptEntry::Kind::Failure, {}, errorCode});
}

void VirtualReader::scriptStatus(std::uint8_t status)
{
    std::lock_guard lock(mutex_);
    script_.push_back({ScriptEntry::Kind::Status, {}, status});
}

void VirtualReader::scriptPieces(std::vector<std::size_t> sizes, std::chrono::milliseconds gap)
{
    std::lock_guard lock(mutex_);
    script_.push_back({ScriptEntry::Kind::Pieces, {}, 0, std::move(sizes), gap});
}

void VirtualReader::scriptTooLong(std::size_t totalBytes)
{
    std::lock_guard lock(mutex_);
    script_.push_back({ScriptEntry::Kind::TooLong, {}, 0, {}, {}, totalBytes});
}

void VirtualReader::scriptDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    script_.push_back({ScriptEntry::Kind::Delay, {}, 0, {}, delay});
}

void VirtualReader::clearScript()
{
    std::lock_guard lock(mutex_);
    script_.clear();
}

std::size_t VirtualReader::scriptedEntries() const
{
    std::lock_guard lock(mutex_);
    return script_.size();
}

std::vector<Bytes> VirtualReader::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void VirtualReader::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

Bytes VirtualReader::lastReply() const
{
    std::lock_guard lock(mutex_);
    return lastReply_;
}

// --- state ---

std::uint8_t VirtualReader::address() const { std::lock_guard lock(mutex_); return address_; }
void VirtualReader::setAddress(std::uint8_t address) { std::lock_guard lock(mutex_); address_ = address; }
std::array<std::uint8_t, 8> VirtualReader::serialNumber() const { std::lock_guard lock(mutex_); return serial_; }
Bytes VirtualReader::version() const { std::lock_guard lock(mutex_); return version_; }
ReadMode VirtualReader::readMode() const { std::lock_guard lock(mutex_); return readMode_; }
void VirtualReader::setReadMode(ReadMode mode) { std::lock_guard lock(mutex_); readMode_ = mode; }
std::uint8_t VirtualReader::baudRateCode() const { std::lock_guard lock(mutex_); return baudCode_; }

Bytes VirtualReader::userInfo(std::size_t block) const
{
    std::lock_guard lock(mutex_);
    const auto& b = userInfo_.at(block);
    return {b.begin(), b.end()};
}

Bytes VirtualReader::userData() const
{
    std::lock_guard lock(mutex_);
    return {userData_.begin(), userData_.end()};
}

// --- field ---

void VirtualReader::clearField()
{
    std::lock_guard lock(mutex_);
    field_.clear();
    selected_ = nullptr;
    selectedTag_ = nullptr;
}

Card& VirtualReader::addCard(std::unique_ptr<Card> card)
{
    if (!card) throw std::invalid_argument("no card");
    std::lock_guard lock(mutex_);
    field_.push_back(std::move(card));
    reportCard(*field_.back());
    return *field_.back();
}

void VirtualReader::removeCard(std::size_t index)
{
    std::lock_guard lock(mutex_);
    if (index >= field_.size()) return;
    if (selected_ == field_[index].get()) selected_ = nullptr;
    if (selectedTag_ == field_[index].get()) selectedTag_ = nullptr;
    field_.erase(field_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t VirtualReader::cardCount() const
{
    std::lock_guard lock(mutex_);
    return field_.size();
}

Card* VirtualReader::card(std::size_t index)
{
    std::lock_guard lock(mutex_);
    return index < field_.size() ? field_[index].get() : nullptr;
}

KeyFileCard& VirtualReader::keyFileCard() { return *keyFile_; }

void VirtualReader::reportCard(const Card& card)
{
    // Only the serial line carries reports; over usb nobody takes them, so keep a few.
    constexpr std::size_t maxWaitingReports = 64;
    if (readMode_ != ReadMode::Active || reports_.size() >= maxWaitingReports) return;
    Bytes report{0x02, card.reportType()};
    Bytes id = card.reportId();
    report.insert(report.end(), id.begin(), id.end());
    reports_.push_back(std::move(report));
}

std::vector<Bytes> VirtualReader::takeReports()
{
    std::lock_guard lock(mutex_);
    return std::exchange(reports_, {});
}

// --- commands ---

Answer VirtualReader::answer(std::uint8_t command, std::span<const std::uint8_t> data)
{
    if ((command >= 0x80 && command <= 0x8F) || command == 0x0F) return systemCommand(command, data);
    if (command >= 0x40 && command <= 0x47) return keyFile_->handle(command, data);
    if ((command >= 0x03 && command <= 0x06) || (command >= 0x20 && command <= 0x25) ||
        command == 0xE0 || command == 0xE1 || command == 0xE3)
        return typeACommand(command, data);
    if ((command >= 0x09 && command <= 0x0D) || command == 0x26 || command == 0x27)
        return typeBCommand(command, data);
    if (command >= 0x10 && command <= 0x1D) return iso15693Command(command, data);
    if (command == 0x28) return Answer::fail(error::Unsupported);  // MF_Restore: no card here knows it
    return Answer::fail(error::UndefinedCommand);
}

Answer VirtualReader::systemCommand(std::uint8_t command, std::span<const std::uint8_t> d)
{
    const auto sized = [&](std::size_t n) { return d.size() == n; };
    switch (command) {
    case 0x0F: {  // read mode; switched to active, the reader detects the cards already there
        if (!sized(1) || (d[0] != 0x01 && d[0] != 0x02)) return Answer::fail(error::BadParameter);
        const bool wasActive = readMode_ == ReadMode::Active;
        readMode_ = static_cast<ReadMode>(d[0]);
        if (readMode_ == ReadMode::Active && !wasActive)
            for (const auto& c : field_) reportCard(*c);
        return Answer::ok();
    }
    case 0x80:  // address
        if (!sized(1)) return Answer::fail(error::BadParameter);
        address_ = d[0];
        return Answer::ok({ack});
    case 0x81:  // baud rate
        if (!sized(1)) return Answer::fail(error::BadParameter);
        if (d[0] > 0x04) return Answer::fail(error::SetFailed);
        baudCode_ = d[0];
        return Answer::ok({ack});
    case 0x82:  // serial number
        if (!sized(8)) return Answer::fail(error::BadParameter);
        std::copy(d.begin(), d.end(), serial_.begin());
        return Answer::ok({ack});
    case 0x83: {
        if (!sized(0)) return Answer::fail(error::BadParameter);
        Bytes out{address_};
        out.insert(out.end(), serial_.begin(), serial_.end());
        return Answer::ok(std::move(out));
    }
    case 0x84: {  // user information: block, n, n bytes
        if (d.size() < 2 || d.size() != 2u + d[1]) return Answer::fail(error::BadParameter);
        if (d[0] >= UserInfoBlocks || d[1] > UserInfoBlockSize) return Answer::fail(error::BadParameter);
        std::copy(d.begin() + 2, d.end(), userInfo_[d[0]].begin());
        return Answer::ok();
    }
    case 0x85: {
        if (!sized(2) || d[0] >= UserInfoBlocks || d[1] > UserInfoBlockSize) return Answer::fail(error::BadParameter);
        const auto& b = userInfo_[d[0]];
        return Answer::ok(Bytes(b.begin(), b.begin() + d[1]));
    }
    case 0x86:
        if (!sized(0)) return Answer::fail(error::BadParameter);
        return Answer::ok(version_);
    case 0x87:  // LED-R: period, count
    case 0x88:  // LED: frequency, duration
    case 0x89:  // buzzer: frequency, duration
        if (!sized(2)) return Answer::fail(error::BadParameter);
        return Answer::ok({ack});
    case 0x8E:  // buzzer and both LEDs
        if (!sized(3)) return Answer::fail(error::BadParameter);
        return Answer::ok();
    case 0x8B:
    case 0x8C: {  // user data: address high, low (from 4000 hex), length [, bytes]
        if (d.size() < 3) return Answer::fail(error::BadParameter);
        std::size_t at = static_cast<std::size_t>(d[0] << 8 | d[1]), n = d[2];
        if (at < UserDataFirst || at - UserDataFirst + n > UserDataSize) return Answer::fail(error::BadParameter);
        auto first = userData_.begin() + static_cast<std::ptrdiff_t>(at - UserDataFirst);
        if (command == 0x8B) {
            if (!sized(3) || n > maxReplyData) return Answer::fail(error::BadParameter);
            return Answer::ok(Bytes(first, first + static_cast<std::ptrdiff_t>(n)));
        }
        if (!sized(3 + n)) return Answer::fail(error::BadParameter);
        std::copy(d.begin() + 3, d.end(), first);
        return Answer::ok();
    }
    default:
        return Answer::fail(error::UndefinedCommand);
    }
}

// ISO 14443 A: MIFARE Classic (03 to 06, 20 to 25) and Ultralight (E0, E1, E3). The reader runs
// request, anticollision and select itself before a block command; a halted card answers
// only a request for all cards.
Answer VirtualReader::typeACommand(std::uint8_t command, std::span<const std::uint8_t> d)
{
    const auto isUltralight = [](const Card& c) { return c.kind() == CardKind::Ultralight; };
    // The cards of a kind that answer a request for all cards or idle ones only. A request
    // for all cards wakes every halted one, not just the card that is then selected.
    const auto answering = [&](auto wanted, bool all) {
        std::vector<Card*> cards;
        for (auto& c : field_)
            if (wanted(*c) && (all || !c->halted)) cards.push_back(c.get());
        for (Card* c : cards) c->halted = false;
        return cards;
    };
    const auto wake = [&](Card* c) {
        c->halted = false;
        selected_ = c;
    };

    switch (command) {
    case 0x03: {  // request: 26 idle, 52 all -> ATQA
        if (d.size() != 1 || (d[0] != 0x26 && d[0] != 0x52)) return Answer::fail(error::BadParameter);
        auto cards = answering([](const Card& c) { return !c.atqa().empty(); }, d[0] == 0x52);
        if (cards.empty()) return Answer::fail(error::NoCard);
        return Answer::ok(cards.front()->atqa());
    }
    case 0x04: {  // anticollision -> one-or-several, serial number
        if (!d.empty()) return Answer::fail(error::BadParameter);
        auto cards = answering(isClassic, false);
        if (cards.empty()) return Answer::fail(error::NoCard);
        Bytes out{static_cast<std::uint8_t>(cards.size() > 1 ? 0x01 : 0x00)};
        Bytes uid = cards.front()->uid();
        out.insert(out.end(), uid.begin(), uid.end());
        return Answer::ok(std::move(out));
    }
    case 0x05: {  // select by serial number -> the serial number
        if (d.size() != 4) return Answer::fail(error::BadParameter);
        for (Card* c : answering(isClassic, false))
            if (c->uid() == Bytes(d.begin(), d.end())) {
                wake(c);
                return Answer::ok(c->uid());
            }
        return Answer::fail(error::NoCard);
    }
    case 0x06:  // halt the selected card
        if (!d.empty()) return Answer::fail(error::BadParameter);
        if (!selected_ || selected_->halted) return Answer::fail(error::NoCard);
        selected_->halted = true;
        selected_ = nullptr;
        return Answer::ok();
    case 0x25: {  // request code, halt -> one-or-several, serial number
        if (d.size() != 2 || (d[0] != 0x26 && d[0] != 0x52) || d[1] > 0x01) return Answer::fail(error::BadParameter);
        auto cards = answering(isClassic, d[0] == 0x52);
        if (cards.empty()) return Answer::fail(error::NoCard);
        Card* c = cards.front();
        wake(c);
        Bytes out{static_cast<std::uint8_t>(cards.size() > 1 ? 0x01 : 0x00)};
        Bytes uid = c->uid();
        out.insert(out.end(), uid.begin(), uid.end());
        if (d[1] == 0x01) {
            c->halted = true;
            selected_ = nullptr;
        }
        return Answer::ok(std::move(out));
    }
    case 0xE0:
    case 0xE1:
    case 0xE3: {  // Ultralight: mode 00 idle, 01 all
        if (d.empty() || d[0] > 0x01) return Answer::fail(error::BadParameter);
        auto cards = answering(isUltralight, d[0] == 0x01);
        if (cards.empty()) return Answer::fail(error::NoCard);
        wake(cards.front());
        return cards.front()->handle(command, d);
    }
    default: {  // 20 to 24: MifareMode first, bit 0 all cards
        if (d.empty() || d[0] > 0x03) return Answer::fail(error::BadParameter);
        auto cards = answering(isClassic, (d[0] & 0x01) != 0);
        if (cards.empty()) return Answer::fail(error::NoCard);
        wake(cards.front());
        return cards.front()->handle(command, d);
    }
    }
}

// ISO 14443 B (09 to 0D, 26, 27): the first type B card answers. Request_AB (0C) also finds a
// MIFARE Classic card and answers with its serial number.
Answer VirtualReader::typeBCommand(std::uint8_t command, std::span<const std::uint8_t> d)
{
    for (auto& c : field_) {
        if (c->kind() == CardKind::TypeB) return c->handle(command, d);
        if (command == 0x0C && isClassic(*c) && !c->halted)
            return d.empty() ? Answer::ok(c->uid()) : Answer::fail(error::BadParameter);
    }
    return Answer::fail(error::NoCard);
}

// ISO 15693 (10 to 1D). Which tag answers: with flags 22 the one whose UID follows the
// request's fixed parameters (quiet or not); with the select flag (10) the selected one;
// otherwise the first tag that is not quiet.
Answer VirtualReader::iso15693Command(std::uint8_t command, std::span<const std::uint8_t> d)
{
    constexpr std::size_t uidSize = 8;
    constexpr std::uint8_t selectFlag = 0x10;
    constexpr std::size_t maxInventoryRecords = 25;

    std::vector<Iso15693Tag*> tags;
    for (auto& c : field_)
        if (c->kind() == CardKind::Iso15693) tags.push_back(static_cast<Iso15693Tag*>(c.get()));
    const auto byUid = [&](std::span<const std::uint8_t> uid) -> Iso15693Tag* {
        for (Iso15693Tag* t : tags)
            if (t->uid() == Bytes(uid.begin(), uid.end())) return t;
        return nullptr;
    };
    const auto firstAwake = [&]() -> Iso15693Tag* {
        for (Iso15693Tag* t : tags)
            if (!t->halted) return t;
        return nullptr;
    };
    const Answer done = Answer::ok({0x00});

    switch (command) {
    case 0x10: {  // inventory: count, then flags, DSFID, UID per tag
        if (d.size() != 3) return Answer::fail(error::BadFormat);
        Bytes out{0x00};
        for (Iso15693Tag* t : tags) {
            if (t->halted || out[0] == maxInventoryRecords) continue;
            Bytes r = t->inventoryRecord();
            out.insert(out.end(), r.begin(), r.end());
            ++out[0];
        }
        if (out[0] == 0) return Answer::fail(error::NoCard);
        return Answer::ok(std::move(out));
    }
    case 0x14:    // stay quiet: flags, UID
    case 0x15: {  // select: flags, UID
        if (d.size() != 1 + uidSize) return Answer::fail(error::BadFormat);
        Iso15693Tag* t = byUid(d.subspan(1));
        if (!t) return Answer::fail(error::NoCard);
        if (command == 0x14) {
            t->halted = true;
            if (selectedTag_ == t) selectedTag_ = nullptr;
        } else {
            t->halted = false;
            selectedTag_ = t;
        }
        return done;
    }
    case 0x1D: {  // n, raw tag command: flags, code, [UID when the flags carry the address bit], ...
        constexpr std::uint8_t rawInventoryFlag = 0x04, rawAddressFlag = 0x20;
        const std::uint8_t raw = d.size() >= 2 ? d[1] : 0x00;
        Iso15693Tag* t = nullptr;
        if (raw & rawInventoryFlag) t = firstAwake();  // the other flag bits mean other things here
        else if ((raw & rawAddressFlag) && d.size() >= 3 + uidSize) t = byUid(d.subspan(3, uidSize));
        else if (raw & selectFlag) t = selectedTag_;
        else t = firstAwake();
        if (!t) return Answer::fail(error::NoCard);
        return t->handle(command, d);
    }
    default: break;
    }

    // 11 to 13 and 16 to 1C: flags, fixed parameters, [UID], further data (12 only).
    static constexpr std::size_t fixedParameters[] = {2, 2, 1, 0, 0, 0, 1, 0, 1, 0, 0, 2};  // 11 .. 1C
    if (d.empty()) return Answer::fail(error::BadFormat);
    const std::size_t uidAt = 1 + fixedParameters[command - 0x11];
    Bytes rest(d.begin(), d.end());
    Iso15693Tag* t = nullptr;
    if (reader::iso15693_flags::carriesUid(d[0])) {
        if (d.size() < uidAt + uidSize) return Answer::fail(error::BadFormat);
        t = byUid(d.subspan(uidAt, uidSize));
        auto from = rest.begin() + static_cast<std::ptrdiff_t>(uidAt);
        rest.erase(from, from + uidSize);
    } else if (d[0] & selectFlag) {
        t = selectedTag_;
    } else {
        t = firstAwake();
    }
    if (!t) return Answer::fail(error::NoCard);
    if (command == 0x16) {  // reset to ready; a plain request reaches every tag that is not quiet
        if (rest.size() != 1) return Answer::fail(error::BadFormat);
        t->halted = false;
        const bool plain = !reader::iso15693_flags::carriesUid(d[0]) && !(d[0] & selectFlag);
        if (selectedTag_ == t || plain) selectedTag_ = nullptr;
        return done;
    }
    return t->handle(command, rest);
}

void VirtualReader::sendUnasked(Bytes bytes)
{
    std::lock_guard lock(mutex_);
    if (!bytes.empty()) reports_.push_back(std::move(bytes));
}

}  // namespace sim
