// The edge of the virtual reader's C entry points (the usb library build, the hidapi
// stand-in): nothing thrown inside may reach a C caller.
#pragma once

#include <type_traits>

namespace sim {

// Runs an entry point's body; when it throws, the caller gets `failed` (nothing for an
// entry point without a result).
template <class Body, class... Failed>
std::invoke_result_t<Body&> guardedEntry(Body&& body, Failed... failed) noexcept
{
    try {
        return body();
    } catch (...) {
        return std::invoke_result_t<Body&>(failed...);
    }
}

}  // namespace sim
