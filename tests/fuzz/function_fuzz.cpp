// The function library's reply paths under libFuzzer: the operations run over a HID bus whose
// one reader takes every output report and answers the input report with the bytes of the
// input (the rest 00), or with them wrapped in a well-formed frame so that the copies after
// success are reached at every length, or fails the list, the output or the input report. Every operation
// gets caller buffers of the sizes function.h gives them (a data buffer that receives reply
// data: 242 bytes). WriteUserInfo is left out: it sleeps 200 ms before each of its polls,
// and its write is ISO15693_WriteUserInfo's. A run stops, besides on memory faults, on
// success (0) unless the reply was a whole frame (LEN 01 or more, AA ... BB or 02 ... 03,
// the check byte right) with status 00, and on a reply length beyond its buffer.
#include "include/function.h"
#include "operations/function/exchange.h"
#include "operations/function/reply_lengths.h"
#include "protocol/frame.h"
#include "tests/fuzz/fuzz_support.h"
#include "transport/hid/hid_link.h"

#include <algorithm>
#include <functional>

using namespace fuzz;
namespace hid = reader::transport;

namespace {

constexpr std::size_t kFrameBytes = hid::hid_report::Size - hid::hid_report::Frame;  // 248
constexpr int kData = 242;                                                             // a data buffer
constexpr std::uint32_t kSystemError = 5;

// What the input makes the bus do.
enum class Failure { None, List, Output, Input };

class ScriptedBus final : public hid::HidBus {
public:
    // The next run: the failure, and the frame bytes every input report carries.
    void script(Failure failure, const Bytes& frame)
    {
        failure_ = failure;
        frame_.assign(kFrameBytes, 0x00);
        std::copy_n(frame.begin(), std::min(frame.size(), kFrameBytes), frame_.begin());
        answered_ = false;
    }
    // True when an input report carried the frame bytes to the library.
    bool answered() const { return answered_; }
    const Bytes& frame() const { return frame_; }

    std::unique_ptr<hid::HidInterfaceList> presentInterfaces() override
    {
        if (failure_ == Failure::List) return nullptr;
        return std::make_unique<List>(*this);
    }

private:
    class Device final : public hid::HidDevice {
    public:
        explicit Device(ScriptedBus& bus) : bus_(bus) {}
        std::optional<hid::HidAttributes> attributes() override
        {
            return hid::HidAttributes{hid::kReaderVendorId, hid::kReaderProductId};
        }
        hid::HidIoResult setFeature(std::span<const std::uint8_t>) override
        {
            return bus_.failure_ == Failure::Output ? hid::HidIoResult::failure(kSystemError)
                                                    : hid::HidIoResult::success();
        }
        hid::HidIoResult getFeature(std::span<std::uint8_t> report) override
        {
            if (bus_.failure_ == Failure::Input) return hid::HidIoResult::failure(kSystemError);
            FUZZ_REQUIRE(report.size() == hid::hid_report::Size, "an input report of %zu bytes", report.size());
            // The bytes before the frame are the reader's own; the host must not read them.
            std::fill(report.begin() + 1, report.begin() + hid::hid_report::Frame, std::uint8_t{0x5A});
            std::copy(bus_.frame_.begin(), bus_.frame_.end(), report.begin() + hid::hid_report::Frame);
            bus_.answered_ = true;
            return hid::HidIoResult::success();
        }

    private:
        ScriptedBus& bus_;
    };

    class List final : public hid::HidInterfaceList {
    public:
        explicit List(ScriptedBus& bus) : bus_(bus) {}
        Entry open(std::size_t index, std::unique_ptr<hid::HidDevice>& device) override
        {
            if (index > 0) return Entry::End;
            device = std::make_unique<Device>(bus_);
            return Entry::Opened;
        }

    private:
        ScriptedBus& bus_;
    };

