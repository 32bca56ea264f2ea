// The platform's HID bus replaced by one virtual reader, for test builds of a library that
// should reach a reader without hardware: link this instead of the system bus. The reader
// holds the default field, or the cards that READER_SIM_FIELD names; a malformed value
// leaves the bus without a reader.
#include "sim/hidbus/hid_test_bus.h"

namespace reader::transport {

HidBus& systemHidBus()
{
    static sim::EnvironmentBus simulated("HID bus (virtual reader)");
    return simulated.bus;
}

}  // namespace reader::transport
