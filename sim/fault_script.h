// The virtual reader's fault script: entries that the next exchanges consume in order,
// whatever the requests hold. Entries that answer by themselves (exact reply, no reply,
// failure, status) stand in for the reader; the others change its real answer.
#pragma once

#include "sim/card.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace sim {

struct Reply;

struct ScriptEntry {
    enum class Kind { Exact, NoReply, Foreign, WrongBcc, Failure, Status, Pieces, TooLong, Delay } kind;
    Bytes bytes{};
    std::uint8_t byte = 0;
    std::vector<std::size_t> sizes{};
    std::chrono::milliseconds time{0};
    std::size_t total = 0;
};

class FaultScript {
public:
    void push(ScriptEntry entry) { entries_.push_back(std::move(entry)); }
    std::optional<ScriptEntry> take();
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::deque<ScriptEntry> entries_;
};

// The reply of an entry that stands in for the reader (its bytes; empty for no reply), or
// nothing when the reader must answer. `ownAddress` is the reader's.
std::optional<Bytes> standInReply(const ScriptEntry& entry, std::span<const std::uint8_t> request,
                                  std::uint8_t ownAddress);

// Changes the reader's real reply as the entry says: another address (the answer framed
// anew), a wrong BCC, pieces, filler or a delay.
void shapeReply(const ScriptEntry& entry, const Answer& answer, std::span<const std::uint8_t> request, Reply& reply);

}  // namespace sim
