/*
 * Carries one request frame to the reader and back through HID feature reports. HidLink::exchange
 * builds the frame in the link's buffer; HidTransfer asks the bus for present interfaces and opens
 * them from the start index until one has the reader's ids. HidWriteReport then fills and sends
 * the output report, and HidReadReport fetches the input report and copies its frame bytes out.
 * Every failure becomes a status number, and the reply is checked before its LEN cuts it to
 * length.
 */
#include "transport/hid/hid_link.h"

#include "protocol/frame.h"

#include <algorithm>

namespace reader::transport {

namespace {

// Stores the word least significant byte first: 0x0123 at index 6 puts 23 in byte 6 and 01 in byte
// 7.
void putWord(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// With the base of 900000 that the header gives, system error 5 becomes 900005.
int reportFailure(const HidIoResult& result)
{
    // Added unsigned: a system code near the top of the range wraps instead of overflowing.
    return static_cast<int>(static_cast<std::uint32_t>(api_status::HidReportFailedBase) + result.error);
}

}  // namespace

int HidWriteReport(HidReaderDevice& device, HidDevice& reader, std::uint16_t reservedWord,
                   std::uint16_t frameLength, std::span<const std::uint8_t> frame)
{
    auto& out = device.outputReport;
    // Zeroing first pads a short frame with 00 and leaves nothing of the previous exchange in the
    // report.
    out.fill(0);
    out[hid_report::Id] = hid_report::OutputId;
    putWord(out, hid_report::ReservedWord, reservedWord);
    putWord(out, hid_report::FrameLength, frameLength);
    // exchange passes its whole frame buffer, so only its first 248 bytes go into the report.
    std::size_t count = std::min(frame.size(), kHidFrameBytes);
    std::copy_n(frame.begin(), count, out.begin() + hid_report::Frame);
    HidIoResult sent = reader.setFeature(out);
    return sent.ok ? 0 : reportFailure(sent);
}

int HidReadReport(HidReaderDevice& device, HidDevice& reader, std::size_t readLength,
                  std::span<std::uint8_t> destination)
{
    auto& in = device.inputReport;
    in.fill(0);
    // The report id has to sit in byte 0 before the fetch, since the call takes it from the
    // buffer.
    in[hid_report::Id] = hid_report::InputId;
    HidIoResult fetched = reader.getFeature(in);
    if (!fetched.ok) return reportFailure(fetched);
    // The smallest of the three limits wins: asking 300 bytes into a 256-byte destination still
    // copies 248.
    std::size_t count = std::min({readLength, kHidFrameBytes, destination.size()});
    std::copy_n(in.begin() + hid_report::Frame, count, destination.begin());
    return 0;
}

int HidTransfer(HidBus& bus, HidReaderDevice& device, std::uint16_t reservedWord,
                std::uint16_t frameLength, std::span<const std::uint8_t> frame,
                std::size_t readLength, std::span<std::uint8_t> destination)
{
    std::unique_ptr<HidInterfaceList> interfaces = bus.presentInterfaces();
    if (!interfaces) return api_status::HidListRefused;

    // The loop has no condition; it leaves only through End or a return after the first match.
    for (std::size_t index = device.startIndex;; ++index) {
        std::unique_ptr<HidDevice> candidate;
        switch (interfaces->open(index, candidate)) {
        case HidInterfaceList::Entry::End:
            return api_status::HidReaderMissing;
        case HidInterfaceList::Entry::Skipped:
            continue;
        case HidInterfaceList::Entry::Opened:
            break;
        }
        std::optional<HidAttributes> ids = candidate->attributes();
        if (!ids || ids->vendorId != device.vendorId || ids->productId != device.productId) {
            continue;  // closed as `candidate` goes
        }
        // The first match is the reader; later interfaces are not looked at.
        device.handle = std::move(candidate);
        int result = HidWriteReport(device, *device.handle, reservedWord, frameLength, frame);
        if (result == 0) result = HidReadReport(device, *device.handle, readLength, destination);
        // Resetting closes the reader on success and failure alike, so nothing stays open between
        // exchanges.
        device.handle.reset();
        return result;
    }
}

LinkReply HidLink::exchange(std::uint8_t address, std::span<const std::uint8_t> request, Timing)
{
    // LEN counts the request bytes; the frame must fit the 248 frame bytes of one report.
    if (request.empty() || request.size() > kHidMaxLen) return LinkReply::failed(api_status::OutOfRange);

    // Both areas are cleared so bytes of an earlier, longer exchange cannot pass as part of this
    // one.
    frameBuffer_.fill(0);
    replyArea_.fill(0);

    FrameWriter writer(frameBuffer_, Carrier::Usb);
    writer.begin(address);
    writer.put(static_cast<std::uint8_t>(request.size()));
    writer.put(request);
    writer.finish();

    HidReaderDevice device;
    // The reply's length is known only from its LEN, so all 248 frame bytes are asked for and the
    // finished frame's size goes as the frame length.
    int transfer = HidTransfer(bus_, device, 0, static_cast<std::uint16_t>(writer.size()),
                               frameBuffer_, kHidFrameBytes, replyArea_);
    if (transfer != 0) return LinkReply::failed(transfer);

    std::span<const std::uint8_t> reply(replyArea_.data(), kHidFrameBytes);
    switch (checkHidReply(reply)) {
    case HidReplyCheck::FrameError: return LinkReply::failed(api_status::FrameError);
    case HidReplyCheck::BccError: return LinkReply::failed(api_status::BccError);
    case HidReplyCheck::Ok: break;
    }
    // checkHidReply has passed, so LEN is 1 to 243 and the slice of LEN plus the frame overhead is
    // taken from the bytes just read.
    return LinkReply::received(reply.first(reply[frame_pos::Len] + kFrameOverhead));
}

}  // namespace reader::transport
