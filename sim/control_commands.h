// The test control commands of the virtual reader (simUsbControl's table, sim/README.md): one
// command text, run against a reader and whatever else its front end offers, gives the answer
// text. Any front end with a control entry point of its own can run the same table.
#pragma once

#include "sim/virtual_reader.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The reader's serial line as a program opens it. The platform's file makes it: a pty on
// POSIX (reader_line_posix.cpp), a COM port on Windows (reader_line_win32.cpp).
class ReaderLine {
public:
    virtual ~ReaderLine() = default;
    virtual std::string portName() const = 0;  // what the program opens as its serial port
};

// The line of `reader`, or null (with a message on stderr) where none can be opened.
std::unique_ptr<ReaderLine> openReaderLine(VirtualReader& reader);

// The usb library's own faults: what its next write or read does instead of the exchange.
struct UsbFaults {
    bool shortWrite = false;               // the next write accepts one byte fewer, exchanges nothing
    bool readNothing = false;              // the next read writes nothing
    std::optional<std::size_t> readShort;  // the next read writes only this many bytes
};

// What a command acts on. A front end without usb faults or a serial line leaves them null:
// their commands are then refused.
struct ControlTarget {
    VirtualReader& reader;
    UsbFaults* usb = nullptr;
    std::unique_ptr<ReaderLine>* line = nullptr;  // opened by "serial open", kept by the front end
};

// The answer text of one command, or nothing for an unknown or malformed command, which
// changes nothing. "reset" is not among them: it replaces the reader, which the front end owns.
std::optional<std::string> runControlCommand(const ControlTarget& target, std::string_view command);

}  // namespace sim
