// Conversion table files (.uct): loading into a ConvTable with six sequential reads, checking
// every index entry against its pool, the derived fast forms (row 0, spread rows), freeing, the
// header byte swap and the engines' table view.
#include <sys/stat.h>

#include <cstring>

#include "conv/engine.h"
#include "resource/resource.h"

namespace {

constexpr int kSwap16[] = {4, 6, 92, 94, 110};
constexpr int kSwap32[] = {8, 12, 80, 84, 88, 96, 100, 104};

}  // namespace

ORV_API void uniconv_ByteSwapHeader(uint8_t* header) {
    for (int off : kSwap16) orv::i18nswap_SwapShortArray(header + off, 1);
    for (int off : kSwap32) orv::i18nswap_SwapLongArray(header + off, 1);
}

namespace orv {

namespace {

// Allocation of a table array; under memory pressure idle cached tables are freed and the
// allocation is tried once more.
void* AllocArray(uint32_t size) {
    void* p = unimem_Alloc(size);
    if (!p) {
        HandleCache_Purge(&CvtCache);
        p = unimem_Alloc(size);
    }
    return p;
}

void* ReallocArray(void* block, uint32_t size) {
    void* p = unimem_Realloc(block, size);
    if (!p) {
        HandleCache_Purge(&CvtCache);
        p = unimem_Realloc(block, size);
    }
    return p;
}

// A file whose size cannot be told (a pipe) is read in steps that at most double what already
// arrived, so a header that claims far more than the file holds costs no more than the file.
constexpr uint32_t kFirstReadStep = 1u << 16;

// Reads size bytes into a new block at *out (set as soon as it exists, so the caller frees it).
int32_t ReadArray(FILE* file, uint32_t size, bool sizeKnown, void** out) {
    uint32_t room = sizeKnown || size <= kFirstReadStep ? size : kFirstReadStep;
    void* p = AllocArray(room);
    if (!p) return ORV_E_NO_MEMORY;
    *out = p;
    uint32_t done = 0;
    for (;;) {
        if (std::fread(static_cast<uint8_t*>(p) + done, 1, room - done, file) != room - done)
            return ORV_E_FILE_TOO_SHORT;
        done = room;
        if (done == size) return ORV_OK;
        room = size - done > done ? 2 * done : size;
        p = ReallocArray(p, room);
        if (!p) return ORV_E_NO_MEMORY;
        *out = p;
    }
}

// Bytes of a regular file, or -1 when the file has no size to tell (a pipe or a device).
int64_t FileBytes(FILE* file) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

// Every present index entry must name a complete segment inside the pool.
bool IndexFitsPool(const uint32_t* index, const uint8_t* pool, uint32_t size, uint16_t form) {
    for (int row = 0; row < 256; ++row) {
        uint32_t off = index[row];
        if (off == kNoRow) continue;
        if (form == 2) {
            if ((off & 1) || off >= size || size - off < 4) return false;
            uint16_t first, last;
            std::memcpy(&first, pool + off, 2);
            std::memcpy(&last, pool + off + 2, 2);
            if (first > last || last > 255) return false;
            if ((size - off - 4) / 2 < uint32_t(last - first + 1)) return false;
        } else {
            if (off >= size || size - off < 2) return false;
            uint8_t first = pool[off], last = pool[off + 1];
            if (first > last) return false;
            if (size - off - 2 < uint32_t(last - first + 1)) return false;
        }
    }
    return true;
}

// Spreads row 0 of each direction over 256 entries for the single-byte engines.
int32_t BuildRow0(ConvTable* t, uint16_t fromForm, uint16_t toForm) {
    if (fromForm == 2 && t->fromSIndex[0] != kNoRow) {
        t->fromSRow0 = static_cast<uint16_t*>(AllocArray(256 * sizeof(uint16_t)));
        if (!t->fromSRow0) return ORV_E_NO_MEMORY;
        const uint16_t* seg = reinterpret_cast<const uint16_t*>(t->fromSPool + t->fromSIndex[0]);
        for (uint32_t lo = 0; lo < 256; ++lo)
            t->fromSRow0[lo] = lo >= seg[0] && lo <= seg[1] ? seg[2 + lo - seg[0]] : 0;
        t->fromSRow0[0] = 0;  // the terminator always ends the fast path
    }
    if (toForm != 2 && t->toSIndex[0] != kNoRow) {
        t->toSRow0 = static_cast<uint8_t*>(AllocArray(256));
        if (!t->toSRow0) return ORV_E_NO_MEMORY;
        const uint8_t* seg = t->toSPool + t->toSIndex[0];
        for (uint32_t lo = 0; lo < 256; ++lo)
            t->toSRow0[lo] = lo >= seg[0] && lo <= seg[1] ? seg[2 + lo - seg[0]] : 0;
        t->toSRow0[0] = 0;
    }
    bool from = t->fromSRow0 != nullptr, to = t->toSRow0 != nullptr;
    for (uint32_t c = 1; c < 0x80; ++c) {
        from = from && t->fromSRow0[c] == c;
        to = to && t->toSRow0[c] == c;
    }
    t->row0Flags = (from ? kRow0FromSAscii : 0) | (to ? kRow0ToSAscii : 0);
    t->fromSHoleCount = 0;
    if (t->fromSRow0) {
        uint32_t holes = 0;
        for (uint32_t c = 0; c < 0x100 && holes <= 8; ++c)
            if (t->fromSRow0[c] == 0) {
                if (holes < 8) t->fromSHoles[holes] = uint8_t(c);
                ++holes;
            }
        t->fromSHoleCount = holes <= 8 ? holes : 0;
    }
    return ORV_OK;
}

// One direction's rows spread from its 16-bit pool: the present rows at next, the absent ones
// pointing at zeros. Returns the position after the rows written.
uint16_t* SpreadRows(const uint32_t* index, const uint8_t* pool, const uint16_t** dir, const uint16_t* zeros,
                     uint16_t* next) {
    for (uint32_t row = 0; row < 256; ++row) {
        if (index[row] == kNoRow) {
            dir[row] = zeros;
            continue;
        }
        const uint16_t* seg = reinterpret_cast<const uint16_t*>(pool + index[row]);
        for (uint32_t lo = 0; lo < 256; ++lo) next[lo] = lo >= seg[0] && lo <= seg[1] ? seg[2 + lo - seg[0]] : 0;
        dir[row] = next;
        next += 256;
    }
    return next;
}

uint32_t PresentRows(const uint32_t* index) {
    uint32_t n = 0;
    for (uint32_t row = 0; row < 256; ++row) n += index[row] != kNoRow;
    return n;
}

// Spreads the 16-bit pools of a double-byte or multibyte table for the fast loops of its engines.
int32_t BuildSpread(ConvTable* t, uint16_t fromForm, uint16_t toForm) {
    uint32_t type = ConvTable_Header32(t, kHdrEncodingType);
    if (type != 2 && type != 3) return ORV_OK;
    bool from = fromForm == 2, to = toForm == 2;
    if (!from && !to) return ORV_OK;
    uint32_t dirs = uint32_t(from) + uint32_t(to);
    uint32_t rows = 2 + (from ? PresentRows(t->fromSIndex) : 0) + (to ? PresentRows(t->toSIndex) : 0);
    uint32_t size = dirs * kSpreadDirSize * sizeof(uint16_t*) + rows * 256 * sizeof(uint16_t);
    void* block = AllocArray(size);
    if (!block) return ORV_E_NO_MEMORY;
    auto** dir = static_cast<const uint16_t**>(block);
    auto* zeros = reinterpret_cast<uint16_t*>(dir + dirs * kSpreadDirSize);
    std::memset(zeros, 0, 256 * sizeof(uint16_t));
    uint16_t* identity = zeros + 256;
    for (uint32_t lo = 0; lo < 256; ++lo) identity[lo] = uint16_t(lo);
    uint16_t* next = identity + 256;
    if (from) {
        next = SpreadRows(t->fromSIndex, t->fromSPool, dir, zeros, next);
        for (uint32_t row = 0; row < 256; ++row)
            if (dir[row] != zeros) const_cast<uint16_t*>(dir[row])[0] = 0;
        dir[kSpreadIdentityRow] = identity;
        t->fromSRows = dir;
        dir += kSpreadDirSize;
    }
    if (to) {
        SpreadRows(t->toSIndex, t->toSPool, dir, zeros, next);
        dir[kSpreadIdentityRow] = identity;
        if (dir[0xFF] != zeros) {
            uint16_t* last = const_cast<uint16_t*>(dir[0xFF]);
            last[0xFE] = last[0xFF] = 0;
        }
        t->toSRows = dir;
    }
    t->spread = block;
    t->spreadSize = size;
    t->spreadFlags = 0;
    if (to) {
        bool ascii = true;
        for (uint32_t c = 1; c < 0x7F; ++c) ascii = ascii && t->toSRows[0][c] == c;
        t->spreadFlags |= ascii ? kSpreadToSAscii : 0;
    }
    return ORV_OK;
}

}  // namespace

uint16_t ConvTable_Header16(const ConvTable* table, uint32_t offset) {
    uint16_t v;
    std::memcpy(&v, table->header + offset, 2);
    return v;
}

uint32_t ConvTable_Header32(const ConvTable* table, uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, table->header + offset, 4);
    return v;
}

