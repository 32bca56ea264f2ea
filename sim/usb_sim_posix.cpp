// The virtual reader built as the `usb` library (usb.so): hidWriteData exchanges the frame
// with one VirtualReader per process and keeps the reply, hidReadData hands it out, and
// simUsbControl lets tests script the reader and read what it received (see sim/README.md).
#include "sim/field_spec.h"
#include "sim/virtual_reader.h"

#include "protocol/hex_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#define SIM_USB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct UsbState {
    std::mutex mutex;
    std::unique_ptr<sim::VirtualReader> reader;
    sim::Bytes reply;           // waiting for hidReadData
    bool shortWrite = false;    // the next write accepts one byte fewer and exchanges nothing
    bool readNothing = false;   // the next read writes nothing
};

// A fresh reader whose field READER_SIM_FIELD may replace.
std::unique_ptr<sim::VirtualReader> freshReader()
{
    auto reader = std::make_unique<sim::VirtualReader>();
    const char* field = std::getenv("READER_SIM_FIELD");
    if (field && *field) {
        if (auto cards = sim::parseField(field)) {
            reader->clearField();
            for (auto& card : *cards) reader->addCard(std::move(card));
        }
    }
    return reader;
}

UsbState& state()
{
    static UsbState s;
    return s;
}

sim::VirtualReader& readerOf(UsbState& s)
{
    if (!s.reader) s.reader = freshReader();
    return *s.reader;
}

bool startsWith(std::string_view text, std::string_view word, std::string_view& rest)
{
    if (text.substr(0, word.size()) != word) return false;
    rest = text.substr(word.size());
    if (!rest.empty() && rest.front() != ' ') return false;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return true;
}

std::optional<sim::Bytes> hexArgument(std::string_view text)
{
    std::string digits = reader::keepHexDigits(text);
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    return reader::hexPairsToBytes(digits);
}

std::optional<std::uint8_t> byteArgument(std::string_view text)
{
    auto bytes = hexArgument(text);
    if (!bytes || bytes->size() != 1) return std::nullopt;
    return (*bytes)[0];
}

// The answer text of one command, or nothing for an unknown or malformed command.
std::optional<std::string> control(UsbState& s, std::string_view command)
{
    if (command == "reset") {
        s.reader = freshReader();
        s.reply.clear();
        s.shortWrite = s.readNothing = false;
        return "";
    }
    sim::VirtualReader& r = readerOf(s);  // after a reset, which replaces the reader
    std::string_view arg;
    if (command == "field empty") {
        r.clearField();
        return "";
    }
    if (startsWith(command, "field add", arg)) {
        auto card = sim::makeCard(arg);
        if (!card) return std::nullopt;
        r.addCard(std::move(card));
        return "";
    }
    if (command == "requests") {
        std::string text;
        for (const auto& request : r.requests()) text += reader::bytesToHex(request) + "\n";
        if (!text.empty()) text.pop_back();
        return text;
    }
    if (command == "requests clear") {
        r.clearRequests();
        return "";
    }
    if (command == "last reply") return reader::bytesToHex(r.lastReply());
    if (command == "script noreply") return r.scriptNoReply(), "";
    if (command == "script wrongbcc") return r.scriptWrongBcc(), "";
    if (command == "script shortwrite") return s.shortWrite = true, "";
    if (command == "script readnothing") return s.readNothing = true, "";
    if (command == "script clear") return r.clearScript(), "";
    if (startsWith(command, "script reply", arg)) {
        auto bytes = hexArgument(arg);
        if (!bytes) return std::nullopt;
        r.scriptReply(*bytes);
        return "";
    }
    if (startsWith(command, "script foreign", arg)) {
        auto b = byteArgument(arg);
        if (!b) return std::nullopt;
        r.scriptForeignAddress(*b);
        return "";
    }
    if (startsWith(command, "script failure", arg)) {
        auto b = byteArgument(arg);
        if (!b) return std::nullopt;
        r.scriptFailure(*b);
        return "";
    }
    if (startsWith(command, "script status", arg)) {
        auto b = byteArgument(arg);
        if (!b) return std::nullopt;
        r.scriptStatus(*b);
        return "";
    }
    if (startsWith(command, "script toolong", arg)) {
        std::size_t n = 0;
        auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
        if (ec != std::errc() || end != arg.data() + arg.size() || n > 65536) return std::nullopt;
        r.scriptTooLong(n);
        return "";
    }
    return std::nullopt;
}

}  // namespace

SIM_USB_EXPORT int hidWriteData(int device, int count, unsigned char* bytes)
{
    (void)device;
    if (count < 0 || (count > 0 && !bytes)) return 0;
    UsbState& s = state();
    std::unique_lock lock(s.mutex);
    if (s.shortWrite) {
        s.shortWrite = false;
        return count > 0 ? count - 1 : 0;
    }
    sim::Reply reply = readerOf(s).exchange(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(count)));
    s.reply = reply.bytes;
    lock.unlock();
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    return count;
}

SIM_USB_EXPORT int hidReadData(int device, int count, unsigned char* buffer)
{
    (void)device;
    UsbState& s = state();
    std::lock_guard lock(s.mutex);
    sim::Bytes reply = std::exchange(s.reply, {});
    if (std::exchange(s.readNothing, false) || count <= 0 || !buffer) return 0;
    std::size_t n = std::min(reply.size(), static_cast<std::size_t>(count));
    std::copy_n(reply.begin(), n, buffer);
    return static_cast<int>(n);
}

SIM_USB_EXPORT int simUsbControl(const char* command, char* out, int outSize)
{
    if (!command) return -1;
    UsbState& s = state();
    std::optional<std::string> answer;
    try {
        std::lock_guard lock(s.mutex);
        answer = control(s, command);
    } catch (...) {
        return -1;
    }
    if (!answer) return -1;
    if (!out || outSize <= 0) return 0;
    std::size_t n = std::min(answer->size(), static_cast<std::size_t>(outSize - 1));
    std::memcpy(out, answer->data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}
