/* A program built against an installed copy of the library. */
#include <stdio.h>

#include <orvunic.h>

int main(void) {
    uint16_t major = 0, minor = 0;
    static const unichar s[] = {'o', 'k', 0};
    universn_GetLibVersion(&major, &minor);
    if (major != 7 || minor != 2 || unistrlen(s) != 2) return 1;
    printf("installed liborvunic %u.%u works\n", major, minor);
    return 0;
}
