/* function.h is usable from plain C99: this file only has to compile. */
#include "function.h"

typedef int (*Operation)(int, int, unsigned char*, unsigned char*);

int function_header_c99_check(void)
{
    Operation read_page = (Operation)UL_HLRead;
    int (*halt)(void) = MF_Halt;
    return read_page != 0 && halt != 0;
}
