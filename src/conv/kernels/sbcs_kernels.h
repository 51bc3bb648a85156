// The block cores of the table-driven single-byte engines: runs of text that row 0 of the
// table converts whole. Portable twins and vector kernels, one signature each.
#pragma once

#include "frame/cpu.h"
#include "orvunic.h"

namespace orv {

// Row 0 of an encoder (U+0000..U+00FF to bytes, 0 = unmapped; entry 0, the terminator's, is
// always 0) and what is known of it.
struct Row0Encoder {
    const uint8_t* row;
    bool asciiSame;  // the row maps U+0001..U+007F to themselves
};

// Row 0 of a decoder (bytes to units, 0 = unmapped) and what is known of it.
struct Row0Decoder {
    const uint16_t* row;
    bool asciiSame;  // the row maps bytes 0x01..0x7F to themselves
};

constexpr int32_t kRow0EncodeBlock = 8;   // units per encoder block
constexpr int32_t kRow0DecodeBlock = 16;  // bytes per decoder block

// Converts whole blocks at s while room holds a block and every unit of it is nonzero, below
// U+0100 and mapped; returns the units taken (a multiple of the block). The terminator and
// unmapped units are left to the caller's unit-by-unit loop. Bytes past the taken ones may be
// written, inside the room.
int32_t Row0EncodeRun_Portable(const unichar* s, uint8_t* d, int32_t room, const Row0Encoder& t);
// The same for bytes to units.
int32_t Row0DecodeRun_Portable(const uint8_t* s, unichar* d, int32_t room, const Row0Decoder& t);

#if ORV_X86_KERNELS
int32_t Row0EncodeRun_Sse2(const unichar* s, uint8_t* d, int32_t room, const Row0Encoder& t);
int32_t Row0DecodeRun_Sse2(const uint8_t* s, unichar* d, int32_t room, const Row0Decoder& t);
// The table rows the text uses looked up sixteen (SSSE3: rows that keep ASCII) or 32 (AVX2: any
// row) bytes at a time.
int32_t Row0DecodeRun_Ssse3(const uint8_t* s, unichar* d, int32_t room, const Row0Decoder& t);
int32_t Row0DecodeRun_Avx2(const uint8_t* s, unichar* d, int32_t room, const Row0Decoder& t);
// Rows that do not keep ASCII (EBCDIC) through shuffles of the rows the text uses, 32 units at a
// time; rows that keep it as the SSE2 kernel does.
int32_t Row0EncodeRun_Avx2(const unichar* s, uint8_t* d, int32_t room, const Row0Encoder& t);
#endif

}  // namespace orv
