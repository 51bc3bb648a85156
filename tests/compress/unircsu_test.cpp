// RCSU compression: the byte stream of fixed cases (window moves, quotes, Unicode mode, the raw
// form), budgets, malformed streams, and round trips over generated text at every buffer size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text_gen.h"
#include "unitext.h"

namespace {

using Units = std::vector<unichar>;
using Bytes = std::vector<uint8_t>;

int32_t Compress(const Units& src, int32_t dstSize, Bytes* out, int* errAt = nullptr) {
    Bytes dst(size_t(dstSize > 0 ? dstSize : 1), 0xA5);
    const unichar* err = nullptr;
    int32_t r = unircsu_dataCompress(dst.data(), dstSize, src.data(), int32_t(src.size()), &err);
    if (r >= 0) {
        out->assign(dst.begin(), dst.begin() + r);
    } else if (errAt) {
        *errAt = int(err - src.data());
    }
    return r;
}

Bytes Compressed(const Units& src) {
    Bytes out;
    EXPECT_GE(Compress(src, int32_t(4 * src.size() + 8), &out), 0);
    return out;
}

Units Expand(const Bytes& b) {
    Units dst(b.size() + 1);
    int32_t r = unircsu_dataExpand(dst.data(), int32_t(dst.size()), b.data(), int32_t(b.size()), nullptr);
    EXPECT_GE(r, 0);
    dst.resize(r > 0 ? size_t(r) : 0);
    return dst;
}

TEST(Unircsu, StreamsOfFixedCases) {
    struct Case {
        const char* what;
        Units text;
        Bytes bytes;
    } cases[] = {
        {"ascii and controls", {'a', 0x09, 0x0A, 0x0D, 0x0C, 0x20, 0x7F, 0x00}, {'a', 9, 10, 13, 12, 0x20, 0x7F, 0}},
        {"other controls are quoted", {0x01, 'a', 0x1B}, {0x0E, 0, 1, 'a', 0x0E, 0, 0x1B}},
        {"initial window", {0xE9, 'a', 0x80}, {0xE9, 'a', 0x80}},
        {"quote, then a window", {0x430, 'a', 0x431, 'b'}, {0x0E, 0x04, 0x30, 'a', 0x0E, 0xE0, 0x40, 0xB1, 'b'}},
        {"a word defines the window",
         {0x43F, 0x440, 0x438, 0x432, 0x435, 0x442},
         {0x0E, 0xE0, 0x40, 0xBF, 0xC0, 0xB8, 0xB2, 0xB5, 0xC2}},
        {"three quote groups after a window character",
         {0xE9, 0x3042, 'x', 0x3043, 'x', 0x3044, 'x', 0x3045, 'x'},
         {0xE9, 0x0E, 0x30, 0x42, 'x', 0x0E, 0x30, 0x43, 'x', 0x0E, 0x30, 0x44, 'x', 0x0E, 0xE3, 0x04, 0x85, 'x'}},
        {"a quote group takes up to three more", {0x4E00, 0x4E01, 'a'}, {0x0E, 0x4E, 0x00, 0x0E, 0x4E, 0x01, 'a'}},
        {"ideographs of different blocks", {0x4E00, 0x5000, 0x6000, 0x7000, 0x8000, 0x9000},
         {0x0F, 0x4E, 0, 0x50, 0, 0x60, 0, 0x70, 0, 0x80, 0, 0x90, 0}},
        {"Unicode mode returns to the window for two window units",
         {0x4E00, 0x5000, 0x6000, 0x7000, 'a', 'b'},
         {0x0F, 0x4E, 0, 0x50, 0, 0x60, 0, 0x70, 0, 0xE0, 0x08, 'a', 'b'}},
        {"Unicode mode defines a window for two units of one block",
         {0x4E00, 0x5000, 0x6000, 0x7000, 0x410, 0x411},
         {0x0F, 0x4E, 0, 0x50, 0, 0x60, 0, 0x70, 0, 0xE0, 0x40, 0x90, 0x91}},
        {"Unicode mode, through the window range", {0x4E00, 0x5000, 0x6000, 0x7000, 0xE123},
         {0x0F, 0x4E, 0, 0x50, 0, 0x60, 0, 0x70, 0, 0xEE, 0x12, 0x83}},
        {"window-only range", {0xE123, 0xE124, 'a'}, {0x0E, 0xEE, 0x12, 0x83, 0x84, 'a'}},
        // After a unit of U+E000..U+EFFF the quote counter is back at 0, in either mode: three
        // quote groups before a window is defined, not one.
        {"quote groups after the window range",
         {0xE123, 0x430, 'a', 0x431, 'b', 0x432, 'c', 0x433, 'd'},
         {0x0E, 0xEE, 0x12, 0x83, 0x0E, 0x04, 0x30, 'a', 0x0E, 0x04, 0x31, 'b', 0x0E, 0x04, 0x32, 'c',
          0x0E, 0xE0, 0x40, 0xB3, 'd'}},
        {"quote groups after the window range from Unicode mode",
         {0x4E00, 0x5000, 0x6000, 0x7000, 0xE123, 0x430, 'a', 0x431, 'b', 0x432, 'c', 0x433, 'd'},
         {0x0F, 0x4E, 0, 0x50, 0, 0x60, 0, 0x70, 0, 0xEE, 0x12, 0x83, 0x0E, 0x04, 0x30, 'a', 0x0E, 0x04, 0x31,
          'b', 0x0E, 0x04, 0x32, 'c', 0x0E, 0xE0, 0x40, 0xB3, 'd'}},
        {"hiragana window base", {0x3042, 0x3044, 0x3046, 0x3048}, {0x0E, 0xE3, 0x04, 0x82, 0x84, 0x86, 0x88}},
        {"armenian window base", {0x561, 0x562, 0x563, 0x564, 0x580}, {0x0E, 0xE0, 0x53, 0xB1, 0xB2, 0xB3, 0xB4, 0xD0}},
        {"a look-ahead across 128-blocks is not one block", {0x531, 0x532, 0x580, 0x581},
         {0x0F, 0x05, 0x31, 0x05, 0x32, 0x05, 0x80, 0x05, 0x81}},
        {"half-width window base", {0xFF71, 0xFF72, 0xFF73, 0xFF74}, {0x0E, 0xEF, 0xF6, 0x91, 0x92, 0x93, 0x94}},
        {"raw form when the encoding is longer", {0x01, 0x02, 0x03}, {0x0F, 0, 1, 0, 2, 0, 3}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, Compressed(c.text)) << c.what;
        EXPECT_EQ(c.text, Expand(c.bytes)) << c.what;
    }
}

TEST(Unircsu, NulTerminatedForms) {
    Units abc = {'a', 'b', 'c', 0};
    Bytes dst(16, 0xA5);
    EXPECT_EQ(5, unircsu_strCompress(dst.data(), 16, abc.data(), nullptr));
    EXPECT_EQ((Bytes{'a', 'b', 'c', 0, 0}), Bytes(dst.begin(), dst.begin() + 5));
    EXPECT_EQ(4, unircsu_strLength(dst.data()));
    // One byte short: -1 at the terminator, nothing written past the buffer.
    Bytes four(4, 0xA5);
    const unichar* uerr = nullptr;
    EXPECT_EQ(-1, unircsu_strCompress(four.data(), 4, abc.data(), &uerr));
    EXPECT_EQ(abc.data() + 3, uerr);
    // Ending in Unicode mode: the terminator is a pair.
    Units cjk = {0x4E00, 0x5000, 0x6000, 0x7000, 0};
    EXPECT_EQ(12, unircsu_strCompress(dst.data(), 16, cjk.data(), nullptr));
    EXPECT_EQ((Bytes{0x0F, 0x4E, 0, 0x50, 0, 0x60, 0, 0x70, 0, 0, 0, 0}), Bytes(dst.begin(), dst.begin() + 12));
    Bytes exact(dst.begin(), dst.begin() + 12);
    EXPECT_EQ(5, unircsu_strLength(exact.data()));
    Units out(5, 0x5555);
    EXPECT_EQ(5, unircsu_strExpand(out.data(), 5, exact.data(), nullptr));
    EXPECT_EQ(cjk, out);
    // Window definitions are not counted.
    Bytes win = {0x0E, 0xE0, 0x40, 0xB0, 0x0F, 0xE0, 0x40, 0xB1, 0x00, 0x00};
    EXPECT_EQ(3, unircsu_strLength(win.data()));
    // Output full: terminated after dstSize - 1 units.
    Units small(3, 0x5555);
    EXPECT_EQ(3, unircsu_strExpand(small.data(), 3, win.data(), nullptr));
    EXPECT_EQ((Units{0x430, 0x431, 0}), small);
    const uint8_t* err = nullptr;
    EXPECT_EQ(-1, unircsu_strExpand(small.data(), 2, win.data(), &err));
    EXPECT_EQ((Units{0x430, 0}), Units(small.begin(), small.begin() + 2));
    EXPECT_EQ(win.data() + 7, err);
}

TEST(Unircsu, BudgetAndRawForm) {
    // Three quoted controls take 9 bytes > 2 x 3 + 1: raw when the buffer holds more than 7 bytes
    // plus one, otherwise -1 at the first unit not encoded.
    Units ctl = {0x01, 0x02, 0x03};
    struct Case {
        int32_t dstSize, result, errAt;
    } cases[] = {{9, 7, 0}, {8, -1, 2}, {4, -1, 1}, {3, -1, 0}, {1, -1, 0}, {0, -1, 0}};
    for (const auto& c : cases) {
        Bytes out;
        int errAt = -9;
        EXPECT_EQ(c.result, Compress(ctl, c.dstSize, &out, &errAt)) << c.dstSize;
        if (c.result < 0) EXPECT_EQ(c.errAt, errAt) << c.dstSize;
    }
    // Noncharacters: -2 at the unit, also when met in a look-ahead group or by the raw form, and
    // in the top window (U+FF80), which must not give them window bytes.
    for (Units text : {Units{'a', 0xFFFE}, Units{0x4E00, 0xFFFF, 'a'}, Units{0x4E00, 0x5000, 0x6000, 0xFFFF},
                       Units{0x01, 0x02, 0x03, 0xFFFF}, Units{0xFFA0, 0xFFA1, 0xFFA2, 0xFFA3, 0xFFFE},
                       Units{0xFFA0, 0xFFA1, 0xFFA2, 0xFFA3, 0xFFA4, 0xFFA5, 0xFFA6, 0xFFA7, 0xFFA8, 0xFFA9, 0xFFAA,
                             0xFFFF}}) {
        Bytes out;
        int errAt = -9;
        EXPECT_EQ(-2, Compress(text, 64, &out, &errAt));
        EXPECT_EQ(int(text.size()) - (text.back() == 'a' ? 2 : 1), errAt);
    }
    // The window-only range never goes into the raw form (a reader would take its pairs for window
    // definitions): the source is encoded normally, up to the whole buffer.
    Units pua = {0x01, 0x02, 0x03, 0x04, 0xE000};
    Bytes out;
    ASSERT_EQ(16, Compress(pua, 40, &out));
    EXPECT_EQ(pua, Expand(out));
    EXPECT_EQ(-1, Compress(pua, 16, &out));
}

TEST(Unircsu, ExpandLimits) {
    Bytes b = {'a', 0x0E, 0xE0, 0x40, 0xB0, 0xB1};
    for (int32_t size = 0; size <= 5; ++size) {
        Units dst(size_t(size > 0 ? size : 1), 0x5555);
        const uint8_t* err = nullptr;
        int32_t r = unircsu_dataExpand(dst.data(), size, b.data(), int32_t(b.size()), &err);
        if (size >= 4) {
            EXPECT_EQ(3, r);
            EXPECT_EQ(0x5555, dst[3]);  // no terminator
        } else {
            EXPECT_EQ(-1, r);
            const int next[] = {0, 0, 4, 5};  // where the unit that found no room begins
            EXPECT_EQ(b.data() + next[size], err) << size;
        }
    }
}

TEST(Unircsu, MalformedStreams) {
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t result;
        int errAt;
    } cases[] = {
        {"invalid byte", {'a', 0x01}, -4, 1},
        {"invalid byte 0x10", {0x10}, -4, 0},
        {"invalid byte 0x0B", {'a', 'b', 0x0B}, -4, 2},
        {"quote of U+FFFE", {'a', 0x0E, 0xFF, 0xFE}, -2, 2},
        {"pair U+FFFF", {0x0F, 0x4E, 0x00, 0xFF, 0xFF}, -2, 3},
        {"window byte reaching U+FFFF", {0x0E, 0xEF, 0xF8, 0xFF}, -2, 3},
        {"quote cut after its first byte", {'a', 0x0E, 0x41}, -3, 1},
        {"pair cut", {0x0F, 0x4E, 0x00, 0x4E}, -3, 3},
        {"window pair cut in Unicode mode", {0x0F, 0xE0}, -3, 1},
        {"invalid byte after leaving Unicode mode", {0x0F, 0xE0, 0x08, 0x02}, -4, 3},
    };
    for (const auto& c : cases) {
        Units dst(16, 0x5555);
        const uint8_t* err = nullptr;
        EXPECT_EQ(c.result, unircsu_dataExpand(dst.data(), 16, c.bytes.data(), int32_t(c.bytes.size()), &err)) << c.what;
        EXPECT_EQ(c.bytes.data() + c.errAt, err) << c.what;
    }
    // A tag byte that ends the counted source is ignored.
    for (Bytes b : {Bytes{'a', 0x0E}, Bytes{'a', 0x0F}}) EXPECT_EQ(Units{'a'}, Expand(b));

