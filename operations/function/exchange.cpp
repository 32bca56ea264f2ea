/*
 * Holds the function library's module-wide state: one HID link, the three reply lengths, and the
 * copy steps that fill caller buffers after an exchange. The link is built once over a forwarding
 * bus, so useHidBus changes the bus it searches without rebuilding the link.
 */
#include "operations/function/exchange.h"

#include "operations/function/reply_lengths.h"

#include <chrono>
#include <thread>

namespace reader::ops {

namespace {

// Forwards to the bus in use, so that one link (and its frame buffer) serves every bus.
class ChosenBus final : public transport::HidBus {
public:
    std::unique_ptr<transport::HidInterfaceList> presentInterfaces() override
    {
        // The bus is chosen on every search, so a null chosen falls back to the system bus at
        // once.
        return (chosen ? *chosen : transport::systemHidBus()).presentInterfaces();
    }
    transport::HidBus* chosen = nullptr;
};

ChosenBus& chosenBus()
{
    static ChosenBus bus;
    return bus;
}

constexpr auto kPollPause = std::chrono::milliseconds(200);
constexpr int kPolls = 5;

}  // namespace

transport::HidLink& hidLink()
{
    static transport::HidLink link(chosenBus());
    return link;
}

ReplyLengths& replyLengths()
{
    static ReplyLengths lengths;
    return lengths;
}

int GetBufferLength() { return replyLengths().buffer; }
int GetSnrLength() { return replyLengths().snr; }
int GetStatusLength() { return replyLengths().status; }

void useHidBus(transport::HidBus* bus) { chosenBus().chosen = bus; }

std::uint8_t frameErrorByte(const Exchanged& x)
{
    // Only FrameError maps to the HID frame error byte; every other result, success included,
    // gives 00.
    return x.failure == api_status::FrameError ? transport::kHidFrameErrorByte : 0x00;
}

void straight(const Exchanged& x, std::uint8_t* data)
{
    // The reply is copied whatever the status.
    copies::lenMinusOne(x.reply, data);
    replyLengths().buffer = dataLength(x);
}

void copyAfterSuccess(const Exchanged& x, std::uint8_t* data)
{
    // dataLength is 0 unless the status is 00, so after a failed status the caller's buffer is
    // left untouched.
    if (dataLength(x) > 0) copies::lenMinusOne(x.reply, data);
    replyLengths().buffer = dataLength(x);
}

int pollUntilAnswered()
{
    int result = 0;
    for (int poll = 0; poll < kPolls; ++poll) {
        // The pause comes before each poll, so even the first poll waits 200 ms, and five failures
        // take at least one second.
        std::this_thread::sleep_for(kPollPause);
        // The poll's reply data are not copied anywhere.
        result = exchangeWithReader(request::plain(Command::GetSerNum), [](const Exchanged& x) {
            if (arrived(x)) replyLengths().buffer = dataLength(x);
        });
        // Stops at the first result of 0.
        if (result == 0) break;
    }
    return result;
}

}  // namespace reader::ops
