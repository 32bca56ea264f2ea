/* tavi, serial build: drives a contactless card reader on an RS-232 port.
 *
 * Open the port with API_OpenComm and pass the handle it returns, with the reader's
 * address (0 to 255; only the low byte is sent), to every operation; the API_QZ family
 * uses the handle of the last call that passed one. Every operation makes one exchange
 * and returns 0 on success, the reader's nonzero status byte (1 to 255; 1 means the
 * reader reported failure and its error code is copied where the operation says), or:
 *   3 no port handle yet, 4 no reply in time, 5 the reply came from another address,
 *   7 the reply failed its check: its check byte, or fewer bytes than its LEN announces
 *   (LEN + 5), or LEN 00; 10 an argument out of range (address above 4096, counts, pages;
 *   also a frame that would not fit the 256-byte send buffer).
 * Byte-valued arguments travel as int; buffers belong to the caller and must hold what
 * each operation writes: where the reply decides how much, the largest count stands beside
 * the operation (a reply is read into 256 bytes, so LEN is at most FB). Calls must not
 * overlap: the library keeps one current port.
 * Setting the environment variable TAVIDebug to 1 appends a diagnostic log to tavi.log
 * in the directory that was current when the library was loaded. A reader starts at
 * address 00 and 9600 baud. examples/tavi_serial_example.c is a first client.
 *
 * The USB build (tavi_usb.h) exports some of the same names: a program uses one build. */
#ifndef TAVI_H
#define TAVI_H

#include "reader_codes.h"

/* Results of the operations besides the reader's nonzero status. */
enum {
    TAVI_OK = 0,
    TAVI_ARGUMENT_REFUSED = 1, /* API_ISO15693Read block count 0, API_ISO15693Lock block 0, QXL_* ranges */
    TAVI_REPLY_MISMATCH = 2,   /* ISO15693_GetSysInfo, ISO15693_Inventory: reply from another address */
    TAVI_NO_PORT = 3,          /* no current port handle */
    TAVI_NO_REPLY = 4,         /* no reply in time; MF_Request: also a failed check or nonzero status */
    TAVI_ADDRESS_MISMATCH = 5, /* the reply came from another address */
    TAVI_CHECK_FAILED = 7,     /* the reply failed its check (check byte, LEN) */
    TAVI_OUT_OF_RANGE = 10     /* an argument out of range, nothing sent */
};

/* Results of GetRecData. */
enum {
    TAVI_RECEIVED_NOTHING = -1, /* nothing arrived in time */
    TAVI_RECEIVED = 0,          /* a reply passed its check */
    TAVI_RECEIVED_BAD = 1       /* a reply arrived and failed its check */
};

#if defined(_WIN32) && !defined(_WIN64)
#define TAVI_CALL __stdcall
#else
#define TAVI_CALL
#endif

#if defined(TAVI_BUILDING) && defined(__GNUC__) && !defined(_WIN32)
#define TAVI_API __attribute__((visibility("default")))
#else
#define TAVI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Port and reply. GetRecData waits up to waitMs for a reply: TAVI_RECEIVED_*. */
TAVI_API int TAVI_CALL GetRecData(unsigned int waitMs);
TAVI_API int TAVI_CALL API_CloseComm(int handle);
/* Returns the handle (never 0 for an open port) or 0; the port runs 8N1 at baudRate. */
TAVI_API int TAVI_CALL API_OpenComm(const char* portName, int baudRate);

/* Reader, MIFARE Classic and ISO 14443. */
/* mode 0 all cards, 1 idle cards; cardType2 receives the 2-byte card type (or the error code). */
TAVI_API int TAVI_CALL MF_Request(int handle, int deviceAddress, int mode, unsigned char* cardType2);
TAVI_API int TAVI_CALL MF_Anticoll(int handle, int deviceAddress, unsigned char* serial4, unsigned char* flag1);
TAVI_API int TAVI_CALL MF_Select(int handle, int deviceAddress, unsigned char* serial4);
TAVI_API int TAVI_CALL MF_Halt(int handle, int deviceAddress);
TAVI_API int TAVI_CALL API_SetDeviceAddress(int handle, int deviceAddress, int newAddress, unsigned char* out1);
TAVI_API int TAVI_CALL API_SetBandrate(int handle, int deviceAddress, int baudRateCode, unsigned char* out1);
TAVI_API int TAVI_CALL API_SetSerNum(int handle, int deviceAddress, const unsigned char* serial8, unsigned char* out1);
/* out9: the reader's address, then its 8-byte serial number (READER_SERIAL_NUMBER_REPLY_SIZE);
 * after status 01 out9[0] is the reader's error code. */
