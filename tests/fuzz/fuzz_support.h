// What the export fuzzers share: drawing arguments from the input, caller buffers of exactly
// the size the headers give (on the heap, so that AddressSanitizer sees one byte too many),
// and the check that stops a run.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Stops the run; libFuzzer keeps the input that got here.
#define FUZZ_REQUIRE(condition, ...)                                                \
    do {                                                                            \
        if (!(condition)) {                                                         \
            std::fprintf(stderr, "fuzz check failed: %s: ", #condition);           \
            std::fprintf(stderr, __VA_ARGS__);                                      \
            std::fprintf(stderr, "\n");                                             \
            std::abort();                                                           \
        }                                                                           \
    } while (0)

inline std::uint8_t low(int value) { return static_cast<std::uint8_t>(value); }

// The entry of an export table that an input's first byte picks.
template <class Table>
const typename Table::value_type& pick(const Table& table, std::uint8_t byte)
{
    return table[byte % table.size()];
}

// What every reply taken for a success must be, counted here on its own rather than with the
// code under test: LEN 01 or more, and at least the LEN + 5 bytes it announces.
inline bool coversLen(const Bytes& r) { return r.size() >= 5 && r[2] != 0 && r.size() >= r[2] + 5u; }

// Arguments of one call, and the caller buffers that live until the call is judged.
class Draw {
public:
    explicit Draw(FuzzedDataProvider& in) : in_(in) {}

    // A byte-valued int argument: mostly a byte, now and then any int.
    int byte() { return in_.ConsumeBool() ? in_.ConsumeIntegral<std::uint8_t>() : in_.ConsumeIntegral<int>(); }
    // A count: around the limits the headers give, and a few negative ones.
    int count(int largest) { return in_.ConsumeIntegralInRange<int>(-2, largest + 8); }
    // An ISO 15693 flags byte: the values in use, or any.
    int flags()
    {
        static constexpr int kInUse[] = {0x02, 0x22, 0x42, 0x52};
        return in_.ConsumeBool() ? kInUse[in_.ConsumeIntegralInRange<int>(0, 3)] : byte();
    }

    // A caller buffer of exactly `size` bytes, filled from the input (input buffers) or with
    // EE (output buffers).
    std::uint8_t* in(std::size_t size)
    {
        Bytes& b = keep(size);
        Bytes drawn = in_.ConsumeBytes<std::uint8_t>(size);
        std::copy(drawn.begin(), drawn.end(), b.begin());
        return b.data();
    }
    std::uint8_t* out(std::size_t size) { return keep(size).data(); }
    // For counts that may be negative: a buffer of that many bytes, none for a negative one.
    std::uint8_t* in(int size) { return in(static_cast<std::size_t>(size < 0 ? 0 : size)); }
    std::uint8_t* out(int size) { return out(static_cast<std::size_t>(size < 0 ? 0 : size)); }

private:
    Bytes& keep(std::size_t size)
    {
        // Heap blocks of the exact size; a zero-size request still gets its own block. The
        // blocks stay where they are when the list of them grows.
        buffers_.emplace_back(size, 0xEE);
        return buffers_.back();
    }

    FuzzedDataProvider& in_;
    std::vector<Bytes> buffers_;
};

}  // namespace fuzz
