// The reader's serial line as a program opens it. The platform's file makes it: a pty on
// POSIX (reader_line_posix.cpp), a COM port on Windows (reader_line_win32.cpp).
#pragma once

#include "sim/virtual_reader.h"

#include <memory>
#include <string>

namespace sim {

class ReaderLine {
public:
    virtual ~ReaderLine() = default;
    virtual std::string portName() const = 0;  // what the program opens as its serial port
};

// The line of `reader`, or null (with a message on stderr) where none can be opened.
std::unique_ptr<ReaderLine> openReaderLine(VirtualReader& reader);

}  // namespace sim