TAVI_API int TAVI_CALL API_GetSerNum(int handle, int deviceAddress, unsigned char* out9);
TAVI_API int TAVI_CALL API_ControlLED(int handle, int deviceAddress, int freq, int duration, unsigned char* out1);
TAVI_API int TAVI_CALL API_ControlBuzzer(int handle, int deviceAddress, int freq, int duration, unsigned char* out1);
/* out: up to 252 bytes (the version bytes, the reply's check byte and end byte). */
TAVI_API int TAVI_CALL GetVersionNum(int handle, int deviceAddress, unsigned char* out);
/* out: the card's answer, LEN - 1 bytes, at least one (at most 250). */
TAVI_API int TAVI_CALL RequestType_B(int handle, int deviceAddress, unsigned char* out);
TAVI_API int TAVI_CALL AntiType_B(int handle, int deviceAddress, unsigned char* out);
TAVI_API int TAVI_CALL SelectType_B(int handle, int deviceAddress, const unsigned char* cardId4);
TAVI_API int TAVI_CALL Request_AB(int handle, int deviceAddress, unsigned char* serial4);
/* count at most 248; buffer: count bytes in, LEN - 1 bytes out (at most 250). */
TAVI_API int TAVI_CALL MF_Restore(int handle, int deviceAddress, int mode, int count, unsigned char* buffer);
TAVI_API int TAVI_CALL GET_SNR(int handle, int deviceAddress, int requestCode, int halt, unsigned char* flag1,
                               unsigned char* serial4);
/* num_length at most 248. */
TAVI_API int TAVI_CALL WriteUserInfo(int handle, int deviceAddress, int num_blk, int num_length,
                                     const unsigned char* data);
/* out: num_length bytes, as many as the reply carries (at most 252). */
TAVI_API int TAVI_CALL ReadUserInfo(int handle, int deviceAddress, int num_blk, int num_length, unsigned char* out);
/* mode: READER_MIFARE_* bits. key: 6 key bytes in, the card serial number (4) out.
 * out: 16 bytes per block (after status 01: the error code in out[0]). blkNum 1 to 15. */
TAVI_API int TAVI_CALL API_PCDRead(int handle, int deviceAddress, int mode, int blkAddr, int blkNum,
                                   unsigned char* key, unsigned char* out);
TAVI_API int TAVI_CALL API_PCDWrite(int handle, int deviceAddress, int mode, int blkAddr, int blkNum,
                                    unsigned char* key, unsigned char* data);
TAVI_API int TAVI_CALL API_PCDInitVal(int handle, int deviceAddress, int mode, int block, unsigned char* key,
                                      const unsigned char* value4);
TAVI_API int TAVI_CALL API_PCDDec(int handle, int deviceAddress, int mode, int block, unsigned char* key,
                                  unsigned char* value4);
TAVI_API int TAVI_CALL API_PCDInc(int handle, int deviceAddress, int mode, int block, unsigned char* key,
                                  unsigned char* value4);

/* ISO 15693 (uid: 8 bytes, lowest first; sent with flags 0x22) and the transparent commands. */
/* out: LEN - 1 bytes, at least one (at most 250). */
TAVI_API int TAVI_CALL API_ISO15693Read(int handle, int deviceAddress, int flags, int blkAddr, int blkNum,
                                        const unsigned char* uid8, unsigned char* out);
/* blkNum at most 59 with the UID, 61 without. */
TAVI_API int TAVI_CALL API_ISO15693Write(int handle, int deviceAddress, int flags, int blkAddr, int blkNum,
                                         const unsigned char* uid8, unsigned char* data);
TAVI_API int TAVI_CALL API_ISO15693Lock(int handle, int deviceAddress, int flags, int block,
                                        const unsigned char* uid8, unsigned char* out1);
/* count at most 249. out: LEN bytes, the response and the BCC (type B, at most 251); count
 * bytes from the reply's LEN on (type A); LEN - 1 bytes (ISO 15693, at most 250). */
TAVI_API int TAVI_CALL API_ISO14443TypeBTransCOSCmd(int handle, int deviceAddress, const unsigned char* command,
                                                    int count, unsigned char* out);
TAVI_API int TAVI_CALL API_ISO14443TypeATransCOSCmd(int handle, int deviceAddress, const unsigned char* command,
                                                    int count, unsigned char* out);
TAVI_API int TAVI_CALL API_ISO15693TransCOSCmd(int handle, int deviceAddress, const unsigned char* command,
                                               int count, unsigned char* out);

