/*
 * Answers request frames for one reader. exchange() records the request and takes one script
 * entry; an entry that stands in produces the reply by itself. Otherwise the carrier is found, a
 * serial frame for another address stays silent, and the command byte's family picks the reader
 * settings, the key-file card, or the type A, B or 15693 routing over the field. The framed reply
 * may then be shaped by the entry. Every public method locks mutex_, and the private answer(),
 * systemCommand() and reportCard() run with it already held.
 */
#include "sim/virtual_reader.h"

#include "sim/classic_card.h"
#include "sim/key_file_card.h"
#include "sim/reply_framing.h"
#include "sim/routing.h"

#include "protocol/codes.h"
#include "protocol/frame.h"
#include "protocol/hex_text.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace sim {

using reader::Command;
namespace request_data = reader::request_data;

namespace {

constexpr std::uint8_t ack = 0x80;  // the data byte of a reader setting that took effect
// Len counts the command/status byte plus the data (a request's data is len - 1 bytes), so reply
// data is capped one below kMaxLen to keep the length field in range.
constexpr std::size_t maxReplyData = reader::kMaxLen - 1;

}  // namespace

std::unique_ptr<Card> defaultCard()
{
    return std::make_unique<ClassicCard>(ClassicCard::Uid{0xA1, 0xB2, 0xC3, 0xD4});
}

VirtualReader::VirtualReader()
    : serial_{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80},
      version_{'V', '1', '.', '0', '0'},
      keyFile_(std::make_unique<KeyFileCard>())
{
    // Placed directly instead of through addCard, so no report is queued; the read mode starts
    // passive anyway.
    field_.push_back(defaultCard());
}

// Defined here because KeyFileCard is only forward-declared in the header, and destroying keyFile_
// needs the complete type.
VirtualReader::~VirtualReader() = default;

// --- exchange ---

void VirtualReader::traceTo(std::string path)
{
    std::lock_guard lock(mutex_);
    tracePath_ = std::move(path);
}

Reply VirtualReader::exchange(std::span<const std::uint8_t> request)
{
    std::lock_guard lock(mutex_);
    // Recorded before any check, so malformed, foreign-address and scripted requests all show up
    // in requests().
    requests_.emplace_back(request.begin(), request.end());
    // One entry is consumed per exchange whatever happens next, even when the request turns out to
    // be silent.
    std::optional<ScriptEntry> entry = script_.take();

    Reply reply;
    // Every return goes through here, so lastReply_ and the trace also record silence as an empty
    // reply. The trace file is opened in append mode and closed per exchange so another process
    // can read it as it grows; a file that fails to open is skipped.
    const auto finish = [&]() -> Reply {
        lastReply_ = reply.bytes;
        if (!tracePath_.empty()) {
            if (std::FILE* trace = std::fopen(tracePath_.c_str(), "a")) {
                std::fprintf(trace, "%s -> %s\n", reader::bytesToHex(request).c_str(),
                             reader::bytesToHex(reply.bytes).c_str());
                std::fclose(trace);
            }
        }
        return reply;
    };
    if (entry) {
        if (auto standIn = standInReply(*entry, request, address_)) {
            reply.bytes = std::move(*standIn);
            return finish();
        }
    }

    auto carrier = requestCarrier(request);
    // No carrier means a malformed frame: silent.
    if (!carrier) return finish();
    if (*carrier == reader::Carrier::Serial && request[reader::frame_pos::Address] != address_) return finish();

    // Taken before answer() runs, because SetDeviceAddress changes address_ inside it.
    const std::uint8_t from = replyAddress(request, address_);  // a new address counts from the next request
    std::size_t len = request[reader::frame_pos::Len];
    Answer a = answer(request[reader::frame_pos::Status], request.subspan(reader::frame_pos::Data, len - 1));
    // An answer too long for one frame becomes a parameter failure rather than an oversized frame.
    if (a.data.size() > maxReplyData) a = Answer::fail(ReaderErrorCode::CommandParameterWrong);
    reply.bytes = frameOf(*carrier, from, a);
    // Only entries that did not stand in get here, for example pieces, delay, wrong BCC or foreign
    // address.
    if (entry) shapeReply(*entry, a, request, reply);
    return finish();
}

// --- scripting ---

void VirtualReader::scriptReply(Bytes exact)
{
    std::lock_guard lock(mutex_);
    script_.push({ScriptEntry::Kind::Exact, std::move(exact)});
}

void VirtualReader::scriptNoReply()
{
    std::lock_guard lock(mutex_);
    script_.push({ScriptEntry::Kind::NoReply});
}

void VirtualReader::scriptForeignAddress(std::uint8_t address)
{
    std::lock_guard lock(mutex_);
    script_.push({ScriptEntry::Kind::Foreign, {}, address});
}

