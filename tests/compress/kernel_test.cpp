// The compressors' vector kernels against their portable twins: generated stretches of every
// length, windows of every kind, and data that ends at an unreadable page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "compress/kernels/cmprs_compress.h"
#include "compress/kernels/cmprs_expand.h"
#include "compress/kernels/rcsu_decode.h"
#include "compress/kernels/rcsu_encode.h"
#include "guarded_page.h"
#include "kernel_variants.h"
#include "text_gen.h"

namespace {

using Units = std::vector<unichar>;
using Bytes = std::vector<uint8_t>;
namespace rcsu = orv::rcsu;

struct Kernels {
    const char* name;
    rcsu::SingleBytesFn bytes;
    rcsu::PairsFn pairs;
    rcsu::RawPairsFn rawPairs;
    orv::cmprs::FindEndFn findEnd;
    orv::cmprs::SpanFn span;
    orv::cmprs::PackRunFn packRun;
    orv::cmprs::LiteralsFn literals;
    orv::cmprs::ExpandRunFn expandRun;
    rcsu::DecodeBytesFn decodeBytes;
    rcsu::DecodePairsFn decodePairs;
};

// The kernels this processor can run.
std::vector<Kernels> Available() {
    std::vector<Kernels> out;
#if ORV_X86_KERNELS
    for (const auto& v : orvtest::AvailableKernels())
        if (v.feature == orv::kCpuSse2)
            out.push_back({"sse2", rcsu::SingleBytesSse2, rcsu::PairsSse2, rcsu::RawPairsSse2, orv::cmprs::FindEndSse2,
                           orv::cmprs::SpanSse2, orv::cmprs::PackRunSse2, orv::cmprs::LiteralsSse2, orv::cmprs::ExpandRunSse2,
                           rcsu::DecodeBytesSse2, rcsu::DecodePairsSse2});
#endif
    return out;
}

// Windows the encoder makes: block 0 (from Unicode mode), the first, an ordinary block, the scripts with bases of their own,
// the window range and the top block (which holds the noncharacters).
const uint32_t kWindows[] = {0x0000, 0x0080, 0x0400, 0x0530, 0x3040, 0xE000, 0xE120, 0xEFF0, 0xFF60, 0xFF80};

// Units near the edges of what a stretch takes: direct units and the controls around them, the
// window and its neighbours, noncharacters, and anything.
Units SingleByteText(compresstest::Rng& rng, uint32_t w, size_t len) {
    Units t;
    while (t.size() < len) {
        const uint32_t k = rng.Below(16);
        uint32_t u;
        if (k < 5) u = 0x20 + rng.Below(0x60);
        else if (k < 10) u = w + rng.Below(0x80);
        else if (k == 10) u = rng.Below(0x20);
        else if (k == 11) u = rng.Below(2) ? (w - 1) & 0xFFFF : w + 0x80;
        else if (k == 12) u = 0xFFFE + rng.Below(2);
        else if (k == 13) u = 0x7F + rng.Below(2);
        else u = rng.Below(0x10000);
        // Long clean stretches too, so whole blocks of eight pass.
        const uint32_t repeat = rng.Below(4) == 0 ? 1 + rng.Below(40) : 1;
        for (uint32_t i = 0; i < repeat && t.size() < len; ++i) t.push_back(unichar(k < 10 && i ? t.back() : u));
    }
    return t;
}

// Units that mostly go out as pairs (ideographs of different blocks), with every reason to stop
// among them: a successor of the same block, the window range, noncharacters, two single bytes.
Units PairText(compresstest::Rng& rng, uint32_t w, size_t len) {
    Units t;
    while (t.size() < len) {
        const uint32_t k = rng.Below(24);
        uint32_t u;
        if (k < 16) u = 0x4E00 + 0x80 * rng.Below(64) + rng.Below(0x80);
        else if (k == 16) u = t.empty() ? 0x4E00 : t.back() ^ rng.Below(0x80);
        else if (k == 17) u = 0xE000 + rng.Below(0x1000);
        else if (k == 18) u = 0xFFFE + rng.Below(2);
        else if (k == 19) u = rng.Below(0x80);
        else if (k == 20) u = w + rng.Below(0x80);
        else u = rng.Below(0x10000);
        t.push_back(unichar(u));
    }
    return t;
}

// Runs check(kernels, s, size, w) for each kernel on generated texts placed against the guard.
template <class Make, class Check, size_t kCount = std::size(kWindows)>
void OverPlacedTexts(uint64_t seed, Make make, Check check, const uint32_t (&windows)[kCount] = kWindows) {
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (const Kernels& k : Available()) {
        SCOPED_TRACE(k.name);
        compresstest::Rng rng{seed};
        for (uint32_t w : windows) {
            SCOPED_TRACE(w);
            for (int round = 0; round < 300; ++round) {
                const Units text = make(rng, w);
                check(k, static_cast<const unichar*>(page.Place(text.data(), text.size() * 2)), int32_t(text.size()), w);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(CompressKernels, RcsuSingleBytesAsPortable) {
    const auto make = [](compresstest::Rng& rng, uint32_t w) { return SingleByteText(rng, w, 1 + rng.Below(90)); };
    OverPlacedTexts(11, make, [](const Kernels& k, const unichar* s, int32_t size, uint32_t w) {
        // Every count from the start (the source then ends at the guard), each with its own
        // budget: the kernel writes nothing past o[count).
        for (int32_t count = 0; count <= size; ++count) {
            Bytes ref(size_t(count) + 1, 0xA5), got(size_t(count) + 1, 0xA5);
            bool refUsed = false, gotUsed = false;
            const int32_t r = rcsu::SingleBytesPortable(s, count, w, ref.data(), &refUsed);
            const int32_t g = k.bytes(s, count, w, got.data(), &gotUsed);
            ASSERT_EQ(r, g) << "count " << count;
            ASSERT_EQ(refUsed, gotUsed) << "count " << count;
            ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + r, got.begin())) << "count " << count;
            ASSERT_EQ(0xA5, got[size_t(count)]);
        }
    });
}

TEST(CompressKernels, RcsuPairsAsPortable) {
    const auto make = [](compresstest::Rng& rng, uint32_t w) { return PairText(rng, w, 2 + rng.Below(90)); };
    OverPlacedTexts(12, make, [](const Kernels& k, const unichar* s, int32_t size, uint32_t w) {
        // s[count] is the last successor read: with the largest count it is the unit at the guard.
        for (int32_t count = 0; count < size; ++count) {
            Bytes ref(2 * size_t(count) + 1, 0xA5), got(2 * size_t(count) + 1, 0xA5);
            const int32_t r = rcsu::PairsPortable(s, count, w, ref.data());
            const int32_t g = k.pairs(s, count, w, got.data());
            ASSERT_EQ(r, g) << "count " << count;
            ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + 2 * r, got.begin())) << "count " << count;
            ASSERT_EQ(0xA5, got[2 * size_t(count)]);
        }
    });
}

// Kernels without a window: one pass over the texts.
const uint32_t kNoWindow[] = {0};

// Units for the raw form: mostly ordinary, with a rare unit of U+E000..U+EFFF or noncharacter
// (or both, or the units next to them) at any place, so that each lands inside a block of
// sixteen, in the tail after the blocks, or nowhere.
Units RawText(compresstest::Rng& rng, size_t len) {
    Units t;
    while (t.size() < len) {
        const uint32_t k = rng.Below(200);
        uint32_t u = 0x4E00 + rng.Below(0x1000);
        if (k == 0) u = 0xE000 + rng.Below(0x1000);
        else if (k == 1) u = 0xFFFE + rng.Below(2);
        else if (k == 2) u = rng.Below(2) ? 0xDFFF : 0xF000;
        else if (k == 3) u = 0xFFFD;
        else if (k < 40) u = rng.Below(0x10000);
        t.push_back(unichar(u));
    }
    return t;
}

TEST(CompressKernels, RcsuRawPairsAsPortable) {
    const auto make = [](compresstest::Rng& rng, uint32_t) { return RawText(rng, rng.Below(100)); };
    OverPlacedTexts(
        13, make,
        [](const Kernels& k, const unichar* s, int32_t size, uint32_t) {
            // Every start, so that the source always ends at the guard and the blocks fall anywhere.
            for (int32_t from = 0; from <= size; ++from) {
                const int32_t count = size - from;
                Bytes ref(2 * size_t(count) + 1, 0xA5), got(2 * size_t(count) + 1, 0xA5);
                const uint32_t r = rcsu::RawPairsPortable(s + from, count, ref.data());
                const uint32_t g = k.rawPairs(s + from, count, got.data());
                ASSERT_EQ(r, g) << "from " << from;
                ASSERT_EQ(ref, got) << "from " << from;
            }
        },
        kNoWindow);
}

// Groups of one high byte of every length around six and sixteen, in few blocks so that neighbours share
// them by chance too, with markers and terminators among them for the end scan.
Units GroupText(compresstest::Rng& rng, size_t len) {
    Units t;
    while (t.size() < len) {
        const unichar block = unichar(rng.Below(4) << 8 | (rng.Below(8) == 0 ? 0xFF00 : 0x0400));
        for (uint32_t i = 0, g = 1 + rng.Below(rng.Below(3) == 0 ? 20 : 7); i < g && t.size() < len; ++i)
            t.push_back(unichar(block | rng.Below(0x100)));
    }
    return t;
}

// Stream bytes: mostly direct and window bytes, with every byte that stops a stretch among them
// (controls, tags, and in the top windows the bytes that give noncharacters).
Bytes StreamBytes(compresstest::Rng& rng, size_t len) {
    Bytes b;
    while (b.size() < len) {
        const uint32_t k = rng.Below(12);
        const uint8_t x = k < 5 ? uint8_t(0x20 + rng.Below(0x60)) : k < 10 ? uint8_t(0x80 + rng.Below(0x80))
                        : k == 10 ? uint8_t(rng.Below(0x20)) : uint8_t(0xFE + rng.Below(2));
        for (uint32_t i = 0, n = rng.Below(4) == 0 ? 1 + rng.Below(30) : 1; i < n && b.size() < len; ++i) b.push_back(x);
    }
    return b;
}

// Decoder windows: the first, ordinary ones, and the top ones where window bytes reach U+FFFE
// or wrap past U+FFFF.
const uint32_t kDecodeWindows[] = {0x0080, 0x0400, 0xE120, 0xFF80, 0xFFF0};

TEST(CompressKernels, RcsuDecodeBytesAsPortable) {
    const auto make = [](compresstest::Rng& rng, uint32_t) {
        // Carried as units two bytes each so that the shared placing puts the last byte at the guard.
        const Bytes b = StreamBytes(rng, 2 + 2 * rng.Below(60));
        Units u(b.size() / 2);
        std::memcpy(u.data(), b.data(), b.size());
        return u;
    };
    OverPlacedTexts(15, make, [](const Kernels& k, const unichar* s, int32_t size, uint32_t w) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
        for (int32_t from = 0; from <= 2 * size; ++from) {
            const int32_t count = 2 * size - from;
            Units ref(size_t(count) + 1, 0x5555), got(size_t(count) + 1, 0x5555);
            const int32_t r = rcsu::DecodeBytesPortable(p + from, count, w, ref.data());
            const int32_t g = k.decodeBytes(p + from, count, w, got.data());
            ASSERT_EQ(r, g) << "from " << from;
            ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + r, got.begin())) << "from " << from;
            ASSERT_EQ(0x5555, got[size_t(count)]);
        }
    }, kDecodeWindows);
}

