// One IReadWrite method call: its BSTR and long parameters turned into the texts and values
// of the portable method core, and the core's outputs turned back into new strings.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <initializer_list>

namespace reader::automation::com {

struct MethodArg {
    enum class Direction { In, Out, InOut };
    Direction direction;
    bool isText;
    BSTR text = nullptr;        // an [in] string
    BSTR* textRef = nullptr;    // an [out] or [in,out] string
    LONG value = 0;             // an [in] long
    LONG* valueRef = nullptr;   // an [out] or [in,out] long
};

inline MethodArg In(BSTR text) { return {MethodArg::Direction::In, true, text}; }
inline MethodArg In(LONG value) { return {MethodArg::Direction::In, false, nullptr, nullptr, value}; }
inline MethodArg Out(BSTR* text) { return {MethodArg::Direction::Out, true, nullptr, text}; }
inline MethodArg InOut(BSTR* text) { return {MethodArg::Direction::InOut, true, nullptr, text}; }
inline MethodArg Out(LONG* value) { return {MethodArg::Direction::Out, false, nullptr, nullptr, 0, value}; }
inline MethodArg InOut(LONG* value) { return {MethodArg::Direction::InOut, false, nullptr, nullptr, 0, value}; }

// Runs method `dispid` (1 to 45) of the core with the arguments in parameter order. An
// [in,out] string is released before its new one takes its place; a string that cannot be
// allocated comes back null. S_OK, E_POINTER (nothing run) when an out pointer is null, or
// E_OUTOFMEMORY when the call's own memory runs out.
HRESULT CallMethod(int dispid, std::initializer_list<MethodArg> args, LONG* retLong);

// GetBuffer_STR, GetSnr_STR and GetBuffer (46 to 48).
HRESULT CallTextMethod(int dispid, BSTR* result);

}  // namespace reader::automation::com
