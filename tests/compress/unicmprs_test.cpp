// Compact string compression: the format on fixed cases, room limits, in-place compression,
// malformed compressed strings, and round trips over generated text of many scripts.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "guarded_page.h"
#include "text_gen.h"
#include "unitext.h"

namespace {

using Units = std::vector<unichar>;

Units Z(Units u) {
    u.push_back(0);
    return u;
}
Units Repeat(unichar u, size_t n) { return Units(n, u); }
Units Cat(Units a, const Units& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Compresses with a roomy buffer; returns the compressed units without the terminator.
Units Compress(const Units& text, int32_t* result = nullptr) {
    Units src = Z(text), dst(src.size() + 8, 0x5555);
    const unichar* err = nullptr;
    int32_t r = unicmprs_strCompress(dst.data(), int32_t(dst.size()), src.data(), &err);
    if (result) *result = r;
    if (r < 1) return {};
    EXPECT_EQ(0, dst[r - 1]);
    return Units(dst.begin(), dst.begin() + r - 1);
}

TEST(Unicmprs, FormatOfFixedCases) {
    struct Case {
        Units text, packed;
    } cases[] = {
        {{}, {}},
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G'}, {0xFFFF, 0x0007, 0x4142, 0x4344, 0x4546, 0x4700}},
        {{'A', 'B', 'C', 'D', 'E', 'F'}, {'A', 'B', 'C', 'D', 'E', 'F'}},  // a run may not end the string
        {{'A', 'B', 'C', 'D', 'E', 0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107},
         {'A', 'B', 'C', 'D', 'E', 0xFFFF, 0x0108, 0x0001, 0x0203, 0x0405, 0x0607}},
        // Fewer than six of a block are copied as they are, then counting starts again.
        {{0x430, 0x431, 'x', 0x432, 0x433, 0x434, 0x435, 0x436, 0x437, 0x438},
         {0x430, 0x431, 'x', 0xFFFF, 0x0407, 0x3233, 0x3435, 0x3637, 0x3800}},
        {Repeat(0x100, 7), {0xFFFF, 0x0107, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        int32_t r = 0;
        EXPECT_EQ(c.packed, Compress(c.text, &r));
        EXPECT_EQ(int32_t(c.packed.size() + 1), r);
        Units z = Z(c.packed);
        EXPECT_EQ(int32_t(c.text.size() + 1), unicmprs_strLength(z.data()));
        EXPECT_EQ(c.packed != c.text ? 1 : 0, unicmprs_strIsCompressed(z.data()));
        Units out(c.text.size() + 1, 0x5555);
        EXPECT_EQ(int32_t(c.text.size() + 1), unicmprs_strExpand(out.data(), int32_t(out.size()), z.data(), nullptr));
        EXPECT_EQ(Z(c.text), out);
    }
}

TEST(Unicmprs, LongRunsSplitAt255) {
    Units packed = Compress(Repeat(0x3042, 300));
    ASSERT_EQ(size_t(2 + 128 + 2 + 23), packed.size());
    EXPECT_EQ(0xFFFF, packed[0]);
    EXPECT_EQ(0x30FF, packed[1]);
    EXPECT_EQ(0x4200, packed[129]);  // odd count: the last low byte is unused
    EXPECT_EQ(0xFFFF, packed[130]);
    EXPECT_EQ(0x302D, packed[131]);
    // 255 + 6 that end the string: the six stay literals.
    packed = Compress(Repeat(0x3042, 261));
    ASSERT_EQ(size_t(130 + 6), packed.size());
    EXPECT_EQ(Repeat(0x3042, 6), Units(packed.begin() + 130, packed.end()));
}

TEST(Unicmprs, RefusesMarkerInSource) {
    Units src = Z({'a', 'b', 0xFFFF, 'c'}), dst(20);
    const unichar* err = nullptr;
    EXPECT_EQ(-1, unicmprs_strCompress(dst.data(), 20, src.data(), &err));
    EXPECT_EQ(src.data() + 2, err);
    Units copy = src;
    unichar* err2 = nullptr;
    EXPECT_EQ(0xFFFFFFFFu, unicmprs_strCompressInPlace(copy.data(), &err2));
    EXPECT_EQ(copy.data() + 2, err2);
    EXPECT_EQ(src, copy);
}

TEST(Unicmprs, RoomLimits) {
    struct Case {
        Units text;
        int32_t dstSize;
        int32_t result;
        int errAt;
    } cases[] = {
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G'}, 5, -1, 0},  // a run needs six units of room
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G'}, 6, -1, 0},  // ... and one more for its seventh unit
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G'}, 7, 7, 0},
        {{'a', 0x430, 'b'}, 3, -1, 2},                    // literals: errPos at the first not copied
        {{'a', 0x430, 'b'}, 4, 4, 0},
        {{0x430, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}, 6, -1, 1},
        {{}, 1, 1, 0},
        {{'a'}, 0, -1, 0},
    };
    for (const auto& c : cases) {
        Units src = Z(c.text), dst(size_t(c.dstSize > 0 ? c.dstSize : 1), 0x5555);
        const unichar* err = nullptr;
        EXPECT_EQ(c.result, unicmprs_strCompress(dst.data(), c.dstSize, src.data(), &err)) << c.dstSize;
        if (c.result < 0) EXPECT_EQ(src.data() + c.errAt, err);
    }
}

TEST(Unicmprs, ExpandLimitsAndMalformedInput) {
    // Too small: the units so far, terminated; errPos at the literal or packed unit being expanded.
    Units z = Z({'a', 'b', 0xFFFF, 0x0107, 0x0001, 0x0203, 0x0405, 0x0607});
    struct Case {
        int32_t dstSize;
        int32_t result;
        int errAt;
        Units out;
    } cases[] = {
        {0, -2, 0, {}},
        {1, -2, 0, {0}},
        {2, -2, 1, {'a', 0}},
        {3, -2, 4, {'a', 'b', 0}},
        {5, -2, 5, {'a', 'b', 0x100, 0x101, 0}},
        {9, -2, 7, {'a', 'b', 0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0}},
        {10, 10, 0, {'a', 'b', 0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0}},
    };
    for (const auto& c : cases) {
        Units out(size_t(c.dstSize > 0 ? c.dstSize : 1), 0x5555);
        const unichar* err = nullptr;
        EXPECT_EQ(c.result, unicmprs_strExpand(out.data(), c.dstSize, z.data(), &err)) << c.dstSize;
        if (c.result < 0) EXPECT_EQ(z.data() + c.errAt, err) << c.dstSize;
        if (c.dstSize > 0) EXPECT_EQ(c.out, Units(out.begin(), out.begin() + c.out.size()));
    }

    // Not made by the compressors. Each buffer is exactly the caller's string (heap, so the
    // sanitizer build sees any read past it).
    struct Bad {
        Units z;
        int errAt;
    } bad[] = {
        {{'a', 0xFFFF, 0}, 1},                                   // header missing
        {{0xFFFF, 0x0005, 0x4142, 0x4344, 0x4500, 0}, 0},        // run shorter than six
        {{0xFFFF, 0xFF06, 0x4142, 0x43FF, 0x4546, 0}, 3},        // yields U+FFFF
        {{0xFFFF, 0x0009, 0x4142, 0}, 3},                        // block 0 run cut by the terminator
        {{0xFFFF, 0x0009, 0x4142, 0x4300, 0}, 3},                // ... at a low byte
    };
    for (const auto& b : bad) {
        Units out(64, 0x5555);
        const unichar* err = nullptr;
        EXPECT_EQ(-1, unicmprs_strExpand(out.data(), 64, b.z.data(), &err));
        EXPECT_EQ(b.z.data() + b.errAt, err);
    }
    Units cut = {0xFFFF, 0x0009, 0x4142, 0};
    EXPECT_EQ(3, unicmprs_strLength(cut.data()));
    Units headerless = {'a', 'b', 0xFFFF, 0};
    EXPECT_EQ(3, unicmprs_strLength(headerless.data()));
}

// Random compressed strings, heavy in markers, short headers and zero bytes: the results are the
// stated ones and the expander and the length agree on every string they both accept.
TEST(Unicmprs, RandomCompressedStrings) {
    compresstest::Rng rng{7};
    const unichar favourites[] = {0xFFFF, 0x0006, 0x0009, 0xFF07, 0x0107, 0x4142, 0x0000, 0x4100, 0x00FF, 'a'};
    for (int round = 0; round < 20000; ++round) {
        Units z;
        for (uint32_t i = 0, len = rng.Below(20); i < len; ++i)
            z.push_back(rng.Below(3) ? favourites[rng.Below(10)] : unichar(rng.Below(0x10000)));
        z.push_back(0);
        z.resize(z.size() + 130, 0);  // a cut run outside block 0 reads its declared units (up to 128)
        const int32_t size = int32_t(rng.Below(40));
        Units out(size_t(size > 0 ? size : 1), 0x5555);
        const unichar* err = nullptr;
        const int32_t r = unicmprs_strExpand(out.data(), size, z.data(), &err);
        ASSERT_TRUE(r >= 1 || r == -1 || r == -2) << r;
        if (r >= 1) {
            ASSERT_LE(r, size);
            ASSERT_EQ(r, unicmprs_strLength(z.data()));
        }
    }
}

TEST(Unicmprs, InPlaceMatchesSeparateBuffer) {
    for (uint32_t seed = 0; seed < 300; ++seed) {
        Units text = compresstest::MakeText(seed, 1 + seed % 97 * 3, false, true);
        Units src = Z(text);
        Units expect = Compress(text);
        Units inplace = src;
        unichar* err = nullptr;
        uint32_t r = unicmprs_strCompressInPlace(inplace.data(), &err);
        ASSERT_EQ(expect.size() + 1, r) << seed;
        EXPECT_EQ(Z(expect), Units(inplace.begin(), inplace.begin() + r)) << seed;
        if (expect == text) {
            EXPECT_EQ(src, inplace);  // nothing compressed: untouched
        }
    }
}

// A block-0 run cut by the terminator is refused wherever the string lies: at every address from
// the guard back (128-byte aligned ones among them) with readable junk of an allowed block after
// it, and with the guard right after it.
TEST(Unicmprs, CutBlockZeroRunAtEveryAddress) {
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (size_t pad = 0; pad <= 200; ++pad) {
        Units z = {0xFFFF, 0x0009, 0x4142, 0x0000};
        z.insert(z.end(), pad, 0x4141);
        const unichar* src = static_cast<const unichar*>(page.Place(z.data(), z.size() * sizeof(unichar)));
        Units out(100, 0x5555);
        const unichar* err = nullptr;
        ASSERT_EQ(-1, unicmprs_strExpand(out.data(), 100, src, &err)) << pad;
        EXPECT_EQ(src + 3, err) << pad;
        EXPECT_EQ(Units({'A', 'B', 0}), Units(out.begin(), out.begin() + 3)) << pad;
    }
}

// In place, a source that compresses to nothing is not written at all: it may lie on a page the
// caller can only read. A refused source is not written either.
TEST(Unicmprs, InPlaceWithNothingToCompressWritesNothing) {
    const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    void* m = mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, m);
    unichar* page = static_cast<unichar*>(m);
    const struct {
        Units z;
        uint32_t result;
    } cases[] = {
        {{0}, 1},
        {{'a', 'b', 'c', 0}, 4},
        {{'a', 'b', 'c', 'd', 'e', 'f', 0}, 7},  // six of one block that end the string
        {{0x430, 0x431, 'a', 0x4E00, 0x4E01, 0x5000, 'b', 0}, 8},
        {{'a', 0xFFFF, 'b', 0}, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0, mprotect(m, pageSize, PROT_READ | PROT_WRITE));
        std::copy(c.z.begin(), c.z.end(), page);
        ASSERT_EQ(0, mprotect(m, pageSize, PROT_READ));
        unichar* err = nullptr;
        EXPECT_EQ(c.result, unicmprs_strCompressInPlace(page, &err));
        EXPECT_EQ(c.z, Units(page, page + c.z.size()));
    }
    munmap(m, pageSize);
}

// The compression choices written plainly, unit by unit, as the format describes them.
Units ReferenceCompress(const Units& t) {
    Units out;
    size_t p = 0;
    auto same = [&](size_t i) { return ((t[i] ^ t[p]) & 0xFF00) == 0; };
    while (p < t.size()) {
        size_t k = 1;
        while (k < 6 && p + k < t.size() && same(p + k)) ++k;
        if (k < 6 || p + 6 == t.size()) {
            out.insert(out.end(), t.begin() + long(p), t.begin() + long(p + k));
            p += k;
            continue;
        }
        size_t n = 6;
        while (n < 255 && p + n < t.size() && same(p + n)) ++n;
        out.push_back(0xFFFF);
        out.push_back(unichar((t[p] & 0xFF00) | n));
        for (size_t i = 0; i < n; i += 2)
            out.push_back(unichar(((t[p + i] & 0xFF) << 8) | (i + 1 < n ? (t[p + i + 1] & 0xFF) : 0)));
        p += n;
    }
    return out;
}

TEST(Unicmprs, SameChoicesAsThePlainAlgorithm) {
    for (uint32_t seed = 0; seed < 2000; ++seed) {
        Units text = compresstest::MakeText(seed + 7000, seed % 300, false, true);
        ASSERT_EQ(ReferenceCompress(text), Compress(text)) << seed;
    }
    // Long texts cross the compressor's 4096-unit scanning blocks; the sizes around the needed one
    // stop it at every kind of place near the end.
    for (uint32_t seed = 0; seed < 40; ++seed) {
        Units text = compresstest::MakeText(seed + 90000, 5000 + seed * 131, false, true);
        ASSERT_GE(text.size(), 5000u);
        Units packed = ReferenceCompress(text);
        ASSERT_EQ(packed, Compress(text)) << seed;
        Units src = Z(text);
        const int32_t need = int32_t(packed.size() + 1);
        for (int32_t size = need - 8; size <= need; ++size) {
            Units dst(static_cast<size_t>(size));
            int32_t r = unicmprs_strCompress(dst.data(), size, src.data(), nullptr);
            ASSERT_EQ(size < need ? -1 : need, r) << seed << " " << size;
        }
        Units z = Z(packed), out(src.size());
        ASSERT_EQ(int32_t(src.size()), unicmprs_strExpand(out.data(), int32_t(out.size()), z.data(), nullptr));
        ASSERT_EQ(src, out) << seed;
    }
}

// Every size from 1 up: below the compressed length -1, from it on the same units; the expander
// likewise needs exactly the source length, and both ends reach the real terminator.
TEST(Unicmprs, RoundTripOverManyScripts) {
    for (uint32_t seed = 0; seed < 400; ++seed) {
        Units text = compresstest::MakeText(seed, seed % 131, false, true);
        if (seed % 5 == 0) text = Cat(text, Repeat(unichar(0x100 + seed), 6 + seed % 300));
        Units src = Z(text);
        Units packed = Compress(text);
        const int32_t need = int32_t(packed.size() + 1);
        ASSERT_LE(need, int32_t(src.size()));
        for (int32_t size = 1; size <= need + 1; ++size) {
            Units dst(static_cast<size_t>(size));
            const unichar* err = nullptr;
            int32_t r = unicmprs_strCompress(dst.data(), size, src.data(), &err);
            if (size < need) {
                ASSERT_EQ(-1, r) << seed << " " << size;
                ASSERT_TRUE(err >= src.data() && err < src.data() + src.size());
            } else {
                ASSERT_EQ(need, r);
                ASSERT_EQ(Z(packed), Units(dst.begin(), dst.begin() + r));
            }
        }
        Units z = Z(packed);
        ASSERT_EQ(int32_t(src.size()), unicmprs_strLength(z.data())) << seed;
        for (int32_t size = 1; size <= int32_t(src.size()); ++size) {
            Units out(static_cast<size_t>(size));
            int32_t r = unicmprs_strExpand(out.data(), size, z.data(), nullptr);
            if (size < int32_t(src.size())) {
                ASSERT_EQ(-2, r);
                ASSERT_EQ(Units(src.begin(), src.begin() + size - 1), Units(out.begin(), out.end() - 1));
                ASSERT_EQ(0, out.back());
            } else {
                ASSERT_EQ(int32_t(src.size()), r);
                ASSERT_EQ(src, out) << seed;
            }
        }
    }
}

}  // namespace
