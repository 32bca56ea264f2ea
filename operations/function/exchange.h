// The function library's side of an exchange: one request to the reader at address 00
// through the HID feature-report link, the reply data into a destination, and the three
// reply lengths every operation sets. The shapes here are the three ways the exports hand
// reply data on: straight into the caller's buffer, copied after success, or fixed fields
// copied whatever the result.
#pragma once

#include "operations/common/request.h"
#include "protocol/codes.h"
#include "protocol/frame.h"
#include "transport/hid/hid_bus.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace reader::ops {

// The most reply data one frame carries, and so the size of a caller's data buffer.
inline constexpr std::size_t kReplyDataMax = kHidMaxLen - 1;  // 242

struct ReplyLengths {
    int buffer = 0;
    int snr = 0;
    int status = 0;
};
// Module-wide; each export clears them first (see guarded).
ReplyLengths& replyLengths();

// The bus the exchanges search: the system's HID bus, or `bus` while a test puts one.
// Null restores the system bus.
void useHidBus(hid::HidBus* bus);

// What one ReaderTransceive handed back.
struct Transceived {
    int result = 0;                // the ApiStatus of the exchange
    int n = 0;                     // reply data length: LEN - 1 after status 00, else 0
    std::uint8_t frameError = 0;   // 07 after a start or end byte error
    bool sent = false;             // false: the request was refused before sending
    bool replied = false;          // a reply frame came back (whether or not it passed)
};

// Exchanges `request` with the reader; the reply data (also after a nonzero status) go to
// `destination`, at most its size. A refused request gives 10 with nothing sent.
Transceived transceive(const Request& request, std::span<std::uint8_t> destination);

// The reply data received into an area of the operation's own, cleared first.
struct Received {
    Transceived x;
    std::array<std::uint8_t, 256> area{};

    int result() const { return x.result; }
    int n() const { return x.n; }
    // Copies d[from] .. d[from + count - 1] of the area to `out` (nothing when out is null).
    void copy(std::size_t from, std::size_t count, std::uint8_t* out) const;
};
Received receive(const Request& request);

// Fixed fields: `fields(received)` copies what the operation hands on whatever the result
// (00 bytes where no reply data arrived), unless the request was refused unsent.
template <class Fields>
int withFields(const Request& request, Fields&& fields)
{
    Received r = receive(request);
    if (r.x.sent) fields(r);
    return r.result();
}

// Straight: the caller's data buffer is the destination itself; BufferLength := n.
int straight(const Request& request, std::uint8_t* data);
// Copy: n bytes into the caller's data buffer, which only happens after status 00;
// BufferLength := n.
Transceived copyReply(const Request& request, std::uint8_t* data);
inline int copied(const Request& request, std::uint8_t* data) { return copyReply(request, data).result; }
// Copy into a snr buffer of `size` bytes; SnrLength := the bytes copied.
int copiedToSnr(const Request& request, std::uint8_t* snr, std::size_t size);

// WriteUserInfo's follow-up: up to five GetSerNum polls, 200 ms apart, until the reader
// answers one with status 00. Returns the last poll's result; BufferLength ends as LEN - 1
// of the last answered poll that passed (0 for one that failed), unchanged when every poll
// failed in the transport.
int pollUntilAnswered();

// Export boundary: clears the reply lengths, runs the body, lets no exception out.
template <class Body>
int guarded(Body&& body) noexcept
{
    replyLengths() = {};
    try {
        return body();
    } catch (...) {
        return api_status::HidListRefused;  // only taking the platform's HID list can throw
    }
}

}  // namespace reader::ops
