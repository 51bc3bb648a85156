// The four normalization forms in one pass: decomposition, canonical ordering and composition in
// place in the caller's buffer, with a copy path for runs that a form leaves as they are.
#include "ctype/normalize.h"

#include <string.h>

#include "ctype/norm_tables.h"

namespace orv {

namespace {

inline bool IsHigh(unichar u) { return (u & 0xFC00u) == 0xD800u; }
inline bool IsLow(unichar u) { return (u & 0xFC00u) == 0xDC00u; }

// Writes the decomposition of the character at src into out; returns the source units taken.
int32_t Decompose(const unichar* src, const unichar* end, unichar out[19], bool compat) {
    unichar u = src[0];
    if (u == 0) {
        out[0] = 0;
        return 1;
    }
    const unichar* d = nullptr;
    int32_t taken = 1;
    if (IsHigh(u) && src + 1 < end && IsLow(src[1])) {
        taken = 2;
        if (compat) d = DecompOfPair(kNormCompat, u & 0x3FFu, src[1] & 0x3FFu);
        if (!d) d = DecompOfPair(kNormCanonical, u & 0x3FFu, src[1] & 0x3FFu);
        if (!d) {
            out[0] = u;
            out[1] = src[1];
            out[2] = 0;
            return 2;
        }
    } else if (IsHangulSyllable(u)) {
        unictfrm_DecomposeHangul(u, out);
        return 1;
    } else {
        if (compat) d = DecompOfUnit(kNormCompat, u);
        if (!d) d = DecompOfUnit(kNormCanonical, u);
        if (!d) {
            out[0] = u;
            out[1] = 0;
            return 1;
        }
    }
    int32_t n = 0;
    while ((out[n] = d[n]) != 0) ++n;
    return taken;
}

// Composes the marks after the starter at out[starter] into it. Returns the new length and sets
// *lastClass to the class of the last character kept (0 when only the starter is left).
int32_t ComposeAfter(unichar* out, int32_t starter, int32_t len, uint8_t* lastClass) {
    if (starter < 0 || starter >= len - 1 || IsHigh(out[starter])) {
        return len;  // nothing after it, or a supplementary starter, which never composes
    }
    unichar st = out[starter];
    int32_t w = starter + 1;
    uint8_t last = 0;
    for (int32_t r = starter + 1; r < len;) {
        unichar u = out[r];
        if (IsHigh(u) && r + 1 < len && IsLow(out[r + 1])) {
            last = CccOfPair(u & 0x3FFu, out[r + 1] & 0x3FFu);
            out[w++] = u;
            out[w++] = out[r + 1];
            r += 2;
            continue;
        }
        uint8_t k = CccOfUnit(u);
        unichar comp = PairComposite(st, u);
        if (comp && (last < k || last == 0)) {
            st = comp;
        } else {
            out[w++] = u;
            last = k;
        }
        ++r;
    }
    out[starter] = st;
    *lastClass = last;
    return w;
}

// Output state of the core: the last starter's index (-1 none) and the last character's class.
struct Output {
    unichar* dst;
    int32_t size;
    int32_t len;
    int32_t starter;
    uint8_t lastClass;
};

// Places one character (1 or 2 units) of class k; false when it does not fit.
inline bool Put(Output& o, unichar c0, unichar c1, int32_t n, uint8_t k, bool compose) {
    if (o.len + n > o.size) return false;
    if (k != 0) {
        int32_t pos = o.len;
        if (o.lastClass > k) {
            // canonical ordering: pass back over the characters of a higher class
            while (pos > 0) {
                int32_t p = pos - 1;
                unichar u = o.dst[p];
                uint8_t cls;
                if (IsLow(u) && p > 0 && IsHigh(o.dst[p - 1])) {
                    cls = CccOfPair(o.dst[p - 1] & 0x3FFu, u & 0x3FFu);
                    --p;
                } else {
                    cls = CccOfUnit(u);
                }
                if (cls <= k) break;
                pos = p;
            }
            memmove(o.dst + pos + n, o.dst + pos, size_t(o.len - pos) * sizeof(unichar));
        } else {
            o.lastClass = k;
        }
        o.dst[pos] = c0;
        if (n == 2) o.dst[pos + 1] = c1;
        o.len += n;
        return true;
    }
    if (compose && o.len > 0) {
        if (o.lastClass != 0) o.len = ComposeAfter(o.dst, o.starter, o.len, &o.lastClass);
        // a starter composes with the last one when nothing is left between them
        if (o.lastClass == 0 && n == 1 && o.starter == o.len - 1) {
            unichar last = o.dst[o.len - 1];
            unichar comp = PairComposite(last, c0);
            if (!comp) comp = unictfrm_ComposeHangul(last, c0);
            if (comp) {
                o.dst[o.len - 1] = comp;
                return true;
            }
        }
    }
    o.starter = o.len;
    o.dst[o.len] = c0;
    if (n == 2) o.dst[o.len + 1] = c1;
    o.len += n;
    o.lastClass = 0;
    return true;
}

inline uint8_t QuickClass(unichar u, int shift) {
    if (uint16_t(u - 1) < 0x7Fu) return 1;  // ASCII except NUL copies in every form
    return (NormQuickByte(u) >> shift) & 3;
}

}  // namespace

int32_t unictfrm_DecomposeCanonical(const unichar* src, const unichar* end, unichar out[19]) {
    return Decompose(src, end, out, false);
}

int32_t unictfrm_DecomposeCompat(const unichar* src, const unichar* end, unichar out[19]) {
    return Decompose(src, end, out, true);
}

unichar unictfrm_ComposePair(unichar first, unichar second) { return PairComposite(first, second); }

void unictfrm_ComposeTrailing(unichar* out, int32_t* length) {
    int32_t len = *length;
    int32_t p = len;
    int32_t starter = -1;
    while (p > 0) {
        int32_t q = p - 1;
        uint8_t cls;
        if (IsLow(out[q]) && q > 0 && IsHigh(out[q - 1])) {
            --q;
            cls = CccOfPair(out[q] & 0x3FFu, out[q + 1] & 0x3FFu);
        } else {
            cls = CccOfUnit(out[q]);
        }
        if (cls == 0) {
            starter = q;
            break;
        }
        p = q;
    }
    uint8_t last = 0;
    *length = ComposeAfter(out, starter, len, &last);
}

int32_t unictfrm_NormalizeCore(unichar* dst, int32_t dstSize, const unichar* src, int32_t srcLength,
                               int32_t* outLength, const unichar** srcStop, int32_t form) {
    *outLength = 0;
    const bool compat = form == kFormNFKC || form == kFormNFKD;
    const bool compose = form == kFormNFC || form == kFormNFKC;
    const int shift = form == kFormNFD    ? kQuickShiftNFD
                      : form == kFormNFKD ? kQuickShiftNFKD
                      : form == kFormNFC  ? kQuickShiftNFC
                                          : kQuickShiftNFKC;
    Output o{dst, dstSize, 0, -1, 0};
    const int32_t n = srcLength > 0 ? srcLength : 0;
    const unichar* end = src + n;
    int32_t i = 0;
    while (i < n) {
        // a run that the form leaves unchanged is copied as it stands
        int32_t j = i;
        while (j < n) {
            uint8_t q = QuickClass(src[j], shift);
            if (q == 1 || (q == 2 && (j + 1 == n || QuickClass(src[j + 1], shift) != 0))) {
                ++j;
            } else {
                break;
            }
        }
        if (j > i) {
            if (o.len >= o.size) break;
            if (compose && o.lastClass != 0) o.len = ComposeAfter(o.dst, o.starter, o.len, &o.lastClass);
            int32_t count = j - i;
            int32_t room = o.size - o.len;
            if (count > room) count = room;
            memcpy(o.dst + o.len, src + i, size_t(count) * sizeof(unichar));
            o.len += count;
            o.starter = o.len - 1;
            o.lastClass = 0;
            i += count;
            if (i < j) break;
            continue;
        }
        unichar d[19];
        int32_t taken = Decompose(src + i, end, d, compat);
        bool fits = true;
        for (int32_t k = 0; d[k] != 0;) {
            unichar c0 = d[k];
            if (IsHigh(c0) && IsLow(d[k + 1])) {
                fits = Put(o, c0, d[k + 1], 2, CccOfPair(c0 & 0x3FFu, d[k + 1] & 0x3FFu), compose);
                k += 2;
            } else {
                fits = Put(o, c0, 0, 1, CccOfUnit(c0), compose);
                k += 1;
            }
            if (!fits) break;
        }
        if (!fits) break;
        i += taken;
    }
    if (i < n) {
        *outLength = o.len;
        *srcStop = src + i;
        return ORV_E_BUFFER_TOO_SMALL;
    }
    if (compose && o.len >= 2 && o.lastClass != 0) o.len = ComposeAfter(o.dst, o.starter, o.len, &o.lastClass);
    *outLength = o.len;
    *srcStop = end;
    return ORV_OK;
}

}  // namespace orv

