/* The usb library: exchanges one reader frame with a USB (HID) reader.
 *
 * hidWriteData sends the frame and fetches the reader's reply at once; it returns the number
 * of bytes accepted, which equals `count` when the frame went out and a reply was fetched.
 * With no reader attached, a frame that cannot be carried (more than 248 bytes), or no
 * reply frame from the reader, it returns 0. hidReadData then hands that reply over: it
 * writes at most `count` bytes of the reply frame (start byte, address, LEN, status, data,
 * BCC, end) to `buffer` and returns how many it wrote; 0 when there is no reply to hand
 * over. A reply is handed over once.
 *
 * `device` selects the reader: pass 0. Both procedures use the standard Windows calling
 * convention in 32-bit Windows builds. Calls must not overlap.
 */
#ifndef READER_USB_H
#define READER_USB_H

#if defined(_WIN32) && !defined(_WIN64)
#define USB_CALL __stdcall
#else
#define USB_CALL
#endif

#if !defined(_WIN32) && defined(READER_USB_BUILD)
#define USB_API __attribute__((visibility("default")))
#else
#define USB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

USB_API int USB_CALL hidWriteData(int device, int count, unsigned char* bytes);
USB_API int USB_CALL hidReadData(int device, int count, unsigned char* buffer);

/* For callers that load the library by name. */
typedef int(USB_CALL* hidWriteDataProc)(int device, int count, unsigned char* bytes);
typedef int(USB_CALL* hidReadDataProc)(int device, int count, unsigned char* buffer);

#ifdef __cplusplus
}
#endif

#endif