    // Terminated form: each buffer is exactly the caller's string (heap, so the sanitizer build
    // sees a read past it).
    struct TCase {
        const char* what;
        Bytes bytes;
        int32_t result;
        int errAt;
    } tcases[] = {
        {"terminator inside a quote", {'a', 0x0E, 0x00, 0x00}, -4, 1},
        {"invalid byte", {'a', 0x1F, 0x00, 0x00}, -4, 1},
        {"invalid unit", {0x0F, 0xFF, 0xFE, 0x00, 0x00, 0x00}, -2, 1},
        {"quote of U+4100 then the end", {0x0E, 0x41, 0x00, 0x00}, 2, 0},
        {"Unicode mode ended by a pair", {0x0F, 0x4E, 0x00, 0x00, 0x00}, 2, 0},
    };
    for (const auto& c : tcases) {
        Units dst(16, 0x5555);
        const uint8_t* err = nullptr;
        EXPECT_EQ(c.result, unircsu_strExpand(dst.data(), 16, c.bytes.data(), &err)) << c.what;
        if (c.result < 0) EXPECT_EQ(c.bytes.data() + c.errAt, err) << c.what;
        EXPECT_GE(unircsu_strLength(c.bytes.data()), 1) << c.what;
    }
}

// The encoder written plainly from the format's rules, unit by unit, budget checks included
// (a source holding U+E000..U+EFFF gets the whole buffer and never the raw form).
struct RefResult {
    int32_t result;
    Bytes bytes;
    int errAt;
};
RefResult ReferenceCompress(const Units& t, int32_t dstSize) {
    const int64_t n = int64_t(t.size()), cap = int64_t(dstSize) - 1;
    bool pua = false;
    for (unichar u : t) pua |= (u & 0xF000) == 0xE000;
    const int64_t limit = pua ? cap : std::min<int64_t>(2 * n + 1, cap);
    const bool rawAllowed = !pua && 2 * n + 1 < cap;
    Bytes out;
    uint32_t w = 0x80, q = 2;
    bool uni = false;
    size_t pos = 0;
    auto room = [&](int64_t k) { return limit - int64_t(out.size()) >= k; };
    auto inWin = [&](uint32_t c) { return c >= w && c <= w + 0x7F; };
    auto isPua = [](uint32_t c) { return c >= 0xE000 && c <= 0xEFFF; };
    auto base = [](uint32_t c) -> uint32_t {
        if (c >= 0x530 && c <= 0x58F) return 0x530;
        if (c >= 0xF40 && c <= 0xFBF) return 0xF40;
        if (c >= 0x3040 && c <= 0x309F) return 0x3040;
        if (c >= 0x3130 && c <= 0x318F) return 0x3130;
        if (c >= 0xFF60 && c <= 0xFF9F) return 0xFF60;
        return c & 0xFF80;
    };
    auto defPair = [&](uint32_t b) {
        out.push_back(uint8_t(0xE0 | (b >> 12)));
        out.push_back(uint8_t((b >> 4) & 0xFF));
    };
    bool incomplete = false;
    while (pos < t.size() && !incomplete) {
        const uint32_t c = t[pos];
        if (c >= 0xFFFE) return {-2, {}, int(pos)};
        if (!uni) {
            if (c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || (c >= 0x20 && c < 0x80)) {
                if (!room(1)) { incomplete = true; break; }
                out.push_back(uint8_t(c)), ++pos;
            } else if (c < 0x80) {
                if (!room(3)) { incomplete = true; break; }
                out.insert(out.end(), {0x0E, 0x00, uint8_t(c)}), ++pos;
            } else if (inWin(c)) {
                if (!room(1)) { incomplete = true; break; }
                out.push_back(uint8_t(0x80 + c - w)), q = 0, ++pos;
            } else if (isPua(c)) {
                if (!room(4)) { incomplete = true; break; }
                const uint32_t b = c & 0xFFF0;
                out.push_back(0x0E), defPair(b), out.push_back(uint8_t(0x80 + (c & 0xF)));
                w = b, q = 0, ++pos;
            } else {
                size_t look = 0;
                bool same = true;
                while (look < 3 && pos + 1 + look < t.size()) {
                    const uint32_t v = t[pos + 1 + look];
                    if (v < 0x80 || inWin(v) || isPua(v)) break;
                    same = same && (v & 0xFF80) == (c & 0xFF80);
                    ++look;
                }
                if (look < 3 && q < 3) {
                    ++q;
                    for (size_t k = 0; k <= look && !incomplete; ++k) {
                        const uint32_t u = t[pos];
                        if (u >= 0xFFFE) return {-2, {}, int(pos)};
                        if (!room(3)) { incomplete = true; break; }
                        out.insert(out.end(), {0x0E, uint8_t(u >> 8), uint8_t(u)}), ++pos;
                    }
                } else if (look == 3 && !same && q < 3) {
                    if (!room(2)) { incomplete = true; break; }
                    out.push_back(0x0F), uni = true;
                    for (int k = 0; k < 4 && !incomplete; ++k) {
                        const uint32_t u = t[pos];
                        if (u >= 0xFFFE) return {-2, {}, int(pos)};
                        if (!room(3)) { incomplete = true; break; }
                        out.insert(out.end(), {uint8_t(u >> 8), uint8_t(u)}), ++pos;
                    }
                } else {
                    if (!room(3)) { incomplete = true; break; }
                    w = base(c), out.push_back(0x0E), defPair(w);
                }
            }
            continue;
        }
        if (!room(2)) { incomplete = true; break; }
        if (pos + 1 < t.size()) {
            const uint32_t v = t[pos + 1];
            if ((c < 0x7F || inWin(c)) && (v < 0x7F || inWin(v))) {
                defPair(w), uni = false;
                continue;
            }
            if (((c ^ v) & 0xFF80) == 0) {
                w = base(c), defPair(w), uni = false;
                if (!room(1)) { incomplete = true; break; }
                out.push_back(uint8_t(0x80 + c - w)), q = 0, ++pos;
                continue;
            }
        }
        if (isPua(c)) {
            if (!room(3)) { incomplete = true; break; }
            const uint32_t b = c & 0xFFF0;
            defPair(b), out.push_back(uint8_t(0x80 + (c & 0xF))), w = b, q = 0, uni = false, ++pos;
            continue;
        }
        out.insert(out.end(), {uint8_t(c >> 8), uint8_t(c)}), ++pos;
    }
    if (!incomplete) return {int32_t(out.size()), out, 0};
    if (!rawAllowed) return {-1, {}, int(pos)};
    Bytes raw = {0x0F};
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] >= 0xFFFE) return {-2, {}, int(i)};
        raw.push_back(uint8_t(t[i] >> 8)), raw.push_back(uint8_t(t[i]));
    }
    return {int32_t(raw.size()), raw, 0};
}

