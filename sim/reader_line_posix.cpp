// The reader's serial line on POSIX: a pty.
#include "sim/reader_line.h"
#include "sim/pty_peer.h"

namespace sim {

namespace {

class PtyLine : public ReaderLine {
public:
    explicit PtyLine(VirtualReader& reader) : peer_(reader) {}
    std::string portName() const override { return peer_.slavePath(); }

private:
    PtyPeer peer_;
};

}  // namespace

std::unique_ptr<ReaderLine> openReaderLine(VirtualReader& reader) { return std::make_unique<PtyLine>(reader); }

}  // namespace sim
