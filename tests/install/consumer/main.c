/* A program built against an installed copy of the library. */
#include <stdio.h>

#include <orvunic.h>

#if ORVUNIC_VERSION < 7002
#error "the installed header is older than this program expects"
#endif

int main(void) {
    uint16_t major = 0, minor = 0;
    static const unichar s[] = {'o', 'k', 0};
    universn_GetLibVersion(&major, &minor);
    if (major != ORVUNIC_VERSION_MAJOR || minor != ORVUNIC_VERSION_MINOR || unistrlen(s) != 2) return 1;
    printf("installed liborvunic %u.%u (header %s) works\n", major, minor, ORVUNIC_VERSION_STRING);
    return 0;
}
