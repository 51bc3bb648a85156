// Library version query.
#include "frame.h"

ORV_API void universn_GetLibVersion(uint16_t* major, uint16_t* minor) {
    *major = 7;
    *minor = 2;
}