void VirtualReader::scriptWrongBcc()
{
    std::lock_guard lock(mutex_);
    script_.push({ScriptEntry::Kind::WrongBcc});
}

void VirtualReader::scriptFailure(std::uint8_t errorCode)
{
    std::lock_guard lock(mutex_);
    script_.push({ScriptEntry::Kind::Failure, {}, errorCode});
}

void VirtualReader::scriptStatus(std::uint8_t status)
{
    std::lock_guard lock(mutex_);
    script_.push({ScriptEntry::Kind::Status, {}, status});
}

void VirtualReader::scriptPieces(std::vector<std::size_t> sizes, std::chrono::milliseconds gap)
{
    std::lock_guard lock(mutex_);
    // The entry fields go in this order: kind, exact bytes, one byte value (address, error code or
    // status), piece sizes, a duration (gap or delay), then the total size.
    script_.push({ScriptEntry::Kind::Pieces, {}, 0, std::move(sizes), gap});
}

void VirtualReader::scriptTooLong(std::size_t totalBytes)
{
    std::lock_guard lock(mutex_);
    script_.push({ScriptEntry::Kind::TooLong, {}, 0, {}, {}, totalBytes});
}

void VirtualReader::scriptDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    script_.push({ScriptEntry::Kind::Delay, {}, 0, {}, delay});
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
    // Returns a copy, so later exchanges do not change what the caller holds.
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
// Takes effect from the next exchange.
void VirtualReader::setAddress(std::uint8_t address) { std::lock_guard lock(mutex_); address_ = address; }
std::array<std::uint8_t, 8> VirtualReader::serialNumber() const { std::lock_guard lock(mutex_); return serial_; }
Bytes VirtualReader::version() const { std::lock_guard lock(mutex_); return version_; }
ReadMode VirtualReader::readMode() const { std::lock_guard lock(mutex_); return readMode_; }
void VirtualReader::setReadMode(ReadMode mode) { std::lock_guard lock(mutex_); readMode_ = mode; }
std::uint8_t VirtualReader::baudRateCode() const { std::lock_guard lock(mutex_); return baudCode_; }

Bytes VirtualReader::userInfo(std::size_t block) const
{
    std::lock_guard lock(mutex_);
    // at() throws std::out_of_range for a block of 4 or more.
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
    // selected_ points into field_, so it must not outlive the cards it points to.
    selected_ = nullptr;
}

Card& VirtualReader::addCard(std::unique_ptr<Card> card)
{
    // Checked before locking, so a null card leaves the field untouched.
    if (!card) throw std::invalid_argument("no card");
    std::lock_guard lock(mutex_);
    field_.push_back(std::move(card));
    // Queues a report only in active read mode; see reportCard.
    reportCard(*field_.back());
    return *field_.back();
}

