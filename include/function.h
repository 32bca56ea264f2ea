/* function: drives a contactless card reader attached by USB as a HID device.
 *
 * Every operation finds the reader anew (vendor FFFF, product 0035), sends one frame to
 * address 00 in HID feature report 01, fetches the reply from feature report 02, closes the
 * reader again and returns:
 *   0        success;
 *   1 to 255 the reader's nonzero status (1: the reader reported failure; its error code is
 *            the first byte the operation hands back), or 1 for a reply frame whose start or
 *            end byte is wrong;
 *   2        the reply's check byte is wrong;
 *   10       an argument out of range, nothing sent: ReadUserData and WriteUserData outside
 *            the user area (Address 0 to 639, Length 1 to 640 - Address), a negative count,
 *            or a request longer than one report carries (see the limits below);
 *   800016   the system refused the list of HID devices;
 *   800018   no reader is attached (or it cannot be opened);
 *   900000+e sending or fetching the feature report failed with system error e.
 * Byte-valued arguments travel as int; only their low byte is sent. Buffers belong to the
 * caller: a data buffer that receives reply data must hold 242 bytes. MIFARE Classic snr
 * buffers take the 6-byte key and receive the 4-byte card serial number; a uid is 8 bytes,
 * lowest byte first, sent only when the flags byte is 22 (hex). Calls must not overlap.
 * examples/function_example.c is a first client. */
#ifndef FUNCTION_H
#define FUNCTION_H

#include "reader_codes.h"

/* Results of the operations besides the reader's nonzero status. */
enum {
    FUNCTION_OK = 0,
    FUNCTION_FRAME_ERROR = 1,              /* the reply's start or end byte or its LEN is wrong */
    FUNCTION_BCC_ERROR = 2,                /* the reply's check byte is wrong */
    FUNCTION_OUT_OF_RANGE = 10,            /* an argument out of range, nothing sent */
    FUNCTION_DEVICE_LIST_REFUSED = 800016, /* the system refused the list of HID devices */
    FUNCTION_NO_READER = 800018,           /* no reader attached, or it cannot be opened */
    FUNCTION_REPORT_FAILED = 900000        /* plus the system error: a feature report failed */
};

#if defined(FUNCTION_BUILDING) && defined(__GNUC__) && !defined(_WIN32)
#define FUNCTION_API __attribute__((visibility("default")))
#else
#define FUNCTION_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The reader. GetSerNum's data (242 bytes, as every data buffer: the reply's length decides
 * how many arrive) receives the reader's address and its 8-byte serial number
 * (READER_SERIAL_NUMBER_REPLY_SIZE); after status 01 data[0] is the reader's error code. */
FUNCTION_API int GetSerNum(unsigned char* data);
FUNCTION_API int SetSerNum(const unsigned char* serial8, unsigned char* data);
FUNCTION_API int SetDeviceAddress(int newAddress, unsigned char* data);
FUNCTION_API int GetVersionNum(unsigned char* data);
FUNCTION_API int ControlLED(int freq, int duration, unsigned char* data);
FUNCTION_API int ControlBuzzer(int freq, int duration, unsigned char* data);
FUNCTION_API int CTR_BUZLED(int buz, int ledr, int ledg);

/* User information and user data. num_length at most 240; ReadUserInfo and ReadUserData
 * deliver at most 242 bytes per call; WriteUserData takes Length at most 239.
 * WriteUserInfo polls the reader (up to five times, 200 ms apart) until it answers again
 * after the write; ISO15693_WriteUserInfo sends the same write without polling. */
FUNCTION_API int ReadUserInfo(int num_blk, int num_length, unsigned char* data);
FUNCTION_API int WriteUserInfo(int num_blk, int num_length, unsigned char* data);
FUNCTION_API int ISO15693_WriteUserInfo(int num_blk, int num_length, unsigned char* data);
FUNCTION_API int ReadUserData(int Address, int Length, unsigned char* data);
FUNCTION_API int WriteUserData(int Address, int Length, unsigned char* data);

/* MIFARE Classic and ISO 14443 A. mode: READER_MIFARE_* bits (MF_Request and MF_Getsnr:
 * READER_REQUEST_*). MF_Read and MF_Write: num_blk at most 14 (16 bytes per block); after
 * status 01 MF_Read puts the error code in data[0] and snr[0]. value holds 4 bytes, least
 * significant first as the card keeps it. */
FUNCTION_API int MF_Request(int inf_mode, unsigned char* data);
FUNCTION_API int MF_Anticoll(unsigned char* snr, unsigned char* status);
FUNCTION_API int MF_Select(unsigned char* snr);
FUNCTION_API int MF_Halt(void);
FUNCTION_API int MF_Getsnr(int mode, int halt, unsigned char* snr, unsigned char* value);
FUNCTION_API int MF_Read(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data);
FUNCTION_API int MF_Write(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data);
FUNCTION_API int MF_InitValue(int mode, int sec_num, unsigned char* snr, const unsigned char* value);
FUNCTION_API int MF_Dec(int mode, int sec_num, unsigned char* snr, unsigned char* value);
FUNCTION_API int MF_Inc(int mode, int sec_num, unsigned char* snr, unsigned char* value);
/* cardlength at most 240. */
FUNCTION_API int MF_Restore(int mode, int cardlength, unsigned char* data);

/* Transparent card and tag commands, cmdSize at most 241. MF_TypeATransCOSCmd and
 * TypeB_TransCOS are one entry point. */
FUNCTION_API int MF_TypeATransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data);
FUNCTION_API int TypeB_TransCOS(const unsigned char* cmd, int cmdSize, unsigned char* data);
FUNCTION_API int ISO15693_TransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data);

/* ISO 14443 B and the resident ID card. TypeB_Request and Type_B are one entry point
 * (command 09). TYPEB_SFZSNR: snr receives the flag byte, value 8 serial bytes. */
FUNCTION_API int TypeB_Request(unsigned char* data);
FUNCTION_API int Type_B(unsigned char* data);
FUNCTION_API int TYPEB_SFZSNR(int mode, int halt, unsigned char* snr, unsigned char* value);

/* ISO 15693. ISO15693_Inventory: Cardnumber receives 07 after a reply frame error, else 00;
 * the tag count is data[0]. ISO15693_Write: num_blk at most 59, 57 with the uid. */
FUNCTION_API int ISO15693_Inventory(unsigned char* Cardnumber, unsigned char* data);
FUNCTION_API int ISO15693_Read(int flags, int blk_add, int num_blk, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_Write(int flags, int blk_add, int num_blk, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_Lock(int flags, int num_blk, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_StayQuiet(int flags, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_Select(int flags, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_ResetToReady(int flags, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_WriteAFI(int flags, int afi, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_LockAFI(int flags, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_WriteDSFID(int flags, int DSFID, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_LockDSFID(int flags, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_GetSysInfo(int flag, const unsigned char* uid, unsigned char* data);
FUNCTION_API int ISO15693_GetMulSecurity(int flag, int blkAddr, int blkNum, const unsigned char* uid, unsigned char* data);

/* MIFARE Ultralight: snr receives the 7-byte serial number, UL_HLRead's data 16 bytes,
 * UL_HLWrite sends 4 bytes of data. */
FUNCTION_API int UL_HLRead(int mode, int blk_add, unsigned char* snr, unsigned char* data);
FUNCTION_API int UL_HLWrite(int mode, int blk_add, unsigned char* snr, const unsigned char* data);
FUNCTION_API int UL_Request(int mode, unsigned char* snr);

#ifdef __cplusplus
}
#endif

#endif