/* Key and file commands: current port handle. */
TAVI_API int TAVI_CALL API_QZLoadKey(int deviceAddress, const unsigned char* key16);
TAVI_API int TAVI_CALL API_QZKeyVerify(int deviceAddress, unsigned char* out4);
/* fileId of API_QZCreateFile and API_QZSelectFile: 2 bytes in, 4 bytes out. */
TAVI_API int TAVI_CALL API_QZCreateFile(int deviceAddress, unsigned char* fileId, int parameter1, int parameter2);
TAVI_API int TAVI_CALL API_QZSelectFile(int deviceAddress, unsigned char* fileId);
/* count at most 248; data: count bytes in, 4 bytes out. */
TAVI_API int TAVI_CALL API_QZWriteRecord(int deviceAddress, int record, int count, unsigned char* data);
/* out: count bytes, as many of the record as the reply carries (at most 250). */
TAVI_API int TAVI_CALL API_QZReadRecord(int deviceAddress, int record, int count, unsigned char* out);
TAVI_API int TAVI_CALL API_QZModifyKey(int deviceAddress, unsigned char* key16);
TAVI_API int TAVI_CALL API_QZReset(int deviceAddress, unsigned char* out5);

/* Logged block operations (1 to 4 blocks, blocks 0x00 to 0x3F); data: 16 x blkNum bytes. */
TAVI_API int TAVI_CALL QXL_Read(int commHanle, int deviceAddress, int mode, int blkAddr, int blkNum,
                                const unsigned char* key6, unsigned char* serial4, int* dataLength,
                                unsigned char* data);
TAVI_API int TAVI_CALL QXL_Write(int commHanle, int deviceAddress, int mode, int blkAddr, int blkNum,
                                 const unsigned char* key6, unsigned char* serial4, const unsigned char* data);
TAVI_API int TAVI_CALL ISO15693_Write(int handle, int deviceAddress, int flags, int blkAddr, int blkNum,
                                      const unsigned char* uid8, unsigned char* serial4, const unsigned char* data);
TAVI_API int TAVI_CALL QXL_GetSnr(int handle, int deviceAddress, unsigned char* out5);

TAVI_API int TAVI_CALL ISO15693_Lock(int handle, int deviceAddress, int flags, int block, const unsigned char* uid8);
/* out: 17 bytes. */
TAVI_API int TAVI_CALL ISO15693_GetSysInfo(int handle, int deviceAddress, int flags, const unsigned char* uid8,
                                           unsigned char* out);
/* out: blkNum + 3 bytes (the count, the status bytes, the check byte and end byte). */
TAVI_API int TAVI_CALL ISO15693_GetMulSecurity(int handle, int deviceAddress, int flags, int blkAddr, int blkNum,
                                               const unsigned char* uid8, unsigned char* out);
/* out: 10 bytes per tag, at most 25 tags (250 bytes). */
TAVI_API int TAVI_CALL ISO15693_Inventory(int handle, int deviceAddress, unsigned char* tagCount1,
                                          unsigned char* out);
TAVI_API int TAVI_CALL ISO15693StayQuiet(int handle, int deviceAddress, int flags, const unsigned char* uid8,
                                         unsigned char* out1);
TAVI_API int TAVI_CALL ISO15693Select(int handle, int deviceAddress, int flags, const unsigned char* uid8,
                                      unsigned char* out1);
TAVI_API int TAVI_CALL ResetToReady(int handle, int deviceAddress, int flags, const unsigned char* uid8,
                                    unsigned char* out1);
TAVI_API int TAVI_CALL LockAFI(int handle, int deviceAddress, int flags, const unsigned char* uid8,
                               unsigned char* out1);
TAVI_API int TAVI_CALL LockDSFID(int handle, int deviceAddress, int flags, const unsigned char* uid8,
                                 unsigned char* out1);
TAVI_API int TAVI_CALL WriteAFI(int handle, int deviceAddress, int flags, int afi, const unsigned char* uid8,
                                unsigned char* out1);
TAVI_API int TAVI_CALL WriteDSFID(int handle, int deviceAddress, int flags, int dsfid, const unsigned char* uid8,
                                  unsigned char* out1);

/* MIFARE Ultralight: pages 0 to 16 (write: 1 to 16). */
TAVI_API int TAVI_CALL UL_HLRead(int handle, int deviceAddress, int mode, int page, unsigned char* serial7,
                                 unsigned char* out16);
TAVI_API int TAVI_CALL UL_HLWrite(int handle, int deviceAddress, int mode, int page, unsigned char* serial7,
                                  const unsigned char* data4);
TAVI_API int TAVI_CALL UL_Request(int handle, int deviceAddress, int mode, unsigned char* serial7);

#ifdef __cplusplus
}
#endif

#endif /* TAVI_H */
