// The host double-byte and mixed tables and EUC-TW against glibc iconv: every single byte, every
// double-byte code (inside a shift pair for the mixed records) and every BMP unit, both ways.
#include <cstdio>
#include <sstream>

#include "mbtest.h"

namespace {

using mbtest::Be;
using mbtest::Conv;
using mbtest::Decode;
using mbtest::Encode;
using mbtest::FromBe;
using mbtest::Hex;
using mbtest::Iconv;

class Mismatches {
public:
    void Add(const char* what, uint32_t code, const std::string& peer, int32_t rc, const std::string& ours) {
        if (++count_ <= 400) msg_ << what << " " << std::hex << code << ": peer " << Hex(peer) << ", ours rc " << std::dec << rc << " " << Hex(ours) << "\n";
    }
    int count() const { return count_; }
    std::string text() const { return msg_.str(); }

private:
    int count_ = 0;
    std::ostringstream msg_;
};

std::string Utf16Bytes(const std::u16string& u) {
    std::string r;
    for (char16_t c : u) r += Be(c);
    return r;
}

bool Surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// The numeric user-defined range 6941..7FFE decodes by arithmetic whatever the trail byte, so
// its codes with trail 0x40 decode too (the peer has no character there).
bool HostUdcAlias(uint32_t code) { return code >= 0x6941 && code <= 0x7FFE && (code & 0xFF) < 0x41; }

struct HostCase {
    int32_t id;
    const char* peer;
    bool mixed;
    const char* sbcsPeer;  // peer of the single-byte half when it is not the mixed peer's
    uint32_t overline;     // the single byte that is U+00AF here and U+203E in the peer, or 0
};

const HostCase kHostCases[] = {
    {930, "IBM930", true, nullptr, 0xA1}, {939, "IBM939", true, nullptr, 0xA0},
    {933, "IBM933", true, nullptr, 0},    {935, "IBM935", true, nullptr, 0},
    {937, "IBM937", true, "IBM037", 0},   {300, "IBM930", false, nullptr, 0},
    {834, "IBM933", false, nullptr, 0},   {835, "IBM937", false, nullptr, 0},
    {837, "IBM935", false, nullptr, 0},
};

class HostPeer : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostPeer, EveryCodeAndUnitBothWays) {
    const HostCase& c = GetParam();
    Iconv dec("UTF-16BE", c.peer), enc(c.peer, "UTF-16BE");
    Iconv sdec("UTF-16BE", c.sbcsPeer ? c.sbcsPeer : c.peer), senc(c.sbcsPeer ? c.sbcsPeer : c.peer, "UTF-16BE");
    // A host without this iconv converter (no gconv modules) has nothing to compare with.
    if (!(dec.ok() && enc.ok() && sdec.ok() && senc.ok()))
        GTEST_SKIP() << "iconv has no converter for " << c.peer << " here";
    Conv h(c.id);
    ASSERT_EQ(ORV_OK, h.rc());
    Mismatches bad;
    auto checkDecode = [&](uint32_t code, const std::string& ours, const std::string& theirs) {
        if (HostUdcAlias(code)) return;
        std::string peer;
        bool peerOk = (code <= 0xFF ? sdec : dec)(theirs, &peer) && peer.size() == 2;
        if (code == c.overline) peer = std::string("\x00\xAF", 2);
        auto o = Decode(h.get(), ours);
        std::string got = Utf16Bytes(o.units);
        if (peerOk != (o.rc == ORV_OK) || (peerOk && got != peer)) bad.Add("decode", code, peer, o.rc, got);
    };
    if (c.mixed) {
        for (uint32_t b = 1; b <= 0xFF; ++b)
            if (b != 0x0E && b != 0x0F) checkDecode(b, std::string(1, char(b)), std::string(1, char(b)));
    }
    for (uint32_t hi = 0x40; hi <= 0xFE; ++hi) {
        for (uint32_t lo = 0x40; lo <= 0xFE; ++lo) {
            std::string pair{char(hi), char(lo)};
            std::string shifted = "\x0E" + pair + "\x0F";
            checkDecode(hi << 8 | lo, c.mixed ? shifted : pair, shifted);
        }
    }
    for (uint32_t u = 1; u < 0xFFFE; ++u) {
        if (Surrogate(u)) continue;
        std::string peer;
        bool peerOk = (c.sbcsPeer && u <= 0xFF ? senc : enc)(Be(char16_t(u)), &peer);
        if (peer == "\x3F" && u != 0x1A) peerOk = false;  // the peer's substitute, not a mapping
        if (c.overline && (u == 0xAF || u == 0x203E)) {
            if (u == 0xAF) peer = std::string(1, char(c.overline));
            peerOk = u == 0xAF;
        }
        if (!c.mixed) {  // only the double-byte half of the peer's answer
            peerOk = peerOk && peer.size() == 4 && peer[0] == 0x0E;
            peer = peerOk ? peer.substr(1, 2) : "";
        }
        auto o = Encode(h.get(), std::u16string(1, char16_t(u)));
        // The shift controls are never data; where the peer folds a character onto another
        // character's single byte (backslash, tilde), our byte must decode back to it there.
        if (c.mixed && (u == 0x0E || u == 0x0F)) {
            peerOk = false;
        } else if (peerOk && o.rc == ORV_OK && o.bytes.size() == 1 && peer.size() == 1) {
            std::string back;
            if (sdec(o.bytes, &back) && back == Be(char16_t(u))) peer = o.bytes;
        }
        // cp300 is built from IBM930: IBM939's extra one-way U+FFE4 is not in it.
        if (c.id == 939 && u == 0xFFE4) continue;
        if (peerOk != (o.rc == ORV_OK) || (peerOk && o.bytes != peer)) bad.Add("encode U+", u, peer, o.rc, o.bytes);
    }
    EXPECT_EQ(0, bad.count()) << c.peer << ":\n" << bad.text();
}

