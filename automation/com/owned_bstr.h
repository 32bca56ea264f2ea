// A BSTR that this code owns: freed when the owner goes, never copied.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <utility>

namespace reader::automation::com {

class OwnedBstr {
public:
    OwnedBstr() = default;
    ~OwnedBstr() { ::SysFreeString(text_); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;

    BSTR get() const { return text_; }
    // Where a callee stores a string for this owner, or replaces it in place.
    BSTR* slot() { return &text_; }
    // The string, handed over to the caller.
    BSTR release() { return std::exchange(text_, nullptr); }

private:
    BSTR text_ = nullptr;
};

}  // namespace reader::automation::com
