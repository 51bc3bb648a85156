/* Prints the library version and exercises the UTF-16 string functions through the C ABI. */
#include <stdio.h>

#include "orvunic.h"

int main(void) {
    uint16_t major = 0, minor = 0;
    static const unichar hello[] = {'h', 'e', 'l', 'l', 'o', 0};
    static const unichar world[] = {' ', 'w', 'o', 'r', 'l', 'd', 0};
    unichar buf[32];
    universn_GetLibVersion(&major, &minor);
    printf("liborvunic %u.%u\n", major, minor);
    unistrcpy(buf, hello);
    unistrcat(buf, world);
    printf("unistrlen(\"hello world\") = %u\n", unistrlen(buf));
    printf("unistrcmp(hello, world) = %d\n", unistrcmp(hello, world));
    return 0;
}
