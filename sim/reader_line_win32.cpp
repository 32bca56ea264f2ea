// The reader's serial line on Windows.
#include "sim/control_commands.h"

#include <cstdio>

namespace sim {

std::unique_ptr<ReaderLine> openReaderLine(VirtualReader&)
{
    std::fprintf(stderr, "virtual reader: no serial line on this platform\n");
    return nullptr;
}

}  // namespace sim
