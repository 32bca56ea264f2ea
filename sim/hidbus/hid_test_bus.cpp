/*
 * Stands in for a HID bus in tests. Each presentInterfaces call hands out a List, and List::open
 * turns an interface index into a Device or reports it skipped or past the end. A Device routes
 * feature reports of reader interfaces to that interface's VirtualReader: setFeature runs the
 * exchange and parks the reply in pendingReply, and the next getFeature copies it out and clears
 * it, so a fetch must follow a send. Lists and devices bump open counters in their constructors
 * and drop them in their destructors, and they hold the bus by reference, so the bus must outlive
 * them.
 */
#include "sim/hidbus/hid_test_bus.h"

#include "sim/field_description.h"

#include "transport/hid/hid_link.h"

#include <algorithm>

namespace sim {

namespace {
constexpr std::uint32_t kInvalidFunction = 1;  // what a device without feature reports answers
using namespace reader::transport;
// Where the frame starts inside a feature report, and the most frame bytes the reader takes or
// gives back.
constexpr std::size_t kFrameAt = hid_report::Frame;
constexpr std::size_t kFrameBytes = reader::kHidFrameBytes;
}  // namespace

class HidTestBus::Device final : public reader::transport::HidDevice {
public:
    Device(HidTestBus& bus, std::size_t index) : bus_(bus), index_(index) { ++bus_.openHandles_; }
    ~Device() override { --bus_.openHandles_; }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::optional<reader::transport::HidAttributes> attributes() override
    {
        const Interface& entry = bus_.interfaces_[index_];
        if (entry.kind == Kind::NoIds) return std::nullopt;
        return reader::transport::HidAttributes{entry.vendorId, entry.productId};
    }

    reader::transport::HidIoResult setFeature(std::span<const std::uint8_t> report) override
    {
        using reader::transport::HidIoResult;
        Interface& entry = bus_.interfaces_[index_];
        // Interfaces added with addDevice or addWithoutIds open, but they fail every feature
        // report here, as does a report of the wrong size.
        if (entry.kind != Kind::Reader || report.size() != hid_report::Size) return HidIoResult::failure(kInvalidFunction);
        Report copy{};
        std::copy(report.begin(), report.end(), copy.begin());
        // The report is recorded before the injected failure is checked, so a failed send still
        // shows up in outputReports.
        bus_.outputReports_.push_back(copy);
        // The injected error is consumed, so only the next send fails and the one after it reaches
        // the reader again.
        if (bus_.setFailure_) {
            auto error = *bus_.setFailure_;
            bus_.setFailure_.reset();
            return HidIoResult::failure(error);
        }
        // The reader takes the frame length from bytes 6-7 and answers the frame.
        std::size_t length = std::min<std::size_t>(report[6] | (report[7] << 8), kFrameBytes);
        // The length is capped, so a length field of FF FF reads only kFrameBytes. With bytes 6-7
        // at 05 00, five frame bytes go to the reader. The reply replaces any reply not yet
        // fetched.
        entry.pendingReply = entry.reader->exchange(report.subspan(kFrameAt, length)).bytes;
        return HidIoResult::success();
    }

    reader::transport::HidIoResult getFeature(std::span<std::uint8_t> report) override
    {
        using reader::transport::HidIoResult;
        Interface& entry = bus_.interfaces_[index_];
        if (entry.kind != Kind::Reader || report.size() != hid_report::Size) return HidIoResult::failure(kInvalidFunction);
        Report asked{};
        std::copy(report.begin(), report.end(), asked.begin());
        // The buffer is recorded as the caller handed it, before it is overwritten below.
        bus_.inputRequests_.push_back(asked);
        if (bus_.getFailure_) {
            auto error = *bus_.getFailure_;
            bus_.getFailure_.reset();
            return HidIoResult::failure(error);
        }
        // Bytes 1 to 7 are the reader's own; fill them so the host visibly ignores them.
        std::fill(report.begin() + 1, report.begin() + kFrameAt, std::uint8_t{0x5A});
        // The frame area is zeroed before the reply is copied in. A shorter reply leaves trailing
        // zeros, a longer one is cut at kFrameBytes, and a second fetch without a send returns an
        // all-zero frame.
        std::fill(report.begin() + kFrameAt, report.end(), std::uint8_t{0});
        std::size_t count = std::min(entry.pendingReply.size(), kFrameBytes);
        std::copy_n(entry.pendingReply.begin(), count, report.begin() + kFrameAt);
        entry.pendingReply.clear();
        return HidIoResult::success();
    }

private:
    HidTestBus& bus_;
    std::size_t index_;
};

class HidTestBus::List final : public reader::transport::HidInterfaceList {
public:
    explicit List(HidTestBus& bus) : bus_(bus) { ++bus_.openLists_; }
    ~List() override { --bus_.openLists_; }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    Entry open(std::size_t index, std::unique_ptr<reader::transport::HidDevice>& device) override
    {
        // Indexes past the last interface end the walk. Unopenable ones are skipped and left out
        // of opened().
        if (index >= bus_.interfaces_.size()) return Entry::End;
        if (bus_.interfaces_[index].kind == Kind::Unopenable) return Entry::Skipped;
        bus_.opened_.push_back(index);
        device = std::make_unique<Device>(bus_, index);
        return Entry::Opened;
    }

private:
    HidTestBus& bus_;
};

HidTestBus::HidTestBus() = default;
HidTestBus::~HidTestBus() = default;

std::size_t HidTestBus::addReader(VirtualReader& reader, std::uint16_t vendorId, std::uint16_t productId)
{
    // Interfaces are kept by value in a vector and devices hold only their index, so interfaces
    // added after a device was opened do not leave it pointing at a moved entry.
    interfaces_.push_back({Kind::Reader, vendorId, productId, &reader, {}});
    return interfaces_.size() - 1;
}

std::size_t HidTestBus::addDevice(std::uint16_t vendorId, std::uint16_t productId)
{
    interfaces_.push_back({Kind::Other, vendorId, productId, nullptr, {}});
    return interfaces_.size() - 1;
}

std::size_t HidTestBus::addUnopenable(std::uint16_t vendorId, std::uint16_t productId)
{
    interfaces_.push_back({Kind::Unopenable, vendorId, productId, nullptr, {}});
    return interfaces_.size() - 1;
}

std::size_t HidTestBus::addWithoutIds()
{
    interfaces_.push_back({Kind::NoIds, 0, 0, nullptr, {}});
    return interfaces_.size() - 1;
}

std::unique_ptr<reader::transport::HidInterfaceList> HidTestBus::presentInterfaces()
{
    // Unlike the feature failures, the refusal holds until refuseList(false). listsTaken counts
    // only lists actually handed out.
    if (refuseList_) return nullptr;
    ++listsTaken_;
    return std::make_unique<List>(*this);
}

EnvironmentBus::EnvironmentBus(const char* who) : reader(readerFromEnvironment(who))
{
    // A malformed READER_SIM_FIELD leaves reader empty, and the bus then lists no interface at
    // all.
    if (reader) bus.addReader(*reader);
}

}  // namespace sim