// The library's result, bytes or error position against the plain encoder's.
::testing::AssertionResult AsPlainEncoder(const Units& text, int32_t size, const RefResult& ref) {
    Bytes out;
    int errAt = -9;
    const int32_t r = Compress(text, size, &out, &errAt);
    if (r != ref.result) return ::testing::AssertionFailure() << "result " << r << ", plain encoder " << ref.result;
    if (r >= 0 && out != ref.bytes) return ::testing::AssertionFailure() << "bytes differ";
    if (r < 0 && errAt != ref.errAt) return ::testing::AssertionFailure() << "errPos " << errAt << ", plain " << ref.errAt;
    return ::testing::AssertionSuccess();
}

TEST(Unircsu, SameBytesAsThePlainEncoder) {
    for (uint32_t seed = 0; seed < 1500; ++seed) {
        Units text = compresstest::MakeText(seed + 5000, seed % 160, true, seed % 7 == 0);
        for (int32_t size : {int32_t(4 * text.size() + 8), int32_t(2 * text.size() + 2), int32_t(text.size() + 1),
                             int32_t(text.size() / 2 + 1)}) {
            ASSERT_TRUE(AsPlainEncoder(text, size, ReferenceCompress(text, size))) << "seed " << seed << " size " << size;
        }
    }
}

