// Conversion engines: the ConvEngine record (the layout of every UniconvHandle), the loaded
// conversion table and its view, segment lookups, the shared conversion-contract helpers, and the
// prototypes of every engine routine that the built-in records name.
#pragma once

#include <cstdio>

#include "frame/frame.h"

// ---- the engine record / handle ----------------------------------------------------------------

namespace orv {
struct ConvTable;
}

// Engine routines of built-in records (six arguments). Custom routines of uniconv_HandleGetCustom
// have five and are stored in the same slots, cast back to their own type before each call
// (the conversion operations do this when `custom` is set).
typedef int32_t (*ConvToSFn)(uint8_t* dst, int32_t dstSize, const unichar* src,
                             const unichar** srcStop, int32_t* written, UniconvHandle* handle);
typedef int32_t (*ConvFromSFn)(unichar* dst, int32_t dstSize, const uint8_t* src,
                               const uint8_t** srcStop, int32_t* written, UniconvHandle* handle);

// A handle is a field-for-field copy of a ConvEngine record; the two are one type.
struct UniconvHandle {
    int32_t encodingType;       // 1 sbcs, 2 dbcs, 3 multibyte, 4 UTF-8, 5 host mixed, -1 generic
    int32_t charsetId;
    int32_t builtIn;            // nonzero: no table file
    int32_t custom;             // nonzero: toS/fromS are the caller's five-argument routines
    ConvToSFn toS;
    ConvFromSFn fromS;
    void* tableEntry;           // orv::CacheEntry* whose object is a ConvTable; custom: context
    const uint16_t* sbcsFromSTable;  // host sbcs: 192 units for bytes 0x40..0xFF
    const uint8_t* sbcsToSTable;     // host 1047: 256 bytes for U+0000..U+00FF
    int32_t tableRef;           // 1 while the handle holds a user count on tableEntry
    int32_t expansionFactor;
    uint8_t substituteChar;     // single-byte substitute
    uint8_t properties;         // bit 0: stop at the first unconvertible character
    uint16_t dbcsSubstituteChar;  // written high byte first
    int32_t udcCount;           // U+E000 .. U+E000+udcCount-1 converted arithmetically
};

