// Single-byte engines: 7-bit and 8-bit encoders, the byte decoder, the generic table-driven
// single-byte encoder and decoder, the built-in host (EBCDIC) single-byte engines, and the
// UTF-8 engine (the string transforms of utf8.cpp under the conversion contract).
#include <cstring>

#include "conv/engine.h"
#include "conv/engines/generated/host_sbcs_tables.h"
#include "conv/kernels/sbcs_kernels.h"
#include "resource/resource.h"

namespace orv {

// Whole blocks only, each checked unit by unit; nothing is read past a terminator.
int32_t Row0EncodeRun_Portable(const unichar* s, uint8_t* d, int32_t room, const Row0Encoder& t) {
    int32_t n = 0;
    for (; room - n >= kRow0EncodeBlock; n += kRow0EncodeBlock) {
        for (int32_t i = 0; i < kRow0EncodeBlock; ++i) {
            const uint32_t c = s[n + i];
            if (c == 0 || c > 0xFF || t.row[c] == 0) return n;
            d[n + i] = t.row[c];
        }
    }
    return n;
}

int32_t Row0DecodeRun_Portable(const uint8_t* s, unichar* d, int32_t room, const Row0Decoder& t) {
    int32_t n = 0;
    for (; room - n >= kRow0DecodeBlock; n += kRow0DecodeBlock) {
        for (int32_t i = 0; i < kRow0DecodeBlock; ++i) {
            const uint8_t b = s[n + i];
            if (b == 0 || t.row[b] == 0) return n;
            d[n + i] = t.row[b];
        }
    }
    return n;
}

namespace {

// Engines without a block step.
struct NoBlock {
    template <class S, class D>
    int32_t operator()(const S*, D*, int32_t) const { return 0; }
    static constexpr bool kEnabled = false;
};

// One loop for every single-byte encoder; map(unit, &byte) says whether the unit is mapped.
// block(s, d, room), when enabled, converts a run of whole blocks that are mapped throughout and
// returns its length; it may write past the run, inside the room.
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
            const int32_t k = block(s, dst + n, limit - n);
            s += k;
            n += k;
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
            const int32_t k = block(s, dst + n, limit - n);
            s += k;
            n += k;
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

using Row0EncodeFn = int32_t (*)(const unichar*, uint8_t*, int32_t, const Row0Encoder&);
using Row0DecodeFn = int32_t (*)(const uint8_t*, unichar*, int32_t, const Row0Decoder&);

// The row-0 runs for this processor, chosen on first use.
// Rows that keep ASCII have no kernel beyond SSE2; the others none below AVX2.
Row0EncodeFn Row0EncodeRun(bool asciiSame) {
    static const Row0EncodeFn ascii = [] {
#if ORV_X86_KERNELS
        if (CpuHas(kCpuSse2)) return &Row0EncodeRun_Sse2;
#endif
        return &Row0EncodeRun_Portable;
    }();
    static const Row0EncodeFn other = [] {
#if ORV_X86_KERNELS
        if (CpuHas(kCpuAvx2)) return &Row0EncodeRun_Avx2;
#endif
        return &Row0EncodeRun_Portable;
    }();
    return asciiSame ? ascii : other;
}

Row0DecodeFn Row0DecodeRun() {
    static const Row0DecodeFn fn = [] {
#if ORV_X86_KERNELS
        if (CpuHas(kCpuAvx2)) return &Row0DecodeRun_Avx2;
        if (CpuHas(kCpuSsse3)) return &Row0DecodeRun_Ssse3;
        if (CpuHas(kCpuSse2)) return &Row0DecodeRun_Sse2;
#endif
        return &Row0DecodeRun_Portable;
    }();
    return fn;
}

// The block steps of tables with a row 0 at hand.
// The run of units at s in row (not 0) that its segment maps, at most room of them.
inline int32_t SegmentRun(const uint8_t* seg, uint32_t row, const unichar* s, uint8_t* d, int32_t room) {
    const uint32_t first = seg[0], last = seg[1];
    int32_t i = 0;
    for (; i < room; ++i) {
        const uint32_t c = s[i], lo = c & 0xFF;
        if ((c >> 8) != row || lo < first || lo > last || seg[2 + lo - first] == 0) break;
        d[i] = seg[2 + lo - first];
    }
    return i;
}

// The block step of the table-driven encoder: row 0 in whole blocks (when the table has it
// spread), a run of another row through that row's segment.
struct TableEncodeBlock {
    const TableView* view;
    Row0Encoder row0;  // row0.row null: not spread
    Row0EncodeFn run = Row0EncodeRun(row0.asciiSame);
    static constexpr bool kEnabled = true;
    int32_t operator()(const unichar* s, uint8_t* d, int32_t room) const {
        const uint32_t c = s[0];
        if (c >= 0x100) {
            const uint8_t* seg = RowSegment(*view, c >> 8);
            return seg ? SegmentRun(seg, c >> 8, s, d, room) : 0;
        }
        // A row-0 block must hold 8 units of row 0: not worth a try where the next one is not.
        if (!row0.row || c == 0 || s[1] >= 0x100) return 0;
        return run(s, d, room, row0);
    }
};

struct Row0DecodeBlock {
    Row0Decoder table;
    Row0DecodeFn run = Row0DecodeRun();
    static constexpr bool kEnabled = true;
    int32_t operator()(const uint8_t* s, unichar* d, int32_t room) const { return run(s, d, room, table); }
};

inline const ConvTable* TableOf(const UniconvHandle* h) {
    return static_cast<const ConvTable*>(static_cast<const CacheEntry*>(h->tableEntry)->object);
}

inline bool Seg(const uint8_t* seg, uint32_t c, uint8_t* out) {
    return SegmentLookupByte(seg, c, out) == ORV_OK;
}

// The built-in host single-byte encoders: each CCSID sends the units of its rows to their
// segments; every other unit is unmapped.
inline int32_t HostRowsToS(const HostEncoderRows& rows, uint8_t* dst, int32_t dstSize, const unichar* src,
                           const unichar** srcStop, int32_t* written, const UniconvHandle* handle) {
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, [&rows](uint32_t c, uint8_t* b) {
        const uint32_t row = c >> 8;
        for (uint32_t k = 0; k < rows.count; ++k)
            if (rows.rows[k].row == row) return Seg(rows.rows[k].segment, c, b);
        return false;
    });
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
    return EncodeBytes(dst, dstSize, src, srcStop, written, handle, map,
                       TableEncodeBlock{&view, {t->toSRow0, (t->row0Flags & kRow0ToSAscii) != 0}});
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
                           Row0DecodeBlock{{t->fromSRow0, (t->row0Flags & kRow0FromSAscii) != 0}});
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

int32_t Engine_Host290ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return HostRowsToS(kHostRows290, dst, dstSize, src, srcStop, written, handle);
}

int32_t Engine_Host1027ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                           int32_t* written, UniconvHandle* handle) {
    return HostRowsToS(kHostRows1027, dst, dstSize, src, srcStop, written, handle);
}

int32_t Engine_Host836ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return HostRowsToS(kHostRows836, dst, dstSize, src, srcStop, written, handle);
}

int32_t Engine_Host833ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return HostRowsToS(kHostRows833, dst, dstSize, src, srcStop, written, handle);
}

int32_t Engine_Host420ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return HostRowsToS(kHostRows420, dst, dstSize, src, srcStop, written, handle);
}

int32_t Engine_Host870ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return HostRowsToS(kHostRows870, dst, dstSize, src, srcStop, written, handle);
}

int32_t Engine_Host875ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return HostRowsToS(kHostRows875, dst, dstSize, src, srcStop, written, handle);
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
