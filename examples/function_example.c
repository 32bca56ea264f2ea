/* A first client of function: reads the reader's serial number, then block 4 of a MIFARE
 * Classic card with the transport key (six FF).
 *
 *   cc function_example.c $(pkg-config --cflags --libs function) -o function_example
 *   ./function_example
 *
 * Every call finds the reader (vendor FFFF, product 0035) anew; on Linux its hidraw node
 * must be readable (the installed udev rule sees to that). Exits 0 when both reads worked. */
#include <function.h>

#include <stdio.h>

#include "reader_texts.h"

static const char* result_text(int result)
{
    switch (result) {
    case FUNCTION_FRAME_ERROR: return "the reply frame is damaged";
    case FUNCTION_BCC_ERROR: return "the reply's check byte is wrong";
    case FUNCTION_OUT_OF_RANGE: return "an argument out of range";
    case FUNCTION_DEVICE_LIST_REFUSED: return "the system refused the list of HID devices";
    case FUNCTION_NO_READER: return "no reader attached, or no permission to open it";
    default:
        if (result > FUNCTION_REPORT_FAILED) return "a feature report failed (900000 + the system error)";
        return "the reader's status";
    }
}

int main(void)
{
    unsigned char serial[242]; /* every buffer that receives reply data holds 242 bytes */
    unsigned char key[242] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    unsigned char block[242];
    int result, status = 0;

    result = GetSerNum(serial);
    status |= report_serial_number(result, serial, result_text(result));

    /* key holds the key going out and the card's serial number coming back. */
    result = MF_Read(READER_MIFARE_ALL_CARDS | READER_MIFARE_KEY_A, 4, 1, key, block);
    status |= report_block(result, key, block, result_text(result));
    return status;
}
