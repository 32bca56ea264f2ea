// The common face of every virtual card in the reader's field.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// What a card (or the reader) answers to one command: the reply status and its data.
struct Answer {
    std::uint8_t status = 0x00;
    Bytes data;

    static Answer ok(Bytes data = {}) { return {0x00, std::move(data)}; }
    static Answer fail(std::uint8_t errorCode) { return {0x01, {errorCode}}; }
};

// Reader error codes the virtual reader and its cards answer with.
namespace error {
inline constexpr std::uint8_t SetFailed = 0x81;
inline constexpr std::uint8_t NoCard = 0x83;
inline constexpr std::uint8_t CardRefused = 0x84;      // the card refused a read or value step
inline constexpr std::uint8_t BadParameter = 0x89;
inline constexpr std::uint8_t InitFailed = 0x8A;       // value block initialisation refused
inline constexpr std::uint8_t AuthFailed = 0x8C;
inline constexpr std::uint8_t UndefinedCommand = 0x8F;
inline constexpr std::uint8_t Unsupported = 0x90;
inline constexpr std::uint8_t BadFormat = 0x91;
inline constexpr std::uint8_t NoSuchBlock = 0x93;
inline constexpr std::uint8_t Locked = 0x94;
inline constexpr std::uint8_t LockFailed = 0x95;
inline constexpr std::uint8_t WriteFailed = 0x96;
}  // namespace error

enum class CardKind : std::uint8_t { Classic1K, Classic4K, Ultralight, Iso15693, TypeB };

// Type codes of the card report the reader sends unasked in active read mode.
namespace report_type {
inline constexpr std::uint8_t Classic = 0x01;
inline constexpr std::uint8_t Ultralight = 0x02;
inline constexpr std::uint8_t TypeB = 0x03;
inline constexpr std::uint8_t ResidentId = 0x04;
inline constexpr std::uint8_t Iso15693 = 0x05;
}  // namespace report_type

class Card {
public:
    virtual ~Card() = default;

    virtual CardKind kind() const = 0;
    // The serial number as it travels on the air: 4 bytes (Classic, type B), 7 (Ultralight),
    // 8 lowest byte first (ISO 15693).
    virtual Bytes uid() const = 0;
    // Type code and id of the card report of active read mode.
    virtual std::uint8_t reportType() const = 0;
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
