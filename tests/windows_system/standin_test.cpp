// The stand-ins for setupapi.dll and hid.dll as a program reaches them, through setupapi.h and
// hidsdi.h: the device list, and the Windows behaviours that the project's DLLs rely on.
#include "standins.h"

#include <windows.h>
extern "C" {
#include <hidsdi.h>
}
#include <setupapi.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using standins::control;
using test_support::Bytes;
using test_support::hex;

// The reader is fifth in the reset list; the expected listing below shows it as FFFF:0035.
constexpr DWORD kReaderAt = 4;  // the reader's place in the list
// Index of the device listed as 1234:0035, whose ids differ from the reader's.
constexpr DWORD kOtherIdsAt = 1;
// Both feature reports are 256 bytes, counting the report id in byte 0.
constexpr std::size_t kReportSize = 256;

GUID hidClass()
{
    GUID guid;
    HidD_GetHidGuid(&guid);
    return guid;
}

// One list of the present HID interfaces, made and destroyed with the object.
struct InterfaceList {
    // Lists only interfaces of present devices in the HID class. A failed call leaves
    // INVALID_HANDLE_VALUE, which the destructor skips.
    HDEVINFO handle = SetupDiGetClassDevsA(&kClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ~InterfaceList()
    {
        if (handle != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(handle);
    }
    InterfaceList() = default;
    // Copying is removed because two copies would destroy the same list twice.
    InterfaceList(const InterfaceList&) = delete;
    InterfaceList& operator=(const InterfaceList&) = delete;

    // The interface at `index`; false past the end.
    bool at(DWORD index, SP_DEVICE_INTERFACE_DATA& data) const
    {
        // Zeroing before setting cbSize means nothing from an earlier call survives a failed one.
        data = {};
        data.cbSize = sizeof data;
        return SetupDiEnumDeviceInterfaces(handle, nullptr, &kClass, index, &data);
    }

    // The device path, with the two calls a program makes; empty when either fails.
    std::string path(DWORD index) const
    {
        SP_DEVICE_INTERFACE_DATA data;
        DWORD size = 0;
        // The first call, with no record, must fail and report the size needed. If it succeeds, no
        // size was learned, so the path counts as not found.
        if (!at(index, data) || SetupDiGetDeviceInterfaceDetailA(handle, &data, nullptr, 0, &size, nullptr)) return {};
        std::vector<char> record(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(record.data());
        // cbSize is the size of the fixed structure, not of the whole record; the path string
        // fills the rest of `size`.
        detail->cbSize = sizeof *detail;
        if (!SetupDiGetDeviceInterfaceDetailA(handle, &data, detail, size, nullptr, nullptr)) return {};
        return detail->DevicePath;
    }

    static inline const GUID kClass = hidClass();
};

HANDLE openPath(const std::string& path)
{
    // Read/write access with both sharing flags, on an existing device only. A refusal returns
    // INVALID_HANDLE_VALUE, with the reason in GetLastError.
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

class SystemStandIns : public ::testing::Test {
protected:
    void SetUp() override { control("reset"); }
};

TEST_F(SystemStandIns, ListTheReaderAmongADeviceTheSystemHoldsAndDevicesOfOtherIds)
{
    InterfaceList list;
    ASSERT_NE(list.handle, INVALID_HANDLE_VALUE);
    std::vector<std::string> seen;
    SP_DEVICE_INTERFACE_DATA data;
    // at() fails past the last interface. The loop stops there, leaving ERROR_NO_MORE_ITEMS as the
    // last error.
    for (DWORD index = 0; list.at(index, data); ++index) {
        HANDLE device = openPath(list.path(index));
        // An interface that refuses to open is recorded with its error code and skipped.
        if (device == INVALID_HANDLE_VALUE) {
            seen.push_back("not opened: " + std::to_string(GetLastError()));
            continue;
        }
        HIDD_ATTRIBUTES ids{};
        char text[32];
        if (HidD_GetAttributes(device, &ids)) std::snprintf(text, sizeof text, "%04X:%04X", ids.VendorID, ids.ProductID);
        else std::snprintf(text, sizeof text, "no ids: %lu", GetLastError());
        seen.push_back(text);
        CloseHandle(device);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    // In list order: a device refusing to open with 32 (sharing violation), two devices of other
    // ids, one whose ids fail with error 1, then the reader.
    std::vector<std::string> expected = {"not opened: 32", "1234:0035", "FFFF:0036", "no ids: 1", "FFFF:0035"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(control("handles"), "0");
}

TEST_F(SystemStandIns, CarryAFrameToTheReaderAndItsReplyBack)
{
    InterfaceList list;
    SP_DEVICE_INTERFACE_DATA data;
    ASSERT_TRUE(list.at(kReaderAt, data));
    DWORD size = 0;
    // The size query fails as it must, but still fills size. That size is the offset of DevicePath
    // plus the path and its terminating zero.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(list.handle, &data, nullptr, 0, &size, nullptr));
    std::string path = list.path(kReaderAt);
    EXPECT_EQ(size, offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);

    HANDLE reader = openPath(path);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << path;
    HIDD_ATTRIBUTES ids{};
    ASSERT_TRUE(HidD_GetAttributes(reader, &ids));
    EXPECT_EQ(ids.Size, sizeof ids);

    Bytes report(kReportSize, 0x00);
    Bytes frame = test_support::usbFrame(0x83);  // GetSerNum
    // Output report id 01. Byte 6 holds the frame length, and the frame starts at byte 8, the
    // layout the exchange code writes.
    report[0] = 0x01;
    report[6] = static_cast<std::uint8_t>(frame.size());
    std::copy(frame.begin(), frame.end(), report.begin() + 8);
    EXPECT_TRUE(HidD_SetFeature(reader, report.data(), kReportSize));
    // The buffer is eight bytes longer than a report and filled with 0xEE, with input report id 02
    // in byte 0. The reply frame arrives from byte 8.
    Bytes input(kReportSize + 8, 0xEE);
    input[0] = 0x02;
    EXPECT_TRUE(HidD_GetFeature(reader, input.data(), static_cast<ULONG>(input.size())));
    CloseHandle(reader);

    EXPECT_EQ(control("requests"), test_support::hexOf(frame));
    Bytes reply = hex(control("last reply"));
    ASSERT_EQ(reply.size(), 15u);
    EXPECT_EQ(Bytes(input.begin() + 8, input.begin() + 8 + 15), reply);
    EXPECT_EQ(input[kReportSize], 0xEE) << "a report is 256 bytes, whatever the buffer";
}

// What a call reaches: a fresh list, the reader and a device of other ids opened from it.
struct Reach {
    // Members are built in declaration order, so list exists before the constructor reads from it.
    InterfaceList list;
    SP_DEVICE_INTERFACE_DATA reader{};
    HANDLE readerFile = INVALID_HANDLE_VALUE;
    HANDLE otherFile = INVALID_HANDLE_VALUE;
    // One buffer serves setFeature and getFeature; each call overwrites byte 0 with its report id.
    std::vector<std::uint8_t> report = std::vector<std::uint8_t>(kReportSize, 0x00);

    Reach()
    {
        // Results are not checked here. The refusal test asserts on the two file handles instead.
        list.at(kReaderAt, reader);
        readerFile = openPath(list.path(kReaderAt));
        otherFile = openPath(list.path(kOtherIdsAt));
    }
    ~Reach()
    {
        CloseHandle(readerFile);
        CloseHandle(otherFile);
    }
    Reach(const Reach&) = delete;
    Reach& operator=(const Reach&) = delete;

    // A detail record of `size` bytes whose cbSize says `cbSize`.
    bool detail(DWORD size, DWORD cbSize)
    {
        // Four bytes are allocated beyond size so storing cbSize always stays inside the vector.
        // The call itself is told only `size`.
        std::vector<char> record(size + sizeof(DWORD));
        reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(record.data())->cbSize = cbSize;
        return SetupDiGetDeviceInterfaceDetailA(list.handle, &reader,
                                                reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(record.data()),
                                                size, nullptr, nullptr);
    }
    // Returns the size the first of the two calls reports; that call's false result is expected
    // and ignored.
    DWORD detailSize()
    {
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailA(list.handle, &reader, nullptr, 0, &size, nullptr);
        return size;
    }
    bool setFeature(HANDLE file, std::uint8_t id, ULONG length)
    {
        report[0] = id;
        return HidD_SetFeature(file, report.data(), length);
    }
    bool getFeature(std::uint8_t id, ULONG length)
    {
        report[0] = id;
        return HidD_GetFeature(readerFile, report.data(), length);
    }
};

// The record's size for the other bitness: 8 bytes on 64-bit Windows, 5 (packed) on 32-bit.
constexpr DWORD kOtherBitnessCbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 8 ? 5 : 8;

// One refusal: an optional control command, a call that must return false, and the error it must
// leave.
struct Refusal {
    const char* what;
    const char* command = nullptr;  // to the stand-in first
    bool (*call)(Reach&);
    DWORD error;
};

const Refusal kRefusals[] = {
    {.what = "detail size asked: the first of the two calls",
     .call = [](Reach& r) -> bool {
         DWORD size = 0;
         // Even when asked correctly, the size query returns false with ERROR_INSUFFICIENT_BUFFER,
         // and programs rely on that.
         return SetupDiGetDeviceInterfaceDetailA(r.list.handle, &r.reader, nullptr, 0, &size, nullptr);
     },
     .error = ERROR_INSUFFICIENT_BUFFER},
    {.what = "detail into a record one byte short",
     .call = [](Reach& r) { return r.detail(r.detailSize() - 1, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)); },
     .error = ERROR_INSUFFICIENT_BUFFER},
    {.what = "detail record whose cbSize is the other bitness' size",
     .call = [](Reach& r) { return r.detail(r.detailSize(), kOtherBitnessCbSize); },
     .error = ERROR_INVALID_USER_BUFFER},
    {.what = "detail size given without a record",
     .call = [](Reach& r) -> bool {
         // A nonzero size with a null record is refused as a bad buffer, not as one too small.
         return SetupDiGetDeviceInterfaceDetailA(r.list.handle, &r.reader, nullptr, 64, nullptr, nullptr);
     },
     .error = ERROR_INVALID_USER_BUFFER},
    {.what = "interface past the end of the list",
     .call = [](Reach& r) { SP_DEVICE_INTERFACE_DATA data; return r.list.at(kReaderAt + 1, data); },
     .error = ERROR_NO_MORE_ITEMS},
    {.what = "output report of an id the reader does not have",
     .call = [](Reach& r) { return r.setFeature(r.readerFile, 0x03, kReportSize); },
     .error = ERROR_INVALID_PARAMETER},
    {.what = "input report asked as 01",
     .call = [](Reach& r) { return r.getFeature(0x01, kReportSize); },
     .error = ERROR_INVALID_PARAMETER},
    {.what = "output report shorter than the reader's",
     .call = [](Reach& r) { return r.setFeature(r.readerFile, 0x01, kReportSize - 1); },
     .error = ERROR_INVALID_USER_BUFFER},
    {.what = "input report into a buffer shorter than the reader's",
     .call = [](Reach& r) { return r.getFeature(0x02, 64); },
     .error = ERROR_INVALID_USER_BUFFER},
    {.what = "output report to a device of other ids",
     .call = [](Reach& r) { return r.setFeature(r.otherFile, 0x01, kReportSize); },
     .error = ERROR_INVALID_FUNCTION},
    {.what = "ids of a reader unplugged since it was opened",
     .command = "reader unplug",
     .call = [](Reach& r) -> bool { HIDD_ATTRIBUTES ids{}; return HidD_GetAttributes(r.readerFile, &ids); },
     .error = ERROR_DEVICE_NOT_CONNECTED},
    {.what = "output report to a reader unplugged since it was opened",
     .command = "reader unplug",
     .call = [](Reach& r) { return r.setFeature(r.readerFile, 0x01, kReportSize); },
     .error = ERROR_DEVICE_NOT_CONNECTED},
    {.what = "input report from a reader unplugged since it was opened",
     .command = "reader unplug",
     .call = [](Reach& r) { return r.getFeature(0x02, kReportSize); },
     .error = ERROR_DEVICE_NOT_CONNECTED},
};

TEST_F(SystemStandIns, RefuseWithTheErrorWindowsGives)
{
    for (const Refusal& row : kRefusals) {
        SCOPED_TRACE(row.what);
        control("reset");
        Reach reach;
        ASSERT_NE(reach.readerFile, INVALID_HANDLE_VALUE);
        ASSERT_NE(reach.otherFile, INVALID_HANDLE_VALUE);
        // The command runs after Reach has opened its handles, so the unplug rows meet handles
        // opened while the reader was present.
        if (row.command) control(row.command);
        // Clearing the error first means the error checked can only have come from this call.
        SetLastError(0);
        EXPECT_FALSE(row.call(reach));
        EXPECT_EQ(GetLastError(), row.error);
    }
}

TEST_F(SystemStandIns, ListTakenBeforeTheReaderWasUnpluggedStillHoldsIt)
{
    // A list taken while the reader is present still enumerates it after the unplug. A list taken
    // afterwards ends before index 4.
    InterfaceList before;
    control("reader unplug");
    InterfaceList after;
    SP_DEVICE_INTERFACE_DATA data;
    EXPECT_TRUE(before.at(kReaderAt, data));
    EXPECT_FALSE(after.at(kReaderAt, data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

}  // namespace