namespace orv {

using ConvEngine = ::UniconvHandle;

constexpr uint8_t kPropStopAtUnconvertible = 1;

// ---- the loaded conversion table ---------------------------------------------------------------
//
// File layout (big-endian): 128-byte header, FromS index (256 u32) at 128, ToS index (256 u32) at
// 1152, FromS pool at 2176, ToS pool at toSPoolOffset up to endOffset. An index value is a byte
// offset into its pool or kNoRow. A pool of form 2 holds 16-bit segments {first, last, values},
// any other form 8-bit segments {first, last, values}; a value 0 means "not mapped".
//
// The loader checks every index entry before the table can be used: each points inside its pool
// at a complete segment with first <= last <= 255 (16-bit pools: at an even offset), else -464.
// Engines may therefore read any segment an index names without further bounds tests.

constexpr uint32_t kNoRow = 0xFFFFFFFFu;
constexpr uint32_t kUctHeaderSize = 128;
constexpr uint32_t kUctFromSPoolOffset = 2176;

// Header fields (offsets into ConvTable::header; host order after loading).
constexpr uint32_t kHdrFromSPoolOffset = 80;
constexpr uint32_t kHdrToSPoolOffset = 84;
constexpr uint32_t kHdrEndOffset = 88;
constexpr uint32_t kHdrFromSPoolForm = 92;
constexpr uint32_t kHdrToSPoolForm = 94;
constexpr uint32_t kHdrEncodingType = 96;
constexpr uint32_t kHdrExpansionFactor = 104;
constexpr uint32_t kHdrSubstitute = 108;  // 108: single byte / high byte; 109: low byte

constexpr uint32_t kRow0FromSAscii = 1;
constexpr uint32_t kRow0ToSAscii = 2;

constexpr uint32_t kSpreadIdentityRow = 256;
constexpr uint32_t kSpreadToSAscii = 1;
constexpr uint32_t kSpreadDirSize = 257;

struct ConvTable {
    uint8_t header[kUctHeaderSize];  // numeric fields in host order
    uint32_t* fromSIndex;            // 256 entries
    uint32_t* toSIndex;              // 256 entries
    uint8_t* fromSPool;
    uint8_t* toSPool;
    uint32_t fromSPoolSize;          // bytes
    uint32_t toSPoolSize;
    // Row 0 of each direction spread over all 256 low bytes (0 = not mapped), derived when the
    // table is loaded so that the single-byte engines find a byte in one step. Null when the
    // pool has the other form or row 0 is absent. Part of the table's memory, freed with it.
    uint16_t* fromSRow0;             // FromS row 0 of a 16-bit pool
    uint8_t* toSRow0;                // ToS row 0 of an 8-bit pool
    // kRow0FromSAscii: fromSRow0 maps every byte 0x01..0x7F to itself; kRow0ToSAscii: toSRow0
    // maps U+0001..U+007F to themselves (ASCII runs go 16 at a time).
    uint32_t row0Flags;
    // The bytes that fromSRow0 leaves unmapped, byte 0 first, when there are at most 8 of them
    // (fromSHoleCount 1..8; 0 when there are more): blocks of text are checked against these.
    uint8_t fromSHoles[8];
    uint32_t fromSHoleCount;
    // The 16-bit pools of a double-byte or multibyte table spread into whole rows, so that the
    // fast loops find a code in two loads without a bounds test: 256 row pointers a direction,
    // an absent row pointing at one shared row of zeros, then (kSpreadIdentityRow) a row mapping
    // each low byte to itself (0 to 0), through which the decoders' block loops pass their
    // direct bytes. Entry 0 of every FromS row is 0 (a zero trail byte is the terminator) and so
    // are U+FFFE and U+FFFF in the ToS rows (never encoded). Null for other tables; the block,
    // in one allocation, is part of the table's memory (about 70 to 150 KiB for a CJK table).
    const uint16_t* const* fromSRows;
    const uint16_t* const* toSRows;
    void* spread;
    uint32_t spreadSize;             // bytes
    // kSpreadToSAscii: the ToS rows map U+0001..U+007E to themselves, so an encoder whose
    // direct units lie there may look them up like any other unit.
    uint32_t spreadFlags;
};

// Reads an opened file into table (all of its pointers null on entry): 1, -457, -463 or -464;
// on failure all arrays are freed. spreadRows: also build the spread rows (for the engines that
// read them; the others would only pay their memory). Called with CvtCacheLock held.
int32_t ConvTable_Load(FILE* file, ConvTable* table, bool spreadRows);
// Frees the arrays that are present and nulls them.
void ConvTable_Free(ConvTable* table);
// Reads a 16/32-bit header field in host order (after loading).
uint16_t ConvTable_Header16(const ConvTable* table, uint32_t offset);
uint32_t ConvTable_Header32(const ConvTable* table, uint32_t offset);

// ---- table view and segment lookups ------------------------------------------------------------

// One direction of a handle's loaded table. form: 2 = 16-bit segments, else 8-bit segments.
struct TableView {
    const uint32_t* index;  // 256 entries
    const uint8_t* pool;
    uint16_t form;
    const uint16_t* const* rows;  // the spread rows of this direction (ConvTable), or null
    uint32_t rowsFlags;           // ConvTable::spreadFlags
};

constexpr int32_t kViewFromS = 0;
constexpr int32_t kViewToS = 1;

// Stores the index and pool of the handle's table for the direction (kViewToS / kViewFromS):
// 1, or -1339 when tableEntry is null, holds no table, or that index or pool is absent.
// Every table-driven engine calls it first and returns a non-1 status unchanged before touching
// any argument. Engines that need 16-bit segments should also treat view.form != 2 as -1339
// (ConvTable_ViewWords does both); the generic single-byte encoder needs 8-bit ToS segments.
int32_t ConvTable_View(const UniconvHandle* handle, int32_t toS, TableView* view);
// As ConvTable_View, and -1339 unless the pool holds 16-bit segments.
int32_t ConvTable_ViewWords(const UniconvHandle* handle, int32_t toS, TableView* view);

// The segment of row (high byte) of a view, or null when the row is absent.
inline const uint8_t* RowSegment(const TableView& view, uint32_t row) {
    uint32_t off = view.index[row & 0xFF];
    return off == kNoRow ? nullptr : view.pool + off;
}

// 8-bit segment {first, last, values}: 1 with the value when the low byte of code lies in
// [first, last] and the value is nonzero, else -1328 (out then holds the 0 read, or is untouched
// when out of range).
inline int32_t SegmentLookupByte(const uint8_t* seg, uint32_t code, uint8_t* out) {
    uint32_t lo = code & 0xFF;
    if (lo < seg[0] || lo > seg[1]) return ORV_E_CONV_SUBSTITUTED;
    *out = seg[2 + lo - seg[0]];
    return *out ? ORV_OK : ORV_E_CONV_SUBSTITUTED;
}

// 16-bit segment {first, last, values} (host order, 2-byte aligned): as SegmentLookupByte.
inline int32_t SegmentLookupWord(const uint8_t* seg, uint32_t code, uint16_t* out) {
    const uint16_t* s = reinterpret_cast<const uint16_t*>(seg);
    uint32_t lo = code & 0xFF;
    if (lo < s[0] || lo > s[1]) return ORV_E_CONV_SUBSTITUTED;
    *out = s[2 + lo - s[0]];
    return *out ? ORV_OK : ORV_E_CONV_SUBSTITUTED;
}

// Two-step lookups through a view: 1 with the value, or -1328 (absent row, miss or value 0).
inline int32_t ViewLookupByte(const TableView& view, uint32_t code, uint8_t* out) {
    const uint8_t* seg = RowSegment(view, code >> 8);
    return seg ? SegmentLookupByte(seg, code, out) : ORV_E_CONV_SUBSTITUTED;
}
inline int32_t ViewLookupWord(const TableView& view, uint32_t code, uint16_t* out) {
    const uint8_t* seg = RowSegment(view, code >> 8);
    return seg ? SegmentLookupWord(seg, code, out) : ORV_E_CONV_SUBSTITUTED;
}

// Two-byte store: high byte first.
inline void StoreTwoBytes(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// ---- the conversion contract, shared by every engine -------------------------------------------
//
// Output: at most dstSize - 1 units of data, then one 0 unit; written = data units + 1.
// srcStop: first source unit/byte not consumed. Status starts at 1; an unconvertible character
// makes it -1328 (substitute, or stop when properties bit 0 is set). Malformed source: -1333 at
// once. Next character does not fit and source not ended: -1327 (status 1) or -1342 (-1328).
// dstSize < 1: nothing written, written 0, srcStop = src, -1327.

// Room test: can n more data units be stored after count, keeping one place for the terminator?
inline bool ConvHasRoom(int32_t count, int32_t dstSize, int32_t n) {
    return count <= dstSize - 1 - n;
}

// Result when the next character does not fit.
inline int32_t ConvFullResult(int32_t status) {
    return status == ORV_OK ? ORV_E_CONV_TOO_SMALL : ORV_E_CONV_TOO_SMALL_UNCONV;
}

// Result when conversion stops at an unconvertible character (properties bit 0): -1342 when the
// output already holds dstSize - 1 units, else -1328.
inline int32_t ConvStopResult(int32_t count, int32_t dstSize) {
    return count >= dstSize - 1 ? ORV_E_CONV_TOO_SMALL_UNCONV : ORV_E_CONV_SUBSTITUTED;
}

inline bool ConvStopsAtUnconvertible(const UniconvHandle* handle) {
    return (handle->properties & kPropStopAtUnconvertible) != 0;
}

// An unconvertible character: status says so from now on; true when the conversion stops at it
// (with ConvStopResult), false when it is substituted.
inline bool Unconvertible(int32_t& status, bool stop) {
    status = ORV_E_CONV_SUBSTITUTED;
    return stop;
}

// dstSize below 1: nothing written.
template <class S>
inline int32_t ConvNoRoom(const S* src, const S** srcStop, int32_t* written) {
    *srcStop = src;
    *written = 0;
    return ORV_E_CONV_TOO_SMALL;
}

// Starts a table-driven engine over the 16-bit segments of one direction of the handle's table:
// its view, the output limit (one unit kept for the terminator) and whether it stops at an
// unconvertible character. ORV_OK means go on; any other value is the engine's result (no table:
// nothing touched; no room: srcStop and written set).
template <class S>
inline int32_t ConvBegin(const UniconvHandle* handle, int32_t toS, int32_t dstSize, const S* src,
                         const S** srcStop, int32_t* written, TableView* view, int32_t* limit,
                         bool* stop) {
    int32_t r = ConvTable_ViewWords(handle, toS, view);
    if (r != ORV_OK) return r;
    if (dstSize < 1) return ConvNoRoom(src, srcStop, written);
    *limit = dstSize - 1;
    *stop = ConvStopsAtUnconvertible(handle);
    return ORV_OK;
}

// Ends a conversion: terminator at dst[count], written = count + 1, srcStop = at; returns result.
template <class D, class S>
inline int32_t ConvFinish(D* dst, int32_t count, const S* at, const S** srcStop, int32_t* written,
                          int32_t result) {
    dst[count] = 0;
    *written = count + 1;
    *srcStop = at;
    return result;
}

// The one setup and ending of a table-driven engine over 16-bit segments, around its loop:
// body(view, limit, stop, count, status, p) converts from p = src with count 0 and status 1,
// leaves count and p where it ends and returns the result; the output then gets its terminator,
// written its count and srcStop p. When ConvBegin says not to go on, its result, body not run.
template <class D, class S, class Body>
inline int32_t ConvLoop(UniconvHandle* handle, int32_t toS, D* dst, int32_t dstSize, const S* src,
                        const S** srcStop, int32_t* written, Body&& body) {
    TableView view;
    int32_t limit;
    bool stop;
    if (int32_t r = ConvBegin(handle, toS, dstSize, src, srcStop, written, &view, &limit, &stop); r != ORV_OK)
        return r;
    int32_t count = 0;
    int32_t status = ORV_OK;
    const S* p = src;
    int32_t result = body(view, limit, stop, count, status, p);
    return ConvFinish(dst, count, p, srcStop, written, result);
}

// UTF-16 decoding step: the character at p (a code point) and its length in units. A high
// surrogate followed by a low one is a pair (2 units); every other unit, including a lone
// surrogate, is itself (1 unit). The terminator is never consumed as a low half.
inline int32_t DecodeUtf16(const unichar* p, uint32_t* cp) {
    uint32_t c = p[0];
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        *cp = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00u);
        return 2;
    }
    *cp = c;
    return 1;
}
inline bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// ---- built-in records and selection ------------------------------------------------------------

