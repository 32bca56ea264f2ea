/* A first client of tavi's serial build: reads the reader's serial number, then block 4 of a
 * MIFARE Classic card with the transport key (six FF).
 *
 *   cc tavi_serial_example.c $(pkg-config --cflags --libs tavi) -o tavi_serial_example
 *   ./tavi_serial_example /dev/ttyUSB0 9600
 *
 * A reader starts at address 00 and 9600 baud. Exits 0 when both reads worked. */
#include <tavi.h>

#include <stdio.h>
#include <stdlib.h>

#include "reader_texts.h"

static const char* result_text(int result)
{
    switch (result) {
    case TAVI_NO_PORT: return "no port is open";
    case TAVI_NO_REPLY: return "no reply in time: is the reader on this port, at this baud rate?";
    case TAVI_ADDRESS_MISMATCH: return "the reply came from a reader at another address";
    case TAVI_CHECK_FAILED: return "the reply failed its check: a garbled line?";
    case TAVI_OUT_OF_RANGE: return "an argument out of range";
    default: return "the reader's status";
    }
}

int main(int argc, char** argv)
{
    const char* port = argc > 1 ? argv[1] : "/dev/ttyUSB0";
    int baud = argc > 2 ? atoi(argv[2]) : 9600;
    const int address = 0x00;
    unsigned char serial[READER_SERIAL_NUMBER_REPLY_SIZE];
    unsigned char key[READER_MIFARE_KEY_SIZE] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    unsigned char block[READER_MIFARE_BLOCK_SIZE];
    int handle, result, status = 0;

    handle = API_OpenComm(port, baud);
    if (handle == 0) {
        printf("cannot open %s at %d baud\n", port, baud);
        return 1;
    }

    result = API_GetSerNum(handle, address, serial);
    status |= report_serial_number(result, serial, result_text(result));

    /* key holds the key going out and the card's serial number coming back. */
    result = API_PCDRead(handle, address, READER_MIFARE_ALL_CARDS | READER_MIFARE_KEY_A, 4, 1, key, block);
    status |= report_block(result, key, block, result_text(result));

    API_CloseComm(handle);
    return status;
}
