// The function library over the shared exchange skeleton: requests go to the reader at
// address 00 through the HID feature-report link, the reply address is not examined, and the
// status comes back unsigned. Every export first clears the three reply lengths and sets them
// for its own outputs; reply data go on in one of three ways: straight into the caller's
// buffer whatever the status, copied only after success, or as fixed fields whatever the
// result (00 where no reply data came).
#pragma once

#include "operations/common/exchange.h"
#include "operations/common/reply.h"
#include "operations/common/request.h"
#include "protocol/codes.h"
#include "transport/hid/hid_bus.h"
#include "transport/hid/hid_link.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace reader::ops {

struct ReplyLengths {
    int buffer = 0;
    int snr = 0;
    int status = 0;
};
// Module-wide; each export clears them first.
ReplyLengths& replyLengths();

// The bus the exchanges search: the system's HID bus, or `bus` while a test puts one.
// Null restores the system bus.
void useHidBus(transport::HidBus* bus);

inline constexpr Policy kFunctionPolicy{
    .foreignReply = std::nullopt,
    .signedStatus = false,
    .thrown = api_status::HidListRefused,
};

// The module's one link, over the bus in use.
transport::HidLink& hidLink();
inline constexpr std::uint8_t kReaderAddress = 0x00;

// One exchange with the reader, the reply lengths left as they are.
template <class Copy>
int exchangeWithReader(const Request& request, Copy&& copy) noexcept
{
    return ops::run(hidLink(), kFunctionPolicy, kReaderAddress, request, {}, copy);
}

// Every export's runner: the reply lengths cleared, then the exchange and the copy.
template <class Copy>
int run(const Request& request, Copy&& copy) noexcept
{
    replyLengths() = {};
    return exchangeWithReader(request, copy);
}

// A call refused before anything is sent: the lengths cleared, 10.
inline int refused() noexcept
{
    replyLengths() = {};
    return api_status::OutOfRange;
}

// The reply data length n: LEN - 1 after status 00, else 0.
inline int dataLength(const Exchanged& x) { return x.reply.succeeded() ? x.reply.len() - 1 : 0; }
// A reply frame came back, whether or not it passed the frame checks.
inline bool arrived(const Exchanged& x)
{
    return x.failure == 0 || x.failure == api_status::FrameError || x.failure == api_status::BccError;
}
// 07 after a wrong start or end byte (or LEN), else 00.
std::uint8_t frameErrorByte(const Exchanged& x);
// Fixed fields: `count` reply data bytes from d[from], 00 where no data came.
inline void field(const Exchanged& x, std::size_t from, std::size_t count, std::uint8_t* out)
{
    copies::dataZeroFilled(x.reply, from, count, out);
}

// Straight: the caller's data buffer gets the reply data after any status; BufferLength := n.
void straight(const Exchanged& x, std::uint8_t* data);
inline auto straightInto(std::uint8_t* data)
{
    return [data](const Exchanged& x) { straight(x, data); };
}
// Copy: the reply data into the caller's data buffer after status 00 only; BufferLength := n.
void copyAfterSuccess(const Exchanged& x, std::uint8_t* data);
inline auto copiedInto(std::uint8_t* data)
{
    return [data](const Exchanged& x) { copyAfterSuccess(x, data); };
}
// Copy into a snr buffer of `size` bytes after status 00; SnrLength := the bytes copied.
inline auto copiedToSnr(std::uint8_t* snr, std::size_t size)
{
    return [=](const Exchanged& x) {
        std::size_t count = std::min(static_cast<std::size_t>(dataLength(x)), size);
        x.reply.copy(frame_pos::Data, count, snr);
        replyLengths().snr = static_cast<int>(count);
    };
}

// WriteUserInfo's step after its exchange: up to five GetSerNum polls, 200 ms apart, until
// the reader answers one with status 00. Returns the last poll's result; BufferLength ends as
// n of the last poll that got a reply (0 when it failed), unchanged when every poll failed in
// the transport.
int pollUntilAnswered();

}  // namespace reader::ops
