// The library's own collation data: default contractions, accent sequences, the upper-first
// tertiary map, the tailored pages P1..P5, the Æ, Spanish, Hungarian and Thai/Lao tables, the
// French accent set, and the record of every known collation identifier.
#include <array>

#include "sort/generated/default_pages01.h"
#include "sort/sort_tables.h"

namespace orv {

// ---- default contractions --------------------------------------------------------------------
namespace {

// Unit 0 holds the number of units that follow, so a tail is length-prefixed and has no
// terminating zero. TAIL2(t0CC2_0CD5, 0x0CC2, 0x0CD5) yields {2, 0x0CC2, 0x0CD5}.
#define TAIL1(name, a) constexpr unichar name[] = {1, a}
#define TAIL2(name, a, b) constexpr unichar name[] = {2, a, b}
TAIL1(t0301, 0x0301);
TAIL1(t0306, 0x0306);
TAIL1(t0308, 0x0308);
TAIL1(t030B, 0x030B);
TAIL1(t030F, 0x030F);
TAIL1(t0653, 0x0653);
TAIL1(t0654, 0x0654);
TAIL1(t0655, 0x0655);
TAIL1(t09BE, 0x09BE);
TAIL1(t09D7, 0x09D7);
TAIL1(t0B56, 0x0B56);
TAIL1(t0B3E, 0x0B3E);
TAIL1(t0B57, 0x0B57);
TAIL1(t0BD7, 0x0BD7);
TAIL1(t0BBE, 0x0BBE);
TAIL1(t0C56, 0x0C56);
TAIL1(t0CD5, 0x0CD5);
TAIL2(t0CC2_0CD5, 0x0CC2, 0x0CD5);
TAIL1(t0CD6, 0x0CD6);
TAIL1(t0CC2, 0x0CC2);
TAIL1(t0D3E, 0x0D3E);
TAIL1(t0D57, 0x0D57);
TAIL2(t0DCF_0DCA, 0x0DCF, 0x0DCA);
TAIL1(t0DCA, 0x0DCA);
TAIL1(t0DCF, 0x0DCF);
TAIL1(t0DDF, 0x0DDF);
TAIL1(t0E32, 0x0E32);
TAIL1(t0EB2, 0x0EB2);
TAIL1(t0F72, 0x0F72);
TAIL1(t0F74, 0x0F74);
TAIL1(t0F80, 0x0F80);
TAIL2(t0F71_0F80, 0x0F71, 0x0F80);
TAIL1(t102E, 0x102E);

// Cyrillic starters: upper case with tertiary 0x08, lower case with 0x02.
#define CYR(name, tail, w)                                       \
    constexpr ContractionTail name##U[] = {{(w) | 0x08u, tail}}; \
    constexpr ContractionTail name##L[] = {{(w) | 0x02u, tail}}
// Makes c0413U with weight 0x0B350408 and c0413L with 0x0B350402. The table below gives the first
// to U+0413 and the second to U+0433, so one line here serves both cases of a letter.
CYR(c0413, t0301, 0x0B350400u);
CYR(c0415, t0306, 0x0B410400u);
CYR(c0416, t0308, 0x0B4D0400u);
CYR(c0417, t0308, 0x0B590400u);
CYR(c041A, t0301, 0x0BED0400u);
CYR(c041E, t0308, 0x0BB90400u);
CYR(c0427, t0308, 0x0C390400u);
CYR(c042B, t0308, 0x0C650400u);
CYR(c042D, t0308, 0x0C790400u);
// CYR builds lists of one tail only, so starters with two or three tails are written out. The low
// bits must still be 0x08 for the upper-case list and 0x02 for the lower-case one.
constexpr ContractionTail c0418U[] = {{0x0B750408, t0306}, {0x0B690408, t0308}};
constexpr ContractionTail c0418L[] = {{0x0B750402, t0306}, {0x0B690402, t0308}};
constexpr ContractionTail c0423U[] = {{0x0BF50408, t0306}, {0x0BF90408, t0308}, {0x0BFD0408, t030B}};
constexpr ContractionTail c0423L[] = {{0x0BF50402, t0306}, {0x0BF90402, t0308}, {0x0BFD0402, t030B}};
constexpr ContractionTail c0430[] = {{0x0B050402, t0306}, {0x0B090402, t0308}};
constexpr ContractionTail c0456[] = {{0x0B710402, t0308}};
constexpr ContractionTail c0474[] = {{0x0CA90408, t030F}};
constexpr ContractionTail c0475[] = {{0x0CA90402, t030F}};
constexpr ContractionTail c04D8[] = {{0x0B110408, t0308}};
constexpr ContractionTail c04D9[] = {{0x0B110402, t0308}};
constexpr ContractionTail c04E8[] = {{0x0BC10408, t0308}};
constexpr ContractionTail c04E9[] = {{0x0BC10402, t0308}};
constexpr ContractionTail c0627[] = {{0x0D1A0402, t0653}, {0x0D1B0402, t0654}, {0x0D1F0402, t0655}};
constexpr ContractionTail c0648[] = {{0x0D1E0402, t0654}};
constexpr ContractionTail c064A[] = {{0x0D210402, t0654}};
constexpr ContractionTail c09C7[] = {{0x0FA50402, t09BE}, {0x0FA60402, t09D7}};
constexpr ContractionTail c0B47[] = {{0x10580402, t0B56}, {0x10590402, t0B3E}, {0x105A0402, t0B57}};
constexpr ContractionTail c0B92[] = {{0x10690402, t0BD7}};
// The weights of two starters interleave: U+0BC6 with 0x0BBE gets 0x1088, U+0BC7 with 0x0BBE gets
// 0x1089, and U+0BC6 with 0x0BD7 gets 0x108A. Renumbering one list alone would disturb the order
// across both.
constexpr ContractionTail c0BC6[] = {{0x10880402, t0BBE}, {0x108A0402, t0BD7}};
constexpr ContractionTail c0BC7[] = {{0x10890402, t0BBE}};
constexpr ContractionTail c0C46[] = {{0x10C90402, t0C56}};
constexpr ContractionTail c0CBF[] = {{0x11060402, t0CD5}};
// The pair 0x0CC2 0x0CD5 stands before the single 0x0CC2 that begins it. A walk that takes the
// first fitting tail needs this order, or the pair could never be reached; U+0DD9 below keeps the
// same rule.
constexpr ContractionTail c0CC6[] = {{0x110F0402, t0CC2_0CD5}, {0x110C0402, t0CD5},
                                     {0x110D0402, t0CD6}, {0x110E0402, t0CC2}};
constexpr ContractionTail c0D46[] = {{0x11510402, t0D3E}, {0x11530402, t0D57}};
constexpr ContractionTail c0D47[] = {{0x11520402, t0D3E}};
constexpr ContractionTail c0DD9[] = {{0x119E0402, t0DCF_0DCA}, {0x119B0402, t0DCA},
                                     {0x119D0402, t0DCF}, {0x119F0402, t0DDF}};
constexpr ContractionTail c0E4D[] = {{0x11D50402, t0E32}};
constexpr ContractionTail c0ECD[] = {{0x12040402, t0EB2}};
constexpr ContractionTail c0F71[] = {{0x12610402, t0F72}, {0x12650402, t0F74}, {0x12630402, t0F80}};
// Neither tail begins the other, so their order does not affect matching. The longer one carries
// the higher weight, 0x1267 against 0x1266.
constexpr ContractionTail c0FB2[] = {{0x12670402, t0F71_0F80}, {0x12660402, t0F80}};
constexpr ContractionTail c0FB3[] = {{0x12690402, t0F71_0F80}, {0x12680402, t0F80}};
constexpr ContractionTail c1025[] = {{0x12960402, t102E}};

// The tail count is deduced from the array, so it cannot disagree with the list. The entry keeps
// only a pointer, which is why the lists are named constants at namespace scope and not
// temporaries.
template <size_t N>
constexpr ContractionEntry E(uint16_t code, const ContractionTail (&tails)[N]) {
    return ContractionEntry{code, uint16_t(N), tails};
}

}  // namespace

// Starters ascend by code and the list ends with 0xFFFF, which has no tails. Keep a new starter in
// its place and add further tails to its existing list, so that each code appears once.
const ContractionEntry defaultContractions[] = {
    E(0x0413, c0413U), E(0x0415, c0415U), E(0x0416, c0416U), E(0x0417, c0417U),
    E(0x0418, c0418U), E(0x041A, c041AU), E(0x041E, c041EU), E(0x0423, c0423U),
    E(0x0427, c0427U), E(0x042B, c042BU), E(0x042D, c042DU), E(0x0430, c0430),
    E(0x0433, c0413L), E(0x0435, c0415L), E(0x0436, c0416L), E(0x0437, c0417L),
    E(0x0438, c0418L), E(0x043A, c041AL), E(0x043E, c041EL), E(0x0443, c0423L),
    E(0x0447, c0427L), E(0x044B, c042BL), E(0x044D, c042DL), E(0x0456, c0456),
    E(0x0474, c0474), E(0x0475, c0475), E(0x04D8, c04D8), E(0x04D9, c04D9),
    E(0x04E8, c04E8), E(0x04E9, c04E9), E(0x0627, c0627), E(0x0648, c0648),
    E(0x064A, c064A), E(0x09C7, c09C7), E(0x0B47, c0B47), E(0x0B92, c0B92),
    E(0x0BC6, c0BC6), E(0x0BC7, c0BC7), E(0x0C46, c0C46), E(0x0CBF, c0CBF),
    E(0x0CC6, c0CC6), E(0x0D46, c0D46), E(0x0D47, c0D47), E(0x0DD9, c0DD9),
    E(0x0E4D, c0E4D), E(0x0ECD, c0ECD), E(0x0F71, c0F71), E(0x0FB2, c0FB2),
    E(0x0FB3, c0FB3), E(0x1025, c1025), {0xFFFF, 0, nullptr},
};

// ---- accent sequences ------------------------------------------------------------------------
namespace {
TAIL1(r0300, 0x0300);
TAIL1(r0301, 0x0301);
TAIL1(r0302, 0x0302);
TAIL1(r0303, 0x0303);
TAIL1(r0304, 0x0304);
TAIL1(r0306, 0x0306);
TAIL1(r0307, 0x0307);
TAIL1(r0308, 0x0308);
TAIL1(r0309, 0x0309);
TAIL1(r030C, 0x030C);
TAIL1(r0313, 0x0313);
TAIL1(r0314, 0x0314);
TAIL1(r031B, 0x031B);
TAIL1(r0323, 0x0323);
TAIL1(r0327, 0x0327);
TAIL1(r0328, 0x0328);
TAIL1(r0342, 0x0342);
TAIL1(r0345, 0x0345);
TAIL1(r05C1, 0x05C1);
TAIL1(r05C2, 0x05C2);
TAIL1(r064C, 0x064C);
TAIL1(r064D, 0x064D);
TAIL1(r064E, 0x064E);
TAIL1(r064F, 0x064F);
TAIL1(r0650, 0x0650);
TAIL1(r0651, 0x0651);
TAIL1(r0670, 0x0670);
// Pairs with 0x0345 exist in both orders. BREATHING gives 0x0301 0x0345 and 0x0345 0x0301 the same
// number, 2, so either spelling after the breathing mark ends at the same result.
TAIL2(r0301_0345, 0x0301, 0x0345);
TAIL2(r0300_0345, 0x0300, 0x0345);
TAIL2(r0342_0345, 0x0342, 0x0345);
TAIL2(r0345_0301, 0x0345, 0x0301);
TAIL2(r0345_0300, 0x0345, 0x0300);
TAIL2(r0345_0342, 0x0345, 0x0342);
// These pairs begin with the breathing mark itself and serve the rows that start with U+0345,
// where the remaining two marks follow it.
TAIL2(r0313_0301, 0x0313, 0x0301);
TAIL2(r0313_0300, 0x0313, 0x0300);
TAIL2(r0313_0342, 0x0313, 0x0342);
TAIL2(r0314_0301, 0x0314, 0x0301);
TAIL2(r0314_0300, 0x0314, 0x0300);
TAIL2(r0314_0342, 0x0314, 0x0342);
}  // namespace

// The ten breathing entries of U+0313 and U+0314.
#define BREATHING(k)                                                                      \
    {k, k, 1, r0301}, {k, k, 2, r0301_0345}, {k, k, 3, r0300}, {k, k, 4, r0300_0345},     \
        {k, k, 5, r0342}, {k, k, 6, r0342_0345}, {k, k, 7, r0345}, {k, k, 2, r0345_0301}, \
        {k, k, 4, r0345_0300}, {k, k, 6, r0345_0342}

// Each row leads from a first mark and its tail to a base mark and a number. Different orders of
// the same marks can share a result: U+0302 followed by 0x0323 and U+0323 followed by 0x0302 both
// give base 0x0323, number 2. A number changed in one such row must change in its counterpart too.
// In the breathing rows a single mark stands ahead of the pair it begins (0x0301, then 0x0301
// 0x0345), so the first row that fits is not always the longest.
const AccentSequence accentSequences[] = {
    {0x0300, 0x0300, 1, r0345},
    {0x0301, 0x0301, 1, r0307}, {0x0301, 0x0327, 1, r0327}, {0x0301, 0x0301, 2, r0345},
    {0x0302, 0x0302, 1, r0301}, {0x0302, 0x0302, 2, r0300}, {0x0302, 0x0302, 3, r0303},
    {0x0302, 0x0302, 4, r0309}, {0x0302, 0x0323, 2, r0323},
    {0x0303, 0x0303, 1, r0301}, {0x0303, 0x0303, 2, r0308}, {0x0303, 0x0303, 3, r0304},
    {0x0304, 0x0304, 1, r0301}, {0x0304, 0x0304, 2, r0300}, {0x0304, 0x0304, 3, r0308},
    {0x0304, 0x0328, 1, r0328}, {0x0304, 0x0323, 4, r0323},
    {0x0306, 0x0306, 1, r0301}, {0x0306, 0x0306, 2, r0300}, {0x0306, 0x0306, 3, r0303},
    {0x0306, 0x0306, 4, r0309}, {0x0306, 0x0323, 1, r0323}, {0x0306, 0x0327, 2, r0327},
    {0x0307, 0x0307, 1, r0304}, {0x0307, 0x0323, 3, r0323},
    {0x0308, 0x0308, 1, r0301}, {0x0308, 0x0308, 2, r0300}, {0x0308, 0x0308, 3, r030C},
    {0x0308, 0x0308, 4, r0304}, {0x0308, 0x0308, 5, r0342},
    {0x030A, 0x030A, 1, r0301},
    {0x030C, 0x030C, 1, r0307},
    BREATHING(0x0313),
    BREATHING(0x0314),
    {0x031B, 0x031B, 1, r0301}, {0x031B, 0x031B, 2, r0300}, {0x031B, 0x031B, 3, r0303},
    {0x031B, 0x031B, 4, r0309}, {0x031B, 0x031B, 5, r0323},
    {0x0323, 0x0323, 1, r0306}, {0x0323, 0x0323, 2, r0302}, {0x0323, 0x0323, 3, r0307},
    {0x0323, 0x0323, 4, r0304}, {0x0323, 0x031B, 5, r031B},
    {0x0327, 0x0327, 1, r0301}, {0x0327, 0x0327, 2, r0306},
    {0x0328, 0x0328, 1, r0304},
    {0x0342, 0x0342, 1, r0345},
    {0x0345, 0x0301, 2, r0301}, {0x0345, 0x0300, 1, r0300}, {0x0345, 0x0313, 2, r0313_0301},
    {0x0345, 0x0313, 4, r0313_0300}, {0x0345, 0x0313, 6, r0313_0342}, {0x0345, 0x0313, 7, r0313},
    {0x0345, 0x0314, 2, r0314_0301}, {0x0345, 0x0314, 4, r0314_0300},
    {0x0345, 0x0314, 6, r0314_0342}, {0x0345, 0x0314, 7, r0314}, {0x0345, 0x0342, 1, r0342},
    {0x05BC, 0x05BC, 1, r05C1}, {0x05BC, 0x05BC, 2, r05C2},
    {0x064C, 0x064C, 1, r0651}, {0x064D, 0x064D, 1, r0651}, {0x064E, 0x064E, 1, r0651},
    {0x064F, 0x064F, 1, r0651}, {0x0650, 0x0650, 1, r0651},
    {0x0651, 0x064C, 1, r064C}, {0x0651, 0x064D, 1, r064D}, {0x0651, 0x064E, 1, r064E},
    {0x0651, 0x064F, 1, r064F}, {0x0651, 0x0650, 1, r0650}, {0x0651, 0x0651, 1, r0670},
    {0xF8F1, 0xF8F1, 1, r0307},
    {0xFFFF, 0, 0, nullptr},
};

// ---- upper-first tertiaries ------------------------------------------------------------------
const uint8_t upperFirstTertiary[32] = {
    0x00, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1D, 0x1C, 0x1E, 0x00,
};

// ---- tailored pages --------------------------------------------------------------------------
namespace {

// One replacement within a page: low is the low byte of the character, and weight replaces the
// whole default entry, including its type bits.
struct Change {
    uint16_t low;
    uint32_t weight;
};

using Page = std::array<uint32_t, 258>;

// A complete page (first 0, last 255): the default page with some entries changed.
template <size_t N>
constexpr Page Tailor(const uint32_t (&base)[256], const Change (&changes)[N]) {
    Page p{};
    // The first two words state the range of low bytes covered, so weights start at index 2 and a
    // full page takes 258 words. The entry for low byte 0xC6 (198) is therefore at index 200.
    p[0] = 0;
    p[1] = 255;
    for (int i = 0; i < 256; ++i) p[2 + i] = base[i];
    // Changes go in after the copy so that they override the defaults; if a low byte were listed
    // twice, the later weight would win.
    for (const Change& c : changes) p[2 + c.low] = c.weight;
    return p;
}

// A weight has its primary part in the high 16 bits, the secondary in the eight bits under 0x1FE0
// and the tertiary in the low five. 0x09970A88 thus splits into primary 0x0997, secondary 0x54 and
// tertiary 0x08. The entries for 0xC6 and 0xE6 also have bit 0x4000 set; the records using this
// page all name aeExpansions, which supplies the two weights for these letters.
constexpr Change kP1[] = {{0xC6, 0x08654408}, {0xE6, 0x08654402}, {0xD0, 0x0A860408},
                          {0xF0, 0x0A860402}, {0xD8, 0x09970A88}, {0xF8, 0x09970A82}};
// Here 0xD8 has a primary of its own, 0x0A88, whereas in kP1 it has primary 0x0997 and stands out
// by its secondary.
constexpr Change kP2[] = {{0xC6, 0x08654408}, {0xE6, 0x08654402}, {0xD8, 0x0A880408},
                          {0xF8, 0x0A880402}};
// Distinct primaries put the letters in the order 0xC6, 0xD8, 0xC5, 0xC4, 0xD6 (0x0A88, 0x0A89,
// 0x0A8A, 0x0A8C, 0x0A8D). 0xC6 is a plain letter here, without bit 0x4000, and so the records on
// this page carry no expansions.
constexpr Change kP3[] = {{0xC4, 0x0A8C08E8}, {0xE4, 0x0A8C08E2}, {0xC5, 0x0A8A0868},
                          {0xE5, 0x0A8A0862}, {0xC6, 0x0A880408}, {0xE6, 0x0A880402},
                          {0xD6, 0x0A8D08E8}, {0xF6, 0x0A8D08E2}, {0xD8, 0x0A890408},
                          {0xF8, 0x0A890402}};
// The kP1 changes plus C and L with type 1 (0x2000), as both start a contraction. Their primaries,
// 0x0889 and 0x094F, lie one below those of the contractions, 0x088A and 0x0950, so ch sorts after
// every other word in c and ll after every other word in l.
constexpr Change kP4[] = {{0xC6, 0x08654408}, {0xE6, 0x08654402}, {0xD0, 0x0A860408},
                          {0xF0, 0x0A860402}, {0xD8, 0x09970A88}, {0xF8, 0x09970A82},
                          {0x43, 0x08892408}, {0x63, 0x08892402}, {0x4C, 0x094F2408},
                          {0x6C, 0x094F2402}};
// Hungarian: the letters that start a digraph may contract (their default weight + type 1).
constexpr Change kP5[] = {
    {0x43, kDefaultPage0[0x43] + 0x2000}, {0x44, kDefaultPage0[0x44] + 0x2000},
    {0x47, kDefaultPage0[0x47] + 0x2000}, {0x4C, kDefaultPage0[0x4C] + 0x2000},
    {0x4E, kDefaultPage0[0x4E] + 0x2000}, {0x53, kDefaultPage0[0x53] + 0x2000},
    {0x54, kDefaultPage0[0x54] + 0x2000}, {0x5A, kDefaultPage0[0x5A] + 0x2000},
    {0x63, kDefaultPage0[0x63] + 0x2000}, {0x64, kDefaultPage0[0x64] + 0x2000},
    {0x67, kDefaultPage0[0x67] + 0x2000}, {0x6C, kDefaultPage0[0x6C] + 0x2000},
    {0x6E, kDefaultPage0[0x6E] + 0x2000}, {0x73, kDefaultPage0[0x73] + 0x2000},
    {0x74, kDefaultPage0[0x74] + 0x2000}, {0x7A, kDefaultPage0[0x7A] + 0x2000},
    {0xD6, 0x099808E8}, {0xF6, 0x099808E2}, {0xDC, 0x0A2408E8}, {0xFC, 0x0A2408E2}};
// U+0150 shares primary 0x0998 with 0xD6 in kP5 and differs in the secondary, 0x4D against 0x47.
// The two are therefore equal under kPrimary and distinct under kAll; U+0170 and 0xDC relate in
// the same way through primary 0x0A24.
constexpr Change kP5Page1[] = {{0x50, 0x099809A8}, {0x51, 0x099809A2}, {0x70, 0x0A2409A8},
                               {0x71, 0x0A2409A2}};

// The pages are computed at compile time, so a low byte beyond the page is rejected by the
// compiler, and the pointers below need no start-up order.
constexpr Page kPage1 = Tailor(kDefaultPage0, kP1);
constexpr Page kPage2 = Tailor(kDefaultPage0, kP2);
constexpr Page kPage3 = Tailor(kDefaultPage0, kP3);
constexpr Page kPage4 = Tailor(kDefaultPage0, kP4);
constexpr Page kPage5 = Tailor(kDefaultPage0, kP5);
constexpr Page kPage5b = Tailor(kDefaultPage1, kP5Page1);

constexpr const uint32_t* kPagesP1[] = {kPage1.data()};
constexpr const uint32_t* kPagesP2[] = {kPage2.data()};
constexpr const uint32_t* kPagesP3[] = {kPage3.data()};
constexpr const uint32_t* kPagesP4[] = {kPage4.data()};
// The position in the list is the high byte of the character: U+0150 uses slot 1, then index 0x52
// within kPage5b. A tailored page 2 would need slots 0 and 1 filled as well.
constexpr const uint32_t* kPagesP5[] = {kPage5.data(), kPage5b.data()};

// The number is the last page index, not a count, so -1 stands for an empty list. This differs
// from the null directory pointer in records 50 and 260, which also have a zero mask.
constexpr PageDirectory kDefaultOnly = {-1, nullptr};
constexpr PageDirectory kDirP1 = {0, kPagesP1};
constexpr PageDirectory kDirP2 = {0, kPagesP2};
constexpr PageDirectory kDirP3 = {0, kPagesP3};
constexpr PageDirectory kDirP4 = {0, kPagesP4};
// The last index must be 1 here for kPage5b to count as part of the directory.
constexpr PageDirectory kDirP5 = {1, kPagesP5};

// The upper and lower lists differ only in the tertiary bits. Under kNoCase, 0x08610408 and
// 0x08610402 both become 0x08610400.
constexpr uint32_t kAeUpper[] = {0x08610408, 0x08B10408};
constexpr uint32_t kAeLower[] = {0x08610402, 0x08B10402};

// Spanish ch and ll, lower-case tail first.
constexpr unichar th[] = {1, u'h'}, tH[] = {1, u'H'}, tl[] = {1, u'l'}, tL[] = {1, u'L'};
// The starter alone decides the case of the result: C followed by h or by H gives 0x088A0408, and
// c followed by either gives 0x088A0402.
constexpr ContractionTail kEsC[] = {{0x088A0408, th}, {0x088A0408, tH}};
constexpr ContractionTail kEsL[] = {{0x09500408, tl}, {0x09500408, tL}};
constexpr ContractionTail kEsc[] = {{0x088A0402, th}, {0x088A0402, tH}};
constexpr ContractionTail kEsl[] = {{0x09500402, tl}, {0x09500402, tL}};

// Hungarian digraphs and dzs.
constexpr unichar ts[] = {1, u's'}, tS[] = {1, u'S'}, tzs[] = {2, u'z', u's'},
                  tZS[] = {2, u'Z', u'S'}, ty[] = {1, u'y'}, tY[] = {1, u'Y'}, tz[] = {1, u'z'},
                  tZ[] = {1, u'Z'};
constexpr ContractionTail kHuC[] = {{0x088A0408, ts}, {0x088A0408, tS}};
// D contracts only with the three-letter form, so a D followed by z alone matches no tail and
// keeps separate weights. The tails are all lower or all upper case; a mixed one such as zS is not
// matched.
constexpr ContractionTail kHuD[] = {{0x08960408, tzs}, {0x08960408, tZS}};
constexpr ContractionTail kHuG[] = {{0x08E60408, ty}, {0x08E60408, tY}};
constexpr ContractionTail kHuL[] = {{0x09500408, ty}, {0x09500408, tY}};
constexpr ContractionTail kHuN[] = {{0x09800408, ty}, {0x09800408, tY}};
constexpr ContractionTail kHuS[] = {{0x09F40408, tz}, {0x09F40408, tZ}};
constexpr ContractionTail kHuT[] = {{0x0A0C0408, ty}, {0x0A0C0408, tY}};
constexpr ContractionTail kHuZ[] = {{0x0A600408, ts}, {0x0A600408, tS}};
// Lower-case starters accept only a lower-case tail, unlike the Spanish lists: cs contracts, cS
// does not.
constexpr ContractionTail kHuc[] = {{0x088A0402, ts}};
constexpr ContractionTail kHud[] = {{0x08960402, tzs}};
constexpr ContractionTail kHug[] = {{0x08E60402, ty}};
constexpr ContractionTail kHul[] = {{0x09500402, ty}};
constexpr ContractionTail kHun[] = {{0x09800402, ty}};
constexpr ContractionTail kHus[] = {{0x09F40402, tz}};
constexpr ContractionTail kHut[] = {{0x0A0C0402, ty}};
constexpr ContractionTail kHuz[] = {{0x0A600402, ts}};

// Thai consonants U+0E01..U+0E2E without U+0E24 and U+0E26; the 27 Lao consonants.
constexpr unichar kThaiConsonants[] = {
    0x0E01, 0x0E02, 0x0E03, 0x0E04, 0x0E05, 0x0E06, 0x0E07, 0x0E08, 0x0E09, 0x0E0A, 0x0E0B, 0x0E0C,
    0x0E0D, 0x0E0E, 0x0E0F, 0x0E10, 0x0E11, 0x0E12, 0x0E13, 0x0E14, 0x0E15, 0x0E16, 0x0E17, 0x0E18,
    0x0E19, 0x0E1A, 0x0E1B, 0x0E1C, 0x0E1D, 0x0E1E, 0x0E1F, 0x0E20, 0x0E21, 0x0E22, 0x0E23, 0x0E25,
    0x0E27, 0x0E28, 0x0E29, 0x0E2A, 0x0E2B, 0x0E2C, 0x0E2D, 0x0E2E, 0};
// These lists end with a zero unit, in contrast to the tails, which begin with their length.
constexpr unichar kLaoConsonants[] = {
    0x0E81, 0x0E82, 0x0E84, 0x0E87, 0x0E88, 0x0E8A, 0x0E8D, 0x0E94, 0x0E95, 0x0E96,
    0x0E97, 0x0E99, 0x0E9A, 0x0E9B, 0x0E9C, 0x0E9D, 0x0E9E, 0x0E9F, 0x0EA1, 0x0EA2,
    0x0EA3, 0x0EA5, 0x0EA7, 0x0EAA, 0x0EAB, 0x0EAD, 0x0EAE, 0};

}  // namespace

// The count 2 is written by hand and must match the length of kAeUpper and kAeLower.
const ExpansionEntry aeExpansions[] = {
    {0x00C6, 2, kAeUpper}, {0x00E6, 2, kAeLower}, {0xFFFF, 0, nullptr}};

// These starters are the letters that kP4 marks with type 1. A contraction for another letter
// needs both an entry here and that mark on the page.
const ContractionEntry spanishContractions[] = {
    E(u'C', kEsC), E(u'L', kEsL), E(u'c', kEsc), E(u'l', kEsl), {0xFFFF, 0, nullptr}};

// The sixteen starters match the letters that kP5 raises by 0x2000; the two lists have to change
// together.
const ContractionEntry hungarianContractions[] = {
    E(u'C', kHuC), E(u'D', kHuD), E(u'G', kHuG), E(u'L', kHuL), E(u'N', kHuN), E(u'S', kHuS),
    E(u'T', kHuT), E(u'Z', kHuZ), E(u'c', kHuc), E(u'd', kHud), E(u'g', kHug), E(u'l', kHul),
    E(u'n', kHun), E(u's', kHus), E(u't', kHut), E(u'z', kHuz), {0xFFFF, 0, nullptr}};

// Each vowel is paired with the consonants of its own script. The five Thai rows share one list
// and the five Lao rows another, so an edit to a list affects all five of its rows.
const ReorderEntry thaiLaoReordering[] = {
    {0x0E40, kThaiConsonants}, {0x0E41, kThaiConsonants}, {0x0E42, kThaiConsonants},
    {0x0E43, kThaiConsonants}, {0x0E44, kThaiConsonants}, {0x0EC0, kLaoConsonants},
    {0x0EC1, kLaoConsonants},  {0x0EC2, kLaoConsonants},  {0x0EC3, kLaoConsonants},
    {0x0EC4, kLaoConsonants},  {0xFFFF, nullptr}};

// Secondaries 0x32, 0x35, 0x3C, 0x47 and 0x55: bit 31 - (s mod 32) of word s / 32.
const uint32_t frenchAccents[8] = {
    0, (1u << (31 - 0x12)) | (1u << (31 - 0x15)) | (1u << (31 - 0x1C)),
    (1u << (31 - 0x07)) | (1u << (31 - 0x15)), 0, 0, 0, 0, 0};

// ---- collation records -----------------------------------------------------------------------
namespace {

// Masks that pick the compared parts of a weight. All three drop the type bits (0xE000); kNoCase
// also drops the tertiary, and kPrimary keeps the high half only. For example 0x088A0408 and
// 0x088A0402 both become 0x088A0400 under kNoCase.
constexpr uint32_t kAll = 0xFFFF1FFF, kNoCase = 0xFFFF1FE0, kPrimary = 0xFFFF0000;

constexpr UnisortHandle R(int32_t id, int32_t builtin, const PageDirectory* dir,
                          const ExpansionEntry* exp, const ContractionEntry* con,
                          const ReorderEntry* reo, const uint32_t* french, uint32_t flags,
                          uint32_t mask) {
    // The initializer is positional, so it must follow the member order of UnisortHandle;
    // inserting a member there shifts every value after it.
    return UnisortHandle{id, builtin, nullptr, dir, exp, con, reo, french, 0, flags, mask, nullptr, 0};
}
// Records made this way have builtin 0 and no tables, just flags and a mask. Except for -2, their
// identifiers all have a name in kFileNames.
constexpr UnisortHandle F(int32_t id, uint32_t flags, uint32_t mask) {
    return R(id, 0, nullptr, nullptr, nullptr, nullptr, nullptr, flags, mask);
}

// Records of one family share their tables and differ in flags and mask: 51, 52 and 54 all use
// kDirP1. The low two flag bits go with the mask, 0 with kAll, 1 with kNoCase and 3 with kPrimary,
// save for 50 and 260, whose mask is 0. Identifiers must stay unique, since the search returns the
// first match.
const UnisortHandle kRecords[] = {
    R(0, 1, &kDefaultOnly, nullptr, nullptr, thaiLaoReordering, nullptr, 0x00, kAll),
    R(39, 1, &kDirP2, aeExpansions, nullptr, nullptr, nullptr, 0x03, kPrimary),
    R(45, 1, &kDirP2, aeExpansions, nullptr, nullptr, nullptr, 0x00, kAll),
    R(46, 1, &kDirP2, aeExpansions, nullptr, nullptr, nullptr, 0x01, kNoCase),
    R(47, 1, &kDirP3, nullptr, nullptr, nullptr, nullptr, 0x40, kAll),
    R(48, 1, &kDirP3, nullptr, nullptr, nullptr, nullptr, 0x41, kNoCase),
    R(50, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0x00, 0),
    R(51, 1, &kDirP1, aeExpansions, nullptr, nullptr, nullptr, 0x40, kAll),
    R(52, 1, &kDirP1, aeExpansions, nullptr, nullptr, nullptr, 0x41, kNoCase),
    R(54, 1, &kDirP1, aeExpansions, nullptr, nullptr, nullptr, 0x43, kPrimary),
    R(55, 1, &kDirP4, aeExpansions, spanishContractions, nullptr, nullptr, 0x40, kAll),
    R(56, 1, &kDirP4, aeExpansions, spanishContractions, nullptr, nullptr, 0x41, kNoCase),
    R(57, 1, &kDirP4, aeExpansions, spanishContractions, nullptr, nullptr, 0x43, kPrimary),
    F(58, 0x00, kAll),
    F(59, 0x01, kNoCase),
    F(63, 0x00, kAll),
    F(64, 0x01, kNoCase),
    R(65, 1, &kDefaultOnly, nullptr, nullptr, nullptr, nullptr, 0x00, kAll),
    R(69, 1, &kDirP5, nullptr, hungarianContractions, nullptr, nullptr, 0x00, kAll),
    R(70, 1, &kDirP5, nullptr, hungarianContractions, nullptr, nullptr, 0x03, kPrimary),
    R(71, 1, &kDirP5, nullptr, hungarianContractions, nullptr, nullptr, 0x01, kNoCase),
    F(72, 0x40, kAll),
    F(73, 0x43, kPrimary),
    F(74, 0x41, kNoCase),
    R(257, 1, &kDefaultOnly, aeExpansions, nullptr, thaiLaoReordering, nullptr, 0x00, kAll),
    R(258, 1, &kDirP1, aeExpansions, nullptr, nullptr, frenchAccents, 0x88, kAll),
    F(259, 0x03, kPrimary),
    R(260, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0x00, 0),
    F(261, 0x03, kPrimary),
    F(262, 0x03, kPrimary),
    F(263, 0x03, kPrimary),
    F(264, 0x03, kPrimary),
    F(265, 0x03, kPrimary),
    F(513, 0x00, kAll),
    F(514, 0x01, kNoCase),
    F(-2, 0x00, kAll),
};

constexpr unichar kRusdict[] = {'r', 'u', 's', 'd', 'i', 'c', 't', 0};
constexpr unichar kCyrdict[] = {'c', 'y', 'r', 'd', 'i', 'c', 't', 0};
constexpr unichar kTurdict[] = {'t', 'u', 'r', 'd', 'i', 'c', 't', 0};
constexpr unichar kSjisbin[] = {'s', 'j', 'i', 's', 'b', 'i', 'n', 0};
constexpr unichar kEucjisbn[] = {'e', 'u', 'c', 'j', 'i', 's', 'b', 'n', 0};
constexpr unichar kGb2312bn[] = {'g', 'b', '2', '3', '1', '2', 'b', 'n', 0};
constexpr unichar kCp932bin[] = {'c', 'p', '9', '3', '2', 'b', 'i', 'n', 0};
constexpr unichar kBig5bin[] = {'b', 'i', 'g', '5', 'b', 'i', 'n', 0};
constexpr unichar kEuckscbn[] = {'e', 'u', 'c', 'k', 's', 'c', 'b', 'n', 0};
constexpr unichar kGbpinyin[] = {'g', 'b', 'p', 'i', 'n', 'y', 'i', 'n', 0};

struct FileName {
    int32_t id;
    const unichar* name;
};
// Variants of one collation share a file: 58 and 59 both name rusdict and differ only in their
// records. The names carry no extension; i18nuni_BuildResourcePath appends ".ust" for the sort
// kind.
const FileName kFileNames[] = {
    {58, kRusdict},   {59, kRusdict},   {63, kCyrdict},   {64, kCyrdict},   {72, kTurdict},
    {73, kTurdict},   {74, kTurdict},   {259, kSjisbin},  {261, kEucjisbn}, {262, kGb2312bn},
    {263, kCp932bin}, {264, kBig5bin},  {265, kEuckscbn}, {513, kGbpinyin}, {514, kGbpinyin},
};

}  // namespace

// Returns a pointer to a shared constant record, which the caller must neither change nor free, or
// null for an unknown identifier. A request for 53 yields a record whose collationId reads 52.
const UnisortHandle* unisort_BuiltinCollation(int32_t collationId) {
    if (collationId == 53) collationId = 52;  // 52 and 53 share one record
    for (const UnisortHandle& r : kRecords)
        if (r.collationId == collationId) return &r;
    return nullptr;
}

// Null covers both a collation without a file and an unknown identifier, so the record is needed
// to tell them apart: 45 has a record with builtin 1 and no name, while an unlisted number has
// neither.
const unichar* unisort_CollationFileName(int32_t collationId) {
    for (const FileName& f : kFileNames)
        if (f.id == collationId) return f.name;
    return nullptr;
}

}  // namespace orv
