// The USB build's reply paths under libFuzzer: a private copy of libtavi_usb.so loads a
// scripted usb library beside it, whose hidWriteData accepts all or fewer bytes and whose
// hidReadData delivers the bytes of the input and reports any count. Every export with
// caller buffers sized as tavi_usb.h gives them. Besides memory faults, a run stops on success
// (0) unless the read delivered a whole frame (LEN 01 or more, the end byte BB at LEN + 4)
// from address 00.
#include "tavi_usb.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temporary_folder.h"

#include <dlfcn.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace fuzz;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadLength = 248;  // what the library asks hidReadData for

struct Loaded {
    test_support::TemporaryFolder temporary{"usb_fuzz"};
    fs::path folder = temporary.path();
    void* stub = nullptr;
    void* tavi = nullptr;
    void (*shortBy)(int) = nullptr;
    void (*scriptRead)(const unsigned char*, int, int) = nullptr;

    Loaded()
    {
        fs::copy_file(TAVI_USB_PATH, folder / "libtavi_usb.so");
        fs::copy_file(USB_STUB_PATH, folder / "usb.so");
        // Held open here, so the script survives the library's load and free around each call.
        stub = dlopen((folder / "usb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        tavi = dlopen((folder / "libtavi_usb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        FUZZ_REQUIRE(stub && tavi, "%s", dlerror());
        shortBy = reinterpret_cast<void (*)(int)>(dlsym(stub, "usbStubShortBy"));
        scriptRead = reinterpret_cast<void (*)(const unsigned char*, int, int)>(dlsym(stub, "usbStubScriptRead"));
        FUZZ_REQUIRE(shortBy && scriptRead, "the stub lacks its script");
    }
};

Loaded& loaded()
{
    static Loaded l;
    return l;
}

void* symbol(const char* name)
{
    void* address = dlsym(loaded().tavi, name);
    FUZZ_REQUIRE(address != nullptr, "no export %s", name);
    return address;
}

// An export of the loaded copy, typed as tavi_usb.h declares it.
#define TAVI_USB(name) (reinterpret_cast<decltype(&::name)>(symbol(#name)))

using Export = std::function<int(Draw& d)>;

// [name, call]: each call takes its arguments from the input and hands the export buffers
// of the sizes tavi_usb.h writes beside it.
const std::vector<std::pair<const char*, Export>>& exports()
{
    static const std::vector<std::pair<const char*, Export>> table = {
        {"MF_Request", [](Draw& d) { return TAVI_USB(MF_Request)(d.byte(), d.out(2)); }},
        {"MF_Anticoll", [](Draw& d) { return TAVI_USB(MF_Anticoll)(d.out(4), d.out(1)); }},
        {"MF_Select", [](Draw& d) { return TAVI_USB(MF_Select)(d.in(4)); }},
        {"MF_Halt", [](Draw&) { return TAVI_USB(MF_Halt)(); }},
        {"SetDeviceAddress", [](Draw& d) { return TAVI_USB(SetDeviceAddress)(d.byte(), d.out(1)); }},
        {"SetBandrate", [](Draw& d) { return TAVI_USB(SetBandrate)(d.byte(), d.out(1)); }},
        {"SetSerNum", [](Draw& d) { return TAVI_USB(SetSerNum)(d.in(8), d.out(1)); }},
        {"TYPEB_SFZSNR", [](Draw& d) { return TAVI_USB(TYPEB_SFZSNR)(d.byte(), d.byte(), d.out(1), d.out(8)); }},
        {"GetSerNum", [](Draw& d) { return TAVI_USB(GetSerNum)(d.out(9)); }},
        {"ControlLED", [](Draw& d) { return TAVI_USB(ControlLED)(d.byte(), d.byte(), d.out(1)); }},
        {"ControlBuzzer", [](Draw& d) { return TAVI_USB(ControlBuzzer)(d.byte(), d.byte(), d.out(1)); }},
        {"GetVersionNum", [](Draw& d) { return TAVI_USB(GetVersionNum)(d.out(244)); }},
        {"TypeB_Request", [](Draw& d) { return TAVI_USB(TypeB_Request)(d.out(242)); }},
        {"Type_B", [](Draw& d) { return TAVI_USB(Type_B)(d.out(242)); }},
        {"MF_Restore", [](Draw& d) {
             int n = d.count(248);
             return TAVI_USB(MF_Restore)(d.byte(), n, d.in(n > 242 ? n : 242));
         }},
        {"MF_Getsnr", [](Draw& d) { return TAVI_USB(MF_Getsnr)(d.byte(), d.byte(), d.out(1), d.out(4)); }},
        {"ISO15693_WriteUserInfo", [](Draw& d) {
             int n = d.count(248);
             return TAVI_USB(ISO15693_WriteUserInfo)(d.byte(), n, d.in(n));
         }},
        {"MF_Read", [](Draw& d) {
             int blocks = d.count(16);
             return TAVI_USB(MF_Read)(d.byte(), d.byte(), blocks, d.in(6), d.out(16 * low(blocks)));
         }},
        {"MF_Write", [](Draw& d) {
             int blocks = d.count(16);
             return TAVI_USB(MF_Write)(d.byte(), d.byte(), blocks, d.in(6), d.in(16 * low(blocks)));
         }},
        {"MF_InitValue", [](Draw& d) { return TAVI_USB(MF_InitValue)(d.byte(), d.byte(), d.in(6), d.in(4)); }},
        {"MF_Dec", [](Draw& d) { return TAVI_USB(MF_Dec)(d.byte(), d.byte(), d.in(6), d.in(4)); }},
        {"MF_Inc", [](Draw& d) { return TAVI_USB(MF_Inc)(d.byte(), d.byte(), d.in(6), d.in(4)); }},
        {"ISO15693_Read", [](Draw& d) {
             return TAVI_USB(ISO15693_Read)(d.flags(), d.byte(), d.count(64), d.in(8), d.out(242));
         }},
        {"ISO15693_Write", [](Draw& d) {
             int blocks = d.count(62);
             return TAVI_USB(ISO15693_Write)(d.flags(), d.byte(), blocks, d.in(8), d.in(4 * low(blocks)));
         }},
        {"ISO15693_Lock", [](Draw& d) { return TAVI_USB(ISO15693_Lock)(d.flags(), d.byte(), d.in(8), d.out(1)); }},
        {"TypeB_TransCOS", [](Draw& d) {
             int n = d.count(249);
             return TAVI_USB(TypeB_TransCOS)(d.in(n), n, d.out(243));
         }},
        {"MF_TypeATransCOSCmd", [](Draw& d) {
             int n = d.count(249);
             return TAVI_USB(MF_TypeATransCOSCmd)(d.in(n), n, d.out(n));
         }},
        {"ISO15693_TransCOSCmd", [](Draw& d) {
             int n = d.count(249);
             return TAVI_USB(ISO15693_TransCOSCmd)(d.in(n), n, d.out(242));
         }},
        {"ISO15693_GetSysInfo", [](Draw& d) { return TAVI_USB(ISO15693_GetSysInfo)(d.flags(), d.in(8), d.out(17)); }},
        {"ISO15693_GetMulSecurity", [](Draw& d) {
             int blocks = d.count(64);
             return TAVI_USB(ISO15693_GetMulSecurity)(d.flags(), d.byte(), blocks, d.in(8), d.out(low(blocks) + 3));
         }},
        {"ISO15693_Inventory", [](Draw& d) { return TAVI_USB(ISO15693_Inventory)(d.out(1), d.out(240)); }},
        {"ISO15693_StayQuiet", [](Draw& d) { return TAVI_USB(ISO15693_StayQuiet)(d.flags(), d.in(8), d.out(1)); }},
        {"ISO15693_Select", [](Draw& d) { return TAVI_USB(ISO15693_Select)(d.flags(), d.in(8), d.out(1)); }},
        {"ISO15693_ResetToReady", [](Draw& d) { return TAVI_USB(ISO15693_ResetToReady)(d.flags(), d.in(8), d.out(1)); }},
        {"ISO15693_LockAFI", [](Draw& d) { return TAVI_USB(ISO15693_LockAFI)(d.flags(), d.in(8), d.out(1)); }},
        {"ISO15693_LockDSFID", [](Draw& d) { return TAVI_USB(ISO15693_LockDSFID)(d.flags(), d.in(8), d.out(1)); }},
        {"ISO15693_WriteAFI", [](Draw& d) { return TAVI_USB(ISO15693_WriteAFI)(d.flags(), d.byte(), d.in(8), d.out(1)); }},
        {"ISO15693_WriteDSFID", [](Draw& d) { return TAVI_USB(ISO15693_WriteDSFID)(d.flags(), d.byte(), d.in(8), d.out(1)); }},
        {"UL_HLRead", [](Draw& d) { return TAVI_USB(UL_HLRead)(d.byte(), d.byte(), d.out(7), d.out(16)); }},
        {"UL_HLWrite", [](Draw& d) { return TAVI_USB(UL_HLWrite)(d.byte(), d.byte(), d.out(7), d.in(4)); }},
        {"UL_Request", [](Draw& d) { return TAVI_USB(UL_Request)(d.byte(), d.out(7)); }},
    };
    return table;
}

// A whole frame from address 00 among the bytes the read delivered.
bool wholeFrame(const Bytes& delivered)
{
    return coversLen(delivered) && delivered[1] == 0x00 && delivered[delivered[2] + 4u] == 0xBB;
}

}  // namespace

// Loaded before the first run, so that libFuzzer counts the library's coverage from the start.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    loaded();
    return 0;
}

// Input: the export's index, the write's shortfall (bytes from F0 on accept 1 to 16 bytes
// fewer), the count of bytes the read delivers, the result it reports (00: that count, else
// the byte as a signed number), the delivered bytes, then the arguments.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 4) return -1;
    const auto& [name, call] = pick(exports(), bytes[0]);
    int shortBy = bytes[1] >= 0xF0 ? bytes[1] - 0xEF : 0;
    std::size_t count = std::min<std::size_t>(bytes[2], size - 4);
    int reported = bytes[3] == 0 ? static_cast<int>(count) : static_cast<std::int8_t>(bytes[3]);
    Bytes delivered(bytes + 4, bytes + 4 + count);
    FuzzedDataProvider in(bytes + 4 + count, size - 4 - count);
    Draw draw(in);

    Loaded& l = loaded();
    l.shortBy(shortBy);
    l.scriptRead(delivered.data(), static_cast<int>(delivered.size()), reported);
    int result = call(draw);
    if (delivered.size() > kReadLength) delivered.resize(kReadLength);
    FUZZ_REQUIRE(result != 0 || (shortBy == 0 && wholeFrame(delivered)),
                 "%s returned 0 after a write short by %d and a read of %zu bytes", name, shortBy, delivered.size());
    return 0;
}
