// The operator new of a test build of function.dll, which fails on request: while the
// environment variable FUNCTION_FAILING_ALLOCATION holds n, the n-th allocation from then on
// throws std::bad_alloc and removes the variable. The count lives in the process environment,
// which the test program and the library share, and is read without allocating.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <new>

namespace {

constexpr wchar_t kVariable[] = L"FUNCTION_FAILING_ALLOCATION";

bool FailThisAllocation()
{
    wchar_t text[12];
    DWORD length = ::GetEnvironmentVariableW(kVariable, text, 12);
    if (length == 0 || length >= 12) return false;
    unsigned long left = std::wcstoul(text, nullptr, 10);
    if (left <= 1) {
        ::SetEnvironmentVariableW(kVariable, nullptr);
        return true;
    }
    --left;
    wchar_t* digit = text + 11;
    *digit = L'\0';
    do {
        *--digit = static_cast<wchar_t>(L'0' + left % 10);
        left /= 10;
    } while (left > 0);
    ::SetEnvironmentVariableW(kVariable, digit);
    return false;
}

}  // namespace

void* operator new(std::size_t size)
{
    if (FailThisAllocation()) throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
