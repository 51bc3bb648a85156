// Every one- and two-byte code and every BMP unit of the shipped multibyte tables, both ways,
// against Python's codecs; the differences each table keeps on purpose are listed per case.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "mbtest.h"

#ifdef ORV_HAVE_ICU
#include <unicode/ucnv.h>
#endif

namespace {

using mbtest::Conv;
using mbtest::Decode;
using mbtest::Encode;
using mbtest::Hex;

struct Peer {
    std::map<uint32_t, int32_t> dec;      // code -> unit, -1 unmapped
    std::map<uint32_t, std::string> enc;  // unit -> bytes, "" unmapped
    std::map<uint32_t, int32_t> four;     // gb18030 four-byte code -> code point, -1 unmapped
};

// Runs the peer script once per codec and lead set.
const Peer& LoadPeer(const std::string& codec, const std::string& leads) {
    static std::map<std::string, Peer> cache;
    std::string key = codec + "/" + leads;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    static orvtest::TempDir dir;
    std::string out = dir.path() + "/" + codec + "_" + std::to_string(cache.size()) + ".txt";
    std::string cmd = "python3 " ORV_SOURCE_DIR "/tests/multibyte/peer_codec.py " + codec + " " + leads + " " + out;
    Peer& p = cache[key];
    if (std::system(cmd.c_str()) != 0) return p;
    std::ifstream f(out);
    std::string kind, a, b;
    while (f >> kind >> a >> b) {
        uint32_t k = uint32_t(std::stoul(a, nullptr, 16));
        if (kind == "d" || kind == "f") {
            (kind == "d" ? p.dec : p.four)[k] = b == "-" ? -1 : int32_t(std::stoul(b, nullptr, 16));
        } else {
            std::string bytes;
            if (b != "-")
                for (size_t i = 0; i + 1 < b.size(); i += 2) bytes += char(std::stoul(b.substr(i, 2), nullptr, 16));
            p.enc[k] = bytes;
        }
    }
    return p;
}

std::string CodeBytes(uint32_t code) {
    return code > 0xFF ? std::string{char(code >> 8), char(code & 0xFF)} : std::string(1, char(code));
}

// A difference kept on purpose: decoding code (unit < 0: the peer's view) or encoding unit.
using DecodeSkip = std::function<bool(uint32_t code, const Peer&)>;
using EncodeSkip = std::function<bool(uint32_t unit, const std::string& ours, const Peer&)>;

struct Case {
    const char* label;
    int32_t id;
    const char* codec;
    const char* leads;
    DecodeSkip skipDecode;
    EncodeSkip skipEncode;
};

bool InUdaGbk(uint32_t c) {
    uint32_t l = c >> 8, t = c & 0xFF;
    return ((l >= 0xAA && l <= 0xAF) || (l >= 0xF8 && l <= 0xFE)) ? t >= 0xA1 && t <= 0xFE
           : (l >= 0xA1 && l <= 0xA7)                             ? t >= 0x40 && t <= 0xA0 && t != 0x7F
                                                                  : false;
}
bool InUdaBig5(uint32_t c) {
    uint32_t l = c >> 8, t = c & 0xFF;
    bool trail = (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE);
    if (!trail) return false;
    return (l >= 0xFA && l <= 0xFE) || (l >= 0x8E && l <= 0xA0) || (l >= 0x81 && l <= 0x8D) ||
           (l == 0xC6 && t >= 0xA1) || l == 0xC7 || l == 0xC8;
}
// The variants that prefer the IBM extension codes: another code of the same character.
bool IbmExtensionTwin(uint32_t unit, const std::string& ours, const Peer& p) {
    if (ours.size() != 2) return false;
    uint32_t code = uint8_t(ours[0]) << 8 | uint8_t(ours[1]);
    auto it = p.dec.find(code);
    return code >= 0xFA40 && code <= 0xFC4B && it != p.dec.end() && it->second == int32_t(unit);
}
bool JisRoman(uint32_t code) { return code == 0x5C || code == 0x7E; }
// The user-defined area of the CP932 decoders is the numeric range F040..F9FC, whatever the
// trail byte: codes with a trail outside 40..7E, 80..FC decode there too.
bool Cp932UdcAlias(uint32_t code) {
    uint32_t t = code & 0xFF;
    return code >= 0xF040 && code <= 0xF9FC && (t < 0x40 || t == 0x7F || t > 0xFC);
}
// The EUC-JP decoders test neither the trail byte of a pair nor the byte after SS2 (which is
// looked up alone in row 0), and DEL is malformed.
bool EucJpLenient(uint32_t code) {
    uint32_t l = code >> 8, t = code & 0xFF;
    if (code == 0x7F) return true;
    if (l == 0x8E) return t < 0xA1 || t > 0xDF;
    return l >= 0xA1 && (t < 0xA1 || t == 0xFF);
}
bool JisRomanUnit(uint32_t u) { return u == 0x5C || u == 0x7E || u == 0xA5 || u == 0x203E; }

const Case kCases[] = {
    {"sjis", 6, "shift_jis", "81-9F,E0-FC", nullptr, nullptr},
    // JIS X 0212 (0x8F) is never mapped, so the peer's three-byte codes are unconvertible here;
    // U+007F has a one-byte Shift-JIS code that has no EUC-JP form in this engine; the peer's
    // one-way U+00A5 -> 5C and U+203E -> 7E are not in the Shift-JIS table.
    {"euc-jp", 7, "euc_jp", "A1-FE,8E", [](uint32_t c, const Peer&) { return EucJpLenient(c); },
     [](uint32_t u, const std::string& ours, const Peer& p) {
         return ours.empty() && (u == 0x7F || u == 0xA5 || u == 0x203E || p.enc.at(u).size() == 3);
     }},
    {"euc-jp without SS2", 8, "euc_jp", "A1-FE,8E", [](uint32_t c, const Peer&) { return c >> 8 == 0x8E || EucJpLenient(c); },
     [](uint32_t u, const std::string& ours, const Peer& p) {
         return ours.empty() && (u == 0x7F || u == 0xA5 || u == 0x203E || p.enc.at(u).size() == 3 ||
                                 (u >= 0xFF61 && u <= 0xFF9F));
     }},
    {"cp932", 932, "cp932", "81-9F,E0-FC", [](uint32_t c, const Peer&) { return Cp932UdcAlias(c); }, nullptr},
    {"cp932ms", 11, "cp932", "81-9F,E0-FC", [](uint32_t c, const Peer&) { return Cp932UdcAlias(c); },
     [](uint32_t u, const std::string& ours, const Peer&) {
         return (u == 0xA5 && ours == "\x5C") || (u == 0x203E && ours == "\x7E");
     }},
    {"cp932ms2", 50, "cp932", "81-9F,E0-FC", [](uint32_t c, const Peer&) { return Cp932UdcAlias(c); },
     IbmExtensionTwin},
    {"cp932ms3", 55, "cp932", "81-9F,E0-FC", [](uint32_t c, const Peer&) { return JisRoman(c) || Cp932UdcAlias(c); },
     [](uint32_t u, const std::string& ours, const Peer& p) { return JisRomanUnit(u) || IbmExtensionTwin(u, ours, p); }},
    {"eucgb", 10, "gb2312", "81-FE", nullptr, nullptr},
    {"cp936", 936, "gbk", "81-FE", nullptr, nullptr},
    // The user-defined areas are checked against gb18030 below.
    {"cp936pua", 52, "gbk", "81-FE", [](uint32_t c, const Peer&) { return InUdaGbk(c); },
     [](uint32_t u, const std::string&, const Peer&) { return u >= 0xE000 && u <= 0xE765; }},
    {"gb18030", 48, "gb18030", "81-FE", nullptr, nullptr},
    {"cp949", 949, "cp949", "81-FE", nullptr, nullptr},
    // The peer composes Hangul outside KS X 1001 as eight-byte sequences.
    {"eucksc", 36, "euc_kr", "81-FE", nullptr,
     [](uint32_t u, const std::string& ours, const Peer& p) { return ours.empty() && p.enc.at(u).size() == 8; }},
    {"cp950", 950, "cp950", "81-FE", nullptr, nullptr},
    // The user-defined areas are checked against ICU below; C6A1..C7FC decode to them here.
    {"cp950pua", 53, "cp950", "81-FE", [](uint32_t c, const Peer&) { return InUdaBig5(c); },
     [](uint32_t u, const std::string&, const Peer&) { return u >= 0xE000 && u <= 0xF848; }},
    {"big5hk", 47, "big5hkscs", "81-FE", nullptr, nullptr},
};

class CodecPeer : public ::testing::TestWithParam<Case> {};

TEST_P(CodecPeer, EveryCodeAndUnitBothWays) {
    const Case& c = GetParam();
    const Peer& peer = LoadPeer(c.codec, c.leads);
    ASSERT_GT(peer.enc.size(), 60000u) << "python3 peer for " << c.codec << " did not run";
    Conv h(c.id);
    ASSERT_EQ(ORV_OK, h.rc());
    int bad = 0;
    std::ostringstream msg;
    auto report = [&](const std::string& what) {
        if (++bad <= 20) msg << what << "\n";
    };
    for (const auto& [code, unit] : peer.dec) {
        if (c.skipDecode && c.skipDecode(code, peer)) continue;
        auto o = Decode(h.get(), CodeBytes(code));
        bool ours = o.rc == ORV_OK && o.units.size() == 1;
        if (ours != (unit >= 0) || (ours && o.units[0] != char16_t(unit))) {
            char line[96];
            std::snprintf(line, sizeof line, "decode %04X: peer %04X, ours rc %d unit %04X", code, unit, o.rc,
                          o.units.empty() ? 0 : unsigned(o.units[0]));
            report(line);
        }
    }
    for (const auto& [unit, bytes] : peer.enc) {
        if (unit >= 0xFFFE && c.id != 48) continue;  // malformed in these encoders
        auto o = Encode(h.get(), std::u16string(1, char16_t(unit)));
        std::string ours = o.rc == ORV_OK ? o.bytes : "";
        if (ours != bytes && !(c.skipEncode && c.skipEncode(unit, ours, peer))) {
            char line[96];
            std::snprintf(line, sizeof line, "encode U+%04X: peer %s, ours rc %d %s", unit, Hex(bytes).c_str(), o.rc,
                          Hex(o.bytes).c_str());
            report(line);
        }
    }
    EXPECT_EQ(0, bad) << c.label << ":\n" << msg.str();
}

INSTANTIATE_TEST_SUITE_P(Tables, CodecPeer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             std::string n;
                             for (const char* p = i.param.label; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return n;
                         });

// The four-byte codes: every BMP range code, the supplementary planes in steps, and the codes
// just past the ranges and past U+10FFFF (unconvertible).
TEST(Gb18030Peer, FourByteCodes) {
    const Peer& peer = LoadPeer("gb18030", "81-FE");
    ASSERT_GT(peer.four.size(), 40000u);
    Conv h(48);
    ASSERT_EQ(ORV_OK, h.rc());
    int bad = 0;
    for (const auto& [code, cp] : peer.four) {
        std::string bytes{char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
        auto o = Decode(h.get(), bytes);
        std::u16string want;
        if (cp >= 0x10000) {
            want = {char16_t(0xD800 + ((cp - 0x10000) >> 10)), char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))};
        } else if (cp >= 0) {
            want = std::u16string(1, char16_t(cp));
        }
        bool ok = cp >= 0 ? o.rc == ORV_OK && o.units == want : o.rc == ORV_E_CONV_SUBSTITUTED && o.units == u"\uFFFD";
        if (!ok && ++bad <= 10) ADD_FAILURE() << "decode " << std::hex << code << " rc " << std::dec << o.rc;
        if (cp < 0x10000) continue;
        auto e = Encode(h.get(), want);  // the supplementary direction back
        if (!(e.rc == ORV_OK && e.bytes == bytes) && ++bad <= 10) ADD_FAILURE() << "encode U+" << std::hex << cp;
    }
    EXPECT_EQ(0, bad);
}

