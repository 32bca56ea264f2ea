// The serial build's reply paths under libFuzzer: the tavi exports run over an in-memory
// port on a clock the fuzzer steps, and the port answers each request with the bytes of the
// input, arriving after a delay and in pieces with gaps drawn from the input, so that every
// run goes through the reply wait's quiet steps and bound without waiting in real time.
// Every export with caller buffers sized as tavi.h gives them. Besides memory faults, a run
// stops on success (0) when the bytes the library read are shorter than their LEN
// announces, have LEN 00, fail the check byte test or come from another address.
#include "include/tavi.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/serial/memory_line.h"
#include "transport/serial/serial_link.h"

#include <functional>

using namespace fuzz;
using serial_test::Arrival;
using serial_test::MemoryPort;
using serial_test::SteppedClock;

namespace {

constexpr int kAddress = 0x00;

struct Line {
    SteppedClock clock;
    MemoryPort port{clock};

    Line()
    {
        reader::transport::serialLink().useLine(port, clock);
        MF_Halt(MemoryPort::kHandle, 4097);  // refused, but makes the handle current for the API_QZ family
    }
};

Line& line()
{
    static Line l;
    return l;
}

using Export = std::function<int(int handle, Draw& d)>;

// [name, call]: each call takes its arguments from the input and hands the export buffers
// of the sizes tavi.h writes beside it.
const std::vector<std::pair<const char*, Export>>& exports()
{
    static const std::vector<std::pair<const char*, Export>> table = {
        {"MF_Request", [](int h, Draw& d) { return MF_Request(h, kAddress, d.byte(), d.out(2)); }},
        {"MF_Anticoll", [](int h, Draw& d) { return MF_Anticoll(h, kAddress, d.out(4), d.out(1)); }},
        {"MF_Select", [](int h, Draw& d) { return MF_Select(h, kAddress, d.in(4)); }},
        {"MF_Halt", [](int h, Draw&) { return MF_Halt(h, kAddress); }},
        {"API_SetDeviceAddress", [](int h, Draw& d) { return API_SetDeviceAddress(h, kAddress, d.byte(), d.out(1)); }},
        {"API_SetBandrate", [](int h, Draw& d) { return API_SetBandrate(h, kAddress, d.byte(), d.out(1)); }},
        {"API_SetSerNum", [](int h, Draw& d) { return API_SetSerNum(h, kAddress, d.in(8), d.out(1)); }},
        {"API_GetSerNum", [](int h, Draw& d) { return API_GetSerNum(h, kAddress, d.out(9)); }},
        {"API_ControlLED", [](int h, Draw& d) { return API_ControlLED(h, kAddress, d.byte(), d.byte(), d.out(1)); }},
        {"API_ControlBuzzer", [](int h, Draw& d) { return API_ControlBuzzer(h, kAddress, d.byte(), d.byte(), d.out(1)); }},
        {"GetVersionNum", [](int h, Draw& d) { return GetVersionNum(h, kAddress, d.out(252)); }},
        {"RequestType_B", [](int h, Draw& d) { return RequestType_B(h, kAddress, d.out(250)); }},
        {"AntiType_B", [](int h, Draw& d) { return AntiType_B(h, kAddress, d.out(250)); }},
        {"SelectType_B", [](int h, Draw& d) { return SelectType_B(h, kAddress, d.in(4)); }},
        {"Request_AB", [](int h, Draw& d) { return Request_AB(h, kAddress, d.out(4)); }},
        {"MF_Restore", [](int h, Draw& d) {
             int n = d.count(248);
             return MF_Restore(h, kAddress, d.byte(), n, d.in(n > 250 ? n : 250));
         }},
        {"GET_SNR", [](int h, Draw& d) { return GET_SNR(h, kAddress, d.byte(), d.byte(), d.out(1), d.out(4)); }},
        {"WriteUserInfo", [](int h, Draw& d) {
             int n = d.count(248);
             return WriteUserInfo(h, kAddress, d.byte(), n, d.in(n));
         }},
        {"ReadUserInfo", [](int h, Draw& d) {
             int n = d.count(252);
             return ReadUserInfo(h, kAddress, d.byte(), n, d.out(n));
         }},
        {"API_PCDRead", [](int h, Draw& d) {
             int blocks = d.count(16);
             return API_PCDRead(h, kAddress, d.byte(), d.byte(), blocks, d.in(6), d.out(16 * low(blocks)));
         }},
        {"API_PCDWrite", [](int h, Draw& d) {
             int blocks = d.count(16);
             return API_PCDWrite(h, kAddress, d.byte(), d.byte(), blocks, d.in(6), d.in(16 * low(blocks)));
         }},
        {"API_PCDInitVal", [](int h, Draw& d) { return API_PCDInitVal(h, kAddress, d.byte(), d.byte(), d.in(6), d.in(4)); }},
        {"API_PCDDec", [](int h, Draw& d) { return API_PCDDec(h, kAddress, d.byte(), d.byte(), d.in(6), d.in(4)); }},
        {"API_PCDInc", [](int h, Draw& d) { return API_PCDInc(h, kAddress, d.byte(), d.byte(), d.in(6), d.in(4)); }},
        {"API_ISO15693Read", [](int h, Draw& d) {
             return API_ISO15693Read(h, kAddress, d.flags(), d.byte(), d.count(64), d.in(8), d.out(250));
         }},
        {"API_ISO15693Write", [](int h, Draw& d) {
             int blocks = d.count(62);
             return API_ISO15693Write(h, kAddress, d.flags(), d.byte(), blocks, d.in(8), d.in(4 * low(blocks)));
         }},
        {"API_ISO15693Lock", [](int h, Draw& d) { return API_ISO15693Lock(h, kAddress, d.flags(), d.byte(), d.in(8), d.out(1)); }},
        {"API_ISO14443TypeBTransCOSCmd", [](int h, Draw& d) {
             int n = d.count(249);
             return API_ISO14443TypeBTransCOSCmd(h, kAddress, d.in(n), n, d.out(251));
         }},
        {"API_ISO14443TypeATransCOSCmd", [](int h, Draw& d) {
             int n = d.count(249);
             return API_ISO14443TypeATransCOSCmd(h, kAddress, d.in(n), n, d.out(n));
         }},
        {"API_ISO15693TransCOSCmd", [](int h, Draw& d) {
             int n = d.count(249);
             return API_ISO15693TransCOSCmd(h, kAddress, d.in(n), n, d.out(250));
         }},
        {"API_QZLoadKey", [](int, Draw& d) { return API_QZLoadKey(kAddress, d.in(16)); }},
        {"API_QZCreateFile", [](int, Draw& d) { return API_QZCreateFile(kAddress, d.in(4), d.byte(), d.byte()); }},
        {"API_QZSelectFile", [](int, Draw& d) { return API_QZSelectFile(kAddress, d.in(4)); }},
        {"API_QZWriteRecord", [](int, Draw& d) {
             int n = d.count(248);
             return API_QZWriteRecord(kAddress, d.byte(), n, d.in(n > 4 ? n : 4));
         }},
        {"API_QZReadRecord", [](int, Draw& d) {
             int n = d.count(250);
             return API_QZReadRecord(kAddress, d.byte(), n, d.out(n));
         }},
        {"API_QZModifyKey", [](int, Draw& d) { return API_QZModifyKey(kAddress, d.in(16)); }},
        {"API_QZReset", [](int, Draw& d) { return API_QZReset(kAddress, d.out(5)); }},
        {"QXL_Read", [](int h, Draw& d) {
             int blocks = d.count(4);
             int length = 0;
             return QXL_Read(h, kAddress, d.byte(), d.byte(), blocks, d.in(6), d.out(4), &length,
                             d.out(16 * low(blocks)));
         }},
        {"QXL_Write", [](int h, Draw& d) {
             int blocks = d.count(4);
             return QXL_Write(h, kAddress, d.byte(), d.byte(), blocks, d.in(6), d.out(4), d.in(16 * low(blocks)));
         }},
        {"ISO15693_Write", [](int h, Draw& d) {
             int blocks = d.count(4);
             return ISO15693_Write(h, kAddress, d.flags(), d.byte(), blocks, d.in(8), d.out(4), d.in(16 * low(blocks)));
         }},
        {"QXL_GetSnr", [](int h, Draw& d) { return QXL_GetSnr(h, kAddress, d.out(5)); }},
        {"ISO15693_Lock", [](int h, Draw& d) { return ISO15693_Lock(h, kAddress, d.flags(), d.byte(), d.in(8)); }},
        {"ISO15693_GetSysInfo", [](int h, Draw& d) { return ISO15693_GetSysInfo(h, kAddress, d.flags(), d.in(8), d.out(17)); }},
        {"ISO15693_GetMulSecurity", [](int h, Draw& d) {
             int blocks = d.count(64);
             return ISO15693_GetMulSecurity(h, kAddress, d.flags(), d.byte(), blocks, d.in(8), d.out(low(blocks) + 3));
         }},
        {"ISO15693_Inventory", [](int h, Draw& d) { return ISO15693_Inventory(h, kAddress, d.out(1), d.out(250)); }},
        {"ISO15693StayQuiet", [](int h, Draw& d) { return ISO15693StayQuiet(h, kAddress, d.flags(), d.in(8), d.out(1)); }},
        {"ISO15693Select", [](int h, Draw& d) { return ISO15693Select(h, kAddress, d.flags(), d.in(8), d.out(1)); }},
        {"ResetToReady", [](int h, Draw& d) { return ResetToReady(h, kAddress, d.flags(), d.in(8), d.out(1)); }},
        {"LockAFI", [](int h, Draw& d) { return LockAFI(h, kAddress, d.flags(), d.in(8), d.out(1)); }},
        {"LockDSFID", [](int h, Draw& d) { return LockDSFID(h, kAddress, d.flags(), d.in(8), d.out(1)); }},
        {"WriteAFI", [](int h, Draw& d) { return WriteAFI(h, kAddress, d.flags(), d.byte(), d.in(8), d.out(1)); }},
        {"WriteDSFID", [](int h, Draw& d) { return WriteDSFID(h, kAddress, d.flags(), d.byte(), d.in(8), d.out(1)); }},
        {"UL_HLRead", [](int h, Draw& d) { return UL_HLRead(h, kAddress, d.byte(), d.byte(), d.out(7), d.out(16)); }},
        {"UL_HLWrite", [](int h, Draw& d) { return UL_HLWrite(h, kAddress, d.byte(), d.byte(), d.out(7), d.in(4)); }},
        {"UL_Request", [](int h, Draw& d) { return UL_Request(h, kAddress, d.byte(), d.out(7)); }},
        {"API_QZKeyVerify", [](int, Draw& d) { return API_QZKeyVerify(kAddress, d.out(4)); }},
    };
    return table;
}

// What the library may take for a reply: LEN 01 or more, at least LEN + 5 bytes, the
// address sent, and the check byte test passed.
bool acceptable(const Bytes& r)
{
    if (!coversLen(r) || r[1] != kAddress) return false;
    std::uint8_t x = 0x02;
    for (std::size_t i = 0; i + 1 < r.size(); ++i) x ^= r[i];
    return x == 0x00 || x == 0x10;
}

// When the reply's bytes arrive: after a delay, in pieces with a gap before each (the rest
// after the last piece, after one more gap). Mostly short times, so that most replies come
// within the wait and gaps fall on both sides of the quiet step.
std::vector<Arrival> schedule(const Bytes& reply, FuzzedDataProvider& in)
{
    std::uint32_t at = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, 1500) : 0;
    int pieces = in.ConsumeIntegralInRange<int>(0, 6);
    std::vector<Arrival> arrivals;
    std::size_t sent = 0;
    for (int i = 0; i <= pieces && sent < reply.size(); ++i) {
        std::size_t size = i == pieces ? reply.size() - sent
                                       : std::min(in.ConsumeIntegralInRange<std::size_t>(1, 64), reply.size() - sent);
        if (i > 0) at += in.ConsumeIntegralInRange<std::uint32_t>(0, 40);
        arrivals.push_back({at, Bytes(reply.begin() + static_cast<std::ptrdiff_t>(sent),
                                      reply.begin() + static_cast<std::ptrdiff_t>(sent + size))});
        sent += size;
    }
    return arrivals;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    line();
    return 0;
}

// Input: the export's index, a byte L, the L + 2 bytes of the reply, then the bytes that the
// clock's start, the reply's timing and the arguments are drawn from.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 2) return -1;
    const auto& [name, call] = pick(exports(), bytes[0]);
    std::size_t replySize = std::min<std::size_t>(bytes[1] + 2u, size - 2);
    Bytes reply(bytes + 2, bytes + 2 + replySize);
    FuzzedDataProvider in(bytes + 2 + replySize, size - 2 - replySize);
    Draw draw(in);

    Line& l = line();
    // Near the top of the tick now and then, so that waits run across its wrap.
    l.clock.set(0u - in.ConsumeIntegral<std::uint16_t>());
    l.port.answer(schedule(reply, in));
    int result = call(MemoryPort::kHandle, draw);
    FUZZ_REQUIRE(result != 0 || (!l.port.frames().empty() && l.port.wasRead() && acceptable(l.port.delivered())),
                 "%s returned 0 after reading %zu of a reply of %zu bytes", name, l.port.delivered().size(),
                 reply.size());
    l.port.forget();
    return 0;
}