// Pairs: units of the text, high byte first, with window definitions and noncharacters among them.
TEST(CompressKernels, RcsuDecodePairsAsPortable) {
    const auto make = [](compresstest::Rng& rng, uint32_t) {
        Units t = compresstest::MakeText(rng.Next(), 1 + rng.Below(90), true, true);
        for (unichar& u : t) {
            if (rng.Below(20) == 0) u = unichar(0xFFFE + rng.Below(2));
            u = unichar((u >> 8) | (u << 8));  // stored high byte first
        }
        return t;
    };
    OverPlacedTexts(16, make, [](const Kernels& k, const unichar* s, int32_t size, uint32_t) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
        for (int32_t from = 0; from <= size; ++from) {
            const int32_t count = size - from;
            Units ref(size_t(count) + 1, 0x5555), got(size_t(count) + 1, 0x5555);
            const int32_t r = rcsu::DecodePairsPortable(p + 2 * from, count, ref.data());
            const int32_t g = k.decodePairs(p + 2 * from, count, got.data());
            ASSERT_EQ(r, g) << "from " << from;
            ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + r, got.begin())) << "from " << from;
            ASSERT_EQ(0x5555, got[size_t(count)]);
        }
    }, kNoWindow);
}

TEST(CompressKernels, CompactSpanAsPortable) {
    const auto make = [](compresstest::Rng& rng, uint32_t) { return GroupText(rng, 1 + rng.Below(160)); };  // several of the kernel's windows
    OverPlacedTexts(13, make, [](const Kernels& k, const unichar* s, int32_t size, uint32_t) {
        for (uint32_t count = 0; count <= uint32_t(size); ++count) {
            Units ref(count + 1, 0x5555), got(count + 1, 0x5555);
            uint32_t refWritten = 0, gotWritten = 0;
            const uint32_t r = orv::cmprs::SpanPortable(s, count, ref.data(), &refWritten);
            const uint32_t g = k.span(s, count, got.data(), &gotWritten);
            ASSERT_EQ(r, g) << "count " << count;
            ASSERT_EQ(refWritten, gotWritten) << "count " << count;
            ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + refWritten, got.begin())) << "count " << count;
            ASSERT_EQ(0x5555, got[count]);
        }
    }, kNoWindow);
}

