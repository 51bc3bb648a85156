// Single-byte engines: 7-bit and 8-bit encoders, the byte decoder, the generic table-driven
// single-byte encoder and decoder, the built-in host (EBCDIC) single-byte engines, and the
// UTF-8 engine (the string transforms of utf8.cpp under the conversion contract).
#include <cstring>

#include "conv/engine.h"
#include "resource/resource.h"

#if ORV_WIDE_LOADS
#include <emmintrin.h>
#endif

namespace orv {

extern const uint8_t kHostSeg420Row00[];
extern const uint8_t kHostSeg420Row06[];
extern const uint8_t kHostSeg420RowFE[];
extern const uint8_t kHostSeg870Row00[];
extern const uint8_t kHostSeg870Row01[];
extern const uint8_t kHostSeg870Row02[];
extern const uint8_t kHostSeg875Row00[];
extern const uint8_t kHostSeg875Row03[];
extern const uint8_t kHostSeg875Row20[];

namespace {

// Engines without a block step.
struct NoBlock {
    template <class S, class D>
    int32_t operator()(const S*, D*) const { return 0; }
    static constexpr bool kEnabled = false;
    [[maybe_unused]] static constexpr int32_t kUnits = 8;  // unused where wide reads are off
};

// One loop for every single-byte encoder; map(unit, &byte) says whether the unit is mapped.
// block(s, d), when enabled, converts 8 units at once when all of them are mapped (returns 8) or
// does nothing (returns 0); it may write up to Block::kUnits units at d, inside the room.
template <class Map, class Block = NoBlock>
inline int32_t EncodeBytes(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                           int32_t* written, const UniconvHandle* handle, Map map, Block block = {}) {
    if (dstSize < 1) return ConvNoRoom(src, srcStop, written);
    const int32_t limit = dstSize - 1;
    const bool stop = ConvStopsAtUnconvertible(handle);
    const uint8_t sub = handle->substituteChar;
    int32_t status = ORV_OK;
    int32_t n = 0;
    const unichar* s = src;
    for (;; ++s) {
        if constexpr (Block::kEnabled) {
            while (limit - n >= Block::kUnits) {
                int32_t k = block(s, dst + n);
                if (!k) break;
                s += k;
                n += k;
            }
        }
        uint32_t c = *s;
        if (c == 0) break;
        uint8_t b;
        if (n >= limit) {
            // Full: stopping at an unconvertible character here reports both facts.
            int32_t full = stop && !map(c, &b) ? ConvStopResult(n, dstSize) : ConvFullResult(status);
            return ConvFinish(dst, n, s, srcStop, written, full);
        }
        if (map(c, &b)) {
            dst[n++] = b;
        } else {
            status = ORV_E_CONV_SUBSTITUTED;
            if (stop) return ConvFinish(dst, n, s, srcStop, written, ConvStopResult(n, dstSize));
            dst[n++] = sub;
        }
    }
    return ConvFinish(dst, n, s, srcStop, written, status);
}

// One loop for every single-byte decoder; map(byte, &unit) says whether the byte is mapped.
template <class Map, class Block = NoBlock>
inline int32_t DecodeBytes(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                           int32_t* written, const UniconvHandle* handle, Map map, Block block = {}) {
    if (dstSize < 1) return ConvNoRoom(src, srcStop, written);
    const int32_t limit = dstSize - 1;
    const bool stop = ConvStopsAtUnconvertible(handle);
    int32_t status = ORV_OK;
    int32_t n = 0;
    const uint8_t* s = src;
    for (;; ++s) {
        if constexpr (Block::kEnabled) {
            while (limit - n >= Block::kUnits) {
                int32_t k = block(s, dst + n);
                if (!k) break;
                s += k;
                n += k;
            }
        }
        uint32_t b = *s;
        if (b == 0) break;
        unichar u;
        if (n >= limit) {
            int32_t full = stop && !map(b, &u) ? ConvStopResult(n, dstSize) : ConvFullResult(status);
            return ConvFinish(dst, n, s, srcStop, written, full);
        }
        if (map(b, &u)) {
            dst[n++] = u;
        } else {
            status = ORV_E_CONV_SUBSTITUTED;
            if (stop) return ConvFinish(dst, n, s, srcStop, written, ConvStopResult(n, dstSize));
            dst[n++] = 0xFFFD;
        }
    }
    return ConvFinish(dst, n, s, srcStop, written, status);
}

// 8 units below U+0100 through a 256-byte row: all nonzero, or nothing taken. The terminator
// and unmapped units give a 0 byte and leave the block to the one-by-one loop.
struct Row0EncodeBlock {
    const uint8_t* row;
    bool asciiSame;  // the row maps U+0001..U+007F to themselves
    bool full;       // the row maps every unit U+0001..U+00FF
    static constexpr bool kEnabled = ORV_WIDE_LOADS != 0;
    [[maybe_unused]] static constexpr int32_t kUnits = 8;  // unused where wide reads are off
    int32_t operator()(const unichar* s, uint8_t* d) const {
        if (!WideLoadSafe(s, 16)) return 0;
#if ORV_WIDE_LOADS
        if (asciiSame) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i zero = _mm_setzero_si128();
            __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), zero);
            __m128i good = _mm_andnot_si128(_mm_cmpeq_epi16(v, zero), ascii);
            if (_mm_movemask_epi8(good) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
                return 8;
            }
        }
        if (full) {
            // Every unit below U+0100 maps: only the terminator and higher rows stop the block.
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i zero = _mm_setzero_si128();
            __m128i low = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF00))), zero);
            __m128i good = _mm_andnot_si128(_mm_cmpeq_epi16(v, zero), low);
            if (_mm_movemask_epi8(good) != 0xFFFF) return 0;
            uint64_t x = 0;
            for (int i = 0; i < 8; ++i) x |= uint64_t(row[s[i]]) << (8 * i);
            std::memcpy(d, &x, 8);
            return 8;
        }