INSTANTIATE_TEST_SUITE_P(Tables, HostPeer, ::testing::ValuesIn(kHostCases),
                         [](const ::testing::TestParamInfo<HostCase>& i) {
                             return std::to_string(i.param.id);
                         });

TEST(EucTwPeer, PlanesOneAndTwoBothWays) {
    Iconv dec("UTF-16BE", "EUC-TW"), enc("EUC-TW", "UTF-16BE");
    if (!(dec.ok() && enc.ok())) GTEST_SKIP() << "iconv has no converter for EUC-TW here";
    Conv h(9);
    ASSERT_EQ(ORV_OK, h.rc());
    Mismatches bad;
    auto checkDecode = [&](uint32_t code, const std::string& bytes) {
        std::string peer;
        bool peerOk = dec(bytes, &peer) && peer.size() == 2;
        auto o = Decode(h.get(), bytes);
        std::string got = Utf16Bytes(o.units);
        if (peerOk != (o.rc == ORV_OK) || (peerOk && got != peer)) bad.Add("decode", code, peer, o.rc, got);
    };
    for (uint32_t b = 1; b < 0x7F; ++b) checkDecode(b, std::string(1, char(b)));
    for (uint32_t hi = 0xA1; hi <= 0xFE; ++hi) {
        for (uint32_t lo = 0xA1; lo <= 0xFE; ++lo) {
            checkDecode(hi << 8 | lo, std::string{char(hi), char(lo)});
            checkDecode(0x8EA20000 | hi << 8 | lo, std::string{'\x8E', '\xA2', char(hi), char(lo)});
        }
    }
    for (uint32_t u = 1; u < 0xFFFE; ++u) {
        if (Surrogate(u)) continue;
        std::string peer;
        bool peerOk = enc(Be(char16_t(u)), &peer);
        // Planes 3 and up have no place in the table.
        if (peerOk && peer.size() == 4 && uint8_t(peer[1]) != 0xA2) peerOk = false, peer.clear();
        auto o = Encode(h.get(), std::u16string(1, char16_t(u)));
        if (peerOk != (o.rc == ORV_OK) || (peerOk && o.bytes != peer)) bad.Add("encode U+", u, peer, o.rc, o.bytes);
    }
    EXPECT_EQ(0, bad.count()) << bad.text();
}

}  // namespace
