#include "transport/serial/serial_link.h"

#include "protocol/codes.h"

namespace reader::transport {

SerialLink::SerialLink() : port_(&systemSerialPort()), clock_(&systemClock()), writer_(send_, Carrier::Serial) {}

SerialLink& serialLink()
{
    static SerialLink link;
    return link;
}

LinkReply SerialLink::exchange(std::uint8_t address, std::span<const std::uint8_t> request, Timing timing)
{
    if (handle_ == kNoPort) return LinkReply::failed(api_status::NoPort);
    // Late bytes of an earlier reply, or unasked card reports, go here.
    port_->purgeTransmit(handle_);
    port_->purgeReceive(handle_);
    writer_.begin(address);
    writer_.put(static_cast<std::uint8_t>(request.size()));
    writer_.put(request);
    writer_.finish();
    if (writer_.overflowed()) return LinkReply::failed(api_status::OutOfRange);
    port_->purgeTransmit(handle_);
    port_->write(handle_, writer_.bytes());
    port_->waitTransmitEmpty(handle_, writer_.size());

    if (timing.settleMs > 0) clock_->sleepMs(timing.settleMs);
    switch (receive(timing.waitMs)) {
    case kNothingReceived: return LinkReply::failed(api_status::NoReply);
    case kReplyFailedCheck: return LinkReply::failed(api_status::CheckFailed);
    default: return LinkReply::received(reply());
    }
}

bool SerialLink::waitForFirstBytes(std::uint32_t waitMs)
{
    const std::uint32_t start = clock_->tickMs();
    for (;;) {
        long queued = port_->queuedInput(handle_);
        if (queued > 1) return true;
        std::uint32_t elapsed = clock_->tickMs() - start;
        if (elapsed >= waitMs) return false;
        std::uint32_t left = waitMs - elapsed;
        if (queued == 1) {
            // One byte is already readable, so blocking would return at once: sleep about
            // a character time for the next one instead.
            clock_->sleepMs(left < 1 ? left : 1);
        } else {
            port_->waitForInput(handle_, left);
        }
    }
}

void SerialLink::waitForQuietLine(std::uint32_t boundMs)
{
    // The first sample is 1, so with at least two bytes queued the second step is the
    // earliest that can find the line quiet.
    long sample = 1;
    const std::uint32_t start = clock_->tickMs();
    std::uint32_t lastStep = start;
    for (int step = 1;; ++step) {
        std::uint32_t since = clock_->tickMs() - lastStep;
        if (since < kQuietStepMs) clock_->sleepMs(kQuietStepMs - since);
        lastStep = clock_->tickMs();
        long queued = port_->queuedInput(handle_);
        if (queued == sample) return;
        sample = queued;
        // A line that never falls quiet is read once the caller's wait has passed again.
        if (step >= 2 && lastStep - start >= boundMs) return;
        if (queued < 0) return;
    }
}

int SerialLink::receive(std::uint32_t waitMs)
{
    if (!waitForFirstBytes(waitMs)) return kNothingReceived;
    waitForQuietLine(waitMs);

    long queued = port_->queuedInput(handle_);
    std::size_t want = queued < 0 ? 0 : static_cast<std::size_t>(queued);
    if (want > reply_.size()) want = reply_.size();  // the rest is purged by the next frame
    received_ = port_->read(handle_, std::span(reply_).first(want));
    // The check byte test alone lets a reply through that stopped before its end: one in
    // 128 truncated replies passes it. A reply must also hold the LEN + 5 bytes it announces.
    return serialReplyPasses(reply()) && replyCoversLen(reply()) ? kReplyAccepted : kReplyFailedCheck;
}

}  // namespace reader::transport