#endif
        uint64_t w0, w1;
        std::memcpy(&w0, s, 8);
        std::memcpy(&w1, s + 4, 8);
        if ((w0 | w1) & 0xFF00FF00FF00FF00ull) return 0;
        uint64_t x = 0;
        uint32_t z = 0;
        for (int i = 0; i < 4; ++i) {
            uint32_t b0 = row[(w0 >> (16 * i)) & 0xFF];
            uint32_t b1 = row[(w1 >> (16 * i)) & 0xFF];
            x |= uint64_t(b0) << (8 * i) | uint64_t(b1) << (8 * i + 32);
            z |= (b0 - 1) | (b1 - 1);  // top bit set only for a 0 byte
        }
        if (z >> 31) return 0;
        std::memcpy(d, &x, 8);
        return 8;
    }
};

// 16 bytes through a 256-unit row: all nonzero, or nothing taken (a unit u is 0 exactly when
// u - 1 has its top bit set, which one OR over the block collects).
struct Row0DecodeBlock {
    const uint16_t* row;
    bool asciiSame;        // the row maps bytes 0x01..0x7F to themselves
    const uint8_t* holes;  // the row's unmapped bytes (0 first), when few
    uint32_t holeCount;    // 1..8, or 0 when there are more; up to 3 are tested by compares
    static constexpr bool kEnabled = ORV_WIDE_LOADS != 0;
    [[maybe_unused]] static constexpr int32_t kUnits = 16;  // unused where wide reads are off
    int32_t operator()(const uint8_t* s, unichar* d) const {
        if (!WideLoadSafe(s, 16)) return 0;
#if ORV_WIDE_LOADS
        if (asciiSame) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i zero = _mm_setzero_si128();
            if ((_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(v, zero));
                return 16;
            }
        }
#endif
#if ORV_WIDE_LOADS
        if (holeCount && holeCount <= 3) {
            // Only the terminator and the few unmapped bytes can stop the block: a compare
            // with each finds them.
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            __m128i bad = _mm_cmpeq_epi8(v, _mm_setzero_si128());
            for (uint32_t h = 1; h < holeCount; ++h)
                bad = _mm_or_si128(bad, _mm_cmpeq_epi8(v, _mm_set1_epi8(char(holes[h]))));
            if (_mm_movemask_epi8(bad)) return 0;
            for (int q = 0; q < 4; ++q) {
                uint64_t x = 0;
                for (int i = 0; i < 4; ++i) x |= uint64_t(row[s[4 * q + i]]) << (16 * i);
                std::memcpy(d + 4 * q, &x, 8);
            }
            return 16;
        }
#endif
        uint32_t z = 0;
        for (int q = 0; q < 4; ++q) {
            uint64_t x = 0;
            for (int i = 0; i < 4; ++i) {
                uint32_t u = row[s[4 * q + i]];
                x |= uint64_t(u) << (16 * i);
                z |= u - 1;
            }
            std::memcpy(d + 4 * q, &x, 8);
        }
        return z >> 31 ? 0 : 16;
    }
};

