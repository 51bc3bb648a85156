// Faults found against peer decoders and a literal model of the engines: bytes that cannot be a
// trail byte after a lead byte, EUC-JP's second bytes and single-shifts, the trail bytes of the
// user-defined rows, and the expansion factor that sizes a destination.
#include "mbtest.h"

namespace {

using namespace mbtest;

struct DecCase {
    const char* label;
    int32_t id;
    std::string src;
    uint8_t props;
    int32_t rc;
    std::u16string out;
    ptrdiff_t stop;  // bytes consumed
};

const std::string kAscii40(40, 'A');

const DecCase kDecCases[] = {
    // A lead byte before a byte that cannot be a trail byte: the lead alone is unconvertible.
    {"gbk lead before a newline", 936, "\x81\n" "A", 0, kSub, u"\uFFFD\nA", 3},
    {"big5 lead before a shift", 950, "\xA4\x0E" "A", 0, kSub, u"\uFFFD\x0E" "A", 3},
    {"big5 lead before a digit", 950, "\xA4" "1", 0, kSub, u"\uFFFD" "1", 2},
    {"big5 pair unchanged", 950, "\xA4\x40", 0, kOk, u"\u4E00", 2},
    {"big5 unmapped pair still two bytes", 950, "\x81\x41", 0, kSub, u"\uFFFD", 2},
    {"sjis lead before a newline", 6, "\x81\n", 0, kSub, u"\uFFFD\n", 2},
    {"sjis lead before DEL", 6, "\x88\x7F" "A", 0, kSub, u"\uFFFD\x7F" "A", 3},
    {"gb18030 lead before a newline", 48, "\x81\n" "A", 0, kSub, u"\uFFFD\nA", 3},
    {"gb18030 lead before DEL", 48, "\xB0\x7F", 0, kSub, u"\uFFFD\x7F", 2},
    {"gb18030 lead before a colon", 48, "\xB0:", 0, kSub, u"\uFFFD:", 2},
    {"euc-tw lead before a newline", 9, "\xC4\n", 0, kSub, u"\uFFFD\n", 2},
    {"euc-tw lead before ASCII", 9, "\xC4" "A", 0, kSub, u"\uFFFD" "A", 2},
    {"euc-tw SS2 plane before ASCII", 9, "\x8E\xA2" "A", 0, kSub, u"\uFFFD" "A", 3},
    {"stop at the lone lead byte", 936, "A\x81\n", 1, kSub, u"A", 1},
    {"stop at a lone gb18030 lead", 48, "A\x81\n", 1, kSub, u"A", 1},
    // EUC-JP: second bytes are 0xA1..0xFE, SS2 takes 0xA1..0xDF.
    {"euc-jp lead before a newline", 7, "\xA1\n" "A", 0, kSub, u"\uFFFD\nA", 3},
    {"euc-jp second byte below 0xA1", 7, "\xA1" "A", 0, kSub, u"\uFFFD" "A", 2},
    {"euc-jp second byte 0x80, then malformed alone", 7, "\xB0\x80", 0, kBad, u"\uFFFD", 1},
    {"euc-jp pair unchanged", 7, "\xB0\xA1", 0, kOk, u"\u4E9C", 2},
    {"euc-jp SS2 before ASCII", 7, "\x8E" "A", 0, kSub, u"\uFFFD" "A", 2},
    {"euc-jp SS2 before a lead", 7, "\x8E\xE0\xA1", 0, kSub, u"\uFFFD\u71F9", 3},
    {"euc-jp SS2 katakana unchanged", 7, "\x8E\xB1", 0, kOk, u"\uFF71", 2},
    {"euc-jp SS3 before ASCII", 7, "\x8F" "A", 0, kSub, u"\uFFFD" "A", 2},
    {"euc-jp SS3 cut by ASCII", 7, "\x8F\xB0" "A", 0, kSub, u"\uFFFD" "A", 3},
    {"euc-jp SS3 three bytes unchanged", 7, "\x8F\xB0\xA1" "A", 0, kSub, u"\uFFFD" "A", 4},
    {"euc-jp stop at the lone lead", 7, "A\xA1" "B", 1, kSub, u"A", 1},
    {"euc-jp in a long run", 7, kAscii40 + "\xA1" "A" + kAscii40, 0, kSub,
     std::u16string(40, u'A') + u"\uFFFD" + std::u16string(41, u'A'), 82},
    // User-defined rows: only the trail bytes of the encoding.
    {"cp932 user row before a newline", 932, "\xF1\n" "A", 0, kSub, u"\uFFFD\nA", 3},
    {"cp932 user row before DEL", 932, "\xF0\x7F", 0, kSub, u"\uFFFD\x7F", 2},
    {"cp932 user codes unchanged", 932, "\xF0\x40\xF0\x80\xF9\xFC", 0, kOk, u"\uE000\uE03F\uE757", 6},
    {"host user row with trail 0x40", 300, "\x69\x40", 0, kSub, u"\uFFFD", 2},
    {"host user row 0x6A40 is no alias", 300, "\x6A\x40", 0, kSub, u"\uFFFD", 2},
    {"host user codes unchanged", 300, "\x69\x41\x69\xFE\x6A\x41", 0, kOk, u"\uE000\uE0BD\uE0BE", 6},
    {"host mixed user row with trail 0x40", 930, "\x0E\x69\x40\x0F", 0, kSub, u"\uFFFD", 4},
};

TEST(MultibyteFaults, Decode) {
    for (const DecCase& c : kDecCases) {
        Conv h(c.id);
        ASSERT_EQ(kOk, h.rc()) << c.label;
        if (c.props) ASSERT_EQ(kOk, uniconv_SetProperties(h.get(), c.props));
        Out o = Decode(h.get(), c.src, 256);
        EXPECT_EQ(c.rc, o.rc) << c.label;
        EXPECT_EQ(c.out, o.units) << c.label;
        EXPECT_EQ(c.stop, o.stop) << c.label;
    }
}

TEST(MultibyteExpansion, BufferSizedByTheFactorHoldsFourByteCodes) {
    // U+3400 and U+0080 have four-byte codes; a pair of surrogates takes four bytes for two units.
    const std::u16string text = u"\u3400\u0080\u3400\U00020000";
    Conv h(48);
    ASSERT_EQ(ORV_OK, h.rc());
    int32_t factor = 0;
    ASSERT_EQ(ORV_OK, uniconv_GetExpansionFactor(h.get(), &factor));
    EXPECT_EQ(4, factor);
    Out o = Encode(h.get(), text, int32_t(text.size()) * factor + 1);
    EXPECT_EQ(ORV_OK, o.rc);
    EXPECT_EQ(16u, o.bytes.size());
}

}  // namespace
