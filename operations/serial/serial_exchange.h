// The shape every command export of the serial build shares: address check, frame,
// send, wait, reply check and address check, each failure with its result code.
#pragma once

#include "operations/common/reply.h"
#include "operations/common/request.h"
#include "protocol/codes.h"
#include "transport/serial/serial_link.h"

#include <cstdint>
#include <type_traits>

namespace tavi {

using reader::ops::ReplyView;
using reader::ops::Request;
namespace status = reader::api_status;

inline SerialLink& link() { return serialLink(); }

// Addresses above this (signed) are refused with 10; negative ones pass, low byte sent.
inline constexpr int kMaxAddress = 4096;
inline bool addressRefused(int address) { return address > kMaxAddress; }

struct Outcome {
    int failure = 0;       // 10 frame refused, 3 no port, 4 no reply, 7 failed check; 0 a reply
    bool foreign = false;  // the reply came from another address
    ReplyView reply{{}};

    // The reply's status byte as the export's result (0 to 255).
    int status() const { return reply.status(); }
};

// Sends the request to `address` on the current port and waits `waitMs` for the reply
// (after `settleMs` of sleep, for commands the reader takes long to carry out).
// A request too long for the send buffer is refused (10) before the port is touched.
Outcome exchange(int address, const Request& request, std::uint32_t waitMs, std::uint32_t settleMs = 0);

// When an export makes its handle argument the current port handle.
enum class MakeCurrent {
    First,         // before any check: a refused call has still replaced it
    AfterAddress,  // after the address check, before the export's own checks
    AfterChecks,   // after every check: a refused call leaves the previous handle
};

// What a reply from another address gives.
enum class ForeignReply { AddressMismatch, ReplyMismatch };  // 5 or 2

struct Call {
    int handle;
    int address;
    MakeCurrent current;
    int refusal = 0;  // nonzero: the export's own check refused the call with this result
    ForeignReply foreign = ForeignReply::AddressMismatch;
};

// The whole export: handle, checks, exchange, then `copy` on an accepted reply from the
// address sent. `copy` returns the result, or nothing to return the reply's status.
template <class Copy>
int run(const Call& call, const Request& request, std::uint32_t waitMs, Copy&& copy)
{
    if (call.current == MakeCurrent::First) link().setCurrentHandle(call.handle);
    if (addressRefused(call.address)) return status::OutOfRange;
    if (call.current == MakeCurrent::AfterAddress) link().setCurrentHandle(call.handle);
    if (call.refusal != 0) return call.refusal;
    if (request.refused()) return status::OutOfRange;
    if (call.current == MakeCurrent::AfterChecks) link().setCurrentHandle(call.handle);

    Outcome o = exchange(call.address, request, waitMs);
    if (o.failure != 0) return o.failure;
    if (o.foreign) {
        return call.foreign == ForeignReply::ReplyMismatch ? status::ReplyMismatch : status::AddressMismatch;
    }
    if constexpr (std::is_void_v<decltype(copy(o.reply))>) {
        copy(o.reply);
        return o.status();
    } else {
        return copy(o.reply);
    }
}

inline constexpr auto kNoCopy = [](const ReplyView&) {};


// Runs an export body; nothing thrown crosses the library boundary.
template <class Body>
int shielded(Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return status::NoReply;
    }
}

}  // namespace tavi
