// Runs under wine: loads the Windows tavi.dll and makes one exchange of each kind of
// result on a COM port that the driving test has mapped to a pty. Prints one line per
// step: name, result and the bytes copied, in hexadecimal.
#include "include/tavi.h"

#include <cstdio>

#include <windows.h>

namespace {

HMODULE dll;

template <class F>
F* get(const char* name)
{
    return reinterpret_cast<F*>(reinterpret_cast<void*>(::GetProcAddress(dll, name)));
}
#define CALL(name) (get<decltype(::name)>(#name))

void print(const char* step, int result, const unsigned char* bytes = nullptr, int count = 0)
{
    std::printf("%s %d ", step, result);
    for (int i = 0; i < count; ++i) std::printf("%02X", bytes[i]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    dll = ::LoadLibraryA(argv[1]);
    if (!dll) {
        std::printf("load failed %lu\n", ::GetLastError());
        return 1;
    }
    unsigned char out[32];
    unsigned char key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static unsigned char big[300];

    print("noport", CALL(API_QZReset)(0, out));
    print("missing", CALL(API_OpenComm)("\\\\.\\COM255", 9600));
    int h = CALL(API_OpenComm)(argv[2], 9600);
    print("open", h != 0);
    if (h == 0) return 1;

    int r = CALL(API_GetSerNum)(h, 0, out);
    print("success", r, out, 9);
    out[0] = 0;
    r = CALL(API_PCDRead)(h, 0, 1, 4, 1, key, out);
    print("failure", r, out, 1);
    print("noreply", CALL(API_GetSerNum)(h, 0, out));
    print("wrongbcc", CALL(API_GetSerNum)(h, 0, out));
    print("foreign", CALL(API_GetSerNum)(h, 0, out));
    r = CALL(API_GetSerNum)(h, 0, out);
    print("pieces", r, out, 9);
    print("refused", CALL(API_PCDWrite)(h, 0, 0, 0, 16, key, big));
    // A sector trailer through the logged write: its keys must not reach the log.
    const unsigned char secret[6] = {0x9A, 0x8B, 0x7C, 0x6D, 0x5E, 0x4F};
    unsigned char trailer[16] = {0, 0, 0, 0, 0, 0, 0xFF, 0x07, 0x80, 0x69};
    for (int i = 0; i < 6; ++i) trailer[i] = trailer[10 + i] = secret[i];
    unsigned char serial[4] = {};
    r = CALL(QXL_Write)(h, 0, 0, 7, 1, secret, serial, trailer);
    print("trailer", r, serial, 1);
    print("close", CALL(API_CloseComm)(h));
    std::fflush(stdout);
    return 0;
}