    Failure failure_ = Failure::None;
    Bytes frame_;
    bool answered_ = false;
};

ScriptedBus& bus()
{
    static ScriptedBus b;
    return b;
}

// The most each reply length may say: the bytes of the buffer it counts.
struct Limits {
    int buffer;
    int snr;
    int status;
};
constexpr Limits kDataOnly{kData, 0, 0};
constexpr Limits kNone{0, 0, 0};

struct Operation {
    const char* name;
    Limits limits;
    std::function<int(Draw& d)> call;
};

// A buffer that carries `count` bytes in and receives reply data: both sizes must fit.
int inAndOut(int count, int multiple = 1) { return std::max(multiple * count, kData); }

// Each call takes its arguments from the input and hands the operation buffers of the sizes
// function.h gives; a buffer of n bytes in gets n bytes (at least none).
const std::vector<Operation>& operations()
{
    static const std::vector<Operation> table = {
        {"GetSerNum", kDataOnly, [](Draw& d) { return GetSerNum(d.out(kData)); }},
        {"SetSerNum", kDataOnly, [](Draw& d) { return SetSerNum(d.in(8), d.out(kData)); }},
        {"SetDeviceAddress", kDataOnly, [](Draw& d) { return SetDeviceAddress(d.byte(), d.out(kData)); }},
        {"GetVersionNum", kDataOnly, [](Draw& d) { return GetVersionNum(d.out(kData)); }},
        {"ControlLED", kDataOnly, [](Draw& d) { return ControlLED(d.byte(), d.byte(), d.out(kData)); }},
        {"ControlBuzzer", kDataOnly, [](Draw& d) { return ControlBuzzer(d.byte(), d.byte(), d.out(kData)); }},
        {"CTR_BUZLED", kNone, [](Draw& d) { return CTR_BUZLED(d.byte(), d.byte(), d.byte()); }},
        {"ReadUserInfo", kDataOnly, [](Draw& d) { return ReadUserInfo(d.byte(), d.byte(), d.out(kData)); }},
        {"ISO15693_WriteUserInfo", kDataOnly, [](Draw& d) {
             int n = d.count(240);
             return ISO15693_WriteUserInfo(d.byte(), n, d.in(inAndOut(n)));
         }},
        {"ReadUserData", kDataOnly, [](Draw& d) { return ReadUserData(d.count(640), d.count(640), d.out(kData)); }},
        {"WriteUserData", kDataOnly, [](Draw& d) {
             int address = d.count(640);
             int length = d.count(640);
             return WriteUserData(address, length, d.in(inAndOut(length)));
         }},
        {"MF_Request", kDataOnly, [](Draw& d) { return MF_Request(d.byte(), d.out(kData)); }},
        {"MF_Anticoll", {0, 4, 1}, [](Draw& d) { return MF_Anticoll(d.out(4), d.out(1)); }},
        {"MF_Select", {0, 4, 0}, [](Draw& d) { return MF_Select(d.in(4)); }},
        {"MF_Halt", kNone, [](Draw&) { return MF_Halt(); }},
        {"MF_Getsnr", {0, 1, 0}, [](Draw& d) { return MF_Getsnr(d.byte(), d.byte(), d.out(1), d.out(4)); }},
        {"MF_Read", {kData, 6, 0}, [](Draw& d) {
             return MF_Read(d.byte(), d.byte(), d.count(14), d.in(6), d.out(kData));
         }},
        {"MF_Write", {kData, 6, 0}, [](Draw& d) {
             int blocks = d.count(14);
             return MF_Write(d.byte(), d.byte(), blocks, d.in(6), d.in(inAndOut(low(blocks), 16)));
         }},
        {"MF_InitValue", {0, 6, 0}, [](Draw& d) { return MF_InitValue(d.byte(), d.byte(), d.in(6), d.in(4)); }},
        {"MF_Dec", {0, 6, 0}, [](Draw& d) { return MF_Dec(d.byte(), d.byte(), d.in(6), d.in(4)); }},
        {"MF_Inc", {0, 6, 0}, [](Draw& d) { return MF_Inc(d.byte(), d.byte(), d.in(6), d.in(4)); }},
        {"MF_Restore", kDataOnly, [](Draw& d) {
             int n = d.count(240);
             return MF_Restore(d.byte(), n, d.in(inAndOut(n)));
         }},
        {"MF_TypeATransCOSCmd", kDataOnly, [](Draw& d) {
             int n = d.count(241);
             return MF_TypeATransCOSCmd(d.in(n), n, d.out(kData));
         }},
        {"TypeB_TransCOS", kDataOnly, [](Draw& d) {
             int n = d.count(241);
             return TypeB_TransCOS(d.in(n), n, d.out(kData));
         }},
        {"TypeB_Request", kDataOnly, [](Draw& d) { return TypeB_Request(d.out(kData)); }},
        {"Type_B", kDataOnly, [](Draw& d) { return Type_B(d.out(kData)); }},
        {"TYPEB_SFZSNR", {0, 1, 0}, [](Draw& d) { return TYPEB_SFZSNR(d.byte(), d.byte(), d.out(1), d.out(8)); }},
        {"ISO15693_Inventory", kDataOnly, [](Draw& d) { return ISO15693_Inventory(d.out(1), d.out(kData)); }},
        {"ISO15693_Read", kDataOnly, [](Draw& d) {
             return ISO15693_Read(d.flags(), d.byte(), d.byte(), d.in(8), d.out(kData));
         }},
        {"ISO15693_Write", kDataOnly, [](Draw& d) {
             int blocks = d.count(59);
             return ISO15693_Write(d.flags(), d.byte(), blocks, d.in(8), d.in(inAndOut(low(blocks), 4)));
         }},
        {"ISO15693_Lock", kDataOnly, [](Draw& d) { return ISO15693_Lock(d.flags(), d.byte(), d.in(8), d.out(kData)); }},
        {"ISO15693_StayQuiet", kDataOnly, [](Draw& d) { return ISO15693_StayQuiet(d.flags(), d.in(8), d.out(kData)); }},
        {"ISO15693_Select", kDataOnly, [](Draw& d) { return ISO15693_Select(d.flags(), d.in(8), d.out(kData)); }},
        {"ISO15693_ResetToReady", kDataOnly,
         [](Draw& d) { return ISO15693_ResetToReady(d.flags(), d.in(8), d.out(kData)); }},
        {"ISO15693_WriteAFI", kDataOnly,
         [](Draw& d) { return ISO15693_WriteAFI(d.flags(), d.byte(), d.in(8), d.out(kData)); }},
        {"ISO15693_LockAFI", kDataOnly, [](Draw& d) { return ISO15693_LockAFI(d.flags(), d.in(8), d.out(kData)); }},
        {"ISO15693_WriteDSFID", kDataOnly,
         [](Draw& d) { return ISO15693_WriteDSFID(d.flags(), d.byte(), d.in(8), d.out(kData)); }},
        {"ISO15693_LockDSFID", kDataOnly, [](Draw& d) { return ISO15693_LockDSFID(d.flags(), d.in(8), d.out(kData)); }},
        {"ISO15693_GetSysInfo", kDataOnly, [](Draw& d) { return ISO15693_GetSysInfo(d.flags(), d.in(8), d.out(kData)); }},
        {"ISO15693_GetMulSecurity", kDataOnly, [](Draw& d) {
             return ISO15693_GetMulSecurity(d.flags(), d.byte(), d.byte(), d.in(8), d.out(kData));
         }},
        {"ISO15693_TransCOSCmd", kDataOnly, [](Draw& d) {
             int n = d.count(241);
             return ISO15693_TransCOSCmd(d.in(n), n, d.out(kData));
         }},
        {"UL_HLRead", {16, 7, 0}, [](Draw& d) { return UL_HLRead(d.byte(), d.byte(), d.out(7), d.out(16)); }},
        {"UL_HLWrite", {0, 7, 0}, [](Draw& d) { return UL_HLWrite(d.byte(), d.byte(), d.out(7), d.in(4)); }},
        {"UL_Request", {0, 7, 0}, [](Draw& d) { return UL_Request(d.byte(), d.out(7)); }},
    };
    return table;
}

// A frame the reader could have sent with status 00, judged here on its own rather than
// with the library's checks.
bool successFrame(const Bytes& f)
{
    if (!coversLen(f)) return false;
    std::size_t len = f[2];
    bool paired = (f[0] == 0xAA && f[len + 4] == 0xBB) || (f[0] == 0x02 && f[len + 4] == 0x03);
    std::uint8_t bcc = 0;
    for (std::size_t k = 1; k < len + 3; ++k) bcc ^= f[k];
    return paired && bcc == f[len + 3] && f[3] == 0x00;
}

bool within(int length, int limit) { return length >= 0 && length <= limit; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    reader::ops::useHidBus(&bus());
    return 0;
}

// Input: the operation's index, the bus's behaviour (F0 the list refused, F1 the output
// report fails, F2 the input report fails, F3 the bytes are the status and data of a frame
// from address 00 that the bus wraps; any other byte: the bytes are the frame as they stand),
// a count, that many bytes, then the arguments.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 3) return -1;
    const Operation& op = pick(operations(), bytes[0]);
    Failure failure = bytes[1] == 0xF0   ? Failure::List
                      : bytes[1] == 0xF1 ? Failure::Output
                      : bytes[1] == 0xF2 ? Failure::Input
                                         : Failure::None;
    std::size_t count = std::min<std::size_t>(bytes[2], size - 3);
    Bytes frame(bytes + 3, bytes + 3 + count);
    if (bytes[1] == 0xF3 && !frame.empty()) {
        frame = reader::buildFrame(reader::Carrier::Usb, 0x00, frame[0], std::span(frame).subspan(1));
    }
    FuzzedDataProvider in(bytes + 3 + count, size - 3 - count);
    Draw draw(in);

    bus().script(failure, frame);
    int result = op.call(draw);
    FUZZ_REQUIRE(result != 0 || (bus().answered() && successFrame(bus().frame())),
                 "%s returned 0 after %s and %zu frame bytes", op.name,
                 failure == Failure::None ? "no failure" : "a failing bus", frame.size());
    FUZZ_REQUIRE(within(reader::ops::GetBufferLength(), op.limits.buffer) &&
                     within(reader::ops::GetSnrLength(), op.limits.snr) &&
                     within(reader::ops::GetStatusLength(), op.limits.status),
                 "%s left reply lengths %d, %d, %d", op.name, reader::ops::GetBufferLength(),
                 reader::ops::GetSnrLength(), reader::ops::GetStatusLength());
    return 0;
}
