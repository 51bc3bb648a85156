// Compressed strings and sources that end just before an unreadable page: the wide loads of both
// compressors must stay inside the page, and give the same answers as anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guarded_page.h"
#include "text_gen.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Units = std::vector<unichar>;
using orvtest::GuardedPage;

Units Repeat(const std::u16string& word, size_t units) {
    Units t;
    while (t.size() < units) t.insert(t.end(), word.begin(), word.end());
    return t;
}

// Texts on the fast paths (one-block words, long runs, kana with kanji, ideographs in Unicode
// mode, ASCII, a long gap at the end) and generated ones.
std::vector<Units> Texts(bool rcsu) {
    std::vector<Units> t = {
        Repeat(u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437 ", 300),
        Repeat(u"\u03B7 \u03B2\u03B9\u03B2\u03BB\u03B9\u03BF\u03B8\u03AE\u03BA\u03B7, ", 300),
        Repeat(u"\u3053\u306E\u6587\u5B57\u30B3\u30FC\u30C9\u306E\u9593\u3067", 300),
        Repeat(u"\uAC00\uB098 \uB2E4\uB77C\uB9C8 ", 300),
        Repeat(u"\u8FD9\u4E2A\u7A0B\u5E8F\u5E93\u5728\u5B57\u7B26\u96C6\u4E4B\u95F4\u8F6C\u6362 1\n", 300),
        Repeat(u"The library converts text. ", 300),
        Units(300, 0x4E00),
    };
    // Ending in a long gap of units that form no run (neighbours of different blocks).
    Units tail = t[0];
    for (unichar i = 0; i < 40; ++i) tail.push_back(i & 1 ? unichar(0x4E00 + i) : unichar(0x430 + i));
    t.push_back(tail);
    // Runs of Unicode mode of many lengths between a space and a digit, so that a run can end
    // anywhere near the budget.
    Units runs;
    for (unichar k = 0; runs.size() < 600; ++k) {
        for (unichar i = 0; i < 40 + 7 * k % 33; ++i) runs.push_back(unichar(0x4E00 + 0x80 * i + k));
        runs.insert(runs.end(), {' ', '1', '\n'});
    }
    t.push_back(runs);
    // Runs of 48 to 55 units, each left at a pair of one block for a stretch of quoted syllables
    // between spaces and window units: stretches that write many bytes, at every room near the
    // budget.
    Units stretches;
    for (unichar k = 0; stretches.size() < 600; ++k) {
        for (unichar i = 0; i < 48 + k % 8; ++i) stretches.push_back(unichar(0x4E00 + 0x80 * i + k));
        const unichar b = unichar(0xAC00 + 0x80 * (k % 8));
        stretches.insert(stretches.end(), {b, unichar(b + 1), 0xB100, ' ', 0xB580, unichar(b + 2), 0xBA00, ' ', 0xBE80,
                                           unichar(b + 3), 0xC300});
    }
    t.push_back(stretches);
    for (uint32_t seed = 0; seed < 8; ++seed) t.push_back(compresstest::MakeText(seed + 77, 300, false, !rcsu));
    return t;
}

// The compact form of the terminated text z, with its terminator (empty if refused).
Units CompactOf(const Units& z) {
    Units packed(z.size() + 8);
    const int32_t n = unicmprs_strCompress(packed.data(), int32_t(packed.size()), z.data(), nullptr);
    packed.resize(n > 0 ? size_t(n) : 0);
    return packed;
}

// Expanding the placed copy gives what expanding the stored one gives, at every destination size
// up to `units` + 24: result, error position and the units the result stands for (the ones past
// them are the expander's to use as scratch). expand(dst, dstSize, src, errPos) -> result.
template <class S, class F>
void SameAsStored(const std::vector<S>& stored, const S* placed, size_t units, F expand) {
    for (int32_t size = 1; size <= int32_t(units) + 24; ++size) {
        Units out(size_t(size), 0x7777), ref(size_t(size), 0x7777);
        const S *errOut = nullptr, *errRef = nullptr;
        int32_t r = expand(out.data(), size, placed, &errOut);
        ASSERT_EQ(expand(ref.data(), size, stored.data(), &errRef), r) << size;
        size_t n = r > 0 ? std::min(size_t(r), ref.size()) : ref.size();
        ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + ptrdiff_t(n), out.begin())) << size;
        if (errRef) ASSERT_EQ(errRef - stored.data(), errOut - placed) << size;
    }
}

