// The vector kernels of the UTF-8 transforms and the single-byte engines against their portable
// twins: generated text of every character class, valid and not, ending at an unreadable page,
// with every room near the end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "conv/engine.h"
#include "conv/kernels/sbcs_kernels.h"
#include "conv/kernels/utf8_kernels.h"
#include "guarded_page.h"
#include "kernel_variants.h"
#include "resource/resource.h"
#include "unitext.h"

namespace {

using orv::Utf8Progress;

// Checks vector code by comparing it with a portable function of the same signature. Each test
// first narrows its kernel list to what the processor offers and skips itself if none remain. It
// then generates text from a fixed seed, places it on a guarded page, runs the portable function
// once per output size and runs each kernel on the same input. Counts, flags and the written part
// of the output must agree. A page holds one text at a time, so all runs on a text finish before
// the next one is placed.
template <class Fn>
struct Kernel {
    // Matched against the processor's list by Runnable and printed in failure messages, so it has
    // to be spelled exactly as in kernel_variants.h.
    std::string name;
    Fn fn;
};

// The kernels of a family this processor runs, by the names kernel_variants.h lists.
template <class Fn>
std::vector<Kernel<Fn>> Runnable(std::initializer_list<Kernel<Fn>> all) {
    std::vector<Kernel<Fn>> out;
    // The processor's list drives the outer loop, so the result follows its order. A kernel whose
    // name is not listed is dropped, since running it could hit an instruction the processor
    // lacks. A listed name without a kernel in this family adds nothing, as avx2 does for the
    // UTF-8 encoders.
    for (const auto& v : orvtest::AvailableKernels())
        for (const auto& k : all)
            if (k.name == v.name) out.push_back(k);
    return out;
}

using EncodeFn = Utf8Progress (*)(const unichar*, uint8_t*, int32_t);
using DecodeFn = Utf8Progress (*)(const uint8_t*, int32_t, unichar*, int32_t, bool*);
using Row0EncodeFn = int32_t (*)(const unichar*, uint8_t*, int32_t, const orv::Row0Encoder&);
using Row0DecodeFn = int32_t (*)(const uint8_t*, unichar*, int32_t, const orv::Row0Decoder&);

// Without ORV_X86_KERNELS the braces are empty and the result is an empty list, which makes the
// tests skip. The template argument is spelled out because it cannot be deduced from nested
// braces.
std::vector<Kernel<EncodeFn>> EncodeKernels() {
    return Runnable<EncodeFn>({
#if ORV_X86_KERNELS
        {"sse2", &orv::Utf8EncodeFast_Sse2},
        {"ssse3", &orv::Utf8EncodeFast_Ssse3},
#endif
    });
}

// Decoders take a byte budget and an overlong flag that encoders do not have, hence a function
// type and a list of their own.
std::vector<Kernel<DecodeFn>> DecodeKernels() {
    return Runnable<DecodeFn>({
#if ORV_X86_KERNELS
        {"sse2", &orv::Utf8DecodeFast_Sse2},
        {"ssse3", &orv::Utf8DecodeFast_Ssse3},
#endif
    });
}

// This family has no ssse3 entry, so a processor that offers sse2, ssse3 and avx2 gets two kernels
// here and three from Row0DecodeKernels.
std::vector<Kernel<Row0EncodeFn>> Row0EncodeKernels() {
    return Runnable<Row0EncodeFn>({
#if ORV_X86_KERNELS
        {"sse2", &orv::Row0EncodeRun_Sse2},
        {"avx2", &orv::Row0EncodeRun_Avx2},
#endif
    });
}

std::vector<Kernel<Row0DecodeFn>> Row0DecodeKernels() {
    return Runnable<Row0DecodeFn>({
#if ORV_X86_KERNELS
        {"sse2", &orv::Row0DecodeRun_Sse2},
        {"ssse3", &orv::Row0DecodeRun_Ssse3},
        {"avx2", &orv::Row0DecodeRun_Avx2},
#endif
    });
}

// Random UTF-8 built from character classes: mostly runs of one class (as text is), with
// every kind of damage mixed in. Ends with the terminator.
std::vector<uint8_t> MakeUtf8(std::mt19937& rng, size_t chars) {
    // The argument counts characters, not bytes: the result may be up to four times as long, plus
    // the terminator.
    std::vector<uint8_t> out;
    int cls = 0;
    for (size_t i = 0; i < chars; ++i) {
        // The class is redrawn for about one character in eight, and may come out the same, so a
        // run lasts a little over eight characters on average. The text starts in the ASCII class.
        if (rng() % 8 == 0) cls = int(rng() % 12);
        const uint32_t r = rng();
        switch (cls) {
            // Adding 1 keeps the byte in 0x01 to 0x7F. No other class emits a zero byte either, so
            // the terminator at the end is the only one and the text has its full length.
            case 0: case 1: out.push_back(uint8_t(1 + r % 0x7F)); break;  // ASCII
            case 2: case 3: {                                               // two bytes
                // Covers 0x80 to 0x7FF, all that two bytes can validly hold. For example 0xE9
                // gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
                const uint32_t c = 0x80 + r % 0x780;
                out.insert(out.end(), {uint8_t(0xC0 | c >> 6), uint8_t(0x80 | (c & 0x3F))});
                break;
            }
            case 4: case 5: {                                               // three bytes
                // Covers 0x800 to 0xFFFF without leaving out the surrogates, so this class also
                // yields a few ill-formed sequences. For example 0x20AC becomes E2 82 AC.
                const uint32_t c = 0x800 + r % 0xF800;
                out.insert(out.end(), {uint8_t(0xE0 | c >> 12), uint8_t(0x80 | ((c >> 6) & 0x3F)),
                                       uint8_t(0x80 | (c & 0x3F))});
                break;
            }
            case 6: {                                                        // four bytes
                // Covers 0x10000 to 0x10FFFF, so the lead byte runs from 0xF0 to 0xF4. For example
                // 0x1F600 becomes F0 9F 98 80.
                const uint32_t c = 0x10000 + r % 0x100000;
                out.insert(out.end(), {uint8_t(0xF0 | c >> 18), uint8_t(0x80 | ((c >> 12) & 0x3F)),
                                       uint8_t(0x80 | ((c >> 6) & 0x3F)), uint8_t(0x80 | (c & 0x3F))});
                break;
            }
            case 7: {                                                        // overlong forms
                // Mostly the ends of the overlong ranges: C0 80 and C1 BF would decode to 0 and
                // 0x7F, E0 80 80 and E0 9F BF to 0 and 0x7FF. A decoder that tests only the lead
                // byte would miss the last two.
                static const std::vector<std::vector<uint8_t>> forms = {
                    {0xC0, 0x80}, {0xC1, 0xBF}, {0xE0, 0x80, 0x80}, {0xE0, 0x9F, 0xBF}, {0xF0, 0x80, 0x80, 0x80}};
                const auto& f = forms[r % forms.size()];
                out.insert(out.end(), f.begin(), f.end());
                break;
            }
            case 8:                                                          // stray bytes
                // Any byte from 0x80 up, so either a continuation without a lead or a lead whose
                // continuations depend on what is drawn next.
                out.push_back(uint8_t(0x80 + r % 0x80));
                break;
            case 9: {                                                        // cut sequences
                // Leads that call for one, two and three continuation bytes. With the 0xA0 that
                // half of the draws add, C3 A0 is a complete character, while E4 A0 and F0 A0
                // still lack one and two bytes.
                const uint8_t lead[] = {0xC3, 0xE4, 0xF0};
                out.push_back(lead[r % 3]);
                if (r & 0x100) out.push_back(0xA0);
                break;
            }
            case 10: {                                                       // surrogate forms
                // The three-byte pattern applied to 0xD800 to 0xDFFF gives ED A0 80 to ED BF BF.
                // Their bytes have the right shape, so just the second byte after 0xED tells them
                // from valid text.
                const uint32_t c = 0xD800 + r % 0x800;
                out.insert(out.end(), {uint8_t(0xE0 | c >> 12), uint8_t(0x80 | ((c >> 6) & 0x3F)),
                                       uint8_t(0x80 | (c & 0x3F))});
                break;
            }
            default:                                                         // leads beyond Unicode
                out.push_back(uint8_t(0xF5 + r % 11));
                break;
        }
    }
    out.push_back(0);
    return out;
}

// Random UTF-16 of the same kind: runs of one class, pairs, lone halves, U+FFFE/U+FFFF.
std::vector<unichar> MakeUtf16(std::mt19937& rng, size_t units) {
    std::vector<unichar> out;
    int cls = 0;
    // Counts units rather than characters, because the pair class pushes two at a time.
    while (out.size() < units) {
        if (rng() % 8 == 0) cls = int(rng() % 8);
        const uint32_t r = rng();
        switch (cls) {
            case 0: case 1: out.push_back(unichar(1 + r % 0x7F)); break;
            case 2: out.push_back(unichar(0x80 + r % 0x780)); break;
            case 3: case 4: {
                uint32_t c = 0x800 + r % 0xF800;
                // Moves a surrogate down to 0xC800 to 0xCFFF, so this class gives plain three-byte
                // characters and lone halves come from their own class.
                if (c >= 0xD800 && c <= 0xDFFF) c -= 0x1000;
                out.push_back(unichar(c));
                break;
            }
            case 5:
                out.push_back(unichar(0xD800 + r % 0x400));
                // The high half uses the low ten bits of r and the low half the next ten, so the
                // two vary independently.
                out.push_back(unichar(0xDC00 + (r >> 10) % 0x400));
                break;
            // Either half may come up. Two draws in a row can still form a pair by chance, high
            // half first.
            case 6: out.push_back(unichar(0xD800 + r % 0x800)); break;
            // With bit 0 set, bit 1 picks U+FFFE or U+FFFF. With it clear, r is even and the
            // result is an even unit from 0xFFF0 to 0xFFFE, so ordinary neighbours of the two
            // special units are tried as well.
            default: out.push_back(unichar(r & 1 ? 0xFFFE + (r >> 1) % 2 : 0xFFF0 + r % 16)); break;
        }
    }
    // A pair begun on the last unit overshoots by one. The cut then removes its low half, and the
    // text ends in a lone high half right before the terminator.
    out.resize(units);
    out.push_back(0);
    return out;
}

// Rooms to try: every one near the text's own need, a few small, one ample.
std::vector<int32_t> Rooms(size_t need) {
    std::vector<int32_t> r;
    for (int32_t k = 0; k <= 40; ++k) r.push_back(k);
    // Values up to 40 are already in the list and negative ones would make no buffer size, so both
    // are left out. With need 30 the list is 0 to 40, then 41 and 42, then 94.
    for (int32_t k = -12; k <= 12; ++k)
        if (int32_t(need) + k > 40) r.push_back(int32_t(need) + k);
    r.push_back(int32_t(need) + 64);
    return r;
}

TEST(Utf8Kernels, EncodeFastMatchesTwin) {
    const auto kernels = EncodeKernels();
    if (kernels.empty()) GTEST_SKIP() << "no UTF-8 encoder kernel on this processor";
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    std::mt19937 rng(7);
    for (int round = 0; round < 600; ++round) {
        // Lengths run from 0 to 89 units, so empty text and text shorter than one vector block
        // both occur.
        const auto text = MakeUtf16(rng, rng() % 90);
        // The size includes the terminator, which is therefore the last unit before the unreadable
        // page. A kernel that loads a block beyond it crashes the test.
        const auto* s = static_cast<const unichar*>(page.Place(text.data(), text.size() * 2));
        // Three bytes per unit is the most UTF-8 needs, since a surrogate pair takes four bytes
        // for two units. The sizes thus reach from no room to more than enough.
        for (int32_t room : Rooms(text.size() * 3)) {
            // The extra element keeps data() pointing at real storage when room is 0. The
            // functions are told room, not the vector's size.
            std::vector<uint8_t> want(size_t(room) + 1), got(size_t(room) + 1);
            const Utf8Progress w = orv::Utf8EncodeFast_Portable(s, want.data(), room);
            for (const auto& k : kernels) {
                const Utf8Progress g = k.fn(s, got.data(), room);
                ASSERT_EQ(w.read, g.read) << k.name << " round " << round << " room " << room;
                ASSERT_EQ(w.written, g.written) << k.name << " round " << round << " room " << room;
                // The counts are known to be equal here, so w.written is the right length for both
                // buffers. Output beyond it is not compared.
                ASSERT_EQ(0, std::memcmp(want.data(), got.data(), size_t(w.written))) << k.name << " round " << round;
            }
        }
    }
}

TEST(Utf8Kernels, DecodeFastMatchesTwin) {
    const auto kernels = DecodeKernels();
    if (kernels.empty()) GTEST_SKIP() << "no UTF-8 decoder kernel on this processor";
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    std::mt19937 rng(11);
    for (int round = 0; round < 600; ++round) {
        const auto text = MakeUtf8(rng, rng() % 70);
        // Terminated text, and counted text whose budget ends anywhere near the end: its first
        // avail bytes then end at the guard, without a terminator.
        const int32_t len = int32_t(text.size() - 1);
        // INT32_MAX leaves the terminator to end the text. The other values are byte budgets, and
        // those just below len cut the last character at different places.
        const int32_t avails[] = {INT32_MAX, len, len - 1, len - 2, len - 3, len / 2, 17, 3, 2, 0};
        for (int32_t avail : avails) {
            // Short text makes some budgets negative and others larger than the text. With len 2,
            // the entries -1, 17 and 3 are passed over.
            if (avail < 0 || (avail != INT32_MAX && avail > len)) continue;
            // The text is placed anew for each budget, so that its last allowed byte touches the
            // unreadable page. The terminator is copied along only when it has to end the text;
            // otherwise reading s[avail] crashes the test.
            const auto* s = static_cast<const uint8_t*>(
                page.Place(text.data(), avail == INT32_MAX ? text.size() : size_t(avail)));
            // The byte count is an upper bound for the units of well-formed text: one to three
            // bytes give one unit and four bytes give two.
            for (int32_t room : Rooms(text.size())) {
                std::vector<unichar> want(size_t(room) + 1), got(size_t(room) + 1);
                bool wantOverlong = false;
                const Utf8Progress w = orv::Utf8DecodeFast_Portable(s, avail, want.data(), room, &wantOverlong);
                for (const auto& k : kernels) {
                    // Reset before each call, so a flag raised by one kernel cannot hide that the
                    // next one failed to raise it.
                    bool gotOverlong = false;
                    const Utf8Progress g = k.fn(s, avail, got.data(), room, &gotOverlong);
                    ASSERT_EQ(w.read, g.read) << k.name << " round " << round << " room " << room << " avail " << avail;
                    ASSERT_EQ(w.written, g.written) << k.name << " round " << round << " room " << room;
                    ASSERT_EQ(wantOverlong, gotOverlong) << k.name << " round " << round;
                    ASSERT_EQ(0, std::memcmp(want.data(), got.data(), size_t(w.written) * 2)) << k.name << " round " << round;
                }
            }
        }
    }
}

// Long plain runs, so that the block paths take most of the text.
TEST(Utf8Kernels, PlainScriptsMatchTwin) {
    const auto enc = EncodeKernels();
    const auto dec = DecodeKernels();
    if (enc.empty() && dec.empty()) GTEST_SKIP() << "no UTF-8 kernel on this processor";
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    // Inclusive ranges whose characters take one, two, two and three bytes in UTF-8.
    const std::pair<uint32_t, uint32_t> scripts[] = {{0x20, 0x7E}, {0xC0, 0xFF}, {0x430, 0x44F}, {0x4E00, 0x9FA5}};
    std::mt19937 rng(3);
    for (const auto& [lo, hi] : scripts) {
        std::vector<unichar> text;
        // Each ninth unit is a space, so the scripts outside ASCII have runs of at most eight
        // letters and the kernels must cope with mixed blocks. The + 1 lets hi itself be drawn.
        for (int i = 0; i < 700; ++i) text.push_back(unichar(i % 9 == 0 ? 0x20 : lo + rng() % (hi - lo + 1)));
        text.push_back(0);
        std::vector<uint8_t> utf8(text.size() * 3 + 64), got(text.size() * 3 + 64);
        const auto* s = static_cast<const unichar*>(page.Place(text.data(), text.size() * 2));
        const Utf8Progress w = orv::Utf8EncodeFast_Portable(s, utf8.data(), int32_t(utf8.size()));
        // The twin must take all 700 units and stop before the terminator. Otherwise the
        // comparisons below would cover just part of the text.
        EXPECT_EQ(int32_t(text.size() - 1), w.read);
        for (const auto& k : enc) {
            const Utf8Progress g = k.fn(s, got.data(), int32_t(got.size()));
            ASSERT_EQ(w.read, g.read) << k.name << " " << lo;
            ASSERT_EQ(w.written, g.written) << k.name << " " << lo;
            ASSERT_EQ(0, std::memcmp(utf8.data(), got.data(), size_t(w.written))) << k.name << " " << lo;
        }
        // The twin's output becomes the decoder's input. It is cut to the bytes written and given
        // a terminator, because the decoders below run with an unlimited budget.
        utf8.resize(size_t(w.written));
        utf8.push_back(0);
        const auto* b = static_cast<const uint8_t*>(page.Place(utf8.data(), utf8.size()));
        std::vector<unichar> want(text.size() + 32), back(text.size() + 32);
        bool ov = false;
        const Utf8Progress wd = orv::Utf8DecodeFast_Portable(b, INT32_MAX, want.data(), int32_t(want.size()), &ov);
        // At least 684 of the 700 units must be decoded, so the fast path may leave a tail of up
        // to sixteen units but cannot pass by stopping early.
        EXPECT_GE(wd.written, int32_t(text.size()) - 17);
        for (const auto& k : dec) {
            bool gov = false;
            const Utf8Progress g = k.fn(b, INT32_MAX, back.data(), int32_t(back.size()), &gov);
            ASSERT_EQ(wd.read, g.read) << k.name << " " << lo;
            ASSERT_EQ(wd.written, g.written) << k.name << " " << lo;
            ASSERT_EQ(0, std::memcmp(want.data(), back.data(), size_t(wd.written) * 2)) << k.name << " " << lo;
        }
    }
}

// Rows of the kinds the engines meet: ASCII kept with a few or many holes, every unit mapped,
// and a scrambled row without ASCII, with holes or (as EBCDIC pages) mapping every unit.
struct Rows {
    // Indexed by a unit below 0x100. A 0 at any index but 0 is a hole, a unit without a byte.
    uint8_t enc[256];
    // Indexed by the byte, with the same meaning of 0. It is not the inverse of enc in the
    // scrambled kinds, which does no harm because the two directions are tested apart.
    uint16_t dec[256];
};

// Kinds 0, 1 and 2 are the identity with up to two, up to twelve and no holes. Kinds 3 and 4 are
// scrambled, with up to five holes and with none. Entry 0 stays 0 in each kind.
Rows MakeRows(int kind, std::mt19937& rng) {
    Rows r{};
    for (int i = 0; i < 256; ++i) {
        r.enc[i] = uint8_t(i);
        r.dec[i] = uint16_t(i);
    }
    if (kind >= 3) {
        // A shuffle of the entries 1 to 255. As j is at least 1, entry 0 keeps its 0 and no other
        // entry receives it, so a hole arises only where one is made below.
        for (int i = 255; i > 1; --i) {
            const int j = 1 + int(rng() % uint32_t(i));
            std::swap(r.enc[i], r.enc[j]);
        }
        // Gives units from 0x401 to 0x4FF, so that a decoded unit needs its high byte and a kernel
        // that merely widens bytes is caught.
        for (int i = 1; i < 256; ++i) r.dec[i] = uint16_t(0x400 + r.enc[i]);
    }
    const int holes = kind == 0 ? 2 : kind == 1 ? 12 : kind == 3 ? 5 : 0;
    for (int h = 0; h < holes; ++h) {
        // Kinds 0 and 1 get holes from 0x80 up, which leaves ASCII mapped to itself as their tests
        // declare. Kind 3 may lose any entry but 0. Positions can repeat, so the number of holes
        // is an upper limit.
        const int at = kind == 3 ? 1 + int(rng() % 255) : 0x80 + int(rng() % 0x80);
        r.enc[at] = 0;
        r.dec[at] = 0;
    }
    return r;
}

// The kernels of a row-0 run against the twin on the text at src (len units or bytes and its
// terminator), with every room of Rooms(len).
template <class Out, class Fn, class In, class Table>
testing::AssertionResult RunsMatch(const std::vector<Kernel<Fn>>& kernels, Fn twin, const In* src, size_t len,
                                   const Table& table, const std::string& what) {
    for (int32_t room : Rooms(len)) {
        std::vector<Out> want(size_t(room) + 1), got(size_t(room) + 1);
        const int32_t w = twin(src, want.data(), room, table);
        for (const auto& k : kernels) {
            const int32_t g = k.fn(src, got.data(), room, table);
            // One count serves for input taken and output written, as each unit gives one byte and
            // the reverse. The comparison of contents runs only when the counts agree, so w fits
            // both buffers.
            if (w != g || std::memcmp(want.data(), got.data(), size_t(w) * sizeof(Out)) != 0)
                return testing::AssertionFailure() << k.name << " " << what << " room " << room << ": took "
                                                   << g << ", the twin " << w;
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult EncodeRunsMatch(const std::vector<Kernel<Row0EncodeFn>>& enc, const unichar* su,
                                         size_t len, const orv::Row0Encoder& te, const std::string& what) {
    // The output type has to be named because no argument shows it. The cast gives the twin
    // exactly the pointer type the vector holds, as Fn is deduced from both.
    return RunsMatch<uint8_t>(enc, Row0EncodeFn(&orv::Row0EncodeRun_Portable), su, len, te, what);
}

testing::AssertionResult DecodeRunsMatch(const std::vector<Kernel<Row0DecodeFn>>& dec, const uint8_t* sb,
                                         size_t len, const orv::Row0Decoder& td, const std::string& what) {
    return RunsMatch<unichar>(dec, Row0DecodeFn(&orv::Row0DecodeRun_Portable), sb, len, td, what);
}

TEST(SbcsKernels, Row0RunsMatchTwin) {
    const auto enc = Row0EncodeKernels();
    const auto dec = Row0DecodeKernels();
    if (enc.empty() && dec.empty()) GTEST_SKIP() << "no single-byte kernel on this processor";
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    std::mt19937 rng(5);
    for (int kind = 0; kind < 5; ++kind) {
        const Rows rows = MakeRows(kind, rng);
        // The second member states that ASCII maps to itself. It must agree with the table, and
        // MakeRows keeps this for kinds 0 to 2.
        const orv::Row0Encoder te{rows.enc, kind < 3};
        const orv::Row0Decoder td{rows.dec, kind < 3};
        for (int round = 0; round < 600; ++round) {
            // Mostly ASCII, then Latin-1, the odd unit of another row, rarely a terminator.
            // Past the kernels' warm-up on the twin half of the time.
            const size_t len = round % 2 ? rng() % 100 : 250 + rng() % 300;
            std::vector<unichar> units;
            std::vector<uint8_t> bytes;
            // Every third round stays below 0x80, which gives long stretches of pure ASCII. The
            // others use all of row 0.
            const uint32_t spread = round % 3 == 0 ? 0x80 : 0x100;
            for (size_t i = 0; i < len; ++i) {
                uint32_t u = 1 + rng() % (spread - 1);
                if (rng() % 97 == 0) u = 0x100 + rng() % 0x300;
                if (rng() % 211 == 0) u = 0;
                units.push_back(unichar(u));
                // Keeps the low byte only: 0x141 becomes 0x41, while 0x200 becomes 0 and so ends
                // the byte text early.
                bytes.push_back(uint8_t(u));
            }
            units.push_back(0);
            bytes.push_back(0);
            const auto* su = static_cast<const unichar*>(page.Place(units.data(), units.size() * 2));
            ASSERT_TRUE(EncodeRunsMatch(enc, su, len, te, "kind " + std::to_string(kind) + " round " + std::to_string(round)));
            const auto* sb = static_cast<const uint8_t*>(page.Place(bytes.data(), bytes.size()));
            ASSERT_TRUE(DecodeRunsMatch(dec, sb, len, td, "kind " + std::to_string(kind) + " round " + std::to_string(round)));
        }
    }
}

// Bytes as text in one code page uses them: most from a few rows of sixteen (a script's letters,
// the space's row), now and then any byte, rarely a terminator.
std::vector<uint8_t> TextLikeBytes(size_t len, std::mt19937& rng) {
    uint8_t rows[9];
    // One to nine rows are drawn and may repeat, so some texts stay within a single row of
    // sixteen.
    const int nrows = 1 + int(rng() % 9);
    for (int i = 0; i < nrows; ++i) rows[i] = uint8_t(rng() % 16);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < len; ++i) {
        // The row is the high half of the byte: row 0xE with low half 5 gives 0xE5. One byte in 64
        // ignores the rows.
        uint32_t b = rng() % 64 == 0 ? rng() % 256 : uint32_t(rows[rng() % nrows]) << 4 | (rng() % 16);
        // Row 0 would give a zero for one in sixteen of its bytes and end most such texts early. A
        // zero is therefore drawn again and stays zero in a third of the cases.
        if (b == 0 || rng() % 509 == 0) b = rng() % 3 == 0 ? 0 : 1 + rng() % 255;
        bytes.push_back(uint8_t(b));
    }
    bytes.push_back(0);
    return bytes;
}

// Every shipped table that the table-driven single-byte encoder or decoder reads, its row 0
// through each kernel and the twin: text-like and random bytes (or those bytes as units, now and
// then one of another row) ending at an unreadable page, every room near the end.
TEST(SbcsKernels, ShippedTablesMatchTwin) {
    const auto enc = Row0EncodeKernels();
    const auto dec = Row0DecodeKernels();
    if (enc.empty() && dec.empty()) GTEST_SKIP() << "no single-byte kernel on this processor";
    orvtest::ScopedEnv env("ORVTEST", ORV_DATA_DIR "/");
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    std::mt19937 rng(11);
    // Tables that fail to load are skipped without an error, so these counts are what keeps the
    // test from passing with little or nothing compared.
    int tables = 0, encoders = 0;
    for (const auto& file : std::filesystem::directory_iterator(ORV_DATA_DIR "/charsets/unicode")) {
        if (file.path().extension() != ".uct") continue;
        const std::u16string name = orvtest::Widen(file.path().stem().string());
        I18nRequest req = {1, 0, 0};
        UniconvHandle* h = nullptr;
        if (uniconv_HandleGetU(-2, &req, nullptr, orvtest::U(name), &h) != ORV_OK) continue;
        const auto* t = static_cast<const orv::ConvTable*>(static_cast<const orv::CacheEntry*>(h->tableEntry)->object);
        // A handle may be served by another engine or have no row 0 for this direction. Such a
        // table is passed over, as these kernels do not apply to it.
        if (h->toS == &orv::Engine_SbcsToS && t->toSRow0 && !enc.empty()) {
            ++encoders;
            const orv::Row0Encoder te{t->toSRow0, (t->row0Flags & orv::kRow0ToSAscii) != 0};
            for (int round = 0; round < 24; ++round) {
                const size_t len = round % 4 == 0 ? rng() % 300 : 250 + rng() % 700;
                const std::vector<uint8_t> bytes = TextLikeBytes(len, rng);
                std::vector<unichar> units(bytes.begin(), bytes.end());
                // In rounds 5, 11, 17 and 23 one unit moves to 0x100 to 0xFFFF, where the run
                // should meet a unit outside row 0. The test of len avoids a remainder by zero,
                // and the terminator at index len stays in place.
                if (round % 6 == 5 && len) units[rng() % len] = unichar(0x100 + rng() % 0xFF00);
                const auto* su = static_cast<const unichar*>(page.Place(units.data(), units.size() * 2));
                ASSERT_TRUE(EncodeRunsMatch(enc, su, len, te, file.path().stem().string() + " round " + std::to_string(round)));
            }
        }
        if (h->fromS == &orv::Engine_SbcsFromS && t->fromSRow0 && !dec.empty()) {
            ++tables;
            const orv::Row0Decoder td{t->fromSRow0, (t->row0Flags & orv::kRow0FromSAscii) != 0};
            for (int round = 0; round < 24; ++round) {
                const size_t len = round % 4 == 0 ? rng() % 300 : 250 + rng() % 700;
                std::vector<uint8_t> bytes = TextLikeBytes(len, rng);
                if (round % 6 == 5)
                    for (size_t i = 0; i < len; ++i) bytes[i] = uint8_t(1 + rng() % 255);
                const auto* sb = static_cast<const uint8_t*>(page.Place(bytes.data(), bytes.size()));
                ASSERT_TRUE(DecodeRunsMatch(dec, sb, len, td, file.path().stem().string() + " round " + std::to_string(round)));
            }
        }
        // Freed last, because te and td point into the table that the handle refers to.
        uniconv_HandleFree(h);
    }
    // A direction without kernels leaves its count at 0, so the minimum is asked for only where
    // there was something to run.
    if (!dec.empty()) EXPECT_GT(tables, 20);
    if (!enc.empty()) EXPECT_GT(encoders, 20);
}

}  // namespace