constexpr int32_t kEngineRecordCount = 46;
extern const ConvEngine kEngineRecords[kEngineRecordCount];

// Descriptor lookup: 1 and the constant record for id, or -1335 and null.
int32_t ConvEngine_Find(int32_t id, const ConvEngine** out);
// Table name of id into buffer (>= 9 units, terminated): 0, or -1 (buffer untouched).
int32_t ConvEngine_TableName(int32_t id, unichar* buffer);
// Whether the record's engines read a table's spread rows (the double-byte, Shift-JIS, CP932,
// EUC-JP and GB18030 engines; the EUC-TW and host engines use the segments alone).
bool ConvEngine_ReadsSpreadRows(const ConvEngine* record);

// ---- built-in host single-byte tables (shared with the host mixed-mode engines) ----------------

extern const uint16_t kHostControlTable[64];      // bytes 0x00..0x3F, as CCSID 37
extern const uint16_t kHost1047ControlTable[64];  // 0x15 -> U+000A, 0x25 -> U+0085
// sbcsFromSTable per CCSID: 192 units for bytes 0x40..0xFF, 0 = unassigned.
extern const uint16_t kHostFromS290[192];
extern const uint16_t kHostFromS420[192];
extern const uint16_t kHostFromS833[192];
extern const uint16_t kHostFromS836[192];
extern const uint16_t kHostFromS870[192];
extern const uint16_t kHostFromS875[192];
extern const uint16_t kHostFromS1027[192];
extern const uint16_t kHostFromS1047[192];
extern const uint16_t kHostFromS37[192];          // CCSID 37 (exact published page)
extern const uint8_t kHostToS1047[256];           // sbcsToSTable of 1047
extern const uint8_t kHostToS37[256];             // CCSID 37 bytes for U+0000..U+00FF
// Encoder segments (8-bit segment form), named by CCSID and row (high byte of the unit).
extern const uint8_t kHostSeg290Row00[];   // 0x00..0xAF
extern const uint8_t kHostSeg290RowFF[];   // 0x61..0x9F
extern const uint8_t kHostSeg1027Row00[];  // 0x00..0xAF
extern const uint8_t kHostSeg1027RowFF[];  // 0x61..0x9F
extern const uint8_t kHostSeg833Row00[];   // 0x00..0xAC
extern const uint8_t kHostSeg833Row20[];   // 0x3E..0xA9 (only U+203E, U+20A9 mapped)
extern const uint8_t kHostSeg833RowFF[];   // 0xA0..0xDC
extern const uint8_t kHostSeg836Row00[];   // 0x00..0xAC
extern const uint8_t kHostSeg836Row20[];   // 0x3E only

