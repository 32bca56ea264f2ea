// The one exchange skeleton of every library's exports: the request goes out over the
// build's link, and the reply is handed to the export's copy. What differs per build is its
// Policy, not a second skeleton: function's unexamined reply address is policy too, and a
// copy that runs whatever the result says so by taking the Exchanged. An export reads: refuse,
// build, run, copy. The serial build's logged operations call `exchange` from a runner of
// their own (logged.h), since their log lines fall between the checks, the send and the reply.
#pragma once

#include "operations/common/reply.h"
#include "operations/common/request.h"
#include "operations/common/results.h"
#include "protocol/codes.h"
#include "protocol/frame.h"
#include "transport/link.h"

#include <cstdint>
#include <optional>
#include <type_traits>

namespace reader::ops {

using transport::Timing;

struct Policy {
    // The result for a reply from another address; none: the reply address is not examined.
    std::optional<int> foreignReply = api_status::AddressMismatch;
    // The status handed back as a signed byte.
    bool signedStatus = false;
    // What an export gives when something throws.
    int thrown = api_status::NoReply;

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
// or one too long for the send buffer) gives 10 before the link is touched. A link hands
// back whole reply frames only; when no frame came back and the link has no result of its
// own for that (the usb library), that reads like a reply from another address, as the
// short write of the usb library's contract does.
template <class Link>
Outcome exchange(Link& link, std::uint8_t address, const Request& request, Timing timing = {})
{
    if (request.refused()) return {api_status::OutOfRange};
    transport::LinkReply got = link.exchange(address, request.body(), timing);
    if (got.failure != 0) return {got.failure};
    if (!replyCoversLen(got.bytes)) return {0, true, ReplyView({})};
    ReplyView reply(got.bytes);
    return {0, reply.at(frame_pos::Address) != address, reply};
}

// One exchange as a copy that runs whatever the result sees it: it also runs after an
// exchange that sent its request and got no usable reply (then with an empty reply), so that
// fields written whatever the result are.
struct Exchanged {
    int failure = 0;      // the link's failure; 0 for a reply
    ReplyView reply{{}};  // the reply; empty after a failure
    int result = 0;       // the failure, or the reply's status as the policy hands it back
};

// What a copy may return: nothing for the reply's status as the result, or the result.
using CopyResult = std::optional<int>;
inline constexpr std::nullopt_t kReplyStatus = std::nullopt;

namespace detail {

template <class Copy, class Seen>
int finish(Copy& copy, const Seen& seen, int result)
{
    if constexpr (std::is_void_v<decltype(copy(seen))>) {
        copy(seen);
        return result;
    } else {
        CopyResult r = copy(seen);
        return r ? *r : result;
    }
}

}  // namespace detail

// The whole exchange of an export. A copy taking the ReplyView runs on a reply (from the
// address sent, where the policy examines it); a copy taking the Exchanged also runs after a
// failure once the request was sent. The result is the failure, the policy's foreign-reply
// result, or what the copy returns (nothing: the reply's status as the policy hands it
// back). Nothing thrown leaves it: the export boundary is here.
template <class Link, class Copy>
int run(Link& link, const Policy& policy, std::uint8_t address, const Request& request, Timing timing,
        Copy&& copy) noexcept
{
    try {
        Outcome o = exchange(link, address, request, timing);
        if constexpr (std::is_invocable_v<Copy&, const Exchanged&>) {
            // Nothing was sent: there is no exchange to see.
            if (o.failure == api_status::OutOfRange) return o.failure;
            if (o.failure == 0 && o.foreign && policy.foreignReply) return *policy.foreignReply;
            Exchanged x{o.failure, o.reply, o.failure != 0 ? o.failure : policy.status(o.reply)};
            return detail::finish(copy, x, x.result);
        } else {
            if (o.failure != 0) return o.failure;
            if (o.foreign && policy.foreignReply) return *policy.foreignReply;
            return detail::finish(copy, o.reply, policy.status(o.reply));
        }
    } catch (...) {
        return policy.thrown;
    }
}

inline constexpr auto kNoCopy = [](const ReplyView&) {};

}  // namespace reader::ops