// Ways out of Unicode mode that the sixteen-unit paths take, each inside a run of ideographs of
// different blocks so that those paths have room on both sides, and an English tail that keeps
// the whole within the budget (a raw form would hide the attempt): against the plain encoder.
TEST(Unircsu, LeavingUnicodeModeAsThePlainEncoder) {
    const Units ideographs = {0x4E00, 0x5100, 0x6200, 0x7300, 0x8400, 0x9500};
    const Units middles[] = {
        {'a', 0x7F, 'b'},                            // two units of block 0 whose second is DEL
        {0x7F, 'a', 0x20},                           // DEL first
        {0x7F, 'a', 0x01, 'b', 0x1B},                // the window at 0x0000, then controls: quoted
        {' ', '1', '\n'},                            // a space and digits, straight back
        {' ', '1', 0x4E00, 0x4E01, ' '},             // a quote group before the way back
        {0xC774, 0xC758, ' ', 0xB77C, ' ', 0xC774},  // two syllables of one block, then a quote
        {0xC774, 0xC758, ' ', 0xB77C, 0xB97C, ' ', 0xC911, 0xC6D0, ' ', 0xC774},  // groups, no window unit between
        {0xFFA0, 0xFFA1, ' ', 0xFFFE},               // the window U+FF80 with a noncharacter after a space
        {0xFFA0, 0xFFA1, ' ', 0xFFA2, 0xFFFF},       // and one after a window unit
        {0xFFA0, 0xFFA1, ' ', 0x4E00, 0x5100, 0x6200, 0xFFFE},
        {0xFFA0, 0xFFA1, 0x4E00, 0x5100, 0x6200, 0x7300, ' ', 0xFFFE, 0xFFA2},  // Unicode mode in U+FF80
        {0x0430, 0x0431, 0x0001, 'a'},               // a control in the stretch
        {0x0430, 0x0431, ' ', 0xE123, 0x0432},       // a unit that defines a window
        {0x3041, 0x3042, 0x4E00, 0x4E01, 0x4E02, 0x4E03},  // kana's own window, then four of one block
    };
    for (size_t m = 0; m < std::size(middles); ++m) {
        for (size_t lead = 4; lead <= 6; ++lead) {
            Units text(ideographs.begin(), ideographs.begin() + lead);
            text.insert(text.end(), middles[m].begin(), middles[m].end());
            for (int k = 0; k < 5; ++k) text.insert(text.end(), ideographs.begin(), ideographs.end());
            for (int k = 0; k < 80; ++k) text.push_back(unichar('a' + k % 26));
            for (int32_t size : {int32_t(4 * text.size() + 8), int32_t(2 * text.size() + 1), int32_t(text.size())}) {
                RefResult ref = ReferenceCompress(text, size);
                if (size > int32_t(2 * text.size() + 1)) ASSERT_NE(int32_t(2 * text.size() + 1), ref.result) << m;
                ASSERT_TRUE(AsPlainEncoder(text, size, ref)) << "case " << m << " lead " << lead;
            }
        }
    }
}