// ---- engine routines named by the records ------------------------------------------------------
// Every routine obeys the contract above. toS: (dst bytes, dstSize, UTF-16 src, srcStop, written,
// handle); fromS: (dst UTF-16, dstSize in units, byte src, srcStop, written, handle).

// Single-byte and UTF-8 engines (src/conv/engines/sbcs*.cpp, utf8*.cpp).
int32_t Engine_Ascii7ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Latin8ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_ByteFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_SbcsToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_SbcsFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_Host1047ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Host290ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Host420ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Host833ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Host836ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Host870ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Host875ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Host1027ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_HostSbcsFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_Utf8ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Utf8FromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);

// Double-byte, EUC, host double-byte, host mixed and GB18030 engines (src/conv/engines/{dbcs,
// sjis,cp932,eucjp,euctw,hostdbcs,hostmixed,gb18030}*.cpp). Records point at these once they exist.
int32_t Engine_DbcsToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_DbcsFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_SjisFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_Cp932ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Cp932FromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
// The EUC-JP pairs are one routine each with a seventh argument (SS2 allowed) and two wrappers.
int32_t Engine_EucJpToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*, int32_t ss2);
int32_t Engine_EucJpFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*, int32_t ss2);
int32_t Engine_EucJpSs2ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_EucJpSs2FromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_EucJpNoSs2ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_EucJpNoSs2FromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_EucTwToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_EucTwFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_HostDbcsUdcToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_HostDbcsUdcFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_HostDbcsToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_HostDbcsFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_HostMixedJaToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_HostMixedJaFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_HostMixedKcToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_HostMixedKcFromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);
int32_t Engine_Gb18030ToS(uint8_t*, int32_t, const unichar*, const unichar**, int32_t*, UniconvHandle*);
int32_t Engine_Gb18030FromS(unichar*, int32_t, const uint8_t*, const uint8_t**, int32_t*, UniconvHandle*);

// UTF-8 / UTF-16 string transforms behind the uniutf8_* exports and the UTF-8 engine.
// Decoding: returns units written (without terminator), -1, -2 or -5; *units gets the count.
int32_t Utf8_Decode(unichar* dst, int32_t dstSize, const uint8_t* src, int32_t maxBytes,
                    const uint8_t** srcStop, int32_t* units);
// Encoding: returns bytes written (without terminator), -1 or -2; *bytes gets the count.
int32_t Utf8_Encode(uint8_t* dst, int32_t dstSize, const unichar* src, uint32_t maxChars,
                    const unichar** srcStop, int32_t* bytes);

}  // namespace orv