// Record 49 reads EUC-JP through the CP932 variant table: every JIS X 0208 pair decodes as
// Python's cp932 decodes the Shift-JIS code of the same row and cell.
TEST(EucJpPeer, Record49DecodesLikeCp932) {
    const Peer& peer = LoadPeer("cp932", "81-9F,E0-FC");
    Conv h(49);
    ASSERT_EQ(ORV_OK, h.rc());
    int bad = 0;
    for (uint32_t row = 1; row <= 94; ++row) {
        for (uint32_t cell = 1; cell <= 94; ++cell) {
            uint32_t s1 = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
            uint32_t s2 = row % 2 ? cell + 0x3F + (cell >= 64 ? 1 : 0) : cell + 0x9E;
            int32_t want = peer.dec.at(s1 << 8 | s2);  // -1 where cp932 has no character
            auto o = Decode(h.get(), std::string{char(0xA0 + row), char(0xA0 + cell)});
            bool ok = want >= 0 ? o.rc == ORV_OK && o.units == std::u16string(1, char16_t(want))
                                : o.rc == ORV_E_CONV_SUBSTITUTED;
            if (!ok && ++bad <= 10) ADD_FAILURE() << "row " << row << " cell " << cell << " rc " << o.rc;
        }
    }
    EXPECT_EQ(0, bad);
}

