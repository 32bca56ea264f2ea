/* What the examples share: printing bytes and the meaning of a reader error code. */
#ifndef EXAMPLE_READER_TEXTS_H
#define EXAMPLE_READER_TEXTS_H

#include <stdio.h>

#include "reader_codes.h"

static void print_bytes(const char* label, const unsigned char* bytes, int count)
{
    int i;
    printf("%s", label);
    for (i = 0; i < count; ++i) printf(" %02X", bytes[i]);
    printf("\n");
}

static const char* reader_error_text(unsigned char code)
{
    switch (code) {
    case READER_ERROR_PARAMETERS_SET: return "parameters set";
    case READER_ERROR_SET_FAILED: return "setting the parameters failed";
    case READER_ERROR_TIMEOUT: return "the card or the reader did not answer in time";
    case READER_ERROR_NO_CARD: return "no card in the field";
    case READER_ERROR_CARD_DATA: return "the data received from the card were wrong";
    case READER_ERROR_INPUT: return "wrong input parameter or command format";
    case READER_ERROR_UNKNOWN: return "unknown error";
    case READER_ERROR_COMMAND_PARAMETER: return "parameter or format of the command wrong";
    case READER_ERROR_BLOCK_INIT: return "error while initialising a block";
    case READER_ERROR_ANTICOLLISION: return "wrong serial number during anticollision";
    case READER_ERROR_AUTHENTICATION: return "authentication with the key failed";
    case READER_ERROR_UNDEFINED_COMMAND: return "the reader does not know this command";
    case READER_ERROR_CARD_UNSUPPORTED: return "the card does not support this command";
    case READER_ERROR_COMMAND_FORMAT: return "the command format is wrong";
    case READER_ERROR_FLAGS_UNSUPPORTED: return "the option in the flags byte is not supported";
    case READER_ERROR_NO_SUCH_BLOCK: return "the block does not exist";
    case READER_ERROR_LOCKED: return "the object is locked";
    case READER_ERROR_LOCK_FAILED: return "the lock did not succeed";
    case READER_ERROR_WRITE_FAILED: return "the write did not succeed";
    default: return "an error code without a meaning";
    }
}

/* Prints one failed call: the result, and after READER_STATUS_FAILURE the reader's error code
 * (the first byte the operation handed back). */
static void print_failure(const char* what, int result, const char* meaning, unsigned char error_code)
{
    if (result == READER_STATUS_FAILURE) {
        printf("%s failed: the reader reports error %02X: %s\n", what, error_code, reader_error_text(error_code));
    } else {
        printf("%s failed: result %d: %s\n", what, result, meaning);
    }
}

/* What GetSerNum handed back: the reader's address, then its 8-byte serial number. Returns 0
 * when the read worked (every library returns 0 for success), else 1. */
static int report_serial_number(int result, const unsigned char* serial, const char* meaning)
{
    if (result != 0) {
        print_failure("reading the reader's serial number", result, meaning, serial[0]);
        return 1;
    }
    printf("reader address %02X\n", serial[0]);
    print_bytes("reader serial number", serial + 1, 8);
    return 0;
}

/* What a one-block MIFARE Classic read handed back: the card's serial number where the key
 * went in, the block in the data buffer, or the reader's error code in its first byte. */
static int report_block(int result, const unsigned char* card_serial, const unsigned char* block,
                        const char* meaning)
{
    if (result != 0) {
        print_failure("reading block 4", result, meaning, block[0]);
        return 1;
    }
    print_bytes("card serial number", card_serial, READER_MIFARE_SERIAL_SIZE);
    print_bytes("block 4", block, READER_MIFARE_BLOCK_SIZE);
    return 0;
}

#endif
