/* The runner of the export tables: one row is one call of an export as a host program makes
 * it, with the result it must give and the bytes it must leave in the output buffers.
 *
 *   ROW(export, (arguments), expected result, "expected bytes")
 *
 * The row calls `export arguments` itself, so a row cannot name one export and call another.
 * The output buffers a, b and c are filled with UNTOUCHED before each call; the expected
 * bytes are hexadecimal text, buffer after buffer, separated by '|' ("A1B2C3D4 | 00" is four
 * bytes in a and one in b); spaces are ignored. A row matches when the result is the one
 * expected, each buffer starts with its expected bytes and holds nothing but UNTOUCHED after
 * them. An argument that goes in and comes back (a key that returns the card's serial
 * number) is copied into a buffer with in(), so the bytes it keeps show too.
 *
 * Each row prints one line: the export, its result and the bytes the buffers hold up to the
 * last one written; a row that does not match adds a "** mismatch" line. */
#ifndef EXPORT_ROWS_H
#define EXPORT_ROWS_H

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define OUT_SIZE 300
#define OUT_BUFFERS 3
#define UNTOUCHED 0xEE

/* From malloc, so that an int (QXL_Read's data length) may be stored in c. */
static unsigned char *a, *b, *c;
static int rows_run, rows_mismatched;

static void rows_begin(void)
{
    a = malloc(OUT_SIZE);
    b = malloc(OUT_SIZE);
    c = malloc(OUT_SIZE);
    if (!a || !b || !c) {
        printf("** no memory for the buffers\n");
        exit(2);
    }
}

static void fill_untouched(void)
{
    memset(a, UNTOUCHED, OUT_SIZE);
    memset(b, UNTOUCHED, OUT_SIZE);
    memset(c, UNTOUCHED, OUT_SIZE);
}

/* Copies an input into an output buffer and hands the buffer on as the argument. */
static unsigned char* in(unsigned char* buffer, const unsigned char* bytes, size_t count)
{
    memcpy(buffer, bytes, count);
    return buffer;
}

static int hex_digit(char ch)
{
    return isdigit((unsigned char)ch) ? ch - '0' : toupper((unsigned char)ch) - 'A' + 10;
}

/* The expected bytes of each buffer from the row's text; counts[i] of them for buffer i. */
static void expected_bytes(const char* text, unsigned char bytes[OUT_BUFFERS][OUT_SIZE], size_t counts[OUT_BUFFERS])
{
    size_t buffer = 0;
    memset(counts, 0, OUT_BUFFERS * sizeof counts[0]);
    while (*text) {
        if (*text == '|') {
            if (++buffer == OUT_BUFFERS) break;
            ++text;
        } else if (isxdigit((unsigned char)text[0]) && isxdigit((unsigned char)text[1])) {
            if (counts[buffer] < OUT_SIZE) bytes[buffer][counts[buffer]++] = (unsigned char)(hex_digit(text[0]) * 16 + hex_digit(text[1]));
            text += 2;
        } else {
            ++text;
        }
    }
}

/* The buffers' bytes up to the last one written (at least `counts` of each), buffers
 * separated by '|', empty buffers at the end left out. */
static void print_buffers(const size_t counts[OUT_BUFFERS])
{
    unsigned char* buffers[OUT_BUFFERS];
    size_t shown[OUT_BUFFERS], last = 0, i, k;
    buffers[0] = a;
    buffers[1] = b;
    buffers[2] = c;
    for (i = 0; i < OUT_BUFFERS; ++i) {
        shown[i] = OUT_SIZE;
        while (shown[i] > counts[i] && buffers[i][shown[i] - 1] == UNTOUCHED) --shown[i];
        if (shown[i] > 0) last = i + 1;
    }
    for (i = 0; i < last; ++i) {
        if (i > 0) printf(" |");
        if (shown[i] > 0) printf(" ");
        for (k = 0; k < shown[i]; ++k) printf("%02X", buffers[i][k]);
    }
}

static void check_row(const char* name, const char* arguments, int result, int expected, const char* bytes)
{
    static unsigned char want[OUT_BUFFERS][OUT_SIZE];
    size_t counts[OUT_BUFFERS], i, k;
    unsigned char* buffers[OUT_BUFFERS];
    int matched = result == expected;
    buffers[0] = a;
    buffers[1] = b;
    buffers[2] = c;
    expected_bytes(bytes, want, counts);
    for (i = 0; i < OUT_BUFFERS; ++i) {
        if (memcmp(buffers[i], want[i], counts[i]) != 0) matched = 0;
        for (k = counts[i]; k < OUT_SIZE; ++k) {
            if (buffers[i][k] != UNTOUCHED) matched = 0;
        }
    }
    ++rows_run;
    printf("%s %d", name, result);
    print_buffers(counts);
    printf("\n");
    if (!matched) {
        ++rows_mismatched;
        printf("** mismatch: %s%s: expected %d, bytes \"%s\"\n", name, arguments, expected, bytes);
    }
    fflush(stdout);
}

/* The runner of one row: fresh buffers, the call, the check. */
#define RUN_ROW(name, arguments, result, bytes) \
    check_row(#name, #arguments, (fill_untouched(), name arguments), result, bytes);

/* The exit status: 0 when every row matched. */
static int rows_end(void)
{
    printf("%d rows, %d mismatched\n", rows_run, rows_mismatched);
    return rows_mismatched == 0 && rows_run > 0 ? 0 : 1;
}

#endif
