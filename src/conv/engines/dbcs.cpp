// Double-byte encoder and decoder of the Chinese, Korean and Big5 code pages (and the encoder of
// Shift-JIS): one or two bytes a character, every code through the loaded table. Also the choice
// of the spread decoder run of every double-byte family.
#include "conv/engines/dbcs.h"

#include "conv/engines/kernels/dbcs_decode.h"

namespace orv {

FastRun<uint8_t> DbcsSpreadDecode_Portable(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                           const uint16_t* const* rows) {
    return DecodeSpreadPortable<DbcsBytes>(dst, count, limit, p, rows);
}
FastRun<uint8_t> SjisSpreadDecode_Portable(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                           const uint16_t* const* rows) {
    return DecodeSpreadPortable<SjisBytes>(dst, count, limit, p, rows);
}
FastRun<uint8_t> Cp932SpreadDecode_Portable(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                            const uint16_t* const* rows) {
    return DecodeSpreadPortable<Cp932Bytes>(dst, count, limit, p, rows);
}
FastRun<uint8_t> EucJpSpreadDecode_Portable(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                            const uint16_t* const* rows) {
    return DecodeSpreadPortable<EucBytes, EucSpreadPair>(dst, count, limit, p, rows);
}

namespace {

struct SpreadDecoders {
    SpreadDecodeFn run[4];
};

SpreadDecoders ChooseSpreadDecoders() {
    SpreadDecoders d = {{DbcsSpreadDecode_Portable, SjisSpreadDecode_Portable, Cp932SpreadDecode_Portable,
                         EucJpSpreadDecode_Portable}};
#if ORV_X86_KERNELS
    if (CpuHas(kCpuSse2))
        d = {{DbcsSpreadDecode_Sse2, SjisSpreadDecode_Sse2, Cp932SpreadDecode_Sse2, EucJpSpreadDecode_Sse2}};
#endif
    return d;
}

struct DbcsPolicy : NoUdc {
    static bool Direct(uint32_t c) { return c <= 0x7E; }
};

}  // namespace

SpreadDecodeFn SpreadDecodeFor(SpreadFamily family) {
    static const SpreadDecoders chosen = ChooseSpreadDecoders();
    return chosen.run[int(family)];
}

int32_t Engine_DbcsToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                       int32_t* written, UniconvHandle* handle) {
    struct P : DbcsPolicy {
        static uint32_t DirectOr(uint32_t c, uint32_t v) { return ChooseAtMost<0x7E>(c, c, v); }
    };
    return EncodeDoubleByte<P>(dst, dstSize, src, srcStop, written, handle);
}

int32_t Engine_DbcsFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    return DecodeDoubleByte<DbcsBytes>(dst, dstSize, src, srcStop, written, handle,
                                       SpreadDecodeFor(SpreadFamily::kDbcs));
}

}  // namespace orv
