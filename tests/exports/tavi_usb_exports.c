/* Every export of tavi's USB build and of the usb library, called as a host program calls
 * them: built against tavi_usb.h and usb.h alone and linked to both libraries (on Windows
 * through their import libraries, so each call crosses the stdcall boundary by its decorated
 * name). At run time the virtual reader's usb library, with the cards that run_exports.sh
 * places, stands in for ours beside the program; tavi loads that same one, so the calls of
 * both libraries reach one reader. Prints one line per row (export_rows.h). The rows run in
 * order and some change the reader or a card: later rows count on it. */
#include <tavi_usb.h>
#include <usb.h>

#include "export_inputs.h"
#include "export_rows.h"

static const unsigned char GET_SER_NUM_FRAME[6] = {0xAA, 0x00, 0x01, 0x83, 0x82, 0xBB};

#define TAVI_USB_ROWS(ROW) \
    /* The usb library: one frame out and its reply back, handed over once. */ \
    ROW(hidWriteData, (0, 6, in(a, GET_SER_NUM_FRAME, 6)), 6, "AA00018382BB") \
    ROW(hidReadData, (0, 248, a), 15, "AA000A00 00 1020304050607080 8A BB") \
    ROW(hidReadData, (0, 248, a), 0, "") \
    ROW(hidWriteData, (0, 249, a), 0, "") \
    /* The reader. */ \
    ROW(GetRecData, (5000), 0, "") \
    ROW(GetSerNum, (a), 0, "00 1020304050607080") \
    /* "V1.00", then the reply's check byte and end byte. */ \
    ROW(GetVersionNum, (a), 0, "56312E3030 4F BB") \
    ROW(ControlLED, (10, 2, a), 0, "80") \
    ROW(ControlBuzzer, (0x30, 0x140, a), 0, "80") \
    /* The speed the reader runs at already: later rows still reach it on a real line. */ \
    ROW(SetBandrate, (READER_BAUD_9600, a), 0, "80") \
    ROW(SetBandrate, (5, a), READER_STATUS_FAILURE, "81") \
    ROW(SetSerNum, (NEW_SERIAL, a), 0, "80") \
    /* Over usb the reader answers whatever its address; its serial number reply names it. */ \
    ROW(SetDeviceAddress, (0x105, a), 0, "80") \
    ROW(GetSerNum, (a), 0, "05 E1E2E3E4E5E6E7E8") \
    ROW(SetDeviceAddress, (0, a), 0, "80") \
    ROW(ISO15693_WriteUserInfo, (1, 3, USER_INFO), 0, "") \
    ROW(ISO15693_WriteUserInfo, (1, 249, a), TAVI_USB_OUT_OF_RANGE, "") \
    /* MIFARE Classic A1B2C3D4. */ \
    ROW(MF_Request, (0, a), 0, "0400") \
    ROW(MF_Request, (2, a), TAVI_USB_OUT_OF_RANGE, "") \
    ROW(MF_Anticoll, (a, b), 0, "A1B2C3D4 | 00") \
    ROW(MF_Select, (in(a, CARD, 4)), 0, "A1B2C3D4") \
    ROW(MF_Halt, (), 0, "") \
    ROW(MF_Halt, (), READER_STATUS_FAILURE, "") \
    ROW(MF_Getsnr, (READER_REQUEST_ALL, READER_LEAVE_ACTIVE, a, b), 0, "00 | A1B2C3D4") \
    ROW(MF_Write, (1, 4, 1, in(a, KEY, 6), in(b, BLOCK, 16)), 0, \
        "A1B2C3D4 FFFF | A1 4142434445464748494A4B4C4D4E4F") \
    ROW(MF_Read, (1, 4, 1, in(a, KEY, 6), b), 0, "A1B2C3D4 FFFF | 404142434445464748494A4B4C4D4E4F") \
    ROW(MF_Read, (1, 4, 1, in(a, WRONG_KEY, 6), b), READER_STATUS_FAILURE, "010203040506 | 8C") \
    ROW(MF_Read, (1, 4, 0, in(a, KEY, 6), b), TAVI_USB_OUT_OF_RANGE, "FFFFFFFFFFFF") \
    ROW(MF_InitValue, (1, 5, in(a, KEY, 6), VALUE), 0, "A1B2C3D4 FFFF") \
    ROW(MF_Inc, (1, 5, in(a, KEY, 6), in(b, STEP, 4)), 0, "A1B2C3D4 FFFF | 69000000") \
    ROW(MF_Dec, (1, 5, in(a, KEY, 6), in(b, STEP, 4)), 0, "A1B2C3D4 FFFF | 64000000") \
    ROW(MF_Restore, (1, 3, in(a, BLOCK, 3)), READER_STATUS_FAILURE, "90 4142") \
    /* ISO 14443 B: the resident ID card. */ \
    ROW(TYPEB_SFZSNR, (0, 0, a, b), 0, "00 | 0123456789ABCDEF") \
    ROW(TypeB_Request, (a), 0, "50 00000000 00000000 008171") \
    ROW(Type_B, (a), 0, "50 00000000 00000000 008171") \
    /* The card's eight challenge bytes and 90 00; then the check byte (type B), or the reply's \
     * LEN as the result and five bytes from LEN on (type A). */ \
    ROW(TypeB_TransCOS, (GET_CHALLENGE, 5, a), 0, "5A45640726C1E083 9000 63") \
    ROW(MF_TypeATransCOSCmd, (GET_CHALLENGE, 5, a), 11, "0B 00 5A4564") \
    ROW(TypeB_TransCOS, (GET_CHALLENGE, 250, a), TAVI_USB_OUT_OF_RANGE, "") \
    /* ISO 15693 0102030405060708. */ \
    ROW(ISO15693_Inventory, (a, b), 0, "01 | 0000 0102030405060708") \
    ROW(ISO15693_Write, (0x22, 2, 1, UID, in(a, TAG_BLOCK, 4)), 0, "11223344") \
    ROW(ISO15693_Read, (0x22, 2, 1, UID, a), 0, "00 11223344") \
    ROW(ISO15693_Read, (0x02, 2, 0, UID, a), TAVI_USB_ARGUMENT_REFUSED, "") \
    ROW(ISO15693_TransCOSCmd, (READ_BLOCK_2, 3, a), 0, "00 11223344") \
    ROW(ISO15693_Lock, (0x22, 5, UID, a), 0, "00") \
    ROW(ISO15693_Lock, (0x02, 0, UID, a), TAVI_USB_ARGUMENT_REFUSED, "") \
    ROW(ISO15693_Write, (0x22, 5, 1, UID, in(a, TAG_BLOCK, 4)), READER_STATUS_FAILURE, "94 223344") \
    /* Blocks 4 to 6: the count, 01 for each locked block, the check byte and end byte. */ \
    ROW(ISO15693_GetMulSecurity, (0x02, 4, 3, UID, a), 0, "03 000100 07 BB") \
    ROW(ISO15693_WriteAFI, (0x22, 3, UID, a), 0, "00") \
    ROW(ISO15693_WriteDSFID, (0x22, 5, UID, a), 0, "00") \
    /* Flags, information flags, UID, DSFID, AFI, 28 blocks of 4 bytes, IC reference; check, end. */ \
    ROW(ISO15693_GetSysInfo, (0x22, UID, a), 0, "00 0F 0102030405060708 05 03 1B 03 01 08 BB") \
    ROW(ISO15693_LockAFI, (0x22, UID, a), 0, "00") \
    ROW(ISO15693_LockDSFID, (0x22, UID, a), 0, "00") \
    ROW(ISO15693_WriteAFI, (0x22, 7, UID, a), READER_STATUS_FAILURE, "94") \
    ROW(ISO15693_StayQuiet, (0x22, UID, a), 0, "00") \
    ROW(ISO15693_Read, (0x02, 2, 1, UID, a), READER_STATUS_FAILURE, "83") \
    ROW(ISO15693_ResetToReady, (0x22, UID, a), 0, "00") \
    ROW(ISO15693_Select, (0x22, UID, a), 0, "00") \
    /* MIFARE Ultralight 04112233445566. */ \
    ROW(UL_Request, (1, a), 0, "04112233445566") \
    ROW(UL_HLWrite, (1, 5, a, in(b, PAGE, 4)), 0, "04112233445566 | CAFEBABE") \
    ROW(UL_HLRead, (1, 5, a, b), 0, "04112233445566 | CAFEBABE 00000000 00000000 00000000") \
    ROW(UL_HLRead, (1, 16, a, b), TAVI_USB_OUT_OF_RANGE, "")

int main(void)
{
    rows_begin();
    TAVI_USB_ROWS(RUN_ROW)
    return rows_end();
}
