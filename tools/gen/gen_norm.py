#!/usr/bin/env python3
"""Writes src/ctype/generated/norm_tables.cpp: combining classes, canonical and compatibility
decompositions (fully expanded, canonically ordered), composition pairs, the not-form-C set and
the per-form quick-copy classes of the normalizer, for the Unicode 3.1 repertoire.

Inputs:
  - npm @unicode/unicode-3.1.0 (pinned in package.json): Assigned, Full_Composition_Exclusion and
    the NFC/NFD/NFKC/NFKD quick-check sets (for cross-checks);
  - Python unicodedata.ucd_3_2_0: combining classes and decomposition mappings, restricted to the
    3.1 repertoire;
  - /usr/share/unicode/NormalizationCorrections.txt (Debian unicode-data): the corrections made
    after 3.1 are undone, so the six characters it lists keep their 3.1 mappings.
The not-form-C set is the library's fixed list (NOT_FORM_C below), checked against the data.
Usage: gen_norm.py [output.cpp]   (a rerun gives the same bytes)
"""
import os
import sys
import unicodedata

from unicode31 import ROOT, check, load_binary_properties, write_source

OUT = os.path.join(ROOT, "src", "ctype", "generated", "norm_tables.cpp")
CORRECTIONS = "/usr/share/unicode/NormalizationCorrections.txt"
UCD = unicodedata.ucd_3_2_0

# The characters whose presence makes the quick form-C test say "maybe" (fixed by the library).
NOT_FORM_C = """
0300-034E 0360-0362 0374 037E 0387 0483-0486 0591-05A1 05A3-05B9 05BB-05BD 05BF 05C1-05C2 05C4
064B-0655 0670 06D6-06DC 06DF-06E4 06E7-06E8 06EA-06ED 0711 0730-074A 093C 094D 0951-0954
0958-095F 09BC 09BE 09CD 09D7 09DC-09DD 09DF 0A33 0A36 0A3C 0A4D 0A59-0A5B 0A5E 0ABC 0ACD 0B3C
0B3E 0B4D 0B56-0B57 0B5C-0B5D 0BBE 0BCD 0BD7 0C46 0C4D 0C55-0C56 0CC2 0CCD 0CD5-0CD6 0D3E 0D4D
0D57 0DCA 0DCF 0DDF 0E32 0E38-0E3A 0E48-0E4B 0E4D 0EB2 0EB8-0EB9 0EC8-0ECB 0ECD 0F18-0F19 0F35 0F37
0F39 0F43 0F4D 0F52 0F57 0F5C 0F69 0F71-0F76 0F78 0F7A-0F7D 0F80-0F84 0F86-0F87 0F93 0F9D 0FA2
0FA7 0FAC 0FB5 0FB7 0FB9 0FC6 102E 1037 1039 1161-1175 11A8-11C2 17B5 17D2 18A9 1F71 1F73 1F75 1F77
1F79 1F7B 1F7D 1FBB 1FBE 1FC9 1FCB 1FD3 1FDB 1FE3 1FEB 1FEE-1FEF 1FF9 1FFB 1FFD 2000-2001
20D0-20DC 20E1 2126 212A-212B 2329-232A 302A-302F 3099-309A F900-FA0D FA10 FA12 FA15-FA1E FA20
FA22 FA25-FA26 FA2A-FA2D FB1D-FB1F FB2A-FB36 FB38-FB3C FB3E FB40-FB41 FB43-FB44 FB46-FB4E
FE20-FE23 1D15E-1D169 1D16D-1D172 1D17B-1D182 1D185-1D18B 1D1AA-1D1AD 1D1BB-1D1C0 2F800-2FA1D
"""
# Every mark with a class is in the list: a mark the list left out could be reordered before
# another one it leaves out (U+0F40 U+0FC6 U+0EB9), and the quick test would say yes wrongly.
NOT_FORM_C_OMITS = set()
# Characters the fixed list adds beyond the data: they only make the test more careful.
NOT_FORM_C_EXTRA = {0x0C46, 0x0E32, 0x0E4D, 0x0EB2, 0x0ECD, 0x0FB5, 0x0FB7, 0x17B5}


