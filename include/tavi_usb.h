/* tavi, USB build: drives a contactless card reader through the usb library.
 *
 * Every operation makes one exchange with the reader at address 00: it loads the usb
 * library (usb.so next to this library first, then on the usual search path; USB.dll on
 * Windows), sends the frame with hidWriteData, reads the reply with hidReadData and frees
 * the library again. It returns 0 on success, the reader's nonzero status as a signed byte
 * (1 means the reader reported failure and its error code is copied where the operation
 * says; 80 to FF give -128 to -1), or:
 *   1  ISO15693_Read with block count 0, ISO15693_Lock with block 0;
 *   2  ISO15693_GetSysInfo, ISO15693_Inventory: where the others give 5 for another
 *      address or for nothing coming back;
 *   4  MF_Request: any nonzero status;
 *   5  the reply came from another address, or no whole reply came back: the usb library
 *      accepted fewer bytes than sent, is missing or lacks one of its two procedures, or
 *      its read did not deliver a frame with LEN 01 or more and the end byte BB at byte
 *      LEN + 4 (whatever count it reported); ISO15693_GetSysInfo: a reply LEN other than
 *      10 (hex); ISO15693_GetMulSecurity: a first data byte other than the block count;
 *   10 an argument out of range (counts, pages, or a frame that would not fit the
 *      256-byte send buffer), nothing sent.
 * MF_TypeATransCOSCmd returns the reply's LEN instead of the status. Byte-valued
 * arguments travel as int; buffers belong to the caller and must hold what each operation
 * writes: where the reply decides how much, the largest count stands beside the operation
 * (a reply frame is at most 248 bytes, LEN at most F3). A frame of more than 248 bytes
 * needs a usb library that carries longer frames; ours refuses it, and the operation
 * returns 5. GetRecData returns 0 at once. Calls must not overlap.
 *
 * The serial build (tavi.h) exports some of the same names: a program uses one build.
 * examples/tavi_usb_example.c is a first client. */
#ifndef TAVI_USB_H
#define TAVI_USB_H

#include "reader_codes.h"

/* Results of the operations besides the reader's nonzero status (as a signed byte). */
enum {
    TAVI_USB_OK = 0,
    TAVI_USB_ARGUMENT_REFUSED = 1, /* ISO15693_Read block count 0, ISO15693_Lock block 0 */
    TAVI_USB_REPLY_MISMATCH = 2,   /* ISO15693_GetSysInfo, ISO15693_Inventory: no usable reply */
    TAVI_USB_NO_CARD = 4,          /* MF_Request: the reader answered with a nonzero status */
    TAVI_USB_NO_REPLY = 5,         /* another address, or nothing came back (no reader, no usb library) */
    TAVI_USB_OUT_OF_RANGE = 10     /* an argument out of range, nothing sent */
};

#if defined(_WIN32) && !defined(_WIN64)
#define TAVI_USB_CALL __stdcall
#else
#define TAVI_USB_CALL
#endif

#if defined(TAVI_USB_BUILDING) && defined(__GNUC__) && !defined(_WIN32)
#define TAVI_USB_API __attribute__((visibility("default")))
#else
#define TAVI_USB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

TAVI_USB_API int TAVI_USB_CALL GetRecData(int waitMs);

/* MIFARE Classic, ISO 14443 and the reader. snr of the block and value operations holds
 * the 6-byte key in and receives the 4-byte card serial number. */
/* inf_mode 0 all cards, 1 idle cards; data2 receives the 2-byte card type (or the error code). */
TAVI_USB_API int TAVI_USB_CALL MF_Request(int inf_mode, unsigned char* data2);
TAVI_USB_API int TAVI_USB_CALL MF_Anticoll(unsigned char* snr4, unsigned char* status1);
TAVI_USB_API int TAVI_USB_CALL MF_Select(unsigned char* snr4);
TAVI_USB_API int TAVI_USB_CALL MF_Halt(void);
TAVI_USB_API int TAVI_USB_CALL SetDeviceAddress(int newAddress, unsigned char* data1);
TAVI_USB_API int TAVI_USB_CALL SetBandrate(int baudRateCode, unsigned char* data1);
TAVI_USB_API int TAVI_USB_CALL SetSerNum(const unsigned char* serial8, unsigned char* data1);
TAVI_USB_API int TAVI_USB_CALL TYPEB_SFZSNR(int mode, int halt, unsigned char* snr1, unsigned char* value8);
/* data9: the reader's address, then its 8-byte serial number (READER_SERIAL_NUMBER_REPLY_SIZE);
 * after status 01 data9[0] is the reader's error code. */
TAVI_USB_API int TAVI_USB_CALL GetSerNum(unsigned char* data9);
TAVI_USB_API int TAVI_USB_CALL ControlLED(int freq, int duration, unsigned char* data1);
TAVI_USB_API int TAVI_USB_CALL ControlBuzzer(int freq, int duration, unsigned char* data1);
/* The version bytes, the BCC and the end byte: LEN + 1 bytes (at most 244). */
TAVI_USB_API int TAVI_USB_CALL GetVersionNum(unsigned char* data);
/* The card's answer, LEN - 1 bytes, at least one (at most 242). */
TAVI_USB_API int TAVI_USB_CALL TypeB_Request(unsigned char* data);
TAVI_USB_API int TAVI_USB_CALL Type_B(unsigned char* data);
/* cardlength at most 248 (240 through our usb library); data receives LEN - 1 bytes
 * (at most 242). */