inline const ConvTable* TableOf(const UniconvHandle* h) {
    return static_cast<const ConvTable*>(static_cast<const CacheEntry*>(h->tableEntry)->object);
}

inline bool Seg(const uint8_t* seg, uint32_t c, uint8_t* out) {
    return SegmentLookupByte(seg, c, out) == ORV_OK;
}

}  // namespace

int32_t Engine_Ascii7ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [](uint32_t c, uint8_t* b) {
        *b = uint8_t(c);
        return c < 0x80;
    });
}

int32_t Engine_Latin8ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [](uint32_t c, uint8_t* b) {
        *b = uint8_t(c);
        return c < 0x100;
    });
}

int32_t Engine_ByteFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    if (!handle) return ORV_E_CONV_NULL_HANDLE;
    return DecodeBytes(dst, dstSize, src, srcStop, written, handle, [](uint32_t b, unichar* u) {
        *u = unichar(b);
        return true;
    });
}

int32_t Engine_SbcsToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                       int32_t* written, UniconvHandle* handle) {
    TableView view;
    int32_t rc = ConvTable_View(handle, kViewToS, &view);
    if (rc != ORV_OK) return rc;
    // The generic encoder reads 8-bit segments; a table of another form is unusable here.
    if (view.form == 2) return ORV_E_CONV_NO_TABLE;
    // Text stays in one row for long runs: keep the last row's segment at hand.
    uint32_t lastRow = 0x100;
    const uint8_t* seg = nullptr;
    auto map = [&](uint32_t c, uint8_t* b) {
        uint32_t row = c >> 8;
        if (row != lastRow) {
            lastRow = row;
            seg = RowSegment(view, row);
        }
        return seg && Seg(seg, c, b);
    };
    const ConvTable* t = TableOf(handle);
    if (t->toSRow0)
        return EncodeBytes(dst, dstSize, src, srcStop, written, handle, map,
                           Row0EncodeBlock{t->toSRow0, (t->row0Flags & kRow0ToSAscii) != 0,
                                           (t->row0Flags & kRow0ToSFull) != 0});
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, map);
}

int32_t Engine_SbcsFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    TableView view;
    int32_t rc = ConvTable_ViewWords(handle, kViewFromS, &view);
    if (rc != ORV_OK) return rc;
    const uint8_t* seg = RowSegment(view, 0);
    if (!seg) return ORV_E_CONV_NO_TABLE;
    const uint16_t* w = reinterpret_cast<const uint16_t*>(seg);
    const uint32_t first = w[0], last = w[1];
    const uint16_t* values = w + 2 - first;
    auto map = [=](uint32_t b, unichar* u) {
        if (b < first || b > last) return false;
        *u = values[b];
        return *u != 0;
    };
    const ConvTable* t = TableOf(handle);
    if (t->fromSRow0)
        return DecodeBytes(dst, dstSize, src, srcStop, written, handle, map,
                           Row0DecodeBlock{t->fromSRow0, (t->row0Flags & kRow0FromSAscii) != 0,
                                           t->fromSHoles, t->fromSHoleCount});
    return DecodeBytes(dst, dstSize, src, srcStop, written, handle, map);
}

int32_t Engine_Host1047ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                           int32_t* written, UniconvHandle* handle) {
    const uint8_t* table = handle->sbcsToSTable;
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [table](uint32_t c, uint8_t* b) {
        if (c >= 0x100) return false;
        *b = table[c];
        return true;
    });
}

