// The reader's serial line on Windows: one end of a pair of COM ports joined like a null-modem
// cable (com0com on Windows; under wine, two ptys joined by the test runner). READER_SIM_COM_PORTS
// names them, "<reader's end> <program's end>"; the reader serves the first, the program opens
// the second.
#include "sim/reader_line.h"
#include "sim/line_peer.h"

#include "transport/serial/serial_port.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace sim {

namespace {

namespace port = reader::transport::serial_port;

// Input is polled: a synchronous comm handle cannot wait for bytes and for a stop at once.
constexpr std::chrono::milliseconds kPollStep{5};

class ComPortLine : public ReaderLine, LinePeer {
public:
    ComPortLine(VirtualReader& reader, int handle, std::string programEnd)
        : LinePeer(reader), handle_(handle), programEnd_(std::move(programEnd))
    {
        thread_ = std::thread([this] { serve(stop_); });
    }
    ~ComPortLine() override
    {
        stop_ = true;
        thread_.join();
        port::close(handle_);
    }
    std::string portName() const override { return programEnd_; }

private:
    std::size_t readSome(std::span<std::uint8_t> out, std::chrono::milliseconds wait) override
    {
        for (auto waited = std::chrono::milliseconds(0);; waited += kPollStep) {
            const long queued = port::queuedInput(handle_);
            if (queued > 0) return port::read(handle_, out.first(std::min(out.size(), static_cast<std::size_t>(queued))));
            if (stop_ || queued < 0 || waited >= wait) return 0;
            port::sleepMs(static_cast<std::uint32_t>(kPollStep.count()));
        }
    }
    bool writeAll(std::span<const std::uint8_t> bytes) override
    {
        if (stop_) return false;
        port::write(handle_, bytes);
        return true;
    }
    bool sleepFor(std::chrono::milliseconds time) override
    {
        for (auto slept = std::chrono::milliseconds(0); slept < time && !stop_; slept += kPollStep)
            port::sleepMs(static_cast<std::uint32_t>(std::min(kPollStep, time - slept).count()));
        return !stop_;
    }

    int handle_;
    std::string programEnd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<ReaderLine> openReaderLine(VirtualReader& reader)
{
    const char* ports = std::getenv("READER_SIM_COM_PORTS");
    std::istringstream names(ports ? ports : "");
    std::string readerEnd, programEnd;
    if (!(names >> readerEnd >> programEnd)) {
        std::fprintf(stderr, "virtual reader: no serial line: READER_SIM_COM_PORTS names no pair of COM ports "
                             "(\"<reader's end> <program's end>\")\n");
        return nullptr;
    }
    const port::OpenResult opened = port::open(readerEnd.c_str(), 9600);
    if (opened.handle == 0) {
        std::fprintf(stderr, "virtual reader: no serial line: %s does not open (error %ld)\n", readerEnd.c_str(),
                     opened.systemError);
        return nullptr;
    }
    return std::make_unique<ComPortLine>(reader, opened.handle, programEnd);
}

}  // namespace sim