void ConvTable_Free(ConvTable* table) {
    unimem_Free(table->fromSIndex);
    unimem_Free(table->toSIndex);
    unimem_Free(table->fromSPool);
    unimem_Free(table->toSPool);
    unimem_Free(table->fromSRow0);
    unimem_Free(table->toSRow0);
    unimem_Free(table->spread);
    table->spread = nullptr;
    table->fromSRows = table->toSRows = nullptr;
    table->spreadSize = 0;
    table->spreadFlags = 0;
    table->fromSIndex = table->toSIndex = nullptr;
    table->fromSPool = table->toSPool = nullptr;
    table->fromSRow0 = nullptr;
    table->toSRow0 = nullptr;
}

int32_t ConvTable_Load(FILE* file, ConvTable* table, bool spreadRows) {
    if (std::fread(table->header, 1, kUctHeaderSize, file) != kUctHeaderSize) return ORV_E_FILE_TOO_SHORT;
    if (std::memcmp(table->header, "UTBL", 4) != 0 || table->header[6] != 0xFE || table->header[7] != 0xFF)
        return ORV_E_INVALID_FILE;
    // The exported swap reverses unconditionally; a big-endian host reads the fields as they are.
    if constexpr (!kHostIsFileOrder) uniconv_ByteSwapHeader(table->header);
    uint32_t fromOff = ConvTable_Header32(table, kHdrFromSPoolOffset);
    uint32_t toOff = ConvTable_Header32(table, kHdrToSPoolOffset);
    uint32_t endOff = ConvTable_Header32(table, kHdrEndOffset);
    if (int32_t(toOff - fromOff) <= 0 || int32_t(endOff - toOff) <= 0 || fromOff != kUctFromSPoolOffset)
        return ORV_E_INVALID_FILE;
    uint32_t fromSize = toOff - fromOff, toSize = endOff - toOff;
    uint16_t fromForm = ConvTable_Header16(table, kHdrFromSPoolForm);
    uint16_t toForm = ConvTable_Header16(table, kHdrToSPoolForm);
    // A header that promises more than the file holds is refused before anything is allocated
    // (the pools end at endOffset, as the FromS pool starts right after the indexes).
    const int64_t fileBytes = FileBytes(file);
    if (fileBytes >= 0 && uint64_t(fileBytes) < endOff) return ORV_E_FILE_TOO_SHORT;
    const bool sizeKnown = fileBytes >= 0;

    int32_t rc = ReadArray(file, 1024, sizeKnown, reinterpret_cast<void**>(&table->fromSIndex));
    if (rc == ORV_OK) {
        FileOrderLongs(table->fromSIndex, 256);
        rc = ReadArray(file, 1024, sizeKnown, reinterpret_cast<void**>(&table->toSIndex));
    }
    if (rc == ORV_OK) {
        FileOrderLongs(table->toSIndex, 256);
        rc = ReadArray(file, fromSize, sizeKnown, reinterpret_cast<void**>(&table->fromSPool));
    }
    if (rc == ORV_OK) {
        if (fromForm == 2) FileOrderShorts(table->fromSPool, int32_t(fromSize / 2));
        rc = ReadArray(file, toSize, sizeKnown, reinterpret_cast<void**>(&table->toSPool));
    }
    if (rc == ORV_OK) {
        if (toForm == 2) FileOrderShorts(table->toSPool, int32_t(toSize / 2));
        table->fromSPoolSize = fromSize;
        table->toSPoolSize = toSize;
        // A table whose index names anything outside its pool is refused before any use.
        if (!IndexFitsPool(table->fromSIndex, table->fromSPool, fromSize, fromForm) ||
            !IndexFitsPool(table->toSIndex, table->toSPool, toSize, toForm))
            rc = ORV_E_INVALID_FILE;
    }
    if (rc == ORV_OK) rc = BuildRow0(table, fromForm, toForm);
    if (rc == ORV_OK && spreadRows) rc = BuildSpread(table, fromForm, toForm);
    if (rc != ORV_OK) ConvTable_Free(table);
    return rc;
}

