// Edge cases of the multibyte engines: room tests, substitution and stop, malformed input and
// srcStop, the user-defined areas, shift states and the GB18030 four-byte arithmetic.
#include "mbtest.h"

namespace {

using namespace mbtest;

// One conversion from UTF-16 units to bytes. The first five fields set it up and the last three
// are the expected result, so a new row must give both the return code and how far the engine got.
struct EncCase {
    const char* label;
    int32_t id;
    std::u16string src;
    int32_t dstSize;
    // Zero leaves the handle as opened, and unconvertible input is then replaced by the
    // substitute. With 1 the conversion ends in front of the first unconvertible character and
    // still returns kSub.
    uint8_t props;
    // kFullSub means that a substitute had already been written when the room ran out. kBad wins
    // over an earlier substitute, as the row with U+0E01 before U+FFFE shows.
    int32_t rc;
    // A shift that was opened is closed here even when the conversion stops early, so a stop under
    // 930 can leave 0E 0F with nothing between.
    std::string out;  // bytes before the terminator
    // Units, not characters, so U+10000 counts 2. After a stop, a full buffer or malformed input
    // it is the index of the first unit not converted.
    ptrdiff_t stop;   // units consumed
};

// User-defined codes follow from the offset to U+E000. CP932 has 188 trail bytes a row, 40 to FC
// without 7F: U+E757 is offset 1879 = 9 * 188 + 187, hence F9 FC, and U+E03F, offset 63, skips 7F
// and gets 80. The host sets have 190 a row from 41: U+F111 is offset 4369 = 22 * 190 + 189, hence
// 7F FE. Literals such as "\xFC\xFC" "A" are split because a hex escape would take the A as
// another digit.
const EncCase kEncCases[] = {
    // Double-byte encoder (GBK: U+4E00 = D2 BB, U+4E01 = B6 A1; U+0E01 is unmapped).
    {"two pairs, room for one", 936, u"\u4E00\u4E01", 3, 0, kFull, "\xD2\xBB", 1},
    {"unmapped, one byte left", 936, u"A\u0E01", 3, 0, kFull, "A", 1},
    {"unmapped, one byte left after a substitute", 936, u"\u0E01A\u0E01", 5, 0, kFullSub, "\xFC\xFC" "A", 2},
    {"substitute", 936, u"\u0E01A", 8, 0, kSub, "\xFC\xFC" "A", 2},
    {"stop at unmapped", 936, u"A\u0E01B", 8, 1, kSub, "A", 1},
    {"exact fit", 936, u"A\u4E00", 4, 0, kOk, "A\xD2\xBB", 2},
    {"U+FFFF malformed", 936, u"A\uFFFFB", 8, 0, kBad, "A", 1},
    {"U+FFFE malformed after a substitute", 936, u"\u0E01\uFFFE", 8, 0, kBad, "\xFC\xFC", 1},
    {"empty", 936, u"", 8, 0, kOk, "", 0},
    {"size 1", 936, u"A", 1, 0, kFull, "", 0},
    {"Korean substitute", 949, u"\u0E01", 8, 0, kSub, "\xAF\xFE", 1},
    {"lone surrogate", 6, std::u16string{0xD800, u'A'}, 8, 0, kSub, "\xFC\xFC" "A", 2},
    // CP932 user-defined area (udcCount 1880).
    {"cp932 U+E000", 932, u"\uE000", 8, 0, kOk, "\xF0\x40", 1},
    {"cp932 U+E03F", 932, u"\uE03F", 8, 0, kOk, "\xF0\x80", 1},
    {"cp932 U+E757", 932, u"\uE757", 8, 0, kOk, "\xF9\xFC", 1},
    {"cp932 U+E758", 932, u"\uE758", 8, 0, kSub, "\xFC\xFC", 1},
    {"cp932 stop at U+E758", 932, u"A\uE758", 8, 1, kSub, "A", 1},
    {"cp932 backslash through the table", 932, u"\\~", 8, 0, kOk, "\\~", 2},
    {"cp932ms3 yen sign", 55, u"\u00A5\\", 8, 0, kOk, "\\\\", 2},
    // EUC-JP through the Shift-JIS table.
    {"euc-jp ideographic space", 7, u"\u3000", 8, 0, kOk, "\xA1\xA1", 1},
    {"euc-jp katakana with SS2", 7, u"\uFF71", 8, 0, kOk, "\x8E\xB1", 1},
    {"euc-jp katakana without SS2", 8, u"\uFF71", 8, 0, kSub, "\xFC\xFC", 1},
    {"euc-jp room before lookup", 7, u"A\uFF71", 3, 0, kFull, "A", 1},
    {"euc-jp IBM extension folded to row 13", 49, u"\u2160", 8, 0, kOk, "\xAD\xB5", 1},
    {"euc-jp IBM extension without twin", 49, u"\u2170", 8, 0, kSub, "\xFC\xFC", 1},
    // EUC-TW planes 1 and 2.
    {"euc-tw plane 1", 9, u"\u4E00", 8, 0, kOk, "\xC4\xA1", 1},
    {"euc-tw plane 2", 9, u"\u4E42", 8, 0, kOk, "\x8E\xA2\xA1\xA1", 1},
    {"euc-tw plane 2 needs four", 9, u"\u4E42", 4, 0, kFull, "", 0},
    {"euc-tw DEL is one byte", 9, u"\x7F", 8, 0, kOk, "\x7F", 1},
    // Host double-byte: no one-byte path, user-defined area by arithmetic.
    {"host dbcs UDC first", 300, u"\uE000", 8, 0, kOk, "\x69\x41", 1},
    {"host dbcs UDC last of 4370", 300, u"\uF111", 8, 0, kOk, "\x7F\xFE", 1},
    {"host dbcs UDC beyond 1880", 4396, u"\uE758", 8, 0, kSub, "\xFE\xFE", 1},
    {"host dbcs UDC 1880th", 4396, u"\uE757", 8, 0, kOk, "\x72\xEA", 1},
    {"host dbcs ASCII unconvertible", 300, u"A", 8, 0, kSub, "\xFE\xFE", 1},
    // Host mixed Japanese (U+4E00 is 45 41 in the double-byte half).
    {"930 shift pair", 930, u"A\u4E00B", 16, 0, kOk, "\xC1\x0E\x45\x41\x0F\xC2", 3},
    {"930 UDC in shift pair", 930, u"\uE000\uF111", 16, 0, kOk, "\x0E\x69\x41\x7F\xFE\x0F", 2},
    {"930 stop leaves an empty shift pair", 930, u"A\u0E01", 16, 1, kSub, "\xC1\x0E\x0F", 1},
    {"930 stop in the double-byte half", 930, u"\u4E01\u0E01", 16, 1, kSub, "\x0E\x4B\xCE\x0F", 1},
    {"930 stop before the double-byte half", 5026, u"A\uF111", 16, 1, kSub, "\xC1\x0E\x0F", 1},
    {"930 U+000F inside a run", 930, u"\u4E00\x0F\u4E00", 16, 0, kSub, "\x0E\x45\x41\x0F\x3F\x0E\x45\x41\x0F", 3},
    {"930 no room for the shift-out", 930, u"A\u4E00", 5, 0, kFull, "\xC1", 1},
    {"930 room for shift-out and pair", 930, u"A\u4E00", 6, 0, kOk, "\xC1\x0E\x45\x41\x0F", 2},
    {"930 no room for the second pair", 930, u"\u4E00\u4E00", 6, 0, kFull, "\x0E\x45\x41\x0F", 1},
    {"930 U+FFFF closes the shift", 930, u"\u4E00\uFFFF", 16, 0, kBad, "\x0E\x45\x41\x0F", 1},
    {"3000 backslash single-byte", 3000, u"\\", 16, 0, kOk, "\x5B", 1},
    {"3000 yen to the double-byte half", 3000, u"\u00A5", 16, 0, kSub, "\x0E\xFE\xFE\x0F", 1},
    {"3001 backslash single-byte", 3001, u"\\", 16, 0, kOk, "\xB2", 1},
    {"937 ASCII via CCSID 37", 937, u"A[", 16, 0, kOk, "\xC1\xBA", 2},
    // GB18030 four-byte codes.
    {"gb U+0080", 48, u"\u0080", 8, 0, kOk, "\x81\x30\x81\x30", 1},
    {"gb U+00A5", 48, u"\u00A5", 8, 0, kOk, "\x81\x30\x84\x36", 1},
    {"gb U+1E3F", 48, u"\u1E3F", 8, 0, kOk, "\x81\x35\xF4\x37", 1},
    {"gb U+E7C7 two-byte", 48, u"\uE7C7", 8, 0, kOk, "\xA8\xBC", 1},
    {"gb U+FFFE four-byte", 48, u"\uFFFE", 8, 0, kOk, "\x84\x31\xA4\x38", 1},
    {"gb U+10000", 48, u"\U00010000", 8, 0, kOk, "\x90\x30\x81\x30", 2},
    {"gb U+10FFFF", 48, u"\U0010FFFF", 8, 0, kOk, "\xE3\x32\x9A\x35", 2},
    {"gb supplementary needs four", 48, u"A\U00010000", 5, 0, kFull, "A", 1},
    {"gb high surrogate at the end", 48, std::u16string{u'A', 0xD800}, 8, 0, kBad, "A", 1},
    {"gb high surrogate before ASCII", 48, std::u16string{0xD800, u'A'}, 8, 0, kBad, "", 0},
    {"gb lone low surrogate", 48, std::u16string{0xDC00}, 8, 0, kSub, "\xFC\xFC", 1},
};

// Each row opens its own converter, so properties set for one row do not carry over to the next
// and the order of the rows does not matter.
TEST(MultibyteEncode, Cases) {
    for (const EncCase& c : kEncCases) {
        Conv h(c.id);
        // An ASSERT leaves the whole test, so a converter that fails to open also keeps the later
        // rows from running. The EXPECT checks below let the loop go on.
        ASSERT_EQ(kOk, h.rc()) << c.label;
        if (c.props) ASSERT_EQ(kOk, uniconv_SetProperties(h.get(), c.props));
        auto o = Encode(h.get(), c.src, c.dstSize);
        EXPECT_EQ(c.rc, o.rc) << c.label;
        // Compared as hex text, since the expected bytes include shift controls and codes that
        // would not print legibly.
        EXPECT_EQ(Hex(c.out), Hex(o.bytes)) << c.label;
        // The terminator is counted in every outcome, also when nothing was converted: the row
        // with size 1 expects 1.
        EXPECT_EQ(int32_t(c.out.size()) + 1, o.written) << c.label;
        EXPECT_EQ(c.stop, o.stop) << c.label;
    }
}

// The opposite direction, from bytes to UTF-16 units. The sizes change meaning with it: the
// destination is measured in units and the position in bytes.
struct DecCase {
    const char* label;
    int32_t id;
    std::string src;
    // Counts units with the terminator, so 2 leaves room for one BMP character. A supplementary
    // character needs two units and is not split: with size 3, "A" and U+10000 give "A" and kFull.
    int32_t dstSize;
    uint8_t props;
    // A complete code without a character costs one U+FFFD and gives kSub, whatever its length. A
    // sequence cut off by the end of the input gives kBad and no U+FFFD.
    int32_t rc;
    std::u16string out;
    // For kBad this is the first byte of the malformed sequence. Shift bytes count as consumed,
    // but a full buffer treats them differently: a closing 0F is still taken, so 0E 45 41 0F with
    // size 2 ends at 4 with kOk, while an opening 0E is left unread.
    ptrdiff_t stop;  // bytes consumed
};

// The last GB18030 rows sit on both sides of the upper limit. E3 32 9A 35 lies ((83 * 10 + 2) *
// 126 + 25) * 10 + 5 = 1048575 codes after 90 30 81 30, which is U+10FFFF, so the next code,
// ending in 36, has no character.
const DecCase kDecCases[] = {
    {"lead byte at the end", 936, "A\x81", 8, 0, kBad, u"A", 1},
    {"0x80 is a one-byte code", 936, "\x80" "A", 8, 0, kSub, u"\uFFFD" "A", 2},
    {"stop at the first byte of an unmapped pair", 936, "A\xA2\xA0" "B", 8, 1, kSub, u"A", 1},
    {"room for one unit", 936, "\xD2\xBB\xB6\xA1", 2, 0, kFull, u"\u4E00", 2},
    {"substitute then full", 936, "\x80\xD2\xBB", 2, 0, kFullSub, u"\uFFFD", 1},
    {"size 0", 936, "A", 0, 0, kFull, u"", 0},
    {"sjis half-width katakana", 6, "\xB1\xDF", 8, 0, kOk, u"\uFF71\uFF9F", 2},
    {"sjis 0xA0 is not a lead byte", 6, "\xA0" "A", 8, 0, kSub, u"\uFFFD" "A", 2},
    {"sjis 0xFD is not a lead byte", 6, "\xFD" "A", 8, 0, kSub, u"\uFFFD" "A", 2},
    {"cp932 UDC first", 932, "\xF0\x40", 8, 0, kOk, u"\uE000", 2},
    {"cp932 UDC last", 932, "\xF9\xFC", 8, 0, kOk, u"\uE757", 2},
    {"cp932 UDC after 0x7E", 932, "\xF0\x80", 8, 0, kOk, u"\uE03F", 2},
    {"cp932ms3 JIS-Roman", 55, "\\~", 8, 0, kOk, u"\u00A5\u203E", 2},
    {"euc-jp JIS X 0208", 7, "\xA1\xA1", 8, 0, kOk, u"\u3000", 2},
    {"euc-jp JIS X 0212 unconvertible", 7, "\x8F\xB0\xA1" "A", 8, 0, kSub, u"\uFFFD" "A", 4},
    {"euc-jp stop at JIS X 0212, before its SS3", 7, "A\x8F\xB0\xA1", 8, 1, kSub, u"A", 1},
    {"euc-jp JIS X 0212 cut", 7, "\x8F\xB0", 8, 0, kBad, u"", 0},
    {"euc-jp SS2", 7, "\x8E\xB1", 8, 0, kOk, u"\uFF71", 2},
    {"euc-jp SS2 at the end", 7, "A\x8E", 8, 0, kBad, u"A", 1},
    {"euc-jp SS2 not allowed", 8, "A\x8E\xB1", 8, 0, kBad, u"A", 1},
    {"euc-jp stray byte", 7, "A\x80", 8, 0, kBad, u"A", 1},
    {"euc-jp pair cut", 7, "A\xA1", 8, 0, kBad, u"A", 1},
    {"euc-tw plane 2", 9, "\x8E\xA2\xA1\xA1", 8, 0, kOk, u"\u4E42", 4},
    {"euc-tw plane 3 malformed", 9, "A\x8E\xA3\xA1\xA1", 8, 0, kBad, u"A", 1},
    {"euc-tw SS2 cut", 9, "\x8E\xA2", 8, 0, kBad, u"", 0},
    {"euc-tw SS2 pair cut", 9, "\x8E\xA2\xA1", 8, 0, kBad, u"", 0},
    {"euc-tw plane 1", 9, "\xC4\xA1", 8, 0, kOk, u"\u4E00", 2},
    {"host dbcs odd length", 300, "\x45\x41\x45", 8, 0, kBad, u"\u4E00", 2},
    {"host dbcs byte out of range", 300, "\x45\xFF", 8, 0, kBad, u"", 0},
    {"host dbcs UDC", 300, "\x69\x41\x7F\xFE", 8, 0, kOk, u"\uE000\uF111", 4},
    {"host dbcs UDC whatever udcCount", 4396, "\x7F\xFE", 8, 0, kOk, u"\uF111", 2},
    {"host dbcs without UDC", 834, "\x70\x41", 8, 0, kSub, u"\uFFFD", 2},
    {"933 without UDC", 933, "\x0E\x70\x41\x0F", 8, 0, kSub, u"\uFFFD", 4},
    {"930 shift pair", 930, "\xC1\x0E\x45\x41\x0F\xC2", 8, 0, kOk, u"A\u4E00B", 6},
    {"930 empty shift pair", 930, "\x0E\x0F", 8, 0, kOk, u"", 2},
    {"930 odd double-byte run", 930, "\x0E\x41", 8, 0, kBad, u"", 1},
    {"930 shift-in taken when full", 930, "\x0E\x45\x41\x0F", 2, 0, kOk, u"\u4E00", 4},
    {"930 controls", 930, "\x25\x05", 8, 0, kOk, u"\n\t", 2},
    {"930 shift-out never closed", 930, "\x0E\x45\x41", 8, 0, kOk, u"\u4E00", 3},
    {"930 stray shift-ins", 930, "\x0F\xC1\x0F\x0F", 8, 0, kOk, u"A", 4},
    {"930 shift-out when full", 930, "\xC1\x0E\x45\x41", 2, 0, kFull, u"A", 1},
    {"3000 0x5B is backslash", 3000, "\x5B\xB2", 8, 0, kSub, u"\\\uFFFD", 2},
    {"3001 0xE0 unassigned", 3001, "\xB2\xE0", 8, 0, kSub, u"\\\uFFFD", 2},
    {"gb U+10000", 48, "\x90\x30\x81\x30", 8, 0, kOk, u"\U00010000", 4},
    {"gb U+10FFFF", 48, "\xE3\x32\x9A\x35", 8, 0, kOk, u"\U0010FFFF", 4},
    {"gb beyond U+10FFFF", 48, "\xE3\x32\x9A\x36", 8, 0, kSub, u"\uFFFD", 4},
    {"gb between ranges and planes", 48, "\x84\x31\xA5\x30", 8, 0, kSub, u"\uFFFD", 4},
    {"gb four-byte cut", 48, "A\x81\x30\x81", 8, 0, kBad, u"A", 1},
    {"gb four-byte bad third", 48, "\x81\x30\x7F\x30", 8, 0, kBad, u"", 0},
    {"gb stop before an unconvertible four-byte code", 48, "A\x84\x31\xA5\x30", 8, 1, kSub, u"A", 1},
    {"gb 0x80", 48, "\x80", 8, 0, kBad, u"", 0},
    {"gb 0xFF", 48, "A\xFF", 8, 0, kBad, u"A", 1},
    {"gb lead at the end", 48, "\x81", 8, 0, kBad, u"", 0},
    {"gb supplementary, one unit of room", 48, "A\x90\x30\x81\x30", 3, 0, kFull, u"A", 1},
    {"gb U+0080", 48, "\x81\x30\x81\x30", 8, 0, kOk, u"\u0080", 4},
};

TEST(MultibyteDecode, Cases) {
    for (const DecCase& c : kDecCases) {
        Conv h(c.id);
        ASSERT_EQ(kOk, h.rc()) << c.label;
        if (c.props) ASSERT_EQ(kOk, uniconv_SetProperties(h.get(), c.props));
        auto o = Decode(h.get(), c.src, c.dstSize);
        EXPECT_EQ(c.rc, o.rc) << c.label;
        // A plain truth check, so a failure shows the label but not the differing units.
        EXPECT_TRUE(c.out == o.units) << c.label;
        // With size 0 there is no room even for the terminator, and the count is 0. From size 1 up
        // the terminator is included.
        EXPECT_EQ(c.dstSize < 1 ? 0 : int32_t(c.out.size()) + 1, o.written) << c.label;
        EXPECT_EQ(c.stop, o.stop) << c.label;
    }
}

}  // namespace
