/* Every export of tavi's serial build, called as a host program calls it: built against
 * tavi.h alone and linked to the library (on Windows through its import library, so each
 * call crosses the stdcall boundary by its decorated name). Runs against the virtual reader
 * with the cards that run_exports.sh places, on the port named by the first argument (and
 * the baud rate by the second); prints one line per row (export_rows.h). The rows run in
 * order and some change the reader or a card: later rows count on it. */
#include <tavi.h>

#include "export_inputs.h"
#include "export_rows.h"

static const unsigned char PUPI[4] = {0x00, 0x00, 0x00, 0x00};
static const unsigned char KEY16[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
static const unsigned char FILE_ID[2] = {0x3F, 0x01};
static const unsigned char RECORD[6] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35};

static int h; /* the open port */

#define TAVI_SERIAL_ROWS(ROW) \
    /* No call has passed a handle yet: the key-and-file commands have no port. */ \
    ROW(API_QZReset, (0, a), TAVI_NO_PORT, "") \
    ROW(API_OpenComm, ("no-such-port", 9600), 0, "") \
    /* The reader. */ \
    ROW(API_GetSerNum, (h, 0, a), 0, "00 1020304050607080") \
    ROW(GetRecData, (50), TAVI_RECEIVED_NOTHING, "") \
    ROW(API_GetSerNum, (h, 4097, a), TAVI_OUT_OF_RANGE, "") \
    /* "V1.00", then the reply's check byte and end byte. */ \
    ROW(GetVersionNum, (h, 0, a), 0, "56312E3030 4F 03") \
    ROW(API_ControlLED, (h, 0, 10, 2, a), 0, "80") \
    ROW(API_ControlBuzzer, (h, 0, 0x1FF, 3, a), 0, "80") \
    /* The speed the reader runs at already: later rows still reach it on a real line. */ \
    ROW(API_SetBandrate, (h, 0, READER_BAUD_9600, a), 0, "80") \
    ROW(API_SetBandrate, (h, 0, 5, a), READER_STATUS_FAILURE, "81") \
    ROW(API_SetSerNum, (h, 0, NEW_SERIAL, a), 0, "80") \
    /* The reader moves to address 07: it no longer answers at 00. */ \
    ROW(API_SetDeviceAddress, (h, 0, 0x107, a), 0, "80") \
    ROW(API_GetSerNum, (h, 0, a), TAVI_NO_REPLY, "") \
    ROW(API_GetSerNum, (h, 7, a), 0, "07 E1E2E3E4E5E6E7E8") \
    ROW(API_SetDeviceAddress, (h, 7, 0, a), 0, "80") \
    ROW(WriteUserInfo, (h, 0, 1, 3, USER_INFO), 0, "") \
    ROW(ReadUserInfo, (h, 0, 1, 10, a), 0, "070809 00000000000000") \
    /* MIFARE Classic A1B2C3D4. */ \
    ROW(MF_Request, (h, 0, 0, a), 0, "0400") \
    ROW(MF_Request, (h, 0, 2, a), TAVI_OUT_OF_RANGE, "") \
    ROW(MF_Anticoll, (h, 0, a, b), 0, "A1B2C3D4 | 00") \
    ROW(MF_Select, (h, 0, in(a, CARD, 4)), 0, "A1B2C3D4") \
    ROW(MF_Halt, (h, 0), 0, "") \
    ROW(MF_Halt, (h, 0), READER_STATUS_FAILURE, "") \
    ROW(GET_SNR, (h, 0, READER_REQUEST_ALL, READER_LEAVE_ACTIVE, a, b), 0, "00 | A1B2C3D4") \
    ROW(QXL_GetSnr, (h, 0, a), 0, "00 A1B2C3D4") \
    ROW(API_PCDWrite, (h, 0, 1, 4, 1, in(a, KEY, 6), in(b, BLOCK, 16)), 0, \
        "A1B2C3D4 FFFF | A1 4142434445464748494A4B4C4D4E4F") \
    ROW(API_PCDRead, (h, 0, 1, 4, 1, in(a, KEY, 6), b), 0, "A1B2C3D4 FFFF | 404142434445464748494A4B4C4D4E4F") \
    ROW(API_PCDRead, (h, 0, 1, 4, 1, in(a, WRONG_KEY, 6), b), READER_STATUS_FAILURE, "010203040506 | 8C") \
    ROW(API_PCDRead, (h, 0, 1, 4, 16, in(a, KEY, 6), b), TAVI_OUT_OF_RANGE, "FFFFFFFFFFFF") \
    ROW(API_PCDInitVal, (h, 0, 1, 5, in(a, KEY, 6), VALUE), 0, "A1B2C3D4 FFFF") \
    ROW(API_PCDInc, (h, 0, 1, 5, in(a, KEY, 6), in(b, STEP, 4)), 0, "A1B2C3D4 FFFF | 69000000") \
    ROW(API_PCDDec, (h, 0, 1, 5, in(a, KEY, 6), in(b, STEP, 4)), 0, "A1B2C3D4 FFFF | 64000000") \
    ROW(MF_Restore, (h, 0, 1, 3, in(a, BLOCK, 3)), READER_STATUS_FAILURE, "90 4142") \
    ROW(QXL_Write, (h, 0, 1, 8, 1, KEY, a, BLOCK), 0, "A1B2C3D4") \
    ROW(QXL_Read, (h, 0, 1, 8, 1, KEY, a, (int*)(void*)c, b), 0, \
        "A1B2C3D4 | 404142434445464748494A4B4C4D4E4F | 10000000") \
    ROW(QXL_Read, (h, 0, 1, 8, 5, KEY, a, (int*)(void*)c, b), TAVI_ARGUMENT_REFUSED, "") \
    /* ISO 14443 B: the resident ID card; Request_AB finds the Classic card first. */ \
    ROW(RequestType_B, (h, 0, a), 0, "50 00000000 00000000 008171") \
    ROW(AntiType_B, (h, 0, a), 0, "50 00000000 00000000 008171") \
    ROW(SelectType_B, (h, 0, PUPI), 0, "") \
    ROW(Request_AB, (h, 0, a), 0, "A1B2C3D4") \
    /* The card's eight challenge bytes and 90 00; then the check byte (type B), or the reply's \
     * LEN as the result and five bytes from LEN on (type A). */ \
    ROW(API_ISO14443TypeBTransCOSCmd, (h, 0, GET_CHALLENGE, 5, a), 0, "5A45640726C1E083 9000 63") \
    ROW(API_ISO14443TypeATransCOSCmd, (h, 0, GET_CHALLENGE, 5, a), 11, "0B 00 5A4564") \
    ROW(API_ISO14443TypeBTransCOSCmd, (h, 0, GET_CHALLENGE, 250, a), TAVI_OUT_OF_RANGE, "") \
    /* ISO 15693 0102030405060708. */ \
    ROW(ISO15693_Inventory, (h, 0, a, b), 0, "01 | 0000 0102030405060708") \
    ROW(API_ISO15693Write, (h, 0, 0x22, 2, 1, UID, in(a, TAG_BLOCK, 4)), 0, "11223344") \
    ROW(API_ISO15693Read, (h, 0, 0x22, 2, 1, UID, a), 0, "00 11223344") \
    ROW(API_ISO15693Read, (h, 0, 0x02, 2, 0, UID, a), TAVI_ARGUMENT_REFUSED, "") \
    ROW(API_ISO15693TransCOSCmd, (h, 0, READ_BLOCK_2, 3, a), 0, "00 11223344") \
    ROW(API_ISO15693Lock, (h, 0, 0x22, 5, UID, a), 0, "00") \
    ROW(API_ISO15693Lock, (h, 0, 0x22, 0, UID, a), TAVI_ARGUMENT_REFUSED, "") \
    ROW(ISO15693_Lock, (h, 0, 0x22, 6, UID), 0, "") \
    ROW(API_ISO15693Write, (h, 0, 0x22, 5, 1, UID, in(a, TAG_BLOCK, 4)), READER_STATUS_FAILURE, "94 223344") \
    /* Blocks 4 to 6: the count, 01 for each locked block, the check byte and end byte. */ \
    ROW(ISO15693_GetMulSecurity, (h, 0, 0x02, 4, 3, UID, a), 0, "03 000101 06 03") \
    /* 16 bytes a block, which a tag of 4-byte blocks refuses: its error code in serial4. */ \
    ROW(ISO15693_Write, (h, 0, 0x02, 1, 1, UID, a, BLOCK), READER_STATUS_FAILURE, "91") \
    ROW(WriteAFI, (h, 0, 0x02, 0x103, UID, a), 0, "00") \
    ROW(WriteDSFID, (h, 0, 0x02, 0x05, UID, a), 0, "00") \
    /* Flags, information flags, UID, DSFID, AFI, 28 blocks of 4 bytes, IC reference; check, end. */ \
    ROW(ISO15693_GetSysInfo, (h, 0, 0x22, UID, a), 0, "00 0F 0102030405060708 05 03 1B 03 01 08 03") \
    ROW(LockAFI, (h, 0, 0x42, UID, a), 0, "00") \
    ROW(LockDSFID, (h, 0, 0x02, UID, a), 0, "00") \
    ROW(WriteAFI, (h, 0, 0x02, 0x07, UID, a), READER_STATUS_FAILURE, "94") \
    ROW(ISO15693StayQuiet, (h, 0, 0x22, UID, a), 0, "00") \
    ROW(API_ISO15693Read, (h, 0, 0x02, 2, 1, UID, a), READER_STATUS_FAILURE, "83") \
    ROW(ResetToReady, (h, 0, 0x02, UID, a), 0, "00") \
    ROW(ISO15693Select, (h, 0, 0x22, UID, a), 0, "00") \
    /* MIFARE Ultralight 04112233445566. */ \
    ROW(UL_Request, (h, 0, 1, a), 0, "04112233445566") \
    ROW(UL_HLWrite, (h, 0, 1, 5, a, PAGE), 0, "04112233445566") \
    ROW(UL_HLRead, (h, 0, 1, 5, a, b), 0, "04112233445566 | CAFEBABE 00000000 00000000 00000000") \
    ROW(UL_HLRead, (h, 0, 1, 17, a, b), TAVI_OUT_OF_RANGE, "") \
    /* The key-and-file commands, on the port of the last call that passed a handle. */ \
    ROW(API_QZReset, (0, a), 0, "3B60000000") \
    ROW(API_QZLoadKey, (0, KEY16), 0, "") \
    ROW(API_QZKeyVerify, (0, a), 0, "0001 9000") \
    ROW(API_QZCreateFile, (0, in(a, FILE_ID, 2), 0x10, 0x20), 0, "3F01 9000") \
    ROW(API_QZSelectFile, (0, in(a, FILE_ID, 2)), 0, "3F01 9000") \
    ROW(API_QZWriteRecord, (0, 2, 6, in(a, RECORD, 6)), 0, "0206 9000 3435") \
    ROW(API_QZReadRecord, (0, 2, 6, a), 0, "303132333435") \
    ROW(API_QZModifyKey, (0, in(a, KEY16, 16)), 0, "0002 9000 FFFFFFFFFFFFFFFFFFFFFFFF") \
    /* The port. */ \
    ROW(API_CloseComm, (0), -1, "") \
    ROW(API_CloseComm, (h), 0, "")

int main(int argc, char** argv)
{
    const char* port = argc > 1 ? argv[1] : "";
    int baud = argc > 2 ? atoi(argv[2]) : 9600;
    rows_begin();
    h = API_OpenComm(port, baud);
    if (h == 0) {
        printf("** cannot open %s\n", port);
        return 1;
    }
    TAVI_SERIAL_ROWS(RUN_ROW)
    return rows_end();
}