int32_t ConvTable_View(const UniconvHandle* handle, int32_t toS, TableView* view) {
    const CacheEntry* entry = static_cast<const CacheEntry*>(handle->tableEntry);
    if (!entry || !entry->object) return ORV_E_CONV_NO_TABLE;
    const ConvTable* t = static_cast<const ConvTable*>(entry->object);
    const uint32_t* index = toS ? t->toSIndex : t->fromSIndex;
    const uint8_t* pool = toS ? t->toSPool : t->fromSPool;
    if (!index || !pool) return ORV_E_CONV_NO_TABLE;
    view->index = index;
    view->pool = pool;
    view->form = ConvTable_Header16(t, toS ? kHdrToSPoolForm : kHdrFromSPoolForm);
    view->rows = toS ? t->toSRows : t->fromSRows;
    view->rowsFlags = t->spreadFlags;
    return ORV_OK;
}

int32_t ConvTable_ViewWords(const UniconvHandle* handle, int32_t toS, TableView* view) {
    TableView v;
    int32_t rc = ConvTable_View(handle, toS, &v);
    if (rc != ORV_OK) return rc;
    if (v.form != 2) return ORV_E_CONV_NO_TABLE;
    *view = v;
    return ORV_OK;
}

// The CvtCache: its destroy routine frees a loaded table's arrays and the table object.
namespace {
void DestroyConvTable(void* object) {
    if (!object) return;
    ConvTable_Free(static_cast<ConvTable*>(object));
    unimem_Free(object);
}
}  // namespace

HandleCache CvtCache = {nullptr, DestroyConvTable};

}  // namespace orv

ORV_API int32_t uniconv_CvtCacheClear(void) {
    int32_t rc = orv::HandleCache_Clear(&orv::CvtCache, orv::CvtCacheLock);
    return rc == ORV_E_IN_USE ? ORV_E_CONV_TABLES_IN_USE : rc;
}
