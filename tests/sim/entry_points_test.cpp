// The C entry points of the simulated libraries seen from a C caller: nothing thrown inside
// gets out, even when memory runs out; and a malformed READER_SIM_FIELD leaves the HID front
// ends without a reader, with the message that says what is wrong.
#include "sim_test_support.h"

#include "transport/hid/hid_bus.h"
#include "transport/hid/hid_link.h"

#include <gtest/gtest.h>

#include <hidapi.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>

namespace {

// While set, every operator new of the process fails (the libraries loaded here included).
std::atomic<bool> outOfMemory{false};

}  // namespace

// Out of line, so that the compiler pairs malloc and free itself and sees no mismatch.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return outOfMemory ? nullptr : std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new(std::size_t size)
{
    void* p = operator new(size, std::nothrow);
    if (!p) throw std::bad_alloc();
    return p;
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace simtest;

namespace {

// Runs a call with no memory to be had; `threw` tells whether an exception came out of it.
template <class Call>
auto withoutMemory(Call call, bool& threw)
{
    struct Restore {
        ~Restore() { outOfMemory = false; }
    } restore;
    threw = false;
    decltype(call()) result{};
    outOfMemory = true;
    try {
        result = call();
    } catch (...) {
        threw = true;
    }
    return result;
}

namespace report = reader::transport::hid_report;
using Report = std::array<unsigned char, report::Size>;

// The output report that carries a request frame.
Report outputReport(const Bytes& frame)
{
    Report out{report::OutputId};
    out[report::FrameLength] = static_cast<unsigned char>(frame.size());
    std::copy(frame.begin(), frame.end(), out.begin() + report::Frame);
    return out;
}

template <class Fn>
Fn symbol(void* library, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(library, name));
}

TEST(EntryPoints, UsbLibraryFailsInsteadOfThrowingWhenMemoryRunsOut)
{
    void* usb = dlopen(SIM_USB_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(usb, nullptr) << dlerror();
    auto write = symbol<int (*)(int, int, unsigned char*)>(usb, "hidWriteData");
    auto read = symbol<int (*)(int, int, unsigned char*)>(usb, "hidReadData");
    auto control = symbol<int (*)(const char*, char*, int)>(usb, "simUsbControl");
    ASSERT_TRUE(write && read && control);
    char out[64];
    ASSERT_EQ(control("reset", out, sizeof out), 0);

    Bytes frame = usbFrame(0x83);
    unsigned char reply[248];
    bool threw = false;
    EXPECT_EQ(withoutMemory([&] { return write(0, static_cast<int>(frame.size()), frame.data()); }, threw), 0);
    EXPECT_FALSE(threw);
    EXPECT_EQ(withoutMemory([&] { return read(0, sizeof reply, reply); }, threw), 0);
    EXPECT_FALSE(threw);
    EXPECT_EQ(withoutMemory([&] { return control("field add classic1k 11223344", out, sizeof out); }, threw), -1);
    EXPECT_FALSE(threw);

    // The reader is still there and answers.
    ASSERT_EQ(write(0, static_cast<int>(frame.size()), frame.data()), static_cast<int>(frame.size()));
    EXPECT_EQ(read(0, sizeof reply, reply), 15);
}

TEST(EntryPoints, HidapiStandInFailsInsteadOfThrowingWhenMemoryRunsOut)
{
    void* hidapi = dlopen(SIM_HIDAPI_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(hidapi, nullptr) << dlerror();
    auto enumerate = symbol<decltype(&hid_enumerate)>(hidapi, "hid_enumerate");
    auto freeEnumeration = symbol<decltype(&hid_free_enumeration)>(hidapi, "hid_free_enumeration");
    auto openPath = symbol<decltype(&hid_open_path)>(hidapi, "hid_open_path");
    auto close = symbol<decltype(&hid_close)>(hidapi, "hid_close");
    auto send = symbol<decltype(&hid_send_feature_report)>(hidapi, "hid_send_feature_report");
    auto get = symbol<decltype(&hid_get_feature_report)>(hidapi, "hid_get_feature_report");
    ASSERT_TRUE(enumerate && freeEnumeration && openPath && close && send && get);

    // The first call builds the reader.
    bool threw = false;
    EXPECT_EQ(withoutMemory([&] { return enumerate(0, 0); }, threw), nullptr);
    EXPECT_FALSE(threw);
    hid_device_info* list = enumerate(0, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(withoutMemory([&] { return openPath(list->path); }, threw), nullptr);
    EXPECT_FALSE(threw);

    hid_device* device = openPath(list->path);
    freeEnumeration(list);
    ASSERT_NE(device, nullptr);
    Report out = outputReport(usbFrame(0x83));
    Report in{report::InputId};
    EXPECT_EQ(withoutMemory([&] { return send(device, out.data(), out.size()); }, threw), -1);
    EXPECT_FALSE(threw);
    EXPECT_EQ(withoutMemory([&] { return get(device, in.data(), in.size()); }, threw), -1);
    EXPECT_FALSE(threw);

    // Still answering.
    EXPECT_EQ(send(device, out.data(), out.size()), static_cast<int>(report::Size));
    EXPECT_EQ(get(device, in.data(), in.size()), static_cast<int>(report::Size));
    EXPECT_EQ(hexOf(in.data() + report::Frame, 15), "AA000A000010203040506070808ABB");
    close(device);
}

// Each HID front end reads READER_SIM_FIELD once per process: every case runs in a fresh one
// and ends it with 0 when it saw what it should.
class MalformedField : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    static constexpr char kField[] = "classic1k A1B2C3D4; classic1k 0102";
    static constexpr char kProblem[] =
        ": READER_SIM_FIELD: card \"classic1k 0102\": classic1k takes a 4-byte serial number \\(8 hex digits\\), "
        "not 2 bytes\nexpected \"empty\" or cards separated by ';'";

    static int hidapiListsNothing(const char* field)
    {
        setenv("READER_SIM_FIELD", field, 1);
        void* hidapi = dlopen(SIM_HIDAPI_PATH, RTLD_NOW | RTLD_LOCAL);
        auto enumerate = hidapi ? symbol<decltype(&hid_enumerate)>(hidapi, "hid_enumerate") : nullptr;
        return enumerate && enumerate(0, 0) == nullptr ? 0 : 1;
    }

    // The system bus's first interface: none (End), or a reader whose answer to an
    // Ultralight request is `reply`.
    static int systemBusAnswers(const char* field, const std::string& reply)
    {
        setenv("READER_SIM_FIELD", field, 1);
        auto list = reader::transport::systemHidBus().presentInterfaces();
        std::unique_ptr<reader::transport::HidDevice> device;
        if (!list) return 1;
        auto entry = list->open(0, device);
        if (reply.empty()) return entry == reader::transport::HidInterfaceList::Entry::End ? 0 : 2;
        if (entry != reader::transport::HidInterfaceList::Entry::Opened) return 3;
        Report out = outputReport(usbFrame(0xE3, hex("01")));
        Report in{report::InputId};
        if (!device->setFeature(out).ok || !device->getFeature(in).ok) return 4;
        return hexOf(in.data() + report::Frame, reply.size() / 2) == reply ? 0 : 5;
    }
};

TEST_F(MalformedField, HidapiStandInListsNoDevice)
{
    EXPECT_EXIT(std::exit(hidapiListsNothing(kField)), ::testing::ExitedWithCode(0),
                std::string("hidapi \\(virtual reader\\)") + kProblem);
}

TEST_F(MalformedField, SystemHidBusListsNoReader)
{
    EXPECT_EXIT(std::exit(systemBusAnswers(kField, "")), ::testing::ExitedWithCode(0),
                std::string("HID bus \\(virtual reader\\)") + kProblem);
    // A well-formed one still places its cards.
    const std::string uid = hexOf(usbFrame(0x00, hex("04112233445566")));
    EXPECT_EXIT(std::exit(systemBusAnswers("ultralight 04112233445566", uid)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
