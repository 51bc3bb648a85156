// The double-byte decoders' runs over the spread rows: the portable form of each family and its
// vector kernels, all with one signature and one result (the differential tests hold them to it).
#pragma once

#include "conv/engines/dbcs.h"
#include "frame/cpu.h"

namespace orv {

FastRun<uint8_t> DbcsSpreadDecode_Portable(unichar*, int32_t, int32_t, const uint8_t*, const uint16_t* const*);
FastRun<uint8_t> SjisSpreadDecode_Portable(unichar*, int32_t, int32_t, const uint8_t*, const uint16_t* const*);
FastRun<uint8_t> Cp932SpreadDecode_Portable(unichar*, int32_t, int32_t, const uint8_t*, const uint16_t* const*);
FastRun<uint8_t> EucJpSpreadDecode_Portable(unichar*, int32_t, int32_t, const uint8_t*, const uint16_t* const*);

#if ORV_X86_KERNELS
FastRun<uint8_t> DbcsSpreadDecode_Sse2(unichar*, int32_t, int32_t, const uint8_t*, const uint16_t* const*);
FastRun<uint8_t> SjisSpreadDecode_Sse2(unichar*, int32_t, int32_t, const uint8_t*, const uint16_t* const*);
FastRun<uint8_t> Cp932SpreadDecode_Sse2(unichar*, int32_t, int32_t, const uint8_t*, const uint16_t* const*);
FastRun<uint8_t> EucJpSpreadDecode_Sse2(unichar*, int32_t, int32_t, const uint8_t*, const uint16_t* const*);
#endif

}  // namespace orv
