// A HID bus for tests: a list of interfaces in a fixed order, among them readers whose
// feature reports are answered by a VirtualReader, devices of other ids and interfaces that
// cannot be opened. It records what the link did, so a test can see the reports sent and
// that every handle and list was released.
#pragma once

#include "sim/virtual_reader.h"
#include "transport/hid/hid_bus.h"
#include "transport/hid/hid_link.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

using Report = std::array<std::uint8_t, reader::transport::hid_report::Size>;

class HidTestBus final : public reader::transport::HidBus {
public:
    HidTestBus();
    ~HidTestBus() override;
    HidTestBus(const HidTestBus&) = delete;
    HidTestBus& operator=(const HidTestBus&) = delete;

    // Interfaces, in the order the bus lists them. Each returns its index.
    // A reader (the reader's own ids unless given) answered by `reader`.
    std::size_t addReader(VirtualReader& reader, std::uint16_t vendorId = reader::transport::kReaderVendorId,
                          std::uint16_t productId = reader::transport::kReaderProductId);
    // A HID device of other ids (a keyboard, a mouse) that answers no feature report.
    std::size_t addDevice(std::uint16_t vendorId, std::uint16_t productId);
    // An interface the system holds for itself: opening it fails.
    std::size_t addUnopenable(std::uint16_t vendorId = reader::transport::kReaderVendorId,
                              std::uint16_t productId = reader::transport::kReaderProductId);
    // An interface that opens but whose ids cannot be read.
    std::size_t addWithoutIds();

    // Failures for the next calls.
    void refuseList(bool refuse) { refuseList_ = refuse; }
    void failNextSetFeature(std::uint32_t error) { setFailure_ = error; }
    void failNextGetFeature(std::uint32_t error) { getFailure_ = error; }

    // What happened.
    const std::vector<Report>& outputReports() const { return outputReports_; }  // sent to readers
    const std::vector<Report>& inputRequests() const { return inputRequests_; }  // as handed to the fetch
    const std::vector<std::size_t>& opened() const { return opened_; }           // indexes, in order
    std::size_t openHandles() const { return openHandles_; }
    std::size_t openLists() const { return openLists_; }
    std::size_t listsTaken() const { return listsTaken_; }

    std::unique_ptr<reader::transport::HidInterfaceList> presentInterfaces() override;

private:
    enum class Kind { Reader, Other, Unopenable, NoIds };
    struct Interface {
        Kind kind;
        std::uint16_t vendorId;
        std::uint16_t productId;
        VirtualReader* reader;
        Bytes pendingReply;  // the reply to the last output report, until fetched
    };
    class List;
    class Device;
    friend class List;
    friend class Device;

    std::vector<Interface> interfaces_;
    bool refuseList_ = false;
    std::optional<std::uint32_t> setFailure_;
    std::optional<std::uint32_t> getFailure_;
    std::vector<Report> outputReports_;
    std::vector<Report> inputRequests_;
    std::vector<std::size_t> opened_;
    std::size_t openHandles_ = 0;
    std::size_t openLists_ = 0;
    std::size_t listsTaken_ = 0;
};

// The bus of a simulated HID library: one reader whose field READER_SIM_FIELD describes.
// A malformed value is reported on stderr for `who` and leaves the bus without a reader,
// as reader-sim refuses to start.
struct EnvironmentBus {
    explicit EnvironmentBus(const char* who);

    std::unique_ptr<VirtualReader> reader;  // before the bus, which answers with it
    HidTestBus bus;
};

}  // namespace sim