using namespace orv;

ORV_API int32_t unictfrm_Normalize(unichar* dst, int32_t dstSize, const unichar* src, int32_t* outLength,
                                   const unichar** srcStop, int32_t form) {
    if (dstSize <= 0) {
        *outLength = 0;
        return ORV_E_BUFFER_TOO_SMALL;
    }
    if (form < kFormNFC || form > kFormNFKD) return ORV_E_BAD_VARIANT;
    int32_t srcLength = int32_t(unistrlen(src));
    int32_t rc = unictfrm_NormalizeCore(dst, dstSize, src, srcLength, outLength, srcStop, form);
    if (*outLength < dstSize) {
        dst[*outLength] = 0;
        return rc;
    }
    // the result filled the buffer: no room for the terminator
    dst[dstSize - 1] = 0;
    *srcStop = src + srcLength;
    return ORV_E_BUFFER_TOO_SMALL;
}

ORV_API int32_t unictfrm_DataNormalize(unichar* dst, int32_t dstSize, const unichar* src, int32_t srcLength,
                                       int32_t* outLength, const unichar** srcStop, int32_t form) {
    if (dstSize <= 0) {
        *outLength = 0;
        return ORV_E_BUFFER_TOO_SMALL;
    }
    if (form < kFormNFC || form > kFormNFKD) return ORV_E_BAD_VARIANT;
    return unictfrm_NormalizeCore(dst, dstSize, src, srcLength, outLength, srcStop, form);
}

ORV_API int32_t unictfrm_GetCombiningClass(const unichar* p) {
    unichar u = p[0];
    if (IsHigh(u)) return IsLow(p[1]) ? CccOfPair(u & 0x3FFu, p[1] & 0x3FFu) : 0;
    return CccOfUnit(u);
}

ORV_API int32_t unictfrm_IsFormCData(const unichar* s, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        unichar u = s[i];
        if (u < 0x300) continue;  // nothing below U+0300 is in the set
        if (IsHigh(u) && i + 1 < length && IsLow(s[i + 1])) {
            if (NotFormCPair(u & 0x3FFu, s[i + 1] & 0x3FFu)) return 0;
            ++i;
            continue;
        }
        if (NotFormCUnit(u)) return 0;
    }
    return 1;
}

ORV_API int32_t unictfrm_IsFormC(const unichar* s) { return unictfrm_IsFormCData(s, int32_t(unistrlen(s))); }