// Syllables between spaces go out at more than two bytes a unit (quoted words, windows of a word
// or two), so long stretches of them end in the raw form, and the encoder stops writing its
// attempt once it runs ahead of two bytes a unit. Parts of such text with English between them,
// which can bring the attempt back under the budget, and tails too short to or long enough:
// against the plain encoder, in buffers that allow the raw form and in ones that do not.
TEST(Unircsu, SyllableTextAsThePlainEncoder) {
    const std::u16string words[] = {u"이", u"라이브러리는", u"문자", u"집합", u"사이에서", u"텍스트를", u"변환하고",
                                    u"여러", u"언어로", u"문자열을", u"비교하며", u"서버의", u"모든", u"사용자를",
                                    u"위해", u"메시지를", u"보관합니다"};
    compresstest::Rng rng{11};
    const auto syllables = [&](Units& t, size_t n) {
        for (size_t end = t.size() + n; t.size() < end;) {
            for (char16_t u : words[rng.Below(uint32_t(std::size(words)))]) t.push_back(u);
            if (rng.Below(9) == 0) t.insert(t.end(), {'.', ' ', unichar('0' + rng.Below(10)), '\n'});
            else t.push_back(' ');
        }
    };
    const auto english = [&](Units& t, size_t n) {
        for (size_t k = 0; k < n; ++k) t.push_back(k % 6 == 5 ? ' ' : unichar('a' + rng.Below(26)));
    };
    struct Shape {
        int parts;
        size_t part, between, tail;
    };
    const Shape shapes[] = {{1, 3000, 0, 0},    {1, 3000, 0, 40},   {1, 3000, 0, 2500}, {3, 1500, 30, 0},
                            {3, 1500, 700, 0},  {3, 1500, 700, 300}, {12, 700, 400, 0}, {12, 700, 400, 900},
                            {12, 700, 3, 2000}, {2, 4000, 1, 5000}};
    for (size_t k = 0; k < std::size(shapes); ++k) {
        const Shape& sh = shapes[k];
        Units text;
        for (int p = 0; p < sh.parts; ++p) {
            if (p) english(text, sh.between);
            syllables(text, sh.part);
        }
        english(text, sh.tail);
        const int32_t n = int32_t(text.size());
        for (int32_t size : {4 * n + 8, 2 * n + 3, 2 * n + 2, n + 1}) {
            ASSERT_TRUE(AsPlainEncoder(text, size, ReferenceCompress(text, size))) << "shape " << k << " size " << size;
        }
    }
}

