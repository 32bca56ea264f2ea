// The one exchange skeleton of every library's exports: the request goes out over the
// build's link, and a reply from the address sent is handed to the export's copy. What
// differs per build is its Policy, not a second skeleton. An export reads: check the
// arguments, build the request, run, copy.
#pragma once

#include "operations/common/reply.h"
#include "operations/common/request.h"
#include "protocol/codes.h"
#include "protocol/frame.h"
#include "transport/link.h"

#include <cstdint>
#include <optional>
#include <type_traits>

namespace reader::ops {

using transport::Timing;

struct Policy {
    int foreignReply = api_status::AddressMismatch;  // a reply from another address
    bool signedStatus = false;                       // the status handed back as a signed byte
    int thrown = api_status::NoReply;                // what an export gives when something throws

    constexpr Policy withForeignReply(int result) const
    {
        Policy p = *this;
        p.foreignReply = result;
        return p;
    }
    int status(const ReplyView& reply) const
    {
        return signedStatus ? statusAsSigned(reply.status()) : statusAsUnsigned(reply.status());
    }
};

struct Outcome {
    int failure = 0;       // 0: a reply; else the result (10 refused, or the link's failure)
    bool foreign = false;  // the reply came from another address
    ReplyView reply{{}};
};

// Sends the request to `address` and takes the reply. A refused request (a missing buffer,
// or one too long for the send buffer) gives 10 before the link is touched. A reply too
// short to hold a status byte (02 00 and 02 10 xx pass the serial check) is no answer: 7.
template <class Link>
Outcome exchange(Link& link, std::uint8_t address, const Request& request, Timing timing = {})
{
    if (request.refused()) return {api_status::OutOfRange};
    transport::LinkReply got = link.exchange(address, request.body(), timing);
    if (got.failure != 0) return {got.failure};
    ReplyView reply(got.bytes);
    if (!reply.has(frame_pos::Status)) return {api_status::CheckFailed};
    return {0, reply.at(frame_pos::Address) != address, reply};
}

// What a copy may return: nothing for the reply's status as the result, or the result.
using CopyResult = std::optional<int>;
inline constexpr std::nullopt_t kReplyStatus = std::nullopt;

// The whole exchange of an export: on a reply from the address sent, `copy` takes what
// the caller asked for. The result is the failure, the policy's foreign-reply result, or
// what `copy` returns (void: the reply's status as the policy hands it back).
template <class Link, class Copy>
int run(Link& link, const Policy& policy, std::uint8_t address, const Request& request, Timing timing, Copy&& copy)
{
    Outcome o = exchange(link, address, request, timing);
    if (o.failure != 0) return o.failure;
    if (o.foreign) return policy.foreignReply;
    if constexpr (std::is_void_v<decltype(copy(o.reply))>) {
        copy(o.reply);
        return policy.status(o.reply);
    } else {
        CopyResult result = copy(o.reply);
        return result ? *result : policy.status(o.reply);
    }
}

inline constexpr auto kNoCopy = [](const ReplyView&) {};

// Runs an export body; nothing thrown crosses the library boundary.
template <class Body>
int shielded(const Policy& policy, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return policy.thrown;
    }
}

}  // namespace reader::ops