// The user-defined areas of the PUA variants, against the peers that map them.
TEST(PuaPeer, Cp936PuaAgainstGb18030) {
    const Peer& peer = LoadPeer("gb18030", "81-FE");
    Conv h(52);
    ASSERT_EQ(ORV_OK, h.rc());
    int n = 0;
    for (const auto& [code, unit] : peer.dec) {
        if (!InUdaGbk(code)) continue;
        ++n;
        auto o = Decode(h.get(), CodeBytes(code));
        EXPECT_TRUE(o.rc == ORV_OK && o.units == std::u16string(1, char16_t(unit))) << std::hex << code;
        auto e = Encode(h.get(), std::u16string(1, char16_t(unit)));
        EXPECT_EQ(Hex(CodeBytes(code)), Hex(e.bytes)) << std::hex << unit;
    }
    EXPECT_EQ(1894, n);
}

#ifdef ORV_HAVE_ICU
TEST(PuaPeer, Cp950PuaAgainstIcuWindows950) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* icu = ucnv_open("windows-950-2000", &err);
    ASSERT_TRUE(U_SUCCESS(err));
    Conv h(53);
    ASSERT_EQ(ORV_OK, h.rc());
    int n = 0;
    for (uint32_t code = 0x8140; code <= 0xFEFE; ++code) {
        if (!InUdaBig5(code)) continue;
        ++n;
        std::string bytes = CodeBytes(code);
        UChar u[4];
        err = U_ZERO_ERROR;
        int32_t len = ucnv_toUChars(icu, u, 4, bytes.data(), 2, &err);
        ASSERT_TRUE(U_SUCCESS(err) && len == 1) << std::hex << code;
        auto o = Decode(h.get(), bytes);
        EXPECT_TRUE(o.rc == ORV_OK && o.units == std::u16string(1, char16_t(u[0]))) << std::hex << code;
        auto e = Encode(h.get(), std::u16string(1, char16_t(u[0])));
        EXPECT_EQ(Hex(bytes), Hex(e.bytes)) << std::hex << code;
    }
    EXPECT_EQ(6217, n);
    ucnv_close(icu);
}
#endif

}  // namespace