// Words of syllables between spaces, where a quote group, the single byte after it and the next
// word's first unit go out in one step, and the four pairs that open Unicode mode go out at once:
// each case after a window unit (so that three groups may follow), in the first window and in
// the top one (which holds the noncharacters), in every destination size, against the plain
// encoder. The cases put what must end such a step where the step looks.
TEST(Unircsu, QuotedWordsAsThePlainEncoder) {
    const Units cases[] = {
        {0xC774, ' ', 0xB77C, ' ', 0xBB38, 0xC790, ' ', 0xC9D1},  // words of one and two syllables
        {0xC774, ' ', 0xFFFE, 0xB77C},                 // a noncharacter after the space
        {0xC774, ' ', 0xB77C, 0xFFFF, ' ', 0xC774},    // and inside the next word
        {0xC774, 0xFFFE},                              // and inside the group
        {0xC774, ' ', 0xE123, 0xC774},                 // a unit that defines a window
        {0xC774, ' ', 0x0001, 0xC774},                 // a control
        {0xC774, ' ', ' ', 0xC774},                    // two spaces
        {0xC774, ' ', 0x00E9, 0xC774},                 // a unit of the first window after the space
        {0xC774, 0x00E9, 0xB77C, ' ', 0xC774},         // and between words
        {0xC774, 0xFFA5, 0xB77C, 0xFFFE, 0xC774},      // units of the top window between words
        {0xC774, '\n', 0xB77C, '\t', 0xC774},          // other direct units
        {0xC774, ' '},                                 // the space last
        {0xC774, ' ', 0xB77C},                         // the word last
        {0xC774, ' ', 0xB77C, 0xBE0C, 0xB7EC, 0xB9AC, ' ', 0xB294},  // Unicode mode after a space
        {0xB77C, 0xBE0C, 0xFFFE, 0xB9AC, ' '},         // a noncharacter among its four units
        {0xB77C, 0xBE0C, 0xB7EC, 0xFFFF},              // the last of them
        {0xC774, ' ', 0xC758, ' ', 0xC774, ' ', 0xC758, ' ', 0xC774},  // a fourth group moves the window
    };
    // Ideographs of four blocks open Unicode mode, and two units of one block leave it for theirs.
    const Units leads[] = {{0x00E9, ' '}, {0x4E00, 0x5100, 0x6200, 0x7300, 0xFFA0, 0xFFA1}};
    for (const Units& lead : leads) {
        for (size_t c = 0; c < std::size(cases); ++c) {
            Units text = lead;
            text.insert(text.end(), cases[c].begin(), cases[c].end());
            for (int32_t size = 1; size <= int32_t(4 * text.size() + 8); ++size) {
                ASSERT_TRUE(AsPlainEncoder(text, size, ReferenceCompress(text, size)))
                    << "lead " << lead[0] << " case " << c << " size " << size;
            }
        }
    }
}

