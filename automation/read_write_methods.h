// The 48 methods of the ReadWrite automation object (IReadWrite, DISPIDs 1 to 48) without
// COM: one descriptor per method, with its parameters as the type library lists them, and
// one runner for the steps every method shares (parse the in-going texts, run the
// operation, hand the result back in RetLong, format the out-going texts). A COM shell maps
// its BSTR and I4 parameters onto Arguments and calls invoke().
#pragma once

#include "automation/module_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace reader::automation {

enum class ParamType : std::uint8_t {
    Long,  // I4, or I4* when not In
    Text,  // BSTR, or BSTR* when not In
};

enum class ParamDirection : std::uint8_t { In, Out, InOut, RetVal };

// The module buffer a text is parsed into or formatted from.
enum class BufferRole : std::uint8_t {
    None,
    Reply,    // ReplyBuffer, BufferLength, BufferHex
    Snr,      // SnrBuffer, SnrLength, SnrHex
    Status,   // StatusBuffer, StatusLength, StatusHex
    Command,  // CommandBuffer
    Uid,      // UidBuffer
    Call,     // a 256-byte area of the call, cleared first
};

struct ParamDescriptor {
    std::string_view name;
    ParamType type = ParamType::Long;
    ParamDirection direction = ParamDirection::In;
    BufferRole parseInto = BufferRole::None;   // in-going texts
    BufferRole formatFrom = BufferRole::None;  // out-going texts

    constexpr bool readsText() const { return type == ParamType::Text && parseInto != BufferRole::None; }
    constexpr bool writesText() const { return type == ParamType::Text && formatFrom != BufferRole::None; }
};

// One parameter's value: `value` for I4, `text` (8-bit) for BSTR. An absent string is the
// empty text.
struct Argument {
    std::int32_t value = 0;
    std::string text;
};

class MethodCall;
using Operation = int (*)(MethodCall&);
using Query = std::string (*)();

inline constexpr std::size_t kMaxParams = 6;  // five and RetLong

struct MethodDescriptor {
    int dispid = 0;
    std::string_view name;
    std::array<ParamDescriptor, kMaxParams> paramArray{};
    std::size_t paramCount = 0;
    Operation operation = nullptr;  // DISPIDs 1 to 45
    Query query = nullptr;          // DISPIDs 46 to 48: the text handed back

    constexpr std::span<const ParamDescriptor> params() const { return std::span(paramArray).first(paramCount); }
};

// What an operation row sees: the call's arguments (by parameter index), the byte count
// each in-going text gave, and the buffers.
class MethodCall {
public:
    MethodCall(std::span<Argument> args, std::span<const int> counts, ModuleState& state, Buffer& callArea)
        : args_(args), counts_(counts), state_(state), callArea_(callArea)
    {
    }

    std::int32_t& i4(std::size_t param) { return args_[param].value; }
    // The byte count c of the text parameter, as parsed.
    int count(std::size_t param) const { return counts_[param]; }

    std::uint8_t* reply() { return state_.replyBuffer.data(); }
    std::uint8_t* snr() { return state_.snrBuffer.data(); }
    std::uint8_t* status() { return state_.statusBuffer.data(); }
    std::uint8_t* command() { return state_.commandBuffer.data(); }
    std::uint8_t* uid() { return state_.uidBuffer.data(); }
    std::uint8_t* callArea() { return callArea_.data(); }

private:
    std::span<Argument> args_;
    std::span<const int> counts_;
    ModuleState& state_;
    Buffer& callArea_;
};

// DISPIDs 1 to 48, in order.
std::span<const MethodDescriptor> readWriteMethods();
const MethodDescriptor* findMethod(int dispid);
const MethodDescriptor* findMethod(std::string_view name);

// RetLong when an in-going text is refused: more than 256 bytes, or a character other than
// 0-9 and A-F. Nothing is parsed or sent; the out-going texts are empty.
inline constexpr std::int32_t kTextRefused = 10;

// Runs the method on `args`, one per parameter in order (RetLong, or the returned text of
// DISPIDs 46 to 48, included). In and in-out arguments are read; out, in-out and retval
// arguments receive the results. Returns false, doing nothing, when the count differs.
bool invoke(const MethodDescriptor& method, std::span<Argument> args);

}  // namespace reader::automation
