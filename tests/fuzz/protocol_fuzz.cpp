// protocol/ under libFuzzer: the reply checks of every receiver on any bytes, frames built
// from any command and data, hexadecimal text both ways, and the small code sets.
#include "protocol/codes.h"
#include "protocol/frame.h"
#include "protocol/hex_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace reader;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stops the run with a message libFuzzer saves the input for.
#define REQUIRE(condition)                                                                     \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "protocol_fuzz: %s (line %d)\n", #condition, __LINE__);      \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// The LEN byte, or 0 when the bytes are too short to hold it, so that no check indexes past a
// short reply; a 0 here also fails the "LEN 01 or more" part below.
std::size_t lenOf(std::span<const std::uint8_t> b) { return b.size() > frame_pos::Len ? b[frame_pos::Len] : 0; }

// Whatever the bytes, no check reads outside them, and what each one accepts is a frame
// that its LEN covers.
void checkReplies(std::span<const std::uint8_t> received)
{
    // Computed once: every later acceptance, whether a USB frame or a HID check that is not
    // FrameError, must imply this same coverage.
    bool covers = replyCoversLen(received);
    REQUIRE(!covers || (lenOf(received) >= 1 && received.size() >= lenOf(received) + kFrameOverhead));

    // Its result is not judged; it runs so that any read outside the bytes stops the run.
    serialReplyPasses(received);

    // The data must be empty or a view starting at frame_pos::Data inside the received bytes and
    // ending within them.
    std::span<const std::uint8_t> data = replyData(received);
    REQUIRE(data.empty() || (data.data() == received.data() + frame_pos::Data &&
                             data.size() <= received.size() - frame_pos::Data));

    // A non-empty USB frame must be exactly the first LEN + kFrameOverhead bytes and end with the
    // USB end delimiter.
    std::span<const std::uint8_t> frame = usbReplyFrame(received);
    if (!frame.empty()) {
        REQUIRE(covers);
        REQUIRE(frame.data() == received.data());
        REQUIRE(frame.size() == lenOf(received) + kFrameOverhead);
        REQUIRE(frame.back() == kUsbDelimiters.end);
    }

    if (checkHidReply(received) != HidReplyCheck::FrameError) {
        REQUIRE(covers);
        REQUIRE(lenOf(received) <= kHidMaxLen);
    }
}

// A frame built from any command and data passes every receiver's check.
void checkBuiltFrame(FuzzedDataProvider& in)
{
    Carrier carrier = in.ConsumeBool() ? Carrier::Serial : Carrier::Usb;
    auto address = in.ConsumeIntegral<std::uint8_t>();
    auto command = in.ConsumeIntegral<std::uint8_t>();
    // Data and room each range over 0 to 300, so both the kMaxLen bound and an output buffer too
    // small for the frame are reached.
    Bytes data = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300));
    std::size_t room = in.ConsumeIntegralInRange<std::size_t>(0, 300);

    // Prefilled with EE so that any write past the returned size fails the check on the bytes
    // after the frame.
    Bytes out(room, 0xEE);
    auto size = buildFrame(carrier, address, command, data, out);
    // LEN counts the command byte plus the data: 10 data bytes give LEN 11, and the build must
    // succeed only if 11 <= kMaxLen and room >= 11 + kFrameOverhead.
    bool fits = data.size() + 1 <= kMaxLen && data.size() + 1 + kFrameOverhead <= room;
    REQUIRE(size.has_value() == fits);
    if (!size) return;
    REQUIRE(*size == data.size() + 1 + kFrameOverhead);
    REQUIRE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(*size), out.end(), [](auto b) { return b == 0xEE; }));

    std::span<const std::uint8_t> frame(out.data(), *size);
    REQUIRE(replyCoversLen(frame));
    // The check byte makes the XOR over everything between the first and last byte come to 00.
    REQUIRE(xorOf(frame.subspan(1, frame.size() - 2)) == 0x00);
    if (carrier == Carrier::Serial) {
        REQUIRE(serialReplyPasses(frame));
    } else {
        // Only frames that fit the HID frame area are tried there; the 01 fill makes the bytes
        // after the frame non-zero, so usbReplyFrame must still cut at the frame's own length.
        if (frame.size() <= kHidFrameBytes) {
            REQUIRE(checkHidReply(frame) == HidReplyCheck::Ok);
            Bytes buffer(kHidFrameBytes, 0x01);
            std::copy(frame.begin(), frame.end(), buffer.begin());
            REQUIRE(usbReplyFrame(buffer).size() == frame.size());
        }
    }
}

void checkHexText(FuzzedDataProvider& in)
{
    std::string text = in.ConsumeRandomLengthString(600);
    std::string digits = keepHexDigits(text);
    REQUIRE(std::all_of(digits.begin(), digits.end(), isHexDigit));

    Bytes small(in.ConsumeIntegralInRange<std::size_t>(0, 16), 0xEE);
    std::size_t written = hexPairsToBytes(text, small);
    // Writing into a small buffer stops at its size and at the number of whole digit pairs.
    REQUIRE(written <= small.size() && written <= digits.size() / 2);

    Bytes all = hexPairsToBytes(text);
    // One byte per pair of hex digits, an odd last digit dropped: three kept digits give one byte.
    REQUIRE(all.size() == digits.size() / 2);
    REQUIRE(hexPairsToBytes(bytesToHex(all)) == all);
}

void checkCodes(FuzzedDataProvider& in)
{
    auto byte = in.ConsumeIntegral<std::uint8_t>();
    int mode = in.ConsumeIntegral<int>();
    commandFamily(byte);
    REQUIRE(statusAsSigned(byte) >= -128 && statusAsSigned(byte) <= 127);
    auto request = requestCodeForMode(mode);
    // A request code must exist exactly when the mode's low byte is 0 or 1, so 256 must get one.
    REQUIRE(request.has_value() == (static_cast<std::uint8_t>(mode) <= 1));
    if (auto baud = baudForCode(byte)) {
        auto back = codeForBaud(*baud);
        REQUIRE(back && static_cast<std::uint8_t>(*back) == byte);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider in(bytes, size);
    // The first draw picks the check; 3 goes to the code sets.
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
        Bytes received = in.ConsumeRemainingBytes<std::uint8_t>();
        checkReplies(received);
        break;
    }
    case 1: checkBuiltFrame(in); break;
    case 2: checkHexText(in); break;
    default: checkCodes(in); break;
    }
    return 0;
}
