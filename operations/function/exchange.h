// The function library's policy over the shared exchange skeleton: requests go to the reader
// at address 00 through the HID feature-report link, whose reply address is not examined,
// and the status comes back unsigned. Every export also sets the three reply lengths, and
// hands reply data on in one of three ways: straight into the caller's buffer whatever the
// status, copied only after success, or as fixed fields whatever the result.
#pragma once

#include "operations/common/exchange.h"
#include "operations/common/reply.h"
#include "operations/common/request.h"
#include "protocol/codes.h"
#include "protocol/frame.h"
#include "transport/hid/hid_bus.h"

#include <cstddef>
#include <cstdint>

namespace reader::ops {

// The most reply data one frame carries, and so the size of a caller's data buffer.
inline constexpr std::size_t kReplyDataMax = kHidMaxLen - 1;  // 242

struct ReplyLengths {
    int buffer = 0;
    int snr = 0;
    int status = 0;
};
// Module-wide; each export clears them first (see shielded).
ReplyLengths& replyLengths();

// The bus the exchanges search: the system's HID bus, or `bus` while a test puts one.
// Null restores the system bus.
void useHidBus(transport::HidBus* bus);

// One exchange as the function library reads it.
struct Exchanged {
    int result = 0;            // 0, the reader's status (1 to 255), or the failure
    bool sent = false;         // false: refused before anything was sent (10)
    bool arrived = false;      // a reply frame came back, whether or not it passed the checks
    bool replied = false;      // a reply frame passed the link's checks
    std::uint8_t frameError = 0;  // 07 after a wrong start or end byte
    ReplyView reply{{}};       // the reply frame, when replied

    // The reply data length n: LEN - 1 after status 00, else 0.
    int n() const { return replied && result == 0 ? reply.len() - 1 : 0; }
    // Fixed fields: `count` reply data bytes from d[from], 00 where no data came.
    void field(std::size_t from, std::size_t count, std::uint8_t* out) const
    {
        copies::dataZeroFilled(reply, from, count, out);
    }
};
Exchanged transceive(const Request& request);

// Straight: the caller's data buffer gets the reply data after any status; BufferLength := n.
int straight(const Request& request, std::uint8_t* data);
// Copy: the reply data into the caller's data buffer after status 00 only; BufferLength := n.
Exchanged copyReply(const Request& request, std::uint8_t* data);
inline int copied(const Request& request, std::uint8_t* data) { return copyReply(request, data).result; }
// Copy into a snr buffer of `size` bytes after status 00; SnrLength := the bytes copied.
int copiedToSnr(const Request& request, std::uint8_t* snr, std::size_t size);
// Fixed fields: `fields(exchanged)` copies whatever the result, unless the request was
// refused unsent.
template <class Fields>
int withFields(const Request& request, Fields&& fields)
{
    Exchanged x = transceive(request);
    if (x.sent) fields(x);
    return x.result;
}

// WriteUserInfo's follow-up: up to five GetSerNum polls, 200 ms apart, until the reader
// answers one with status 00. Returns the last poll's result; BufferLength ends as n of the
// last poll that got a reply (0 when it failed), unchanged when every poll failed in the
// transport.
int pollUntilAnswered();

inline constexpr Policy kFunctionPolicy{/*foreignReply: the address is not examined*/ 0, /*signedStatus=*/false,
                                        /*thrown=*/api_status::HidListRefused};

// Export boundary: clears the reply lengths, runs the body, lets no exception out.
template <class Body>
int shielded(Body&& body) noexcept
{
    replyLengths() = {};
    return ops::shielded(kFunctionPolicy, body);
}

}  // namespace reader::ops