// Host single-byte encoders: each CCSID sends units of its rows to its segments.
int32_t Engine_Host290ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [](uint32_t c, uint8_t* b) {
        if (c <= 0xFF) return Seg(kHostSeg290Row00, c, b);
        if (c >= 0xFF00) return Seg(kHostSeg290RowFF, c, b);
        return false;
    });
}

int32_t Engine_Host1027ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                           int32_t* written, UniconvHandle* handle) {
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [](uint32_t c, uint8_t* b) {
        if (c <= 0xFF) return Seg(kHostSeg1027Row00, c, b);
        if (c >= 0xFF00) return Seg(kHostSeg1027RowFF, c, b);
        return false;
    });
}

int32_t Engine_Host836ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [](uint32_t c, uint8_t* b) {
        if (c <= 0xFF) return Seg(kHostSeg836Row00, c, b);
        if (c == 0x203E) return Seg(kHostSeg836Row20, c, b);
        return false;
    });
}

int32_t Engine_Host833ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [](uint32_t c, uint8_t* b) {
        if (c <= 0xAC) return Seg(kHostSeg833Row00, c, b);
        if (c == 0x203E || c == 0x20A9) return Seg(kHostSeg833Row20, c, b);
        if (c >= 0xFFA0) return Seg(kHostSeg833RowFF, c, b);
        return false;
    });
}

int32_t Engine_Host420ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [](uint32_t c, uint8_t* b) {
        switch (c >> 8) {
            case 0x00: return Seg(kHostSeg420Row00, c, b);
            case 0x06: return Seg(kHostSeg420Row06, c, b);
            case 0xFE: return Seg(kHostSeg420RowFE, c, b);
            default: return false;
        }
    });
}

int32_t Engine_Host870ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [](uint32_t c, uint8_t* b) {
        switch (c >> 8) {
            case 0x00: return Seg(kHostSeg870Row00, c, b);
            case 0x01: return Seg(kHostSeg870Row01, c, b);
            case 0x02: return Seg(kHostSeg870Row02, c, b);
            default: return false;
        }
    });
}

int32_t Engine_Host875ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [](uint32_t c, uint8_t* b) {
        switch (c >> 8) {
            case 0x00: return Seg(kHostSeg875Row00, c, b);
            case 0x03: return Seg(kHostSeg875Row03, c, b);
            case 0x20: return Seg(kHostSeg875Row20, c, b);
            default: return false;
        }
    });
}

int32_t Engine_HostSbcsFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                             int32_t* written, UniconvHandle* handle) {
    const uint16_t* control = handle->charsetId == 1047 ? kHost1047ControlTable : kHostControlTable;
    const uint16_t* table = handle->sbcsFromSTable;
    return DecodeBytes(dst, dstSize, src, srcStop, written, handle, [=](uint32_t b, unichar* u) {
        *u = b < 0x40 ? control[b] : table[b - 0x40];
        return *u != 0;
    });
}

// UTF-8 engine: the string transforms with the contract's written / srcStop / status.
int32_t Engine_Utf8ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                       int32_t* written, UniconvHandle* handle) {
    if (!handle) return ORV_E_CONV_NULL_HANDLE;
    if (dstSize < 1) return ConvNoRoom(src, srcStop, written);
    int32_t bytes;
    int32_t rc = Utf8_Encode(dst, dstSize, src, UINT32_MAX, srcStop, &bytes);
    *written = bytes + 1;
    if (rc == -2) return ORV_E_CONV_TOO_SMALL;
    if (rc == -1) return ORV_E_CONV_MALFORMED;
    return ORV_OK;
}

int32_t Engine_Utf8FromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    if (!handle) return ORV_E_CONV_NULL_HANDLE;
    if (dstSize < 1) return ConvNoRoom(src, srcStop, written);
    int32_t units;
    int32_t rc = Utf8_Decode(dst, dstSize, src, INT32_MAX, srcStop, &units);
    *written = units + 1;
    if (rc == -2) return ORV_E_CONV_TOO_SMALL;
    if (rc == -1) return ORV_E_CONV_MALFORMED;
    return ORV_OK;
}

}  // namespace orv
