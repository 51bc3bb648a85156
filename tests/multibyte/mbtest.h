// Helpers of the multibyte conversion tests: handles on the shipped tables, one-shot conversions
// through the exported stream operations, and glibc iconv as a peer.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "orvunic.h"
#include "unitext.h"

namespace mbtest {

// Statuses the case tables name.
constexpr int32_t kOk = ORV_OK;
constexpr int32_t kFull = ORV_E_CONV_TOO_SMALL;
constexpr int32_t kSub = ORV_E_CONV_SUBSTITUTED;
constexpr int32_t kBad = ORV_E_CONV_MALFORMED;
constexpr int32_t kFullSub = ORV_E_CONV_TOO_SMALL_UNCONV;

// A handle of a built-in record on the shipped data tree.
class Conv {
public:
    explicit Conv(int32_t id) {
        orvtest::ScopedEnv root("ORVTEST", ORV_DATA_DIR "/");
        rc_ = uniconv_HandleGet(id, &h_);
    }
    ~Conv() {
        if (h_) uniconv_HandleFree(h_);
    }
    Conv(const Conv&) = delete;
    Conv& operator=(const Conv&) = delete;
    UniconvHandle* get() const { return h_; }
    int32_t rc() const { return rc_; }

private:
    UniconvHandle* h_ = nullptr;
    int32_t rc_ = 0;
};

struct Out {
    int32_t rc = 0;
    std::string bytes;       // encoder output without the terminator
    std::u16string units;    // decoder output without the terminator
    int32_t written = -1;
    ptrdiff_t stop = -1;     // srcStop - src
};

// Sources are copied into blocks of exactly their size, terminator included, so that the
// sanitizer build reports any read past the terminator.
inline Out Encode(UniconvHandle* h, const std::u16string& src, int32_t dstSize = 256) {
    Out o;
    std::string buf(size_t(dstSize > 0 ? dstSize : 1) + 8, '\x55');
    std::vector<unichar> exact(src.size() + 1, 0);
    std::copy(src.begin(), src.end(), exact.begin());
    const unichar* s = exact.data();
    const unichar* stop = nullptr;
    o.rc = uniconv_unistreamToS(h, reinterpret_cast<uint8_t*>(buf.data()), dstSize, s, &stop, &o.written);
    if (o.written > 0) o.bytes = buf.substr(0, size_t(o.written - 1));
    o.stop = stop ? stop - s : -1;
    return o;
}

inline Out Decode(UniconvHandle* h, const std::string& src, int32_t dstSize = 256) {
    Out o;
    std::u16string buf(size_t(dstSize > 0 ? dstSize : 1) + 8, u'\x5555');
    std::vector<uint8_t> exact(src.size() + 1, 0);
    std::copy(src.begin(), src.end(), exact.begin());
    const uint8_t* s = exact.data();
    const uint8_t* stop = nullptr;
    o.rc = uniconv_unistreamFromS(h, reinterpret_cast<unichar*>(buf.data()), dstSize, s, &stop, &o.written);
    if (o.written > 0) o.units = buf.substr(0, size_t(o.written - 1));
    o.stop = stop ? stop - s : -1;
    return o;
}

inline std::string Hex(const std::string& b) {
    static const char* d = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : b) {
        r += d[c >> 4];
        r += d[c & 15];
    }
    return r;
}

// glibc iconv, one conversion per call from a fresh state; false when it refuses the input.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    bool operator()(const std::string& in, std::string* out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[64];
        char* ip = const_cast<char*>(in.data());
        size_t il = in.size();
        char* op = buf;
        size_t ol = sizeof buf;
        if (iconv(cd_, &ip, &il, &op, &ol) == size_t(-1)) return false;
        if (iconv(cd_, nullptr, nullptr, &op, &ol) == size_t(-1)) return false;
        out->assign(buf, size_t(op - buf));
        return true;
    }

private:
    iconv_t cd_;
};

// UTF-16BE bytes <-> one unit string.
inline std::string Be(char16_t u) { return std::string{char(u >> 8), char(u & 0xFF)}; }
inline std::u16string FromBe(const std::string& b) {
    std::u16string r;
    for (size_t i = 0; i + 1 < b.size(); i += 2) r += char16_t((uint8_t(b[i]) << 8) | uint8_t(b[i + 1]));
    return r;
}

}  // namespace mbtest
