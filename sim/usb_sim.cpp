// The virtual reader built as the `usb` library (usb.so, usb.dll): hidWriteData exchanges
// the frame with one VirtualReader per process and keeps the reply, hidReadData hands it out,
// and simUsbControl lets tests script the reader and read what it received (see
// sim/README.md).
#include "sim/usb_sim.h"

#include "sim/entry_point.h"
#include "sim/field_description.h"
#include "sim/reader_control.h"
#include "sim/reader_line.h"
#include "sim/virtual_reader.h"

#include "protocol/frame.h"
#include "usb.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#define SIM_USB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The usb library's own faults: what its next write or read does instead of the exchange.
struct UsbFaults {
    bool shortWrite = false;               // the next write accepts one byte fewer, exchanges nothing
    bool readNothing = false;              // the next read writes nothing
    std::optional<std::size_t> readShort;  // the next read writes only this many bytes
};

struct UsbState {
    std::mutex mutex;
    bool started = false;                        // READER_SIM_FIELD read
    std::unique_ptr<sim::VirtualReader> reader;  // none when READER_SIM_FIELD is malformed
    sim::Bytes reply;                            // waiting for hidReadData
    UsbFaults faults;
    // The same reader's serial line, opened on request; declared after the reader so that it
    // stops before the reader goes.
    std::unique_ptr<sim::ReaderLine> line;
};

void startReader(UsbState& s)
{
    s.reader = sim::readerFromEnvironment((std::string(sim::kUsbLibraryName) + " (virtual reader)").c_str());
    s.started = true;
}

UsbState& state()
{
    static UsbState s;
    static std::once_flag pinned;
    std::call_once(pinned, sim::keepUsbLibraryLoaded);
    return s;
}

// Nothing while READER_SIM_FIELD is malformed.
sim::VirtualReader* readerOf(UsbState& s)
{
    if (!s.started) startReader(s);
    return s.reader.get();
}

// The control commands of the usb library itself, beside the reader's own: its faults and
// the reader's serial line. They run with the state's lock held.
constexpr sim::ControlCommand kUsbCommands[] = {
    {.words = "script shortwrite",
     .run = [](sim::ControlCall&) -> sim::ControlAnswer { return state().faults.shortWrite = true, ""; }},
    {.words = "script readnothing",
     .run = [](sim::ControlCall&) -> sim::ControlAnswer { return state().faults.readNothing = true, ""; }},
    {.words = "script shortread", .argument = sim::ControlArgument::Count, .largest = reader::kHidFrameBytes,
     .run = [](sim::ControlCall& c) -> sim::ControlAnswer { return state().faults.readShort = c.count, ""; }},
    {.words = "serial open", .run = [](sim::ControlCall& c) -> sim::ControlAnswer {
         std::unique_ptr<sim::ReaderLine>& line = state().line;
         if (!line) line = sim::openReaderLine(c.reader);
         if (!line) return std::nullopt;
         return line->portName();
     }},
    {.words = "serial send", .argument = sim::ControlArgument::Hex, .run = [](sim::ControlCall& c) -> sim::ControlAnswer {
         if (!state().line) return std::nullopt;
         c.reader.sendUnasked(c.bytes);
         return "";
     }},
};

// The answer text of one command, or nothing for an unknown or malformed command.
std::optional<std::string> control(UsbState& s, std::string_view command)
{
    if (command == "reset") {  // the one command that needs no reader
        s.line.reset();  // it serves the reader being replaced
        startReader(s);
        s.reply.clear();
        s.faults = {};
        return "";
    }
    sim::VirtualReader* reader = readerOf(s);
    if (!reader) return std::nullopt;
    return sim::runControl(kUsbCommands, *reader, command);
}

}  // namespace

SIM_USB_EXPORT int USB_CALL hidWriteData(int device, int count, unsigned char* bytes)
{
    (void)device;
    return sim::guardedEntry([&] {
        if (count < 0 || (count > 0 && !bytes)) return 0;
        // Like our usb library: one feature report carries at most 248 frame bytes.
        if (static_cast<std::size_t>(count) > reader::kHidFrameBytes) return 0;
        UsbState& s = state();
        std::unique_lock lock(s.mutex);
        if (s.faults.shortWrite) {
            s.faults.shortWrite = false;
            return count > 0 ? count - 1 : 0;
        }
        sim::VirtualReader* reader = readerOf(s);
        if (!reader) return 0;  // no reader, as with none attached
        sim::Reply reply = reader->exchange(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(count)));
        s.reply = reply.bytes;
        lock.unlock();
        if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
        return count;
    }, 0);
}

SIM_USB_EXPORT int USB_CALL hidReadData(int device, int count, unsigned char* buffer)
{
    (void)device;
    return sim::guardedEntry([&] {
        UsbState& s = state();
        std::lock_guard lock(s.mutex);
        sim::Bytes reply = std::exchange(s.reply, {});
        std::optional<std::size_t> cut = std::exchange(s.faults.readShort, std::nullopt);
        if (std::exchange(s.faults.readNothing, false) || count <= 0 || !buffer) return 0;
        std::size_t n = std::min({reply.size(), static_cast<std::size_t>(count), cut.value_or(reply.size())});
        std::copy_n(reply.begin(), n, buffer);
        return static_cast<int>(n);
    }, 0);
}

SIM_USB_EXPORT int simUsbControl(const char* command, char* out, int outSize)
{
    return sim::guardedEntry([&] {
        if (!command) return -1;
        UsbState& s = state();
        std::optional<std::string> answer;
        {
            std::lock_guard lock(s.mutex);
            answer = control(s, command);
        }
        return sim::handOutControlAnswer(answer, out, outSize);
    }, -1);
}
