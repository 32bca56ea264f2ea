/* usb libraries for the link's tests and the USB fuzzer: built without hidReadData, without
 * hidWriteData, and with both. Each keeps a log of its calls (procedure, device number, byte
 * count); usbStubShortBy makes hidWriteData accept that many bytes fewer than it is given, and
 * usbStubScriptRead makes hidReadData deliver chosen bytes and report a chosen result. */
#include <string.h>

#define STUB_API __attribute__((visibility("default")))

struct StubCall {
    char procedure; /* 'W' hidWriteData, 'R' hidReadData */
    int device;
    int count;
};

enum { kLogSize = 64, kReplySize = 512 };
static struct StubCall log[kLogSize];
static int calls;
static int shortBy;
static int scripted;
static unsigned char reply[kReplySize];
static int delivered;
static int readResult;

static void record(char procedure, int device, int count)
{
    if (calls < kLogSize) {
        log[calls].procedure = procedure;
        log[calls].device = device;
        log[calls].count = count;
    }
    ++calls;
}

STUB_API int usbStubCalls(void) { return calls; }

/* Call i's procedure ('W' or 'R'), device number and byte count; 0 when there is none. */
STUB_API char usbStubCall(int i, int* device, int* count)
{
    if (i < 0 || i >= calls || i >= kLogSize) return 0;
    *device = log[i].device;
    *count = log[i].count;
    return log[i].procedure;
}

STUB_API void usbStubShortBy(int bytes) { shortBy = bytes; }

/* From now on hidReadData writes the first `count` of these bytes (at most the count it is
 * given) and returns `result`, whatever it wrote. Forgets the call log. */
STUB_API void usbStubScriptRead(const unsigned char* bytes, int count, int result)
{
    if (count < 0) count = 0;
    if (count > kReplySize) count = kReplySize;
    if (count > 0) memcpy(reply, bytes, (size_t)count);
    delivered = count;
    readResult = result;
    scripted = 1;
    calls = 0;
}

#ifdef STUB_WITH_WRITE
STUB_API int hidWriteData(int device, int count, unsigned char* bytes)
{
    (void)bytes;
    record('W', device, count);
    return count - shortBy;
}
#endif

#ifdef STUB_WITH_READ
/* Unscripted: a reply of zeros (address 00, LEN 00, status 00) over the whole buffer. */
STUB_API int hidReadData(int device, int count, unsigned char* buffer)
{
    record('R', device, count);
    if (scripted) {
        int n = delivered < count ? delivered : count;
        if (n > 0) memcpy(buffer, reply, (size_t)n);
        return readResult;
    }
    for (int i = 0; i < count; ++i) buffer[i] = 0;
    return count;
}
#endif
