/*
 * Holds the queue of fault entries and turns one entry into a reply. take hands out entries in the
 * order they were pushed. An entry is first offered to standInReply; when that gives nothing, the
 * reader answers and shapeReply alters its reply.
 */
#include "sim/fault_script.h"

#include "sim/reply_framing.h"
#include "sim/virtual_reader.h"

#include <algorithm>

namespace sim {

std::optional<ScriptEntry> FaultScript::take()
{
    if (entries_.empty()) return std::nullopt;
    ScriptEntry entry = std::move(entries_.front());
    entries_.pop_front();
    return entry;
}

std::optional<Bytes> standInReply(const ScriptEntry& entry, std::span<const std::uint8_t> request,
                                  std::uint8_t ownAddress)
{
    using K = ScriptEntry::Kind;
    const auto framed = [&](const Answer& a) {
        return frameOf(carrierOfStart(request), replyAddress(request, ownAddress), a);
    };
    switch (entry.kind) {
    // Exact bytes go out unframed. NoReply gives empty bytes, which stand for no reply.
    case K::Exact: return entry.bytes;
    case K::NoReply: return Bytes{};
    case K::Failure: return framed(Answer{code(reader::ReaderStatus::Failure), {entry.byte}});
    case K::Status: return framed(Answer{entry.byte, {}});
    default: return std::nullopt;
    }
}

void shapeReply(const ScriptEntry& entry, const Answer& answer, std::span<const std::uint8_t> request, Reply& reply)
{
    using K = ScriptEntry::Kind;
    switch (entry.kind) {
    case K::Foreign: reply.bytes = frameOf(carrierOfStart(request), entry.byte, answer); break;
    // Inverts every bit of the second-to-last byte, so the reply must hold at least two bytes.
    case K::WrongBcc: reply.bytes[reply.bytes.size() - 2] ^= 0xFF; break;
    case K::Pieces: {
        reply.gap = entry.time;
        // Each size is clamped to what is left, zeros are skipped, and any rest becomes a last
        // piece. A 10-byte reply with sizes {3, 0, 20} gives pieces 3 and 7.
        std::size_t left = reply.bytes.size();
        for (std::size_t s : entry.sizes) {
            if (left == 0) break;
            s = std::min(s, left);
            if (s == 0) continue;
            reply.pieces.push_back(s);
            left -= s;
        }
        if (left) reply.pieces.push_back(left);
        break;
    }
    case K::TooLong:
        // Pads with zeros up to `total`; a reply that is already longer is left as it is.
        if (reply.bytes.size() < entry.total) reply.bytes.resize(entry.total, 0x00);
        break;
    case K::Delay: reply.delay = entry.time; break;
    default: break;
    }
}

}  // namespace sim
