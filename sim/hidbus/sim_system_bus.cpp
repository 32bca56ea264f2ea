// The platform's HID bus replaced by one virtual reader, for test builds of a library that
// should reach a reader without hardware: link this instead of the system bus. The reader
// holds the default field, or the cards that READER_SIM_FIELD names.
#include "sim/field_description.h"
#include "sim/hidbus/hid_test_bus.h"

#include <cstdlib>

namespace reader::transport {

HidBus& systemHidBus()
{
    static sim::VirtualReader reader;
    static sim::HidTestBus bus;
    static const bool attached = [] {
        const char* field = std::getenv("READER_SIM_FIELD");
        if (field && *field) sim::placeField(reader, field);  // a malformed field leaves the default
        bus.addReader(reader);
        return true;
    }();
    (void)attached;
    return bus;
}

}  // namespace reader::transport
