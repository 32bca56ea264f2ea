// hid.dll for tests, never shipped: the HID class driver's calls that the project's DLLs
// make, answered by the interfaces of a HID test bus with the virtual reader among them, and
// simHidControl, with which tests script that reader and the devices.
//
// Each interface is a file that this DLL makes in a folder of its own under the temporary
// folder: its path is the device path that setupapi.dll lists, kernel32's CreateFileA opens
// it, and a handle is mapped back to its interface by the file's identity. An interface the
// system holds (a keyboard) is a file this DLL keeps open without sharing, so that no
// program can open it.
#include "sim/windows_system/standin_link.h"

#include "sim/entry_point.h"
#include "sim/field_description.h"
#include "sim/hidbus/hid_test_bus.h"
#include "sim/reader_control.h"

#include "transport/hid/hid_link.h"

#include <windows.h>
// windows.h first: the HID header needs its types, and declares C functions without saying so.
extern "C" {
#include <hidsdi.h>
}

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using reader::transport::HidDevice;
using reader::transport::HidInterfaceList;
using reader::transport::kReaderProductId;
using reader::transport::kReaderVendorId;
namespace hid_report = reader::transport::hid_report;

// Where a handle leads: the volume and the file index of the file it opened.
struct FileIdentity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Nothing, with the last error set, for a handle that is no open file.
std::optional<FileIdentity> identityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

struct Interface {
    std::string path;
    FileIdentity identity;
    std::unique_ptr<HidDevice> device;   // null: the system holds the interface
    HANDLE held = INVALID_HANDLE_VALUE;  // this DLL's own handle, without sharing, while it holds it
    bool gone = false;                   // unplugged: not listed, calls on its handles fail
};

// The devices of one run, from the DLL's first use or a reset until the next reset.
class Devices {
public:
    explicit Devices(unsigned generation);
    ~Devices();
    Devices(const Devices&) = delete;
    Devices& operator=(const Devices&) = delete;

    // The interface a handle was opened on; null, with the error a HID call on it gives,
    // for a handle of anything else or of an interface that is gone.
    Interface* interfaceOf(HANDLE handle, DWORD& error);
    // The reader's interface; null when READER_SIM_FIELD is malformed and there is none.
    Interface* reader() { return readerAt_ ? &interfaces_[*readerAt_] : nullptr; }

    std::string presentPaths() const;
    // How many interface files some program holds open now (this DLL's own handles aside).
    std::size_t openHandles() const;

    std::unique_ptr<sim::VirtualReader> virtualReader;  // before the bus, which answers with it
    bool unplugAfterWrite = false;

private:
    sim::HidTestBus bus_;
    std::unique_ptr<HidInterfaceList> list_;
    std::string folder_;
    std::vector<Interface> interfaces_;
    std::optional<std::size_t> readerAt_;
};

std::runtime_error systemFailure(const std::string& what)
{
    return std::runtime_error(what + " failed: " + std::to_string(GetLastError()));
}