def load_npm():
    return load_binary_properties(["Assigned", "Full_Composition_Exclusion", "NFD_NO", "NFKD_NO",
                                   "NFC_NO", "NFC_MAYBE", "NFKC_NO", "NFKC_MAYBE"])


def load_corrections():
    """Maps a code point to its mapping before a correction made after 3.1."""
    undo = {}
    with open(CORRECTIONS, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            cp, original, corrected, version = [x.strip() for x in line.split(";")]
            if tuple(int(x) for x in version.split(".")) > (3, 1, 0):
                undo[int(cp, 16)] = (original, corrected)
    return undo


def utf16(cp):
    if cp < 0x10000:
        return [cp]
    cp -= 0x10000
    return [0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)]


def ranges_of(text):
    out = set()
    for r in text.split():
        a, _, b = r.partition("-")
        out |= set(range(int(a, 16), int(b or a, 16) + 1))
    return out


class Data:
    def __init__(self):
        self.npm_version, sets = load_npm()
        self.sets = sets
        self.assigned = sets["Assigned"]
        self.exclusions = sets["Full_Composition_Exclusion"]
        undo = load_corrections()
        self.ccc = {}
        self.mapping = {}  # cp -> (is_compat, [cps])
        for cp in sorted(self.assigned):
            ch = chr(cp)
            k = UCD.combining(ch)
            if k:
                self.ccc[cp] = k
            d = UCD.decomposition(ch)
            if cp in undo:
                original, corrected = undo[cp]
                check(d == corrected, "U+%04X: expected the corrected mapping %s" % (cp, corrected))
                d = original
            if d:
                parts = d.split()
                compat = parts[0].startswith("<")
                if compat:
                    parts = parts[1:]
                self.mapping[cp] = (compat, [int(p, 16) for p in parts])
        self.corrected = sorted(undo)

    def full(self, cp, compat):
        m = self.mapping.get(cp)
        if m is None or (m[0] and not compat):
            return [cp]
        out = []
        for p in m[1]:
            out += self.full(p, compat)
        return out

    def ordered(self, cps):
        # canonical ordering: stable sort of each run of non-starters by class
        out = list(cps)
        i = 0
        while i < len(out):
            if self.ccc.get(out[i], 0) == 0:
                i += 1
                continue
            j = i
            while j < len(out) and self.ccc.get(out[j], 0) != 0:
                j += 1
            out[i:j] = sorted(out[i:j], key=lambda c: self.ccc[c])
            i = j
        return out


def is_hangul(cp):
    return 0xAC00 <= cp <= 0xD7A3


