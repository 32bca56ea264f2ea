// The serial build's exports over the common skeleton: the handle and address arguments,
// the build's policy and its one link.
#pragma once

#include "include/tavi.h"
#include "operations/common/exchange.h"
#include "operations/common/export.h"
#include "transport/serial/serial_link.h"

#include <cstdint>

namespace reader::ops::tavi_serial {

using transport::SerialLink;

inline SerialLink& link() { return transport::serialLink(); }

// The reader's status as 0 to 255; a foreign reply gives 5; a throw, no reply.
inline constexpr Policy kPolicy{};

// How long most exports wait for the first reply bytes; the others name their own.
inline constexpr std::uint32_t kWait = 300;
// Block operations wait 300 ms longer per further 16 blocks.
constexpr std::uint32_t blockWait(int count, std::uint32_t base)
{
    return kWait * (low(count) / 16u) + base;
}

// Addresses above this (signed) are refused with 10; negative ones pass, low byte sent.
inline constexpr int kMaxAddress = 4096;
inline bool addressRefused(int address) { return address > kMaxAddress; }

// When an export makes its handle argument the current port handle.
enum class MakeCurrent {
    First,         // before any check: a refused call has still replaced it
    AfterAddress,  // after the address check, before the export's own checks
    AfterChecks,   // after every check: a refused call leaves the previous handle
    Never,         // the key-and-file commands: the handle of the last call that passed one
};

struct Call {
    int handle;
    int address;
    MakeCurrent current;
    int refusal = 0;  // nonzero: the export's own check refused the call with this result
    Policy policy = kPolicy;
};

inline Call first(int handle, int address, int refusal = 0) { return {handle, address, MakeCurrent::First, refusal}; }
inline Call afterAddress(int handle, int address, int refusal = 0)
{
    return {handle, address, MakeCurrent::AfterAddress, refusal};
}
inline Call afterChecks(int handle, int address, int refusal = 0)
{
    return {handle, address, MakeCurrent::AfterChecks, refusal};
}
inline Call currentPort(int address, int refusal = 0) { return {0, address, MakeCurrent::Never, refusal}; }

// The checks of an export in their order, the current handle set where the export sets it;
// 0 when the call may go on.
inline int check(const Call& call, const Request& request)
{
    if (call.current == MakeCurrent::First) link().setCurrentHandle(call.handle);
    if (addressRefused(call.address)) return api_status::OutOfRange;
    if (call.current == MakeCurrent::AfterAddress) link().setCurrentHandle(call.handle);
    if (call.refusal != 0) return call.refusal;
    if (request.refused()) return api_status::OutOfRange;
    if (call.current == MakeCurrent::AfterChecks) link().setCurrentHandle(call.handle);
    return 0;
}

// The whole export: checks, then the common exchange to the address's low byte.
template <class Copy>
int run(const Call& call, const Request& request, Timing timing, Copy&& copy) noexcept
{
    if (int refused = check(call, request)) return refused;
    return ops::run(link(), call.policy, low(call.address), request, timing, copy);
}

}  // namespace reader::ops::tavi_serial

// The exports name the common pieces as the other builds' exports do.
using namespace reader;
using namespace reader::ops;
using namespace reader::ops::tavi_serial;
namespace status = reader::api_status;
