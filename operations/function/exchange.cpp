#include "operations/function/exchange.h"

#include "operations/function/reply_lengths.h"
#include "transport/hid/hid_link.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace reader::ops {

namespace {

// Forwards to the bus in use, so the one link (and its frame buffer) serves every bus.
class ChosenBus final : public hid::HidBus {
public:
    std::unique_ptr<hid::HidInterfaceList> presentInterfaces() override
    {
        return (chosen ? *chosen : hid::systemHidBus()).presentInterfaces();
    }
    hid::HidBus* chosen = nullptr;
};

ChosenBus& chosenBus()
{
    static ChosenBus bus;
    return bus;
}

hid::HidLink& link()
{
    static hid::HidLink link(chosenBus());
    return link;
}

constexpr std::uint8_t kDeviceAddress = 0x00;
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

void useHidBus(hid::HidBus* bus) { chosenBus().chosen = bus; }

Transceived transceive(const Request& request, std::span<std::uint8_t> destination)
{
    Transceived x;
    if (request.refused()) {
        x.result = api_status::OutOfRange;
        return x;
    }
    std::array<std::uint8_t, 256> body{};
    body[0] = request.command();
    std::span<const std::uint8_t> data = request.data();
    std::copy(data.begin(), data.end(), body.begin() + 1);
    // The link sets the length only when a reply came back.
    constexpr int kNoReply = -1;
    x.n = kNoReply;
    x.result = link().ReaderTransceive(kDeviceAddress, std::span(body).first(data.size() + 1), destination, x.n,
                                       x.frameError);
    x.replied = x.n != kNoReply;
    x.sent = x.replied || x.result != api_status::OutOfRange;  // a reader status may be 0A too
    if (!x.replied) x.n = 0;
    return x;
}

void Received::copy(std::size_t from, std::size_t count, std::uint8_t* out) const
{
    if (out == nullptr || from >= area.size()) return;
    std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(from), std::min(count, area.size() - from), out);
}

Received receive(const Request& request)
{
    Received r;
    r.x = transceive(request, r.area);
    return r;
}

int straight(const Request& request, std::uint8_t* data)
{
    std::span<std::uint8_t> destination;
    if (data) destination = std::span(data, kReplyDataMax);
    Transceived x = transceive(request, destination);
    replyLengths().buffer = x.n;
    return x.result;
}

Transceived copyReply(const Request& request, std::uint8_t* data)
{
    Received r = receive(request);
    r.copy(0, static_cast<std::size_t>(r.n()), data);
    replyLengths().buffer = r.n();
    return r.x;
}

int copiedToSnr(const Request& request, std::uint8_t* snr, std::size_t size)
{
    Received r = receive(request);
    std::size_t count = std::min(static_cast<std::size_t>(r.n()), size);
    r.copy(0, count, snr);
    replyLengths().snr = static_cast<int>(count);
    return r.result();
}

int pollUntilAnswered()
{
    static constexpr std::array<std::uint8_t, 6> kGetSerNumFrame = {0xAA, 0x00, 0x01, 0x83, 0x82, 0xBB};
    int result = 0;
    for (int poll = 0; poll < kPolls; ++poll) {
        std::this_thread::sleep_for(kPollPause);
        std::array<std::uint8_t, 256> frame{};
        std::copy(kGetSerNumFrame.begin(), kGetSerNumFrame.end(), frame.begin());
        std::array<std::uint8_t, 256> reply{};
        hid::HidReaderDevice device;
        result = hid::HidTransfer(chosenBus(), device, 0, kGetSerNumFrame.size(), frame, hid::kReadLength, reply);
        if (result != 0) continue;  // the reader may still be busy storing the data

        std::span<const std::uint8_t> received(reply.data(), hid::kReadLength);
        switch (checkHidReply(received)) {
        case HidReplyCheck::FrameError: result = api_status::FrameError; break;
        case HidReplyCheck::BccError: result = api_status::BccError; break;
        case HidReplyCheck::Ok: result = statusAsUnsigned(received[frame_pos::Status]); break;
        }
        replyLengths().buffer = result == 0 ? received[frame_pos::Len] - 1 : 0;
        if (result == 0) break;
    }
    return result;
}

}  // namespace reader::ops