def build(data):
    canon, compat = {}, {}
    for cp in sorted(data.mapping):
        c = data.ordered(data.full(cp, False))
        k = data.ordered(data.full(cp, True))
        if c != [cp]:
            canon[cp] = c
        if k != c:
            compat[cp] = k
    pairs = {}
    for cp, (is_compat, parts) in sorted(data.mapping.items()):
        if is_compat or len(parts) != 2 or cp in data.exclusions:
            continue
        pairs[(parts[0], parts[1])] = cp

    # counts fixed by the library's design, and cross-checks against the 3.1 quick-check sets
    bmp_ccc = sum(1 for c in data.ccc if c < 0x10000)
    check(bmp_ccc == 276 and len(data.ccc) - bmp_ccc == 30, "combining class counts %d" % bmp_ccc)
    check(len(canon) == 1866, "canonical decompositions: %d" % len(canon))
    check(len(compat) == 3181, "compatibility decompositions: %d" % len(compat))
    check(len(pairs) == 917, "composition pairs: %d" % len(pairs))
    check(max(f for f, _ in pairs) <= 0x30FF, "a pair's first character above U+30FF")
    hangul = {c for c in data.assigned if is_hangul(c)}
    check(set(canon) | hangul == data.sets["NFD_NO"], "canonical decompositions differ from NFD_NO")
    check(set(canon) | set(compat) | hangul == data.sets["NFKD_NO"], "decompositions differ from NFKD_NO")
    for cp, (is_compat, parts) in data.mapping.items():
        if is_compat:
            continue
        singleton = len(parts) == 1
        non_starter = data.ccc.get(cp, 0) != 0 or data.ccc.get(parts[0], 0) != 0
        if singleton or non_starter:
            check(cp in data.exclusions, "U+%04X should be excluded from composition" % cp)
    check(max(len(sum((utf16(c) for c in v), [])) for v in canon.values()) <= 6, "canonical too long")
    check(max(len(sum((utf16(c) for c in v), [])) for v in compat.values()) <= 18, "compat too long")

    # not-form-C: the fixed list against the data
    nfc = ranges_of(NOT_FORM_C)
    seconds = {s for _, s in pairs} | set(range(0x1161, 0x1176)) | set(range(0x11A8, 0x11C3))
    derived = set(data.ccc) | seconds | data.sets["NFC_NO"] | data.sets["NFC_MAYBE"]
    check(derived - nfc == NOT_FORM_C_OMITS, "not-form-C misses %s" % sorted(map(hex, derived - nfc)))
    check(nfc - derived == NOT_FORM_C_EXTRA, "not-form-C adds %s" % sorted(map(hex, nfc - derived)))

    # quick-copy classes per form (bit 0 NFD, bit 2 NFKD, bits 4-5 NFC, bits 6-7 NFKC):
    # 1 = copy as it stands; 2 = copy when the next unit can be copied too (a composite whose
    # decomposition ends in marks: a following mark could still reorder into it). Bit 1 tells
    # that the unit has a compatibility entry, bit 3 that it has a canonical one.
    nfkc_not_yes = data.sets["NFKC_NO"] | data.sets["NFKC_MAYBE"] | derived
    canon_or_compat = {**canon, **compat}
    quick = [0] * 0x10000
    for u in range(1, 0x10000):
        if 0xD800 <= u <= 0xDFFF:
            continue
        flags = (0x02 if u in compat else 0) | (0x08 if u in canon else 0)
        quick[u] = flags
        if data.ccc.get(u, 0) != 0:
            continue
        v = flags
        if u not in canon and not is_hangul(u):
            v |= 1
        if u not in canon and u not in compat and not is_hangul(u):
            v |= 1 << 2
        for shift, decomp, not_yes in ((4, canon, derived), (6, canon_or_compat, nfkc_not_yes)):
            if u in not_yes:
                continue
            d = [(u - 0xAC00) // 588 + 0x1100] if is_hangul(u) else decomp.get(u, [u])
            check(d[0] not in seconds, "U+%04X starts with a composing character" % u)
            if is_hangul(u) or all(data.ccc.get(c, 0) == 0 for c in d):
                v |= 1 << shift
            else:
                v |= 2 << shift
        quick[u] = v
    check(all(quick[u] == 0x55 for u in range(1, 0x80)), "ASCII must copy in every form")
    # the composing forms copy Hangul syllables in blocks
    check(all((quick[u] >> 4) & 3 == 1 and (quick[u] >> 6) & 3 == 1 for u in range(0xAC00, 0xD7A4)),
          "Hangul syllables must copy in the composing forms")
    # the quick test skips blocks in 0000..02FF, 309B..D7FF and E000..F8FF
    check(not any(u in nfc for u in list(range(0, 0x300)) + list(range(0x309B, 0xD800)) + list(range(0xE000, 0xF900))),
          "the quick test's skipped ranges hold characters of the set")
    # per form, the units 1..below-1 all copy (class 1 or 2): the normalizer scans them in blocks
    below = []
    for shift, mask in ((0, 1), (2, 1), (4, 3), (6, 3)):
        b = 1
        while (quick[b] >> shift) & mask:
            b += 1
        below.append(b)
    check(below == [0xC0, 0xA0, 0x300, 0xA0], "quick-copy thresholds %s" % below)
    # and a second run that copies as a whole, around a common letter above the first: Greek
    # for NFD, NFKD and NFC, the Latin-1 letters for NFKC
    second = []
    for (shift, mask), anchor in zip(((0, 1), (2, 1), (4, 3), (6, 3)), (0x03B1, 0x03B1, 0x03B1, 0x00E9)):
        lo = hi = anchor
        check((quick[anchor] >> shift) & mask, "anchor U+%04X does not copy" % anchor)
        while (quick[lo - 1] >> shift) & mask:
            lo -= 1
        while (quick[hi] >> shift) & mask:
            hi += 1
        second.append((lo, hi))
    return canon, compat, pairs, nfc, quick, below, second


# ---- output -------------------------------------------------------------------------------

def hexrows(values, fmt, per_line=16, indent="    "):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def bmp_pages(keys, value, into):
    """Pages of the basic-plane code points among keys: the page of each high byte (0 none, else
    1 + index) and the pages (first, last, offset into `into`); value(cp) of each code point of a
    page's first..last is appended to into."""
    page_of = [0] * 256
    pages = []
    for hi in range(256):
        lows = [c & 0xFF for c in keys if c >> 8 == hi]
        if not lows:
            continue
        first, last = min(lows), max(lows)
        pages.append((first, last, len(into)))
        into += [value((hi << 8) | lo) for lo in range(first, last + 1)]
        page_of[hi] = len(pages)
    return page_of, pages


def supp_pages(keys, value, into):
    """The same for the supplementary code points among keys, by high-surrogate index: pages
    (high, first, last, offset into `into`) over the low-surrogate indexes."""
    supp = []
    for high in sorted({(c - 0x10000) >> 10 for c in keys if c >= 0x10000}):
        lows = [(c - 0x10000) & 0x3FF for c in keys if c >= 0x10000 and (c - 0x10000) >> 10 == high]
        first, last = min(lows), max(lows)
        supp.append((high, first, last, len(into)))
        base = 0x10000 + (high << 10)
        into += [value(base + lo) for lo in range(first, last + 1)]
    return supp


def emit_page_index(out, storage, name, page_type, page_of, pages):
    """First stage of a two-stage table: the page of each high byte and the pages {first, last,
    offset}; storage is "" or "static "."""
    out.append("%sconst uint8_t %sPageOf[256] = {\n%s\n};" % (storage, name, hexrows(page_of, "%d", 32)))
    out.append("%sconst %s %sPages[%d] = {\n%s\n};" % (
        storage, page_type, name, len(pages), "\n".join("    {0x%02X, 0x%02X, %d}," % p for p in pages)))


def emit_ccc(out, data):
    values, svalues = [], []
    page_of, pages = bmp_pages(data.ccc, lambda cp: data.ccc.get(cp, 0), values)
    supp = supp_pages(data.ccc, lambda cp: data.ccc.get(cp, 0), svalues)
    check(len(supp) == 1 and supp[0][0] == 0xD834 - 0xD800, "supplementary classes outside U+D834")
    out.append("// Canonical combining classes: page of a high byte (0 none, else 1 + index), pages")
    out.append("// {first, last, offset} and one class per low byte first..last.")
    emit_page_index(out, "", "kNormCcc", "NormBytePage", page_of, pages)
    out.append("const uint8_t kNormCccValues[%d] = {\n%s\n};" % (len(values), hexrows(values, "%d", 24)))
    out.append("const NormSuppPage kNormCccSupp[%d] = {\n%s\n};" % (
        len(supp), "\n".join("    {0x%03X, 0x%03X, 0x%03X, %d}," % p for p in supp)))
    out.append("const int32_t kNormCccSuppCount = %d;" % len(supp))
    out.append("const uint8_t kNormCccSuppValues[%d] = {\n%s\n};" % (len(svalues), hexrows(svalues, "%d", 24)))


def emit_decomp(out, name, table, ccc):
    pool = [0]  # offset 0: no entry
    classes = [0]  # class of the character that starts at each pool unit
    where = {}
    for cp in sorted(table):
        units = sum((utf16(c) for c in table[cp]), []) + [0]
        key = tuple(units)
        if key not in where:
            where[key] = len(pool)
            pool += units
            for c in table[cp]:
                classes += [ccc.get(c, 0)] + ([0] if c >= 0x10000 else [])
            classes.append(0)
        where.setdefault(("cp", cp), where[key])
    check(len(classes) == len(pool), name + " class pool out of step")
    check(len(pool) < 0x10000, name + " pool too large")
    offsets = []

    def offset_of(cp):
        return where[("cp", cp)] if cp in table else 0

    page_of, pages = bmp_pages(table, offset_of, offsets)
    supp = supp_pages(table, offset_of, offsets)
    check(len(offsets) < 0x10000, name + " index too large")
    out.append("// %s decompositions of %d characters: 0-ended strings in the pool (offset 0: none)." % (
        name, len(table)))
    emit_page_index(out, "static ", "k" + name, "NormBytePage", page_of, pages)
    out.append("static const NormSuppPage k%sSupp[%d] = {\n%s\n};" % (
        name, len(supp), "\n".join("    {0x%03X, 0x%03X, 0x%03X, %d}," % p for p in supp)))
    out.append("static const uint16_t k%sOffsets[%d] = {\n%s\n};" % (name, len(offsets), hexrows(offsets, "%d", 20)))
    out.append("static const unichar k%sPool[%d] = {\n%s\n};" % (name, len(pool), hexrows(pool, "0x%04X", 12)))
    out.append("static const uint8_t k%sPoolClasses[%d] = {\n%s\n};" % (name, len(classes), hexrows(classes, "%d", 24)))
    out.append("const NormDecompTable kNorm%s = {k%sPageOf, k%sPages, k%sSupp, %d, k%sOffsets, k%sPool, k%sPoolClasses};" % (
        name, name, name, name, len(supp), name, name, name))


def emit_pairs(out, pairs):
    by_first = {}
    for (f, s), c in pairs.items():
        by_first.setdefault(f, {})[s] = c
    rows, composites = [], []
    row_of = {}
    for f in sorted(by_first):
        seconds = by_first[f]
        lo, hi = min(seconds), max(seconds)
        row_of[f] = len(rows) + 1
        rows.append((lo, hi, len(composites)))
        composites += [seconds.get(s, 0) for s in range(lo, hi + 1)]
    rowidx = []
    page_of, pages = bmp_pages(by_first, lambda cp: row_of.get(cp, 0), rowidx)
    check(len(composites) < 0x10000 and len(rows) < 0x10000, "pair tables too large")
    out.append("// %d composition pairs: page of the first character's high byte, pages {first, last," % len(pairs))
    out.append("// offset} giving a row (0 none, else 1 + index) per low byte; a row is the range of")
    out.append("// second characters and the offset of one composite (0 none) per second character.")
    emit_page_index(out, "", "kNormPair", "NormPairPage", page_of, pages)
    out.append("const uint16_t kNormPairRowOf[%d] = {\n%s\n};" % (len(rowidx), hexrows(rowidx, "%d", 20)))
    out.append("const NormPairRow kNormPairRows[%d] = {\n%s\n};" % (
        len(rows), "\n".join("    {0x%04X, 0x%04X, %d}," % r for r in rows)))
    out.append("const unichar kNormPairComposites[%d] = {\n%s\n};" % (
        len(composites), hexrows(composites, "0x%04X", 12)))


def emit_bitset(out, nfc):
    pages = [bytes(32)]
    page_of = [0] * 256
    for hi in range(256):
        bits = bytearray(32)
        for lo in range(256):
            if (hi << 8) | lo in nfc:
                bits[lo >> 3] |= 1 << (lo & 7)
        bits = bytes(bits)
        if bits not in pages:
            pages.append(bits)
        page_of[hi] = pages.index(bits)
    supp = []
    for high in sorted({(c - 0x10000) >> 10 for c in nfc if c >= 0x10000}):
        bits = bytearray(128)
        base = 0x10000 + (high << 10)
        for lo in range(1024):
            if base + lo in nfc:
                bits[lo >> 3] |= 1 << (lo & 7)
        supp.append((high, bytes(bits)))
    out.append("// Not-form-C set: bit pages (32 bytes) per high byte; supplementary pages of 1,024 bits")
    out.append("// keyed by the high surrogate's 10 low bits.")
    out.append("const uint8_t kNotFormCPageOf[256] = {\n%s\n};" % hexrows(page_of, "%d", 32))
    out.append("const uint8_t kNotFormCBits[%d][32] = {\n%s\n};" % (
        len(pages), "\n".join("    {%s}," % ", ".join("0x%02X" % b for b in p) for p in pages)))
    out.append("const NotFormCSuppPage kNotFormCSupp[%d] = {\n%s\n};" % (
        len(supp), "\n".join("    {0x%03X, {\n%s\n    }}," % (h, hexrows(list(b), "0x%02X", 16, "        ")) for h, b in supp)))
    out.append("const int32_t kNotFormCSuppCount = %d;" % len(supp))


def emit_quick(out, quick, below, second):
    # the pages of U+0000..U+07FF come first and in order, so that they read as one flat run
    pages = [tuple(quick[hi << 8:(hi + 1) << 8]) for hi in range(8)]
    page_of = list(range(8)) + [0] * 248
    for hi in range(8, 256):
        p = tuple(quick[hi << 8:(hi + 1) << 8])
        if p not in pages:
            pages.append(p)
        page_of[hi] = pages.index(p)
    out.append("// Quick-copy classes of a unit (bit 0 NFD, bit 2 NFKD, bits 4-5 NFC, bits 6-7 NFKC; 1 copy,")
    out.append("// 2 copy when the next unit copies too; bit 1: a compatibility entry, bit 3: a canonical")
    out.append("// entry): pages of 256 per high byte, the first eight (U+0000..U+07FF) in order, the others")
    out.append("// deduplicated.")
    out.append("// Per form (NFC, NFD, NFKC, NFKD), every unit from 1 up to below this one copies.")
    out.append("const unichar kNormQuickBelow[5] = {0, 0x%04X, 0x%04X, 0x%04X, 0x%04X};" % (
        below[2], below[0], below[3], below[1]))
    out.append("// Per form, a second run first..last-1 of units that all copy.")
    order = (2, 0, 3, 1)  # NFC, NFD, NFKC, NFKD from the NFD, NFKD, NFC, NFKC order above
    out.append("const unichar kNormQuickRun[5][2] = {{0, 0}, %s};" % ", ".join(
        "{0x%04X, 0x%04X}" % second[k] for k in order))
    out.append("const uint8_t kNormQuickPageOf[256] = {\n%s\n};" % hexrows(page_of, "%d", 32))
    out.append("const uint8_t kNormQuickPages[%d] = {\n%s\n};" % (
        len(pages) * 256, "\n".join("    // page %d\n%s" % (k, hexrows(list(p), "0x%02X", 16)) for k, p in enumerate(pages))))


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else OUT
    data = Data()
    canon, compat, pairs, nfc, quick, below, second = build(data)
    out = []
    out.append("// Generated by tools/gen/gen_norm.py from npm @unicode/unicode-3.1.0 %s (repertoire, composition" % data.npm_version)
    out.append("// exclusions), Python %s unicodedata %s (classes, decompositions) and Debian unicode-data" % (
        ".".join(map(str, sys.version_info[:2])), UCD.unidata_version))
    out.append("// NormalizationCorrections.txt (later corrections undone for %s). Do not edit." % (
        ", ".join("U+%04X" % c for c in data.corrected)))
    out.append('#include "ctype/norm_tables.h"')
    out.append("")
    out.append("namespace orv {")
    out.append("")
    emit_ccc(out, data)
    out.append("")
    emit_decomp(out, "Canonical", canon, data.ccc)
    out.append("")
    emit_decomp(out, "Compat", compat, data.ccc)
    out.append("")
    emit_pairs(out, pairs)
    out.append("")
    emit_bitset(out, nfc)
    out.append("")
    emit_quick(out, quick, below, second)
    out.append("")
    out.append("}  // namespace orv")
    write_source(out_path, out)


if __name__ == "__main__":
    main()
