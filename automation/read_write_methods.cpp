/*
 * Builds the table of the 48 ReadWrite methods and the runner that every call goes through. Each
 * row pairs a DISPID and a name with either an operation or a query, plus its parameter list;
 * operation rows always end in RetLong. invoke checks every in-going text first and parses the
 * accepted ones into the buffers their roles name. It then runs the operation through a MethodCall
 * that holds the arguments and byte counts, and stores the result in the last argument. Finally it
 * formats each out-going text from its buffer, using the length the operations layer reports.
 * Query rows skip all of that and hand back the module's kept text.
 */
#include "automation/read_write_methods.h"

#include "automation/hex_marshalling.h"
#include "include/function.h"
#include "operations/function/reply_lengths.h"

#include <algorithm>
#include <initializer_list>

namespace reader::automation {

namespace {

using Dir = ParamDirection;
using Role = BufferRole;

// --- Parameter shapes, as the type library declares them ---

constexpr ParamDescriptor i4(std::string_view name) { return {name, ParamType::Long, Dir::In}; }
constexpr ParamDescriptor i4Out(std::string_view name) { return {name, ParamType::Long, Dir::Out}; }
constexpr ParamDescriptor i4InOut(std::string_view name) { return {name, ParamType::Long, Dir::InOut}; }
// textIn only parses and textOut only formats; textInOut may use different roles, as
// MF_TypeATransCOSCmd's buffer_str does with None going in.
constexpr ParamDescriptor textIn(std::string_view name, Role into)
{
    return {name, ParamType::Text, Dir::In, into, Role::None};
}
constexpr ParamDescriptor textOut(std::string_view name, Role from)
{
    return {name, ParamType::Text, Dir::Out, Role::None, from};
}
constexpr ParamDescriptor textInOut(std::string_view name, Role into, Role from)
{
    return {name, ParamType::Text, Dir::InOut, into, from};
}

// method() appends this to every operation row, so invoke always finds RetLong in args.back().
constexpr ParamDescriptor kRetLong{"RetLong", ParamType::Long, Dir::RetVal};
constexpr ParamDescriptor kBufferOut = textOut("buffer_str", Role::Reply);
constexpr ParamDescriptor kBufferInOut = textInOut("buffer_str", Role::Reply, Role::Reply);
constexpr ParamDescriptor kSnrOut = textOut("snr_str", Role::Snr);
constexpr ParamDescriptor kSnrInOut = textInOut("snr_str", Role::Snr, Role::Snr);
constexpr ParamDescriptor kUidIn = textIn("uid_str", Role::Uid);

// At most five listed parameters fit, because kMaxParams keeps the sixth slot for the RetLong that
// is appended here.
constexpr MethodDescriptor method(int dispid, std::string_view name, Operation operation,
                                  std::initializer_list<ParamDescriptor> params)
{
    MethodDescriptor m;
    m.dispid = dispid;
    m.name = name;
    m.operation = operation;
    for (const ParamDescriptor& p : params) m.paramArray[m.paramCount++] = p;
    m.paramArray[m.paramCount++] = kRetLong;
    return m;
}

// A query row has no operation and one retval text, and invoke checks `query` before anything
// else.
constexpr MethodDescriptor query(int dispid, std::string_view name, std::string_view param, Query run)
{
    MethodDescriptor m;
    m.dispid = dispid;
    m.name = name;
    m.query = run;
    m.paramArray[m.paramCount++] = {param, ParamType::Text, Dir::RetVal};
    return m;
}

// --- I4 values as the 4 bytes the card keeps, least significant first ---

using ValueBytes = std::array<std::uint8_t, 4>;

// For example, -2 becomes 0xFFFFFFFE, stored as FE FF FF FF.
ValueBytes valueBytes(std::int32_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// The inverse of valueBytes: FE FF FF FF gives -2.
std::int32_t valueOf(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                     std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
}

// MF_Dec and MF_Inc work on the value in place.
int valueInPlace(int (*op)(int, int, unsigned char*, unsigned char*), MethodCall& k)
{
    // Index 3 is `value`, after mode, sec_num and snr_str. The operation changes the four bytes in
    // place, and they go back into the in-out I4.
    ValueBytes value = valueBytes(k.i4(3));
    int result = op(k.i4(0), k.i4(1), k.snr(), value.data());
    k.i4(3) = valueOf(value.data());
    return result;
}

// Shared by DISPIDs 21 and 27; the byte count comes from the parsed cmd text (parameter 0), not
// from the cmdSize argument.
int typeATransCos(MethodCall& k) { return MF_TypeATransCOSCmd(k.command(), k.count(0), k.reply()); }
// Shared by DISPIDs 25 and 26.
int typeBRequest(MethodCall& k) { return TypeB_Request(k.reply()); }

// ISO15693_Write's data: the bytes of uid_str after the 8 UID bytes, when there are any, go
// to the start of ReplyBuffer, the operation's data source. Without them the data are what
// earlier methods left in ReplyBuffer.
int iso15693Write(MethodCall& k)
{
    // count(3) is the byte count parsed from uid_str; a 12-byte uid_str (24 digits) gives 4 data
    // bytes, copied to reply()[0..3].
    constexpr int kUidBytes = 8;
    int dataBytes = k.count(3) - kUidBytes;
    if (dataBytes > 0) std::copy_n(k.uid() + kUidBytes, dataBytes, k.reply());
    return ISO15693_Write(k.i4(0), k.i4(1), k.i4(2), k.uid(), k.reply());
}

// TYPEB_SFZSNR delivers up to 8 serial bytes; value keeps the first 4, the first byte least
// significant, as MF_Getsnr's value does.
int typeBSfzSnr(MethodCall& k)
{
    // The 8-byte area is seeded with value's bytes in its first four and zeros after them, so any
    // bytes the operation leaves unwritten keep those.
    std::array<std::uint8_t, 8> serial{};
    ValueBytes before = valueBytes(k.i4(3));
    std::copy(before.begin(), before.end(), serial.begin());
    int result = TYPEB_SFZSNR(k.i4(0), k.i4(1), k.snr(), serial.data());
    k.i4(3) = valueOf(serial.data());
    return result;
}

// Queries return the texts kept by formatOutput, not fresh conversions of the buffers.
std::string bufferHex() { return moduleState().bufferHex; }
std::string snrHex() { return moduleState().snrHex; }

// Rows must stay in DISPID order, because findMethod(int) indexes the table with dispid - 1.
constexpr std::array kMethods = {
    method(1, "GetSerNum", [](MethodCall& k) { return GetSerNum(k.reply()); }, {kBufferOut}),
    method(2, "SetSerNum", [](MethodCall& k) { return SetSerNum(k.callArea(), k.reply()); },
           {textIn("newValue_str", Role::Call), kBufferOut}),
    method(3, "SetDeviceAddress", [](MethodCall& k) { return SetDeviceAddress(k.i4(0), k.reply()); },
           {i4("newAddress"), kBufferOut}),
    method(4, "ReadUserInfo", [](MethodCall& k) { return ReadUserInfo(k.i4(0), k.i4(1), k.reply()); },
           {i4("num_blk"), i4("num_length"), kBufferOut}),
    method(5, "WriteUserInfo", [](MethodCall& k) { return WriteUserInfo(k.i4(0), k.count(2), k.reply()); },
           {i4("num_blk"), i4("num_length"), kBufferInOut}),
    method(6, "ReadUserData", [](MethodCall& k) { return ReadUserData(k.i4(0), k.i4(1), k.reply()); },
           {i4("Address"), i4("Length"), kBufferOut}),
    method(7, "WriteUserData", [](MethodCall& k) { return WriteUserData(k.i4(0), k.count(2), k.reply()); },
           {i4("Address"), i4("Length"), kBufferInOut}),
    method(8, "GetVersionNum", [](MethodCall& k) { return GetVersionNum(k.reply()); }, {kBufferOut}),
    method(9, "ControlLED", [](MethodCall& k) { return ControlLED(k.i4(0), k.i4(1), k.reply()); },
           {i4("freq"), i4("duration"), kBufferOut}),
    method(10, "ControlBuzzer", [](MethodCall& k) { return ControlBuzzer(k.i4(0), k.i4(1), k.reply()); },
           {i4("freq"), i4("duration"), kBufferOut}),
    method(11, "CTR_BUZLED", [](MethodCall& k) { return CTR_BUZLED(k.i4(0), k.i4(1), k.i4(2)); },
           {i4("buz"), i4("ledr"), i4("ledg")}),
    method(12, "MF_Request", [](MethodCall& k) { return MF_Request(k.i4(0), k.reply()); },
           {i4("inf_mode"), kBufferOut}),
    method(13, "MF_Anticoll", [](MethodCall& k) { return MF_Anticoll(k.snr(), k.status()); },
           {kSnrOut, textOut("status_str", Role::Status)}),
    method(14, "MF_Select", [](MethodCall& k) { return MF_Select(k.snr()); }, {kSnrInOut}),
    method(15, "MF_Halt", [](MethodCall&) { return MF_Halt(); }, {}),
    method(16, "MF_Read", [](MethodCall& k) { return MF_Read(k.i4(0), k.i4(1), k.i4(2), k.snr(), k.reply()); },
           {i4("mode"), i4("blk_add"), i4("num_blk"), kSnrInOut, kBufferOut}),
    method(17, "MF_Write", [](MethodCall& k) { return MF_Write(k.i4(0), k.i4(1), k.i4(2), k.snr(), k.reply()); },
           {i4("mode"), i4("blk_add"), i4("num_blk"), kSnrInOut, kBufferInOut}),
    method(18, "MF_InitValue",
           [](MethodCall& k) { return MF_InitValue(k.i4(0), k.i4(1), k.snr(), valueBytes(k.i4(3)).data()); },
           {i4("mode"), i4("sec_num"), kSnrInOut, i4("value")}),
    method(19, "MF_Dec", [](MethodCall& k) { return valueInPlace(MF_Dec, k); },
           {i4("mode"), i4("sec_num"), kSnrInOut, i4InOut("value")}),
    method(20, "MF_Inc", [](MethodCall& k) { return valueInPlace(MF_Inc, k); },
           {i4("mode"), i4("sec_num"), kSnrInOut, i4InOut("value")}),
    // buffer_str is in-out in the type library, but never read.
    method(21, "MF_TypeATransCOSCmd", typeATransCos,
           {textIn("cmd", Role::Command), i4("cmdSize"), textInOut("buffer_str", Role::None, Role::Reply)}),
    method(22, "MF_Getsnr",
           [](MethodCall& k) {
               // Like typeBSfzSnr, but MF_Getsnr writes straight into the 4 bytes of the in-out
               // value.
               ValueBytes serial = valueBytes(k.i4(3));
               int result = MF_Getsnr(k.i4(0), k.i4(1), k.snr(), serial.data());
               k.i4(3) = valueOf(serial.data());
               return result;
           },
           {i4("mode"), i4("halt"), kSnrInOut, i4InOut("value")}),
    method(23, "MF_Restore", [](MethodCall& k) { return MF_Restore(k.i4(0), k.count(2), k.reply()); },
           {i4("mode"), i4("cardlength"), kBufferInOut}),
    method(24, "TYPEB_SFZSNR", typeBSfzSnr, {i4("mode"), i4("halt"), kSnrInOut, i4InOut("value")}),
    method(25, "TypeB_Request", typeBRequest, {kBufferOut}),
    method(26, "Type_B", typeBRequest, {kBufferOut}),
    method(27, "TypeB_TransCOS", typeATransCos, {textIn("cmd", Role::Command), i4("cmdSize"), kBufferOut}),
    method(28, "ISO15693_WriteUserInfo",
           [](MethodCall& k) { return ISO15693_WriteUserInfo(k.i4(0), k.count(2), k.reply()); },
           {i4("num_blk"), i4("num_length"), kBufferInOut}),
    method(29, "ISO15693_Read",
           [](MethodCall& k) { return ISO15693_Read(k.i4(0), k.i4(1), k.i4(2), k.uid(), k.reply()); },
           {i4("flags"), i4("blk_add"), i4("num_blk"), kUidIn, kBufferOut}),
    method(30, "ISO15693_Write", iso15693Write, {i4("flags"), i4("blk_add"), i4("num_blk"), kUidIn, kBufferOut}),
    method(31, "ISO15693_Lock", [](MethodCall& k) { return ISO15693_Lock(k.i4(0), k.i4(1), k.uid(), k.reply()); },
           {i4("flags"), i4("num_blk"), kUidIn, kBufferOut}),
    method(32, "ISO15693_TransCOSCmd",
           [](MethodCall& k) { return ISO15693_TransCOSCmd(k.command(), k.count(0), k.reply()); },
           {textIn("cmd_str", Role::Command), i4("cmdSize"), kBufferOut}),
    method(33, "ISO15693_GetSysInfo", [](MethodCall& k) { return ISO15693_GetSysInfo(k.i4(0), k.uid(), k.reply()); },
           {i4("flag"), kUidIn, kBufferOut}),
    method(34, "ISO15693_GetMulSecurity",
           [](MethodCall& k) { return ISO15693_GetMulSecurity(k.i4(0), k.i4(1), k.i4(2), k.uid(), k.reply()); },
           {i4("flag"), i4("blkAddr"), i4("blkNum"), kUidIn, kBufferOut}),
    method(35, "ISO15693_Inventory",
           [](MethodCall& k) {
               // The byte the operation writes through its first pointer becomes the Cardnumber
               // out argument, widened to I4.
               unsigned char frameError = 0;
               int result = ISO15693_Inventory(&frameError, k.reply());
               k.i4(0) = frameError;
               return result;
           },
           {i4Out("Cardnumber"), kBufferOut}),
    method(36, "ISO15693_StayQuiet", [](MethodCall& k) { return ISO15693_StayQuiet(k.i4(0), k.uid(), k.reply()); },
           {i4("flags"), kUidIn, kBufferOut}),
    method(37, "ISO15693_Select", [](MethodCall& k) { return ISO15693_Select(k.i4(0), k.uid(), k.reply()); },
           {i4("flags"), kUidIn, kBufferOut}),
    method(38, "ISO15693_ResetToReady",
           [](MethodCall& k) { return ISO15693_ResetToReady(k.i4(0), k.uid(), k.reply()); },
           {i4("flags"), kUidIn, kBufferOut}),
    method(39, "ISO15693_LockAFI", [](MethodCall& k) { return ISO15693_LockAFI(k.i4(0), k.uid(), k.reply()); },
           {i4("flags"), kUidIn, kBufferOut}),
    method(40, "ISO15693_LockDSFID", [](MethodCall& k) { return ISO15693_LockDSFID(k.i4(0), k.uid(), k.reply()); },
           {i4("flags"), kUidIn, kBufferOut}),
    method(41, "ISO15693_WriteAFI",
           [](MethodCall& k) { return ISO15693_WriteAFI(k.i4(0), k.i4(1), k.uid(), k.reply()); },
           {i4("flags"), i4("afi"), kUidIn, kBufferOut}),
    method(42, "ISO15693_WriteDSFID",
           [](MethodCall& k) { return ISO15693_WriteDSFID(k.i4(0), k.i4(1), k.uid(), k.reply()); },
           {i4("flags"), i4("DSFID"), kUidIn, kBufferOut}),
    method(43, "UL_HLRead", [](MethodCall& k) { return UL_HLRead(k.i4(0), k.i4(1), k.snr(), k.reply()); },
           {i4("mode"), i4("blk_add"), kSnrOut, kBufferOut}),
    method(44, "UL_HLWrite", [](MethodCall& k) { return UL_HLWrite(k.i4(0), k.i4(1), k.snr(), k.reply()); },
           {i4("mode"), i4("blk_add"), kSnrOut, textIn("buffer_str", Role::Reply)}),
    method(45, "UL_Request", [](MethodCall& k) { return UL_Request(k.i4(0), k.snr()); }, {i4("mode"), kSnrOut}),
    query(46, "GetBuffer_STR", "buffer_str", bufferHex),
    query(47, "GetSnr_STR", "snr_str", snrHex),
    query(48, "GetBuffer", "buffer", GetBuffer),
};

// This checks only the count, not the order of the DISPIDs.
static_assert(kMethods.size() == 48);

// Null for None; invoke calls this only for parameters where readsText() holds, whose parseInto is
// never None.
Buffer* bufferFor(Role role, ModuleState& state, Buffer& callArea)
{
    switch (role) {
    case Role::Reply: return &state.replyBuffer;
    case Role::Snr: return &state.snrBuffer;
    case Role::Status: return &state.statusBuffer;
    case Role::Command: return &state.commandBuffer;
    case Role::Uid: return &state.uidBuffer;
    case Role::Call: return &callArea;
    case Role::None: break;
    }
    return nullptr;
}

// The out-going text of a role: the first `length` bytes of its buffer, kept as the module's
// last text of that kind. A length the operation did not set (refusal) gives the empty text.
std::string formatOutput(Role role, ModuleState& state, bool operationRan)
{
    // The count is clamped to 0..256: a reported length of 300 gives 256 bytes, -1 gives none, and
    // a refused call gives none whatever the length.
    auto text = [&](const Buffer& buffer, int length) {
        std::size_t count = operationRan ? std::clamp<std::size_t>(std::max(length, 0), 0, kBufferSize) : 0;
        return BytesToHex(std::span(buffer).first(count));
    };
    switch (role) {
    // The assignment also keeps the text as the module's last buffer_str, so even a refused call
    // leaves GetBuffer_STR empty afterwards.
    case Role::Reply: return state.bufferHex = text(state.replyBuffer, ops::GetBufferLength());
    case Role::Snr: return state.snrHex = text(state.snrBuffer, ops::GetSnrLength());
    case Role::Status: return state.statusHex = text(state.statusBuffer, ops::GetStatusLength());
    // No row formats from Command, Uid, Call or None.
    default: return {};
    }
}

// A text of 513 characters gives 256 bytes and passes, dropping its last digit; 514 characters
// give 257 bytes and are refused. The empty text passes.
bool acceptable(const std::string& text) { return hexByteCount(text.size()) <= kBufferSize && isHexText(text); }

}  // namespace

std::span<const MethodDescriptor> readWriteMethods() { return kMethods; }

const MethodDescriptor* findMethod(int dispid)
{
    // Rejects out-of-range DISPIDs before using the table's order.
    if (dispid < 1 || dispid > static_cast<int>(kMethods.size())) return nullptr;
    return &kMethods[dispid - 1];
}

const MethodDescriptor* findMethod(std::string_view name)
{
    // An exact, case-sensitive name match, with a linear search over all 48 rows.
    auto found = std::find_if(kMethods.begin(), kMethods.end(), [&](const auto& m) { return m.name == name; });
    return found == kMethods.end() ? nullptr : &*found;
}

bool invoke(const MethodDescriptor& method, std::span<Argument> args)
{
    std::span<const ParamDescriptor> params = method.params();
    // The count includes RetLong, or the retval text of a query.
    if (args.size() != params.size()) return false;

    if (method.query) {
        // Queries touch no buffer; the text goes into the retval argument.
        args.back().text = method.query();
        return true;
    }

    ModuleState& state = moduleState();
    // A fresh zeroed area for each call; only SetSerNum's newValue_str is parsed into it.
    Buffer callArea{};
    std::array<int, kMaxParams> counts{};

    // Every text is checked before any is parsed, so a refused call leaves every module buffer as
    // it was.
    bool accepted = true;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].readsText() && !acceptable(args[i].text)) accepted = false;
    }
    if (accepted) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (!params[i].readsText()) continue;
            Buffer* into = bufferFor(params[i].parseInto, state, callArea);
            // Only the first `count` bytes are overwritten: "0102" sets bytes 0 and 1 of
            // ReplyBuffer, and the bytes after them keep what earlier calls left.
            counts[i] = static_cast<int>(HexToBytes(args[i].text, *into));
        }
    }

    // Counts of parameters that parse no text stay 0.
    MethodCall call(args, std::span<const int>(counts).first(params.size()), state, callArea);
    // On refusal the operation does not run, RetLong is 10, and I4 in-out arguments keep the
    // values they came in with.
    args.back().value = accepted ? method.operation(call) : kTextRefused;

    for (std::size_t i = 0; i < params.size(); ++i) {
        // Formatting also runs after a refusal; it gives empty texts, which replace the module's
        // kept texts too.
        if (params[i].writesText()) args[i].text = formatOutput(params[i].formatFrom, state, accepted);
    }
    return true;
}

}  // namespace reader::automation