// Long runs packed sixteen units at a time, in blocks that the runs share or leave.
TEST(CompressKernels, CompactPackRunAsPortable) {
    const auto make = [](compresstest::Rng& rng, uint32_t) {
        Units t(1 + rng.Below(90));
        const unichar block = unichar(rng.Below(3) << 8);
        for (unichar& u : t) u = unichar((rng.Below(40) == 0 ? 0x0300 : block) | rng.Below(0x100));
        return t;
    };
    OverPlacedTexts(17, make, [](const Kernels& k, const unichar* s, int32_t size, uint32_t) {
        for (uint32_t count = 0; count <= uint32_t(size); ++count) {
            Units ref(count / 2 + 1, 0x5555), got(count / 2 + 1, 0x5555);
            const uint32_t r = orv::cmprs::PackRunPortable(s, count, s[0], ref.data());
            const uint32_t g = k.packRun(s, count, s[0], got.data());
            ASSERT_EQ(r, g) << "count " << count;
            ASSERT_EQ(ref, got) << "count " << count;
        }
    }, kNoWindow);
}

// Literals up to a terminator or marker anywhere in the eight (or none, the guard then ends the
// text), from every start and with every room: the kernel writes exactly what the twin writes.
TEST(CompressKernels, CompactLiteralsAsPortable) {
    const auto make = [](compresstest::Rng& rng, uint32_t) {
        Units t(1 + rng.Below(60));
        for (unichar& u : t) u = unichar(rng.Below(4) == 0 ? 0xFFFE + rng.Below(3) : rng.Below(0x10000));
        for (unichar& u : t)
            if (u == 0 || u == 0xFFFF) u = rng.Below(3) == 0 ? u : 0x4E00;  // stops, but not too many
        return t;
    };
    OverPlacedTexts(19, make, [](const Kernels& k, const unichar* s, int32_t size, uint32_t) {
        for (int32_t from = 0; from < size; ++from) {
            for (uint32_t count = 0; count <= uint32_t(size - from); ++count) {
                Units ref(count + 1, 0x5555), got(count + 1, 0x5555);
                const uint32_t r = orv::cmprs::LiteralsPortable(s + from, count, ref.data());
                const uint32_t g = k.literals(s + from, count, got.data());
                ASSERT_EQ(r, g) << "from " << from << " count " << count;
                ASSERT_EQ(ref, got) << "from " << from << " count " << count;
            }
        }
    }, kNoWindow);
}

