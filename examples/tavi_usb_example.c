/* A first client of tavi's USB build: reads the reader's serial number, then block 4 of a
 * MIFARE Classic card with the transport key (six FF).
 *
 *   cc tavi_usb_example.c $(pkg-config --cflags --libs tavi_usb) -o tavi_usb_example
 *   ./tavi_usb_example
 *
 * The library loads usb.so from its own folder, else from the library search path (on
 * Windows usb.dll, by the system's search: beside the program first); on Linux the reader's
 * hidraw node must be readable (the installed udev rule sees to that).
 * Exits 0 when both reads worked. */
#include <tavi_usb.h>

#include <stdio.h>

#include "reader_texts.h"

#ifdef _WIN32
#define USB_LIBRARY "usb.dll"
#else
#define USB_LIBRARY "usb.so"
#endif

static const char* result_text(int result)
{
    switch (result) {
    case TAVI_USB_NO_REPLY: return "nothing came back: is a reader attached, and " USB_LIBRARY " found?";
    case TAVI_USB_OUT_OF_RANGE: return "an argument out of range";
    default: return "the reader's status (a signed byte)";
    }
}

int main(void)
{
    unsigned char serial[READER_SERIAL_NUMBER_REPLY_SIZE];
    unsigned char key[READER_MIFARE_KEY_SIZE] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    unsigned char block[READER_MIFARE_BLOCK_SIZE];
    int result, status = 0;

    result = GetSerNum(serial);
    status |= report_serial_number(result, serial, result_text(result));

    /* key holds the key going out and the card's serial number coming back. */
    result = MF_Read(READER_MIFARE_ALL_CARDS | READER_MIFARE_KEY_A, 4, 1, key, block);
    status |= report_block(result, key, block, result_text(result));
    return status;
}