// Places `data` so that `pad` units of junk follow it before the guard.
template <class T>
const T* PlaceWithPad(GuardedPage& page, std::vector<T> data, size_t pad) {
    data.insert(data.end(), pad, T(0x55));
    return static_cast<const T*>(page.Place(data.data(), data.size() * sizeof(T)));
}

TEST(PageEnds, CompactStringsAndSources) {
    GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (Units text : Texts(false)) {
        text.push_back(0);
        const Units packed = CompactOf(text);
        const int32_t n = int32_t(packed.size());
        ASSERT_GT(n, 0);
        const unichar* err = nullptr;
        for (size_t pad = 0; pad < 20; ++pad) {
            SCOPED_TRACE(pad);
            const unichar* src = PlaceWithPad(page, text, pad);
            Units again(packed.size() + 8);
            ASSERT_EQ(n, unicmprs_strCompress(again.data(), int32_t(again.size()), src, &err)) << pad;
            ASSERT_EQ(packed, Units(again.begin(), again.begin() + n)) << pad;

            const unichar* z = PlaceWithPad(page, packed, pad);
            ASSERT_EQ(int32_t(text.size()), unicmprs_strLength(z)) << pad;
            SameAsStored(packed, z, text.size(), [](unichar* d, int32_t n, const unichar* s, const unichar** e) {
                return unicmprs_strExpand(d, n, s, e);
            });
            if (HasFatalFailure()) return;
        }
    }
}

TEST(PageEnds, RcsuStreamsAndSources) {
    GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (Units text : Texts(true)) {
        Bytes counted(4 * text.size() + 8);
        int32_t m = unircsu_dataCompress(counted.data(), int32_t(counted.size()), text.data(), int32_t(text.size()), nullptr);
        ASSERT_GT(m, 0);
        counted.resize(size_t(m));
        text.push_back(0);
        Bytes packed(4 * text.size() + 8);
        int32_t n = unircsu_strCompress(packed.data(), int32_t(packed.size()), text.data(), nullptr);
        ASSERT_GT(n, 0);
        packed.resize(size_t(n));
        for (size_t pad = 0; pad < 20; ++pad) {
            SCOPED_TRACE(pad);
            const unichar* src = PlaceWithPad(page, text, pad);
            Bytes again(packed.size() + 8);
            ASSERT_EQ(n, unircsu_strCompress(again.data(), int32_t(again.size()), src, nullptr)) << pad;
            ASSERT_EQ(packed, Bytes(again.begin(), again.begin() + n)) << pad;
            ASSERT_EQ(m, unircsu_dataCompress(again.data(), int32_t(again.size()), src, int32_t(text.size() - 1), nullptr));
            ASSERT_EQ(counted, Bytes(again.begin(), again.begin() + m)) << pad;

            const uint8_t* z = PlaceWithPad(page, packed, pad);
            SameAsStored(packed, z, text.size(), [](unichar* d, int32_t n, const uint8_t* s, const uint8_t** e) {
                return unircsu_strExpand(d, n, s, e);
            });
            if (HasFatalFailure()) return;
            // The counted stream has no terminator: with no pad, the page's end is its last byte.
            const uint8_t* c = PlaceWithPad(page, counted, pad);
            SameAsStored(counted, c, text.size(), [m](unichar* d, int32_t n, const uint8_t* s, const uint8_t** e) {
                return unircsu_dataExpand(d, n, s, m, e);
            });
            if (HasFatalFailure()) return;
        }
    }
}

// A heap block of exactly the bytes of `data`, at an address aligned to `align` (a sanitizer
// build reports any read past its end).
template <class T>
struct ExactBlock {
    T* p = nullptr;
    ExactBlock(const std::vector<T>& data, size_t align) {
        void* m = nullptr;
        if (posix_memalign(&m, align, data.size() * sizeof(T)) == 0) {
            p = static_cast<T*>(m);
            std::memcpy(p, data.data(), data.size() * sizeof(T));
        }
    }
    ~ExactBlock() { std::free(p); }
    ExactBlock(const ExactBlock&) = delete;
    ExactBlock& operator=(const ExactBlock&) = delete;
};

