// The simulated usb.dll under wine, loaded by name as the USB build and the desk tools load
// `usb`: it stays loaded when they free it, takes hidWriteData and hidReadData with the
// calling convention of usb.h, and gives the reader's serial line as a COM port.
#include "tests/support/bytes.h"
#include "tests/support/sim_usb_control.h"
#include "transport/serial/serial_port.h"
#include "transport/usb_loader/dynamic_library.h"
#include "usb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using test_support::Bytes;
using test_support::hex;
using test_support::hexOf;
namespace port = reader::transport::serial_port;

class UsbDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        load();
        control("reset");
    }
    void load()
    {
        library.emplace(reader::transport::loadUsbLibrary());
        ASSERT_TRUE(library->loaded());
        write = reinterpret_cast<hidWriteDataProc>(library->procedure("hidWriteData"));
        read = reinterpret_cast<hidReadDataProc>(library->procedure("hidReadData"));
        ASSERT_TRUE(write && read);
    }
    std::string control(const std::string& command)
    {
        return test_support::simUsbControlAt(library->procedure("simUsbControl"), command);
    }
    Bytes exchange(Bytes frame)
    {
        if (write(0, static_cast<int>(frame.size()), frame.data()) != static_cast<int>(frame.size())) return {};
        unsigned char buffer[248] = {};
        int n = read(0, sizeof buffer, buffer);
        return Bytes(buffer, buffer + (n > 0 ? n : 0));
    }

    std::optional<reader::transport::LoadedLibrary> library;
    hidWriteDataProc write = nullptr;
    hidReadDataProc read = nullptr;
};

// The USB build frees `usb` after every exchange: the reader and its script live on.
TEST_F(UsbDll, ReaderOutlivesFreeingTheLibrary)
{
    const char* failures[][2] = {{"80", "AA0002018083BB"}, {"81", "AA0002018182BB"}, {"82", "AA0002018281BB"}};
    for (const auto& [code, reply] : failures) {
        control(std::string("script failure ") + code);
        library.reset();
        ASSERT_NO_FATAL_FAILURE(load());
        EXPECT_EQ(hexOf(exchange(hex("AA 00 01 83 82 BB"))), reply);
    }
    EXPECT_EQ(control("requests"), "AA00018382BB\nAA00018382BB\nAA00018382BB");
}

// Bytes read from the program's end of the line until `count` came or a generous deadline
// passed (a stuck line, not a measurement).
Bytes receive(int handle, std::size_t count)
{
    Bytes got;
    const std::uint32_t start = port::tickMs();
    while (got.size() < count && port::tickMs() - start < 5000) {
        std::uint8_t buffer[64];
        const long queued = port::queuedInput(handle);
        if (queued <= 0) {
            port::sleepMs(5);
            continue;
        }
        const std::size_t n = port::read(handle, std::span(buffer).first(std::min<std::size_t>(sizeof buffer, queued)));
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

// The workbench's serial panel opens the line's other end while its commands go through usb.
TEST_F(UsbDll, SerialLineIsTheSecondOfAPairOfComPorts)
{
    const char* pair = std::getenv("READER_SIM_COM_PORTS");
    ASSERT_TRUE(pair && *pair) << "READER_SIM_COM_PORTS names no pair: run the suite through wine_suite_run.sh";
    const std::string name = control("serial open");
    EXPECT_EQ(" " + name, std::string(pair).substr(std::string(pair).find(' ')));
    const port::OpenResult opened = port::open(name.c_str(), 9600);
    ASSERT_NE(opened.handle, 0) << name << ": error " << opened.systemError;

    // A frame on the line, addressed to the reader, answered on the line.
    const Bytes request = test_support::serialFrame(0x00, 0x83);
    port::write(opened.handle, request);
    EXPECT_EQ(hexOf(receive(opened.handle, 15)), "02000A000010203040506070808A03");
    // Active reading switched on through usb: the card already there, then one placed later.
    EXPECT_EQ(exchange(hex("AA 00 02 0F 01 0C BB")), hex("AA 00 01 00 01 BB"));
    EXPECT_EQ(hexOf(receive(opened.handle, 6)), "0201A1B2C3D4");
    control("field add typeb-plain 41300A10");
    EXPECT_EQ(hexOf(receive(opened.handle, 6)), "020341300A10");
    control("serial send 7F 02 05");
    EXPECT_EQ(hexOf(receive(opened.handle, 3)), "7F0205");
    EXPECT_EQ(control("requests"), hexOf(request) + "\nAA00020F010CBB");
    port::close(opened.handle);
}

}  // namespace
