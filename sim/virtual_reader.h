// The virtual reader: answers request frames the way a reader does, with the reader's own
// state and the virtual cards in its field, and can be scripted to misbehave. It knows no
// carrier: front ends (the pty peer, the usb library build, a HID bus) hand it frames.
#pragma once

#include "protocol/codes.h"
#include "sim/card.h"
#include "sim/fault_script.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim {

class KeyFileCard;

// What goes back for one request.
struct Reply {
    Bytes bytes;                              // empty: the reader stays silent
    std::chrono::milliseconds delay{0};       // before the first byte
    std::vector<std::size_t> pieces;          // sizes of consecutive pieces; empty: all at once
    std::chrono::milliseconds gap{0};         // pause between pieces
};

// Read mode of command 0F.
enum class ReadMode : std::uint8_t { Active = 0x01, Passive = 0x02 };

// The reader's user-information area (84/85): blocks 0 to 3 of 120 bytes.
inline constexpr std::size_t UserInfoBlocks = 4;
inline constexpr std::size_t UserInfoBlockSize = 120;

// Thread-safe (one internal mutex): front ends call exchange() from their own threads
// while tests script and inspect from theirs.
class VirtualReader {
public:
    VirtualReader();  // address 00, default field: one MIFARE Classic 1K card in transport state
    ~VirtualReader();
    VirtualReader(const VirtualReader&) = delete;
    VirtualReader& operator=(const VirtualReader&) = delete;

    // One request frame, serial (02..03) or usb (AA..BB); the reply is in the request's
    // carrier. Silent for a malformed request and, on the serial line, for one addressed
    // to another reader. Serial replies carry the reader's address; usb replies carry the
    // request's, since there the address selects nothing.
    Reply exchange(std::span<const std::uint8_t> request);

    // Scripting: each call queues one entry that the next exchange consumes, in order,
    // whatever that request holds. Entries that answer by themselves (exact reply, no reply,
    // failure, status) stand in for the reader: the request is not carried out. The others
    // change the real answer, and a request the reader ignores stays unanswered.
    void scriptReply(Bytes exact);            // send exactly these bytes
    void scriptNoReply();
    void scriptForeignAddress(std::uint8_t address);   // the real answer, from this address (BCC valid)
    void scriptWrongBcc();                    // the real answer with a wrong BCC
    void scriptFailure(std::uint8_t errorCode);        // status 01 + this code
    void scriptStatus(std::uint8_t status);   // this status byte (not 00/01), no data
    // The real answer in pieces of these sizes; bytes beyond their sum go as one last piece.
    void scriptPieces(std::vector<std::size_t> sizes, std::chrono::milliseconds gap);
    void scriptTooLong(std::size_t totalBytes);        // real answer followed by 00 filler up to totalBytes
    void scriptDelay(std::chrono::milliseconds delay); // real answer, late
    void clearScript();
    std::size_t scriptedEntries() const;

    // Appends each exchange to the file at `path` as one line, request and reply in hex
    // ("<request> -> <reply>"), so that a test can follow a reader held by another process.
    void traceTo(std::string path);

    std::vector<Bytes> requests() const;      // every request frame received, byte for byte
    void clearRequests();
    Bytes lastReply() const;                  // bytes of the last reply handed out (empty: silent)

    // Reader state.
    std::uint8_t address() const;
    void setAddress(std::uint8_t address);
    std::array<std::uint8_t, 8> serialNumber() const;
    Bytes version() const;
    ReadMode readMode() const;
    void setReadMode(ReadMode mode);
    std::uint8_t baudRateCode() const;
    Bytes userInfo(std::size_t block) const;  // one block of the user-information area
    Bytes userData() const;                   // the whole user-data area, address 4000 (hex) first

    // The field. Cards are answered in the order they were placed.
    void clearField();
    // Places a card; in active read mode the reader reports it (see takeReports).
    Card& addCard(std::unique_ptr<Card> card);
    void removeCard(std::size_t index);
    std::size_t cardCount() const;
    // The card at an index, or null. The card stays owned by the reader; do not keep the
    // pointer across clearField or removeCard, nor use it while a front end exchanges.
    Card* card(std::size_t index);
    template <class T> T* cardAs(std::size_t index) { return dynamic_cast<T*>(card(index)); }

    // The card in the reader's own slot that answers the key-and-file commands 40 to 47.
    KeyFileCard& keyFileCard();

    // Card reports waiting to go out unasked (active read mode): for each card placed, and
    // for each card in the field when command 0F switches to active reading, 02, its type
    // code, its id. Taking them empties the queue.
    std::vector<Bytes> takeReports();
    // Queues bytes that go out unasked with the reports, in whatever read mode: a piece of a
    // report, line noise. Each call is one write on the line.
    void sendUnasked(Bytes bytes);

private:
    Answer answer(std::uint8_t command, std::span<const std::uint8_t> data);
    Answer systemCommand(reader::Command command, std::span<const std::uint8_t> data);
    void reportCard(const Card& card);

    mutable std::mutex mutex_;
    FaultScript script_;
    std::vector<Bytes> requests_;
    Bytes lastReply_;
    std::string tracePath_;

    std::uint8_t address_ = 0x00;
    std::array<std::uint8_t, 8> serial_;
    Bytes version_;
    ReadMode readMode_ = ReadMode::Passive;
    std::uint8_t baudCode_ = 0x00;
    std::array<std::array<std::uint8_t, UserInfoBlockSize>, UserInfoBlocks> userInfo_{};
    std::array<std::uint8_t, reader::request_data::UserDataSize> userData_{};

    std::vector<std::unique_ptr<Card>> field_;
    Card* selected_ = nullptr;     // the ISO 14443 A card last selected
    std::unique_ptr<KeyFileCard> keyFile_;
    std::vector<Bytes> reports_;
};

// The card of a fresh reader's field.
std::unique_ptr<Card> defaultCard();

}  // namespace sim