Devices::Devices(unsigned generation) : virtualReader(sim::readerFromEnvironment("hid.dll (stand-in)"))
{
    // The bus as a desk PC shows it: a keyboard the system holds, two devices whose ids
    // differ from the reader's in one half each, one whose ids cannot be read, the reader.
    bus_.addUnopenable(0x046D, 0xC31C);
    bus_.addDevice(0x1234, kReaderProductId);
    bus_.addDevice(kReaderVendorId, 0x0036);
    bus_.addWithoutIds();
    if (virtualReader) readerAt_ = bus_.addReader(*virtualReader);

    char temporary[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof temporary, temporary);
    if (length == 0 || length > MAX_PATH) throw systemFailure("GetTempPathA");
    folder_ = std::string(temporary) + "readersdk-hid-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(generation);
    // Wine reuses process ids: a folder left by a process that was killed is taken over.
    if (!CreateDirectoryA(folder_.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        throw systemFailure("CreateDirectoryA " + folder_);
    }

    list_ = bus_.presentInterfaces();
    for (std::size_t index = 0;; ++index) {
        std::unique_ptr<HidDevice> device;
        if (list_->open(index, device) == HidInterfaceList::Entry::End) break;
        Interface& entry = interfaces_.emplace_back();
        entry.path = folder_ + "\\interface-" + std::to_string(index);
        entry.device = std::move(device);
        DWORD sharing = entry.device ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
        HANDLE file = CreateFileA(entry.path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) throw systemFailure("CreateFileA " + entry.path);
        auto identity = identityOf(file);
        if (entry.device) CloseHandle(file);
        else entry.held = file;
        if (!identity) throw systemFailure("GetFileInformationByHandle " + entry.path);
        entry.identity = *identity;
    }
}

Devices::~Devices()
{
    for (Interface& entry : interfaces_) {
        if (entry.held != INVALID_HANDLE_VALUE) CloseHandle(entry.held);
        DeleteFileA(entry.path.c_str());
    }
    RemoveDirectoryA(folder_.c_str());
}

Interface* Devices::interfaceOf(HANDLE handle, DWORD& error)
{
    auto identity = identityOf(handle);
    if (!identity) {
        error = GetLastError();
        return nullptr;
    }
    for (Interface& entry : interfaces_) {
        if (entry.identity != *identity) continue;
        if (entry.gone) {
            error = ERROR_DEVICE_NOT_CONNECTED;
            return nullptr;
        }
        return &entry;
    }
    error = ERROR_INVALID_FUNCTION;  // a file, but no HID device
    return nullptr;
}

std::string Devices::presentPaths() const
{
    std::string paths;
    for (const Interface& entry : interfaces_) {
        if (!entry.gone) paths += entry.path + "\n";
    }
    if (!paths.empty()) paths.pop_back();
    return paths;
}

std::size_t Devices::openHandles() const
{
    std::size_t open = 0;
    for (const Interface& entry : interfaces_) {
        if (entry.held != INVALID_HANDLE_VALUE) continue;
        // Opening without sharing fails while anyone else has the file open.
        HANDLE probe = CreateFileA(entry.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
        else if (GetLastError() == ERROR_SHARING_VIOLATION) ++open;
    }
    return open;
}

struct StandIn {
    std::mutex mutex;
    unsigned generations = 0;
    std::unique_ptr<Devices> made;

    Devices& devices()
    {
        if (!made) made = std::make_unique<Devices>(generations++);
        return *made;
    }
};

StandIn& standIn()
{
    static StandIn s;
    return s;
}

// The rows of the devices; the reader's own follow them (sim/reader_control.h). They run
// with the stand-in's mutex held.
constexpr sim::ControlCommand kDeviceCommands[] = {
    {.words = "reader unplug", .run = [](sim::ControlCall&) -> sim::ControlAnswer {
         standIn().devices().reader()->gone = true;
         return "";
     }},
    {.words = "script unplug", .run = [](sim::ControlCall&) -> sim::ControlAnswer {
         standIn().devices().unplugAfterWrite = true;
         return "";
     }},
    {.words = "reader hold", .run = [](sim::ControlCall&) -> sim::ControlAnswer {
         Interface& reader = *standIn().devices().reader();
         if (reader.held == INVALID_HANDLE_VALUE) {
             reader.held = CreateFileA(reader.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         }
         if (reader.held == INVALID_HANDLE_VALUE) return std::nullopt;  // a program has it open
         return "";
     }},
    {.words = "handles", .run = [](sim::ControlCall&) -> sim::ControlAnswer {
         return std::to_string(standIn().devices().openHandles());
     }},
};

sim::ControlAnswer control(StandIn& s, std::string_view command)
{
    if (command == "reset") {  // needs no reader, as the device list does not
        s.made.reset();
        s.devices();
        return "";
    }
    Devices& devices = s.devices();
    if (command == sim::windows_system::kPresentInterfaces) return devices.presentPaths();
    if (!devices.virtualReader) return std::nullopt;
    return sim::runControl(kDeviceCommands, *devices.virtualReader, command);
}

// The feature reports as the reader's report descriptor declares them: 01 carries a frame to
// the reader, 02 its reply back, 256 bytes each with the id. Every interface here takes the
// same; the devices that are no reader stall on them.
DWORD refusedReport(const void* buffer, ULONG length, std::uint8_t id)
{
    if (!buffer) return ERROR_NOACCESS;
    if (length < hid_report::Size) return ERROR_INVALID_USER_BUFFER;
    if (static_cast<const std::uint8_t*>(buffer)[hid_report::Id] != id) return ERROR_INVALID_PARAMETER;
    return 0;
}

// One HID call on the interface that `handle` was opened on: `body` gives 0 or the error
// code. FALSE with the last error set when the handle leads to no interface present, when
// the body fails, or when it throws.
template <class Body>
BOOLEAN hidCall(HANDLE handle, Body body)
{
    DWORD error = sim::guardedEntry([&]() -> DWORD {
        StandIn& s = standIn();
        std::lock_guard lock(s.mutex);
        Devices& devices = s.devices();
        DWORD failure = 0;
        Interface* entry = devices.interfaceOf(handle, failure);
        return entry ? body(devices, *entry) : failure;
    }, DWORD{ERROR_GEN_FAILURE});
    if (error == 0) return TRUE;
    SetLastError(error);
    return FALSE;
}

}  // namespace

extern "C" void NTAPI HidD_GetHidGuid(LPGUID hidGuid)
{
    if (hidGuid) *hidGuid = sim::windows_system::kHidInterfaceClass;
}

extern "C" BOOLEAN NTAPI HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes)
{
    return hidCall(device, [&](Devices&, Interface& entry) -> DWORD {
        if (!attributes) return ERROR_NOACCESS;
        auto ids = entry.device ? entry.device->attributes() : std::nullopt;
        if (!ids) return ERROR_INVALID_FUNCTION;
        attributes->Size = sizeof(HIDD_ATTRIBUTES);
        attributes->VendorID = ids->vendorId;
        attributes->ProductID = ids->productId;
        attributes->VersionNumber = 0x0100;
        return 0;
    });
}

extern "C" BOOLEAN NTAPI HidD_SetFeature(HANDLE device, PVOID report, ULONG length)
{
    return hidCall(device, [&](Devices& devices, Interface& entry) -> DWORD {
        if (DWORD refused = refusedReport(report, length, hid_report::OutputId)) return refused;
        if (!entry.device) return ERROR_INVALID_FUNCTION;
        auto sent = entry.device->setFeature({static_cast<const std::uint8_t*>(report), hid_report::Size});
        if (!sent.ok) return sent.error;
        // The reader took the report; unplugged now, its reply is never fetched.
        if (devices.unplugAfterWrite && &entry == devices.reader()) {
            devices.unplugAfterWrite = false;
            entry.gone = true;
        }
        return 0;
    });
}

extern "C" BOOLEAN NTAPI HidD_GetFeature(HANDLE device, PVOID report, ULONG length)
{
    return hidCall(device, [&](Devices&, Interface& entry) -> DWORD {
        if (DWORD refused = refusedReport(report, length, hid_report::InputId)) return refused;
        if (!entry.device) return ERROR_INVALID_FUNCTION;
        auto fetched = entry.device->getFeature({static_cast<std::uint8_t*>(report), hid_report::Size});
        return fetched.ok ? 0 : fetched.error;
    });
}

extern "C" int simHidControl(const char* command, char* out, int outSize)
{
    return sim::guardedEntry([&] {
        if (!command) return -1;
        StandIn& s = standIn();
        sim::ControlAnswer answer;
        {
            std::lock_guard lock(s.mutex);
            answer = control(s, command);
        }
        return sim::handOutControlAnswer(answer, out, outSize);
    }, -1);
}