TAVI_USB_API int TAVI_USB_CALL MF_Restore(int mode, int cardlength, unsigned char* data);
TAVI_USB_API int TAVI_USB_CALL MF_Getsnr(int mode, int halt, unsigned char* snr1, unsigned char* value4);
/* num_length at most 248 (240 through our usb library). */
TAVI_USB_API int TAVI_USB_CALL ISO15693_WriteUserInfo(int num_blk, int num_length, const unsigned char* data);
/* mode: READER_MIFARE_* bits. snr: the 6-byte key in, the 4-byte card serial number out.
 * num_blk 1 to 15 in full (16 bytes each into data; after status 01 the error code in data[0]). */
TAVI_USB_API int TAVI_USB_CALL MF_Read(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data);
/* num_blk 1 to 15 (1 to 14 through our usb library). */
TAVI_USB_API int TAVI_USB_CALL MF_Write(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data);
TAVI_USB_API int TAVI_USB_CALL MF_InitValue(int mode, int sec_num, unsigned char* snr, const unsigned char* value4);
TAVI_USB_API int TAVI_USB_CALL MF_Dec(int mode, int sec_num, unsigned char* snr, unsigned char* value4);
TAVI_USB_API int TAVI_USB_CALL MF_Inc(int mode, int sec_num, unsigned char* snr, unsigned char* value4);

/* ISO 15693. The 8-byte uid (lowest byte first) is sent when flags is 22 (hex).
 * ISO15693_Read: data receives LEN - 1 bytes (at most 242). */
TAVI_USB_API int TAVI_USB_CALL ISO15693_Read(int flags, int blk_add, int num_blk, const unsigned char* uid8, unsigned char* data);
/* num_blk at most 59 with the uid, 61 without (57 and 59 through our usb library). */
TAVI_USB_API int TAVI_USB_CALL ISO15693_Write(int flags, int blk_add, int num_blk, const unsigned char* uid8, unsigned char* data);
TAVI_USB_API int TAVI_USB_CALL ISO15693_Lock(int flags, int num_blk, const unsigned char* uid8, unsigned char* data1);

/* Transparent commands, cmdSize at most 249 (241 through our usb library). data receives
 * LEN bytes, the response and the BCC (at most 243: TypeB_TransCOS); cmdSize bytes from the
 * reply's LEN on (MF_TypeATransCOSCmd); LEN - 1 bytes (at most 242: ISO15693_TransCOSCmd). */
TAVI_USB_API int TAVI_USB_CALL TypeB_TransCOS(const unsigned char* cmd, int cmdSize, unsigned char* data);
TAVI_USB_API int TAVI_USB_CALL MF_TypeATransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data);
TAVI_USB_API int TAVI_USB_CALL ISO15693_TransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data);

/* The system information from r[4], the BCC and the end byte: 17 bytes. */
TAVI_USB_API int TAVI_USB_CALL ISO15693_GetSysInfo(int flag, const unsigned char* uid8, unsigned char* data);
/* The block count, the security status bytes, the BCC and the end byte: LEN + 1 bytes,
 * at most blkNum + 3 (blkNum's low byte). */
TAVI_USB_API int TAVI_USB_CALL ISO15693_GetMulSecurity(int flag, int blkAddr, int blkNum, const unsigned char* uid8, unsigned char* data);
/* Cardnumber receives the tag count, data 10 bytes per tag (at most 24 tags: 240 bytes). */
TAVI_USB_API int TAVI_USB_CALL ISO15693_Inventory(unsigned char* Cardnumber, unsigned char* data);
TAVI_USB_API int TAVI_USB_CALL ISO15693_StayQuiet(int flags, const unsigned char* uid8, unsigned char* data1);
TAVI_USB_API int TAVI_USB_CALL ISO15693_Select(int flags, const unsigned char* uid8, unsigned char* data1);
TAVI_USB_API int TAVI_USB_CALL ISO15693_ResetToReady(int flags, const unsigned char* uid8, unsigned char* data1);
TAVI_USB_API int TAVI_USB_CALL ISO15693_LockAFI(int flags, const unsigned char* uid8, unsigned char* data1);
TAVI_USB_API int TAVI_USB_CALL ISO15693_LockDSFID(int flags, const unsigned char* uid8, unsigned char* data1);
TAVI_USB_API int TAVI_USB_CALL ISO15693_WriteAFI(int flags, int afi, const unsigned char* uid8, unsigned char* data1);
TAVI_USB_API int TAVI_USB_CALL ISO15693_WriteDSFID(int flags, int DSFID, const unsigned char* uid8, unsigned char* data1);

/* MIFARE Ultralight: pages 0 to 15 (UL_HLWrite 1 to 15); snr receives the 7-byte serial. */
TAVI_USB_API int TAVI_USB_CALL UL_HLRead(int mode, int blk_add, unsigned char* snr7, unsigned char* data16);
TAVI_USB_API int TAVI_USB_CALL UL_HLWrite(int mode, int blk_add, unsigned char* snr7, unsigned char* data4);
TAVI_USB_API int TAVI_USB_CALL UL_Request(int mode, unsigned char* snr7);

#ifdef __cplusplus
}
#endif

#endif