// Valid compressed strings and sources in exactly sized heap blocks at every alignment up to a
// page: every terminated form compresses and expands the same as from a roomy buffer, and reads
// nothing past the caller's string.
TEST(PageEnds, ExactlySizedHeapBlocks) {
    std::vector<Units> texts = Texts(false);
    for (uint32_t seed = 0; seed < 200; ++seed) texts.push_back(compresstest::MakeText(seed + 5000, seed * 3 % 400, false, false));
    for (Units text : texts) {
        text.push_back(0);
        const Units packed = CompactOf(text);
        const int32_t n = int32_t(packed.size());
        ASSERT_GT(n, 0);
        Bytes stream(4 * text.size() + 8);
        const int32_t m = unircsu_strCompress(stream.data(), int32_t(stream.size()), text.data(), nullptr);
        ASSERT_GT(m, 0);
        stream.resize(size_t(m));
        for (size_t align = 16; align <= 4096; align *= 2) {
            SCOPED_TRACE(align);
            const ExactBlock<unichar> src(text, align), z(packed, align);
            const ExactBlock<uint8_t> s(stream, align);
            ASSERT_TRUE(src.p && z.p && s.p);
            Units again(text.size() + 8);
            ASSERT_EQ(n, unicmprs_strCompress(again.data(), int32_t(again.size()), src.p, nullptr));
            ASSERT_EQ(packed, Units(again.begin(), again.begin() + n));
            ASSERT_EQ(int32_t(text.size()), unicmprs_strLength(z.p));
            Units out(text.size() + 256);  // roomy: the expander may take its widest steps
            ASSERT_EQ(int32_t(text.size()), unicmprs_strExpand(out.data(), int32_t(out.size()), z.p, nullptr));
            ASSERT_EQ(text, Units(out.begin(), out.begin() + ptrdiff_t(text.size())));
            Bytes bytes(4 * text.size() + 8);
            ASSERT_EQ(m, unircsu_strCompress(bytes.data(), int32_t(bytes.size()), src.p, nullptr));
            ASSERT_EQ(stream, Bytes(bytes.begin(), bytes.begin() + m));
            ASSERT_EQ(int32_t(text.size()), unircsu_strExpand(out.data(), int32_t(out.size()), s.p, nullptr));
            ASSERT_EQ(text, Units(out.begin(), out.begin() + ptrdiff_t(text.size())));
        }
    }
}

// Destinations that end at the guard, at every size up to past the raw form's: the wide stores
// of the compressor (scratch past the bytes written included) stay inside `dstSize`, and the
// results and bytes are those of an ordinary buffer.
TEST(PageEnds, RcsuDestinations) {
    GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (const Units& text : Texts(true)) {
        const int32_t n = int32_t(text.size());
        for (int32_t size = 1; size <= 2 * n + 4; ++size) {
            Bytes ref(static_cast<size_t>(size));
            const int32_t r = unircsu_dataCompress(ref.data(), size, text.data(), n, nullptr);
            const Bytes junk(size_t(size), 0x55);
            uint8_t* dst = static_cast<uint8_t*>(page.Place(junk.data(), junk.size()));
            ASSERT_EQ(r, unircsu_dataCompress(dst, size, text.data(), n, nullptr)) << size;
            if (r > 0) ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + r, dst)) << size;
        }
    }
}

// Compact destinations that end at the guard, at every size up to past the needed one, both
// ways: the wide stores of compressor and expander stay inside `dstSize`, and results, error
// positions and units are those of an ordinary buffer.
TEST(PageEnds, CompactDestinations) {
    GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (Units text : Texts(false)) {
        text.push_back(0);
        const Units packed = CompactOf(text);
        const int32_t n = int32_t(packed.size());
        ASSERT_GT(n, 0);
        const Units junk(text.size() + 2, 0x5555);
        for (int32_t size = 1; size <= int32_t(text.size()) + 2; ++size) {
            const unichar *errRef = nullptr, *errGot = nullptr;
            unichar* dst = static_cast<unichar*>(page.Place(junk.data(), size_t(size) * 2));
            if (size <= n + 2) {
                Units ref(static_cast<size_t>(size));
                const int32_t r = unicmprs_strCompress(ref.data(), size, text.data(), &errRef);
                ASSERT_EQ(r, unicmprs_strCompress(dst, size, text.data(), &errGot)) << size;
                if (r > 0) ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + r, dst)) << size;
                if (r < 0) ASSERT_EQ(errRef, errGot) << size;
                dst = static_cast<unichar*>(page.Place(junk.data(), size_t(size) * 2));
            }
            Units ref(static_cast<size_t>(size));
            const int32_t r = unicmprs_strExpand(ref.data(), size, packed.data(), &errRef);
            ASSERT_EQ(r, unicmprs_strExpand(dst, size, packed.data(), &errGot)) << size;
            ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + (r > 0 ? r : size), dst)) << size;
            if (r < 0) ASSERT_EQ(errRef, errGot) << size;
        }
    }
}

}  // namespace
