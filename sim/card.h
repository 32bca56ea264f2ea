// The common face of every virtual card in the reader's field.
#pragma once

#include "protocol/codes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

using reader::ReaderErrorCode;

// What a card (or the reader) answers to one command: the reply status and its data.
struct Answer {
    std::uint8_t status = code(reader::ReaderStatus::Success);
    Bytes data;

    static Answer ok(Bytes data = {}) { return {code(reader::ReaderStatus::Success), std::move(data)}; }
    static Answer fail(ReaderErrorCode error) { return {code(reader::ReaderStatus::Failure), {code(error)}}; }
};

// The short names the card classes answer with, for codes of ReaderErrorCode.
namespace error {
inline constexpr ReaderErrorCode SetFailed = ReaderErrorCode::SetParametersFailed;
inline constexpr ReaderErrorCode NoCard = ReaderErrorCode::NoCard;
inline constexpr ReaderErrorCode CardRefused = ReaderErrorCode::CardDataWrong;  // a read or value step refused
inline constexpr ReaderErrorCode BadParameter = ReaderErrorCode::CommandParameterWrong;
inline constexpr ReaderErrorCode InitFailed = ReaderErrorCode::BlockInitError;  // value block initialisation refused
inline constexpr ReaderErrorCode AuthFailed = ReaderErrorCode::AuthenticationFailed;
inline constexpr ReaderErrorCode UndefinedCommand = ReaderErrorCode::UndefinedCommand;
inline constexpr ReaderErrorCode Unsupported = ReaderErrorCode::CardUnsupported;
inline constexpr ReaderErrorCode BadFormat = ReaderErrorCode::CommandFormatWrong;
inline constexpr ReaderErrorCode NoSuchBlock = ReaderErrorCode::BlockMissing;
inline constexpr ReaderErrorCode Locked = ReaderErrorCode::ObjectLocked;
inline constexpr ReaderErrorCode LockFailed = ReaderErrorCode::LockFailed;
inline constexpr ReaderErrorCode WriteFailed = ReaderErrorCode::WriteFailed;
}  // namespace error

enum class CardKind : std::uint8_t { Classic1K, Classic4K, Ultralight, Iso15693, TypeB };

class Card {
public:
    virtual ~Card() = default;

    virtual CardKind kind() const = 0;
    // The serial number as it travels on the air: 4 bytes (Classic, type B), 7 (Ultralight),
    // 8 lowest byte first (ISO 15693).
    virtual Bytes uid() const = 0;
    // Type code and id of the card report of active read mode.
    virtual reader::ReportedCard reportType() const = 0;
    virtual Bytes reportId() const { return uid(); }
    // ISO 14443 A answer to request (two bytes, low byte first); empty for other cards.
    virtual Bytes atqa() const { return {}; }

    // A command that the field has routed to this card. Data are the request data as they came,
    // except that the UID of an addressed ISO 15693 request has been taken out.
    virtual Answer handle(std::uint8_t command, std::span<const std::uint8_t> data) = 0;

    // ISO 14443 A halt and ISO 15693 stay-quiet state; the field honours it when it chooses a card.
    bool halted = false;
};

}  // namespace sim
