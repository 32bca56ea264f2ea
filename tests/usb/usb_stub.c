/* A usb library that lacks one of its two procedures: built once without hidReadData and
 * once without hidWriteData. usbStubCalls tells how often the one present was called. */
#define STUB_API __attribute__((visibility("default")))

static int calls;

STUB_API int usbStubCalls(void) { return calls; }

#ifdef STUB_WITH_WRITE
STUB_API int hidWriteData(int device, int count, unsigned char* bytes)
{
    (void)device;
    (void)bytes;
    ++calls;
    return count;
}
#endif

#ifdef STUB_WITH_READ
STUB_API int hidReadData(int device, int count, unsigned char* buffer)
{
    (void)device;
    for (int i = 0; i < count; ++i) buffer[i] = 0;
    ++calls;
    return count;
}
#endif