void VirtualReader::removeCard(std::size_t index)
{
    std::lock_guard lock(mutex_);
    if (index >= field_.size()) return;
    // An out-of-range index is ignored. Removing the selected card clears selected_ so it does not
    // dangle.
    if (selected_ == field_[index].get()) selected_ = nullptr;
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
    // In passive mode nothing is queued. Once 64 reports wait, newer ones are dropped until
    // takeReports empties the queue.
    if (readMode_ != ReadMode::Active || reports_.size() >= maxWaitingReports) return;
    // For example, a plain type B card with PUPI 01 02 03 04 gives ReportStart, the type B code,
    // then 01 02 03 04; a resident ID card gives its 8-byte serial instead.
    Bytes report{reader::ReportStart, reader::code(card.reportType())};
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

Answer VirtualReader::answer(std::uint8_t byte, std::span<const std::uint8_t> data)
{
    // A byte outside every family fails as an undefined command before any handler sees it.
    const std::optional<reader::CommandFamily> family = reader::commandFamily(byte);
    if (!family) return Answer::fail(ReaderErrorCode::UndefinedCommand);
    const Command command{byte};
    switch (*family) {
    case reader::CommandFamily::Reader: return systemCommand(command, data);
    case reader::CommandFamily::KeyFile: return keyFile_->handle(byte, data);
    // Type A routing also gets selected_, the last card selected in the field.
    case reader::CommandFamily::Iso14443A: return routeTypeA(field_, selected_, command, data);
    case reader::CommandFamily::Iso14443B: return routeTypeB(field_, command, data);
    case reader::CommandFamily::Iso15693: return routeIso15693(field_, command, data);
    }
    // Reached only for a family value that no case covers.
    return Answer::fail(ReaderErrorCode::UndefinedCommand);
}

Answer VirtualReader::systemCommand(Command command, std::span<const std::uint8_t> d)
{
    const auto sized = [&](std::size_t n) { return d.size() == n; };
    switch (command) {
    case Command::SetReadMode: {  // read mode; switched to active, the reader detects the cards already there
        // Only 01 (active) and 02 (passive) are accepted.
        if (!sized(1) || (d[0] != 0x01 && d[0] != 0x02)) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        const bool wasActive = readMode_ == ReadMode::Active;
        readMode_ = static_cast<ReadMode>(d[0]);
        // Cards are reported only on the switch from passive to active; a repeated 0F 01 reports
        // nothing again.
        if (readMode_ == ReadMode::Active && !wasActive)
            for (const auto& c : field_) reportCard(*c);
        return Answer::ok();
    }
    case Command::SetDeviceAddress:
        if (!sized(1)) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        address_ = d[0];
        return Answer::ok({ack});
    case Command::SetBandrate:
        if (!sized(1)) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        // Codes 00 to 04 are accepted; a correctly sized 05 fails as SetParametersFailed instead.
        if (d[0] > 0x04) return Answer::fail(ReaderErrorCode::SetParametersFailed);
        baudCode_ = d[0];
        return Answer::ok({ack});
    case Command::SetSerNum:
        if (!sized(8)) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        std::copy(d.begin(), d.end(), serial_.begin());
        return Answer::ok({ack});
    case Command::GetSerNum: {
        if (!sized(0)) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        // Nine bytes: the current address, then the 8-byte serial.
        Bytes out{address_};
        out.insert(out.end(), serial_.begin(), serial_.end());
        return Answer::ok(std::move(out));
    }
    case Command::WriteUserInfo: {  // user information: block, n, n bytes
        // For example, 02 03 AA BB CC is block 2 with 3 bytes, and 5 = 2 + 3; the bytes overwrite
        // the start of the block and leave the rest as it was.
        if (d.size() < 2 || d.size() != 2u + d[1]) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        if (d[0] >= UserInfoBlocks || d[1] > UserInfoBlockSize) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        std::copy(d.begin() + 2, d.end(), userInfo_[d[0]].begin());
        return Answer::ok();
    }
    case Command::ReadUserInfo: {
        if (!sized(2) || d[0] >= UserInfoBlocks || d[1] > UserInfoBlockSize) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        const auto& b = userInfo_[d[0]];
        // Returns the first n bytes of the block, whatever was written there; an untouched area
        // reads as zeros.
        return Answer::ok(Bytes(b.begin(), b.begin() + d[1]));
    }
    case Command::GetVersionNum:
        if (!sized(0)) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        return Answer::ok(version_);
    case Command::ControlLEDR:  // LED-R: period, count
    case Command::ControlLED:  // LED: frequency, duration
    case Command::ControlBuzzer:  // buzzer: frequency, duration
        if (!sized(2)) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        // Nothing is simulated; the right size is enough for an acknowledgement.
        return Answer::ok({ack});
    case Command::CTR_BUZLED:  // buzzer and both LEDs
        if (!sized(3)) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        return Answer::ok();
    case Command::ReadUserData:
    case Command::WriteUserData: {  // user data: address high, low (from 4000 hex), length [, bytes]
        if (d.size() < 3) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        // For example, 40 10 05 means offset 0x10 from UserDataFirst and 5 bytes, which must fit
        // inside userData_. The offset is checked only after at >= UserDataFirst, so the
        // subtraction cannot wrap.
        std::size_t at = static_cast<std::size_t>(d[0] << 8 | d[1]), n = d[2];
        if (at < request_data::UserDataFirst || at - request_data::UserDataFirst + n > userData_.size())
            return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        auto first = userData_.begin() + static_cast<std::ptrdiff_t>(at - request_data::UserDataFirst);
        if (command == Command::ReadUserData) {
            // A read carries exactly the three header bytes, and its length must fit in one reply.
            if (!sized(3) || n > maxReplyData) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
            return Answer::ok(Bytes(first, first + static_cast<std::ptrdiff_t>(n)));
        }
        // A write must carry exactly the n bytes it announces.
        if (!sized(3 + n)) return Answer::fail(ReaderErrorCode::CommandParameterWrong);
        std::copy(d.begin() + 3, d.end(), first);
        return Answer::ok();
    }
    default:
        return Answer::fail(ReaderErrorCode::UndefinedCommand);
    }
}

void VirtualReader::sendUnasked(Bytes bytes)
{
    std::lock_guard lock(mutex_);
    // Goes into the same queue as card reports, in any read mode and without the 64-report cap, so
    // takeReports returns both in the order they were queued.
    if (!bytes.empty()) reports_.push_back(std::move(bytes));
}

}  // namespace sim
