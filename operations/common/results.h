// The libraries' result codes: what the links fail with (transport/link.h), and what the
// operations add. Codes 1 and 2 mean different things per build; both names are given.
#pragma once

#include "transport/link.h"

namespace reader::api_status {
inline constexpr int Ok = 0;
inline constexpr int ArgumentRefused = 1;  // serial and USB builds
inline constexpr int ReplyMismatch = 2;    // serial and USB builds
inline constexpr int AddressMismatch = 5;
}  // namespace reader::api_status