// Random streams, heavy in tags, window definitions and zero bytes, each in a buffer of exactly
// its size: every result is one of the stated ones, errPos lies inside the stream, the counted
// expander never writes more than dstSize - 1 units, and the terminated reader stays inside.
TEST(Unircsu, RandomStreamsStayInside) {
    compresstest::Rng rng{99};
    const uint8_t favourites[] = {0x00, 0x0E, 0x0F, 0xE0, 0xE3, 0xEF, 0xFF, 0xFE, 0x41, 0x80, 0x01, 0x20};
    for (int round = 0; round < 20000; ++round) {
        const uint32_t len = rng.Below(24);
        Bytes b;
        for (uint32_t i = 0; i < len; ++i)
            b.push_back(rng.Below(3) ? favourites[rng.Below(sizeof favourites)] : uint8_t(rng.Below(256)));
        const int32_t dstSize = int32_t(rng.Below(30));
        Units dst(size_t(dstSize > 0 ? dstSize : 1) + 1, 0x5555);
        const uint8_t* err = nullptr;
        const int32_t r = unircsu_dataExpand(dst.data(), dstSize, b.data(), int32_t(b.size()), &err);
        ASSERT_GE(r, -4);
        if (r >= 0) {
            ASSERT_LE(r, dstSize > 0 ? dstSize - 1 : 0);
        } else {
            ASSERT_TRUE(err >= b.data() && err <= b.data() + b.size());
        }
        ASSERT_EQ(0x5555, dst[size_t(dstSize > 1 ? dstSize - 1 : 0)]);

        Bytes z = b;
        z.insert(z.end(), {0, 0, 0});  // a terminator that either mode recognises
        const int32_t rz = unircsu_strExpand(dst.data(), dstSize, z.data(), &err);
        ASSERT_TRUE(rz >= 1 || rz == -1 || rz == -2 || rz == -4) << rz;
        if (rz < 0) ASSERT_TRUE(err >= z.data() && err < z.data() + z.size());
        if (rz >= 1) ASSERT_LE(rz, dstSize);
        const int32_t n = unircsu_strLength(z.data());
        ASSERT_GE(n, 1);
        if (rz >= 1) ASSERT_EQ(n, rz);
    }
}

