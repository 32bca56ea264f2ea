#include "automation/com/method_call.h"

#include "automation/com/guarded.h"
#include "automation/read_write_methods.h"

#include <climits>
#include <vector>

namespace reader::automation::com {
namespace {

// An in-going text as the core reads it. Only ASCII characters can be digits, and every code
// page keeps them as they are; any other character becomes '?', which the core refuses. The
// code page is not asked: its best-fit mapping would turn look-alikes (a full-width 1, an
// accented A) into digits. A null string is the empty text.
std::string Narrow(BSTR text)
{
    const UINT length = text ? ::SysStringLen(text) : 0;
    std::string narrow(length, '?');
    for (UINT i = 0; i < length; ++i) {
        if (text[i] < 0x80) narrow[i] = static_cast<char>(text[i]);
    }
    return narrow;
}

// A new string with `text`; null when it cannot be allocated.
BSTR Widen(const std::string& text)
{
    if (text.empty()) return ::SysAllocStringLen(L"", 0);
    if (text.size() > INT_MAX) return nullptr;
    int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return nullptr;
    BSTR wide = ::SysAllocStringLen(nullptr, static_cast<UINT>(size));
    if (wide) ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide, size);
    return wide;
}

bool MissingOutPointer(const MethodArg& arg)
{
    if (arg.direction == MethodArg::Direction::In) return false;
    return arg.isText ? arg.textRef == nullptr : arg.valueRef == nullptr;
}

// The shell's parameter list matches the core's descriptor (RetLong last).
bool Matches(const MethodDescriptor& method, std::initializer_list<MethodArg> args)
{
    auto params = method.params();
    if (params.size() != args.size() + 1 || params.back().direction != ParamDirection::RetVal) return false;
    auto param = params.begin();
    for (const auto& arg : args) {
        const bool text = param->type == ParamType::Text;
        const auto direction = arg.direction == MethodArg::Direction::In    ? ParamDirection::In
                               : arg.direction == MethodArg::Direction::Out ? ParamDirection::Out
                                                                            : ParamDirection::InOut;
        if (text != arg.isText || direction != param->direction) return false;
        ++param;
    }
    return true;
}

}  // namespace

HRESULT CallMethod(int dispid, std::initializer_list<MethodArg> args, LONG* retLong)
{
    return Guarded([&]() -> HRESULT {
        // [out] parameters arrive undefined: set them before anything can fail.
        for (const auto& arg : args) {
            if (arg.direction != MethodArg::Direction::Out) continue;
            if (arg.isText && arg.textRef) *arg.textRef = nullptr;
            if (!arg.isText && arg.valueRef) *arg.valueRef = 0;
        }
        if (retLong) *retLong = 0;
        if (!retLong) return E_POINTER;
        for (const auto& arg : args) {
            if (MissingOutPointer(arg)) return E_POINTER;
        }

        const MethodDescriptor* method = findMethod(dispid);
        if (!method || method->query || !Matches(*method, args)) return E_UNEXPECTED;
        std::vector<Argument> core(args.size() + 1);
        auto in = core.begin();
        for (const auto& arg : args) {
            Argument& c = *in++;
            if (arg.direction == MethodArg::Direction::Out) continue;
            if (arg.isText) {
                c.text = Narrow(arg.direction == MethodArg::Direction::In ? arg.text : *arg.textRef);
            } else {
                c.value = arg.direction == MethodArg::Direction::In ? arg.value : *arg.valueRef;
            }
        }
        if (!invoke(*method, core)) return E_UNEXPECTED;
        // Nothing below allocates on the C++ side: the results reach the caller whole.
        *retLong = core.back().value;
        auto out = core.begin();
        for (const auto& arg : args) {
            const Argument& c = *out++;
            if (arg.direction == MethodArg::Direction::In) continue;
            if (!arg.isText) {
                *arg.valueRef = c.value;
                continue;
            }
            BSTR fresh = Widen(c.text);
            if (arg.direction == MethodArg::Direction::InOut) ::SysFreeString(*arg.textRef);
            *arg.textRef = fresh;
        }
        return S_OK;
    });
}

HRESULT CallTextMethod(int dispid, BSTR* result)
{
    return Guarded([&]() -> HRESULT {
        if (!result) return E_POINTER;
        *result = nullptr;
        const MethodDescriptor* method = findMethod(dispid);
        if (!method || !method->query) return E_UNEXPECTED;
        std::vector<Argument> core(1);
        if (!invoke(*method, core)) return E_UNEXPECTED;
        *result = Widen(core.back().text);
        return S_OK;
    });
}

}  // namespace reader::automation::com
