#include "operations/function/exchange.h"

#include "operations/function/reply_lengths.h"
#include "transport/hid/hid_link.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace reader::ops {

namespace {

// Forwards to the bus in use, so that one link (and its frame buffer) serves every bus.
class ChosenBus final : public transport::HidBus {
public:
    std::unique_ptr<transport::HidInterfaceList> presentInterfaces() override
    {
        return (chosen ? *chosen : transport::systemHidBus()).presentInterfaces();
    }
    transport::HidBus* chosen = nullptr;
};

ChosenBus& chosenBus()
{
    static ChosenBus bus;
    return bus;
}

transport::HidLink& link()
{
    static transport::HidLink link(chosenBus());
    return link;
}

constexpr std::uint8_t kReaderAddress = 0x00;
constexpr auto kPollPause = std::chrono::milliseconds(200);
constexpr int kPolls = 5;

}  // namespace

ReplyLengths& replyLengths()
{
    static ReplyLengths lengths;
    return lengths;
}

int GetBufferLength() { return replyLengths().buffer; }
int GetSnrLength() { return replyLengths().snr; }
int GetStatusLength() { return replyLengths().status; }

void useHidBus(transport::HidBus* bus) { chosenBus().chosen = bus; }

Exchanged transceive(const Request& request)
{
    Exchanged x;
    Outcome o = exchange(link(), kReaderAddress, request);
    x.sent = o.failure != api_status::OutOfRange;  // a refused request, or one too long for a report
    if (o.failure != 0) {
        x.result = o.failure;
        // The link fails with 1 only for a wrong start or end byte (or LEN), and with 2 for a
        // wrong BCC; a reader's failure status comes back as a reply.
        if (o.failure == api_status::FrameError) x.frameError = transport::kHidFrameErrorByte;
        x.arrived = o.failure == api_status::FrameError || o.failure == api_status::BccError;
        return x;
    }
    x.arrived = true;
    x.replied = true;
    x.reply = o.reply;
    x.result = kFunctionPolicy.status(o.reply);
    return x;
}

int straight(const Request& request, std::uint8_t* data)
{
    Exchanged x = transceive(request);
    if (x.replied) copies::lenMinusOne(x.reply, data);
    replyLengths().buffer = x.n();
    return x.result;
}

Exchanged copyReply(const Request& request, std::uint8_t* data)
{
    Exchanged x = transceive(request);
    if (x.n() > 0) copies::lenMinusOne(x.reply, data);
    replyLengths().buffer = x.n();
    return x;
}

int copiedToSnr(const Request& request, std::uint8_t* snr, std::size_t size)
{
    Exchanged x = transceive(request);
    std::size_t count = std::min(static_cast<std::size_t>(x.n()), size);
    if (snr) x.reply.copy(frame_pos::Data, count, snr);
    replyLengths().snr = static_cast<int>(count);
    return x.result;
}

int pollUntilAnswered()
{
    int result = 0;
    for (int poll = 0; poll < kPolls; ++poll) {
        std::this_thread::sleep_for(kPollPause);
        // The poll's reply data are not copied anywhere.
        Exchanged x = transceive(request::plain(Command::GetSerNum));
        result = x.result;
        if (x.arrived) replyLengths().buffer = x.n();
        if (result == 0) break;
    }
    return result;
}

}  // namespace reader::ops