// Every destination size from 1 up: -1 below some minimum, from it on a stream that expands back
// to the source; never more than 2n + 1 bytes for a source outside the window-only range.
TEST(Unircsu, RoundTripAtEverySize) {
    for (uint32_t seed = 0; seed < 400; ++seed) {
        Units text = compresstest::MakeText(seed, seed % 97, true, false);
        bool pua = false;
        for (unichar u : text) pua |= (u & 0xF000) == 0xE000;
        const int32_t n = int32_t(text.size());
        const int32_t top = 4 * n + 6;
        bool ok = false;
        for (int32_t size = 1; size <= top; ++size) {
            Bytes out;
            int errAt = -9;
            int32_t r = Compress(text, size, &out, &errAt);
            if (r == -1) {
                ASSERT_FALSE(ok) << "seed " << seed << " size " << size << ": success is not monotonic";
                ASSERT_TRUE(errAt >= 0 && errAt < n);
                if (!pua) ASSERT_LT(size, 2 * n + 3);
                continue;
            }
            ASSERT_GE(r, 0) << seed;
            ok = true;
            ASSERT_LE(r, size - 1);
            if (!pua) ASSERT_LE(r, 2 * n + 1);
            ASSERT_EQ(text, Expand(out)) << "seed " << seed << " size " << size;
        }
        ASSERT_TRUE(ok) << seed;
        Bytes b = Compressed(text);
        for (int32_t size = 1; size <= n + 1; ++size) {
            Units dst(static_cast<size_t>(size));
            int32_t r = unircsu_dataExpand(dst.data(), size, b.data(), int32_t(b.size()), nullptr);
            ASSERT_EQ(size > n ? n : -1, r);
            ASSERT_EQ(Units(text.begin(), text.begin() + (size - 1 < n ? size - 1 : n)),
                      Units(dst.begin(), dst.begin() + (size - 1 < n ? size - 1 : n)));
        }
    }
}

TEST(Unircsu, TerminatedRoundTrip) {
    for (uint32_t seed = 0; seed < 300; ++seed) {
        Units text = compresstest::MakeText(seed + 1000, seed % 80, false, false);
        text.push_back(0);
        Bytes dst(4 * text.size() + 8);
        int32_t r = unircsu_strCompress(dst.data(), int32_t(dst.size()), text.data(), nullptr);
        ASSERT_GT(r, 0);
        Bytes exact(dst.begin(), dst.begin() + r);
        ASSERT_EQ(int32_t(text.size()), unircsu_strLength(exact.data())) << seed;
        Units out(text.size());
        ASSERT_EQ(int32_t(text.size()), unircsu_strExpand(out.data(), int32_t(out.size()), exact.data(), nullptr));
        ASSERT_EQ(text, out) << seed;
    }
}

}  // namespace
