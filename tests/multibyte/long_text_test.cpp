// Long mixed texts through the double-byte engines, where their block loops run: the whole text
// against its characters converted one at a time, every destination size, and sources whose
// terminator is the last byte before an unreadable page.
#include "guarded_page.h"
#include "mbtest.h"

namespace {

using mbtest::Conv;
using mbtest::Decode;
using mbtest::Encode;
using orvtest::GuardedPage;
using orvtest::U;

struct Record {
    int32_t id;
    const char16_t* pool;  // characters the text is made of, besides ASCII
};

// Shift-JIS, EUC-JP (half-width katakana through SS2, outside the fast loops), CP932 (0x5C and
// 0x7E through the table, the user-defined area by arithmetic), Big5 and GB18030 (four-byte codes
// of BMP units and of supplementary characters, given here as surrogate pairs).
const Record kRecords[] = {
    {6, u"\u3042\u3044\u30A2\u30F3\u65E5\u672C\u8A9E\u6F22\u5B57\u6771\u4EAC\uFF71\uFF9F\u00A7"},
    {7, u"\u3042\u3044\u30A2\u30F3\u65E5\u672C\u8A9E\u6F22\u5B57\u6771\u4EAC\uFF71\uFF9F\u00A7"},
    {932, u"\u3042\u30A2\u65E5\u672C\u8A9E\u6F22\u5B57\uFF71\\~\uE000\uE3A0\u2252\u2160"},
    {950, u"\u4E2D\u6587\u5B57\u9AD4\u6E2C\u8A66\u81FA\u7063\u96FB\u8166\u8CC7\u6599\u3000\u00A7"},
    {48, u"\u4E2D\u6587\u5B57\u6C49\u8BED\u3400\u4DB5\u00A5\u20AC\uFFFD\U00020000\U0002A6D6\U00010400\u00E9"},
};

// The pool's characters, a surrogate pair as one.
std::vector<std::u16string> Characters(const char16_t* pool) {
    std::vector<std::u16string> chars;
    for (const char16_t* c = pool; *c; ++c) {
        bool pair = (*c & 0xFC00) == 0xD800 && (c[1] & 0xFC00) == 0xDC00;
        chars.emplace_back(c, pair ? 2 : 1);
        c += pair;
    }
    return chars;
}

// About 400 units: words of 1..7 pool characters between ASCII runs of 1..9 (a fixed sequence).
std::u16string MixedText(const char16_t* pool) {
    std::vector<std::u16string> p = Characters(pool);
    std::u16string text;
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    while (text.size() < 400) {
        for (uint32_t i = 0, n = 1 + next(7); i < n; ++i) text += p[next(uint32_t(p.size()))];
        for (uint32_t i = 0, n = 1 + next(9); i < n; ++i) text += char16_t(u' ' + next(0x5C) + (i & 1));
    }
    return text;
}

// The text's bytes and each character's bytes, one conversion per character.
struct Encoded {
    std::string bytes;
    std::vector<size_t> ends;   // bytes after each character
    std::vector<size_t> units;  // units after each character
    // Bytes and units of the first n characters.
    size_t BytesOf(size_t n) const { return n ? ends[n - 1] : 0; }
    size_t UnitsOf(size_t n) const { return n ? units[n - 1] : 0; }
};

Encoded EncodeEach(UniconvHandle* h, const std::u16string& text) {
    Encoded e;
    for (size_t i = 0; i < text.size();) {
        bool pair = (text[i] & 0xFC00) == 0xD800 && i + 1 < text.size();
        std::u16string c = text.substr(i, pair ? 2 : 1);
        auto o = Encode(h, c);
        EXPECT_EQ(o.rc, ORV_OK) << std::hex << int(c[0]);
        e.bytes += o.bytes;
        i += c.size();
        e.ends.push_back(e.bytes.size());
        e.units.push_back(i);
    }
    return e;
}

TEST(LongTexts, WholeTextAsItsCharactersAtEveryDestinationSize) {
    for (const Record& r : kRecords) {
        SCOPED_TRACE(r.id);
        Conv h(r.id);
        ASSERT_EQ(h.rc(), ORV_OK);
        std::u16string text = MixedText(r.pool);
        Encoded e = EncodeEach(h.get(), text);
        const int32_t full = int32_t(e.bytes.size());
        for (int32_t size = 1; size <= full + 2; ++size) {
            auto o = Encode(h.get(), text, size);
            // The longest run of whole characters that fits in size - 1 bytes.
            size_t chars = 0;
            while (chars < e.ends.size() && e.ends[chars] <= size_t(size - 1)) ++chars;
            ASSERT_EQ(o.rc, chars == e.ends.size() ? ORV_OK : ORV_E_CONV_TOO_SMALL) << size;
            ASSERT_EQ(o.bytes, e.bytes.substr(0, e.BytesOf(chars))) << size;
            ASSERT_EQ(o.stop, ptrdiff_t(e.UnitsOf(chars))) << size;
        }
        // The decoder writes whole characters: a pair needs room for both its units.
        for (int32_t size = 1; size <= int32_t(text.size()) + 2; ++size) {
            auto o = Decode(h.get(), e.bytes, size);
            size_t chars = 0;
            while (chars < e.units.size() && e.units[chars] <= size_t(size - 1)) ++chars;
            ASSERT_EQ(o.rc, chars == e.units.size() ? ORV_OK : ORV_E_CONV_TOO_SMALL) << size;
            ASSERT_EQ(o.units, text.substr(0, e.UnitsOf(chars))) << size;
            ASSERT_EQ(o.stop, ptrdiff_t(e.BytesOf(chars))) << size;
        }
    }
}

// Nothing is written past the terminator, even where whole blocks would fit.
TEST(LongTexts, NothingWrittenPastTheTerminator) {
    for (const Record& r : kRecords) {
        SCOPED_TRACE(r.id);
        Conv h(r.id);
        std::u16string text = MixedText(r.pool);
        Encoded e = EncodeEach(h.get(), text);
        std::vector<uint8_t> bytes(e.bytes.size() + 64, 0xEE);
        int32_t written = 0;
        ASSERT_EQ(uniconv_unistrToS(h.get(), bytes.data(), int32_t(bytes.size()), U(text), &written), ORV_OK);
        ASSERT_EQ(written, int32_t(e.bytes.size()) + 1);
        for (size_t k = size_t(written); k < bytes.size(); ++k) ASSERT_EQ(bytes[k], 0xEE) << k;
        std::vector<unichar> units(text.size() + 64, 0x7777);
        const auto* src = reinterpret_cast<const uint8_t*>(e.bytes.c_str());
        ASSERT_EQ(uniconv_unistrFromS(h.get(), units.data(), int32_t(units.size()), src, &written), ORV_OK);
        ASSERT_EQ(written, int32_t(text.size()) + 1);
        for (size_t k = size_t(written); k < units.size(); ++k) ASSERT_EQ(units[k], 0x7777) << k;
    }
}

// Copies of the Shift-JIS and CP932 tables whose ToS row 0 sends 'A' to the fullwidth A: the
// double-byte and CP932 encoders still write their direct units as themselves, long texts too.
TEST(LongTexts, DirectUnitsBypassTheTable) {
    orvtest::TempDir dir;
    std::u16string dirU = orvtest::Widen(dir.path());
    std::u16string text = MixedText(kRecords[0].pool) + u"A";
    for (auto [id, name] : {std::pair{6, "sjis"}, std::pair{932, "cp932"}}) {
        SCOPED_TRACE(name);
        auto b = orvtest::ReadFileBytes(std::string(ORV_DATA_DIR "/charsets/unicode/") + name + ".uct");
        ASSERT_GT(b.size(), 2176u);
        auto be32 = [&](size_t at) {
            return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
        };
        size_t seg = be32(84) + be32(1152);  // the ToS pool, then row 0 in it
        uint32_t first = uint32_t(b[seg]) << 8 | b[seg + 1];
        ASSERT_LE(first, 0x41u);
        size_t at = seg + 4 + 2 * (0x41 - first);
        ASSERT_EQ(b[at + 1], 0x41);
        b[at] = 0x82;
        b[at + 1] = 0x60;
        orvtest::WriteFileBytes(dir.file(std::string(name) + ".uct"), b);

        Conv shipped(id);
        Encoded e = EncodeEach(shipped.get(), text);
        I18nRequest req = {1, 0, 2};
        UniconvHandle* h = nullptr;
        ASSERT_EQ(uniconv_HandleGetU(id, &req, U(dirU), nullptr, &h), ORV_OK);
        auto one = Encode(h, u"A");
        EXPECT_EQ(one.bytes, "A");
        auto o = Encode(h, text, int32_t(e.bytes.size()) + 1);
        EXPECT_EQ(o.rc, ORV_OK);
        EXPECT_EQ(o.bytes, e.bytes);
        uniconv_HandleFree(h);
    }
    EXPECT_EQ(uniconv_CvtCacheClear(), ORV_OK);
}

// Wide loads near a page's end must neither fault nor lose their place; each suffix of the text
// moves where the blocks fall against the end.
TEST(LongTexts, SourcesEndingAtAnUnreadablePage) {
    GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (const Record& r : kRecords) {
        SCOPED_TRACE(r.id);
        Conv h(r.id);
        std::u16string text = MixedText(r.pool);
        text.resize((text[119] & 0xFC00) == 0xD800 ? 119 : 120);  // whole characters
        Encoded e = EncodeEach(h.get(), text);
        for (size_t skip = 0; skip < 40; ++skip) {
            std::u16string part = text.substr(e.UnitsOf(skip));
            std::vector<unichar> units(part.begin(), part.end());
            units.push_back(0);
            auto* usrc = static_cast<const unichar*>(page.Place(units.data(), units.size() * 2));
            std::vector<uint8_t> bytes(e.bytes.size() + 8);
            int32_t written = 0;
            ASSERT_EQ(uniconv_unistrToS(h.get(), bytes.data(), int32_t(bytes.size()), usrc, &written), ORV_OK) << skip;
            size_t from = e.BytesOf(skip);
            ASSERT_EQ(std::string(reinterpret_cast<char*>(bytes.data()), size_t(written - 1)), e.bytes.substr(from)) << skip;

            std::string enc = e.bytes.substr(from);
            auto* bsrc = static_cast<const uint8_t*>(page.Place(enc.c_str(), enc.size() + 1));
            std::vector<unichar> back(part.size() + 8);
            ASSERT_EQ(uniconv_unistrFromS(h.get(), back.data(), int32_t(back.size()), bsrc, &written), ORV_OK) << skip;
            ASSERT_EQ(std::u16string(back.begin(), back.begin() + (written - 1)), part) << skip;
        }
    }
}

}  // namespace
