#include "operations/serial/serial_exchange.h"

#include "transport/serial/serial_port.h"

namespace tavi {

Outcome exchange(int address, const Request& request, std::uint32_t waitMs, std::uint32_t settleMs)
{
    Outcome out;
    if (request.refused()) {
        out.failure = status::OutOfRange;
        return out;
    }
    SerialLink& l = link();
    if (!l.beginSerialFrame(address)) {
        out.failure = status::NoPort;
        return out;
    }
    l.putFrameByte(request.len());
    l.putFrameByte(request.command());
    l.putFrameBytes(request.data());
    if (!l.sendSerialFrame()) {
        out.failure = status::OutOfRange;
        return out;
    }
    if (settleMs > 0) serial_port::sleepMs(settleMs);
    switch (l.getRecData(waitMs)) {
    case SerialLink::kNothingReceived: out.failure = status::NoReply; return out;
    case SerialLink::kReplyFailedCheck: out.failure = status::CheckFailed; return out;
    default: break;
    }
    out.reply = ReplyView(l.reply());
    // Two or three bytes (02 00, 02 10 xx) can pass the check yet hold no status byte:
    // that is no answer, and must not read as status 00.
    if (!out.reply.has(reader::frame_pos::Status)) {
        out.failure = status::CheckFailed;
        return out;
    }
    out.foreign = l.replyAddressDiffers();
    return out;
}

}  // namespace tavi