// Packed units of runs in every kind of block: 0x00 and 0xFF, where a byte equal to the high
// byte gives U+0000 or U+FFFF and stops the expansion, and others, where any byte is a unit.
TEST(CompressKernels, CompactExpandRunAsPortable) {
    const unichar blocks[] = {0x0000, 0xFF00, 0x0400, 0x4E00};
    const auto make = [](compresstest::Rng& rng, uint32_t) {
        Units t(1 + rng.Below(90));
        for (unichar& u : t) u = unichar(rng.Below(60) == 0 ? (rng.Below(2) ? 0xFF : 0x00) << (rng.Below(2) * 8) : 0x2020 + rng.Below(0xDFDF));
        if (rng.Below(4) == 0) t[rng.Below(uint32_t(t.size()))] = 0;  // a run cut by the terminator
        return t;
    };
    OverPlacedTexts(18, make, [&blocks](const Kernels& k, const unichar* s, int32_t size, uint32_t) {
        for (unichar high : blocks) {
            for (uint32_t count = 0; count <= uint32_t(size); ++count) {
                Units ref(2 * size_t(count) + 1, 0x5555), got(2 * size_t(count) + 1, 0x5555);
                const uint32_t r = orv::cmprs::ExpandRunPortable(s, count, high, ref.data());
                const uint32_t g = k.expandRun(s, count, high, got.data());
                ASSERT_EQ(r, g) << "block " << high << " count " << count;
                ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + 2 * r, got.begin())) << high << " " << count;
                ASSERT_EQ(0x5555, got[2 * size_t(count)]);
            }
        }
    }, kNoWindow);
}

// The end scan from every start of a string that ends at the guard (its terminator or a marker
// the last unit), and of strings with a marker or terminator inside.
TEST(CompressKernels, CompactEndAsPortable) {
    const auto make = [](compresstest::Rng& rng, uint32_t) {
        Units text = compresstest::MakeText(rng.Next(), 1 + rng.Below(100), false, true);
        if (rng.Below(3) == 0) text[rng.Below(uint32_t(text.size()))] = rng.Below(2) ? 0xFFFF : 0;
        text.push_back(rng.Below(2) ? 0xFFFF : 0);
        return text;
    };
    OverPlacedTexts(14, make, [](const Kernels& k, const unichar* s, int32_t size, uint32_t) {
        for (int32_t from = 0; from < size; ++from)
            ASSERT_EQ(orv::cmprs::FindEndPortable(s + from), k.findEnd(s + from)) << "from " << from;
    }, kNoWindow);
}

}  // namespace
