// The platform's HID bus replaced by one virtual reader, for test builds of a library that
// should reach a reader without hardware: link this instead of the system bus. The reader
// holds the default field, or the cards that READER_SIM_FIELD names.
#include "sim/field_spec.h"
#include "sim/hidbus/hid_test_bus.h"

namespace reader::hid {

HidBus& systemHidBus()
{
    static std::unique_ptr<sim::VirtualReader> reader = sim::readerWithFieldSetting();
    static sim::HidTestBus bus;
    static const bool attached = (bus.addReader(*reader), true);
    (void)attached;
    return bus;
}

}  // namespace reader::hid
