#!/usr/bin/env python3
"""Writes the constant character tables of src/ctype/generated/: property words, case rows and the
compatibility-zone fold, numeric values and float rows, for the Unicode 3.1 repertoire.

Inputs: the npm package @unicode/unicode-3.1.0 (read through ctype_dump.js with node) for general
categories, bidi classes, binary properties and simple case mappings; Python's
unicodedata.ucd_3_2_0 for decompositions (composite flag, fold table) and numeric values, restricted
to the characters that 3.1 assigns. Usage: gen_ctype.py [--check]. A rerun gives the same bytes.

Differences from the data, kept on purpose (tests/ctype/differential_test.cpp checks the rest
against Python's 3.2 categories and bidi classes and against ICU's mappings and values):
- case: U+00B5, U+1E9B, U+1FBE keep their upper case and U+2126, U+212A, U+212B their lower
  case; U+037A, U+0390, U+03B0 upper-case to U+0399, U+038A, U+038E; U+10A0..U+10C5 lower-case
  to U+10D0..U+10F5; only the Deseret block has case data outside the basic plane;
- numeric: no value for U+215F; U+09F4..U+09F7 are 1..4 and U+09F8 has none (3.1's values, where
  Python carries later fractions); ideographs have only the values of CJK_VALUES;
- fold: U+FF9E and U+FF9F fold to the spacing sound marks U+309B and U+309C;
- properties: U+06DD and U+06DE have kind 0 (bidi NSM, non-spacing, composing); U+F8F0..U+F8FF
  are private use with bidi NSM, non-spacing and composing.
"""
import json
import os
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, 'src', 'ctype', 'generated')
UCD = unicodedata.ucd_3_2_0


def load_npm():
    raw = subprocess.run(['node', os.path.join(HERE, 'ctype_dump.js')], check=True,
                         capture_output=True).stdout
    return json.loads(raw)


def to_set(ranges):
    s = set()
    for a, b in ranges:
        s.update(range(a, b + 1))
    return s


def R(*items):
    """Code point set from ints and (first, last) pairs, as the member lists are written."""
    s = set()
    for it in items:
        if isinstance(it, tuple):
            s.update(range(it[0], it[1] + 1))
        else:
            s.add(it)
    return s


# ---- member lists given in full -------------------------------------------------------------

ZERO_WIDTH = R(0x070F, (0x180B, 0x180E), (0x200B, 0x200F), (0x202A, 0x202E), (0x206A, 0x206F), 0xFEFF,
               (0xFFF9, 0xFFFB), (0x1D173, 0x1D17A), 0xE0001, (0xE0020, 0xE007F))
SPACE = R(0x0020, 0x00A0, 0x1680, (0x2000, 0x200B), 0x202F, 0x3000)
WHITE_SPACE = R((0x0009, 0x000D), 0x0020, 0x0085, 0x00A0, 0x1680, (0x2000, 0x200A), 0x2028, 0x2029, 0x202F,
                0x3000)
ISO_CONTROL = R((0x0000, 0x001F), (0x007F, 0x009F))
BIDI_CONTROL = R(0x200E, 0x200F, (0x202A, 0x202E))
JOIN_CONTROL = R(0x200C, 0x200D)
FORMAT_CONTROL = R(0x070F, 0x180E, (0x206A, 0x206F), 0xFEFF, (0xFFF9, 0xFFFB), (0x1D173, 0x1D17A), 0xE0001,
                   (0xE0020, 0xE007F))
IDENT_IGNORABLE = ZERO_WIDTH - {0x200B}

IDEOGRAPHIC = R(0x3006, 0x3007, (0x3021, 0x3029), (0x3038, 0x303A), (0x3400, 0x4DB5), (0x4E00, 0x9FA5),
                (0xF900, 0xFA2D), (0x20000, 0x2A6D6), (0x2F800, 0x2FA1D))
CJK_UNIFORM = R((0x3400, 0x4DB5), (0x4E00, 0x9FA5), (0x20000, 0x2A6D6), (0x2F800, 0x2FA1D))
HANGUL = R((0xAC00, 0xD7A3))
ALPHA_LM_EXCEPT = R(0x02D0, 0x02D1, 0x0640, 0x0E46, 0x0EC6, 0x17D7, 0x1843, 0x3005, (0x3031, 0x3035), 0x309D,
                    0x309E, (0x30FC, 0x30FE), 0xFF70, 0xFF9E, 0xFF9F)
EXTENDER = R(0x00B7, 0x02D0, 0x02D1, 0x0640, 0x0E46, 0x0EC6, 0x1843, 0x3005, (0x3031, 0x3035), 0x309D, 0x309E,
             (0x30FC, 0x30FE), 0xFF70)
HEX_DIGIT = R((0x30, 0x39), (0x41, 0x46), (0x61, 0x66), (0xFF10, 0xFF19), (0xFF21, 0xFF26), (0xFF41, 0xFF46))
LEFT_OF_PAIR = R(0x0028, 0x005B, 0x007B, 0x00AB, 0x0F3A, 0x0F3C, 0x169B, 0x2018, (0x201A, 0x201C), 0x201E,
                 0x201F, 0x2039, 0x2045, 0x207D, 0x208D, 0x2329, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010,
                 0x3014, 0x3016, 0x3018, 0x301A, 0x301D, 0xFD3E, 0xFE35, 0xFE37, 0xFE39, 0xFE3B, 0xFE3D,
                 0xFE3F, 0xFE41, 0xFE43, 0xFE59, 0xFE5B, 0xFE5D, 0xFF08, 0xFF3B, 0xFF5B, 0xFF62)
DASH = R(0x002D, 0x00AD, 0x058A, 0x1806, (0x2010, 0x2015), 0x207B, 0x208B, 0x2212, 0x301C, 0x3030, 0xFE31,
         0xFE32, 0xFE58, 0xFE63, 0xFF0D)
HYPHEN = R(0x002D, 0x00AD, 0x058A, 0x1806, 0x2010, 0x2011, 0x30FB, 0xFE63, 0xFF0D, 0xFF65)
QUOTATION = R(0x0022, 0x0027, 0x00AB, 0x00BB, (0x2018, 0x201F), 0x2039, 0x203A, (0x300C, 0x300F),
              (0x301D, 0x301F), (0xFE41, 0xFE44), 0xFF02, 0xFF07, 0xFF62, 0xFF63)
TERMINAL = R(0x0021, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x037E, 0x0387, 0x0589, 0x060C, 0x061B, 0x061F,
             0x06D4, (0x0700, 0x070A), 0x070C, 0x0964, 0x0965, 0x0E5A, 0x0E5B, 0x104A, 0x104B,
             (0x1361, 0x1368), 0x166D, 0x166E, (0x16EB, 0x16ED), (0x17D4, 0x17D6), 0x17DA, (0x1802, 0x1805),
             0x1808, 0x1809, 0x203C, 0x203D, 0x2048, 0x2049, 0x3001, 0x3002, (0xFE50, 0xFE52),
             (0xFE54, 0xFE57), 0xFF01, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF61, 0xFF64)
CURRENCY = R(0x0024, (0x00A2, 0x00A5), 0x09F2, 0x09F3, 0x0E3F, 0x17DB, (0x20A0, 0x20AF), 0xFE69, 0xFF04,
             0xFFE0, 0xFFE1, 0xFFE5, 0xFFE6)
NON_BREAK = R(0x00A0, 0x0F0C, 0x2007, 0x2011, 0x202F, 0xFEFF)
DELIM_KIND1 = R(0x0000, (0x0009, 0x000D), (0x001C, 0x0020), 0x0085, 0x00A0, 0x1680, (0x2000, 0x200B), 0x2028,
                0x2029, 0x202F, 0x3000)
DELIM_ASCII = set(ord(c) for c in '!"#(),./:;?[\\]{}')
DELIM_LATIN1 = R(0x00A1, 0x00A6, 0x00A7, 0x00AB, 0x00B6, 0x00BB, 0x00BF)
# The sentence and phrase marks of other scripts that delimit like the ASCII set, beyond the paired
# and terminal punctuation: the full-width and small forms of the ASCII delimiters, and the commas,
# question and exclamation marks, section and ellipsis marks of Armenian, Hebrew, Sinhala, Thai,
# Tibetan, Georgian, Khmer and Mongolian, and the ellipsis.
DELIM_OTHER = R(0xFF02, 0xFF03, 0xFF0F, 0xFF3C, 0xFE5F, 0xFE68,
                (0x055C, 0x055E), 0x05C0, 0x05C3, 0x0DF4, 0x0E4F, 0x0F08, (0x0F0B, 0x0F12), 0x10FB,
                0x17D8, 0x17D9, 0x1800, 0x1801, 0x2026)
DELIM_KIND2_COUNT = 197

# Compatibility decomposition tags that make a character composite (precomposed letters and
# ligatures, fractions, squared and circled forms, positional presentation forms). Font variants,
# width and size variants, super/subscripts and no-break forms are the base character in another
# guise and are not composite.
COMPOSITE_TAGS = {'<fraction>', '<square>', '<circle>', '<initial>', '<medial>', '<final>', '<isolated>'}

BIDI_VALUE = {'ON': 0, 'L': 1, 'R': 2, 'EN': 3, 'ES': 4, 'ET': 5, 'AN': 6, 'CS': 7, 'B': 8, 'S': 9,
              'WS': 10, 'AL': 11, 'NSM': 12, 'BN': 13, 'PDF': 14, 'LRE': 15, 'RLE': 15, 'LRO': 15,
              'RLO': 15}

KIND1_CATS = {'Cc', 'Cf', 'Zs', 'Zl', 'Zp'}

# Case mappings that the one-to-one tables keep differently from the simple mappings of the data:
# compatibility characters whose data mapping leaves their own script or block for a letter that
# does not map back stay unchanged; Greek letters whose upper case is only reachable through a
# special casing get the capital that carries the same tonos or iota.
CASE_UPPER_DROP = {0x00B5, 0x1E9B, 0x1FBE}
CASE_LOWER_DROP = {0x2126, 0x212A, 0x212B}
CASE_UPPER_ADD = {0x037A: 0x0399, 0x0390: 0x038A, 0x03B0: 0x038E}
# The Georgian capitals lower-case to the ordinary letters (one way: those have no case).
CASE_LOWER_ADD = {c: c + 0x30 for c in range(0x10A0, 0x10C6)}
CASE_EXTRA_LOWER = R((0x02B0, 0x02B8), 0x02C0, 0x02C1, (0x02E0, 0x02E4), 0x0345, 0x037A, (0x2170, 0x217F),
                     (0x24D0, 0x24E9))
CASE_EXTRA_UPPER = R((0x2160, 0x216F), (0x24B6, 0x24CF))
CASE_BMP_ROWS = [0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x1E, 0x1F, 0x20, 0x21, 0x24, 0xFB, 0xFF]

CJK_VALUES = {
    1: [0x4E00, 0x58F1, 0x58F9], 2: [0x4E8C, 0x5F0D, 0x5F10, 0x8CAE, 0x8D30],
    3: [0x4E09, 0x53C1, 0x53C2, 0x53C3, 0x5F0E], 4: [0x56DB, 0x8086], 5: [0x4E94, 0x4F0D],
    6: [0x516D, 0x9646, 0x9678], 7: [0x67D2], 8: [0x516B, 0x634C], 9: [0x4E5D, 0x7396], 10: [0x5341, 0x62FE],
    100: [0x4F70, 0x767E, 0x964C], 1000: [0x4EDF, 0x5343], 10000: [0x4E07, 0x842C],
    100000000: [0x4EBF, 0x5104], -2: [0x5146],
}
NUMERIC_NONE = {0x215F}
# Python's numeric values are those of its current database; the Bengali currency numerators
# carried the counts 1..4 (and no value for U+09F8) in 3.1, not the later fractions of sixteen.
NUMERIC_31 = {0x09F4: 1, 0x09F5: 2, 0x09F6: 3, 0x09F7: 4, 0x09F8: None}
FLOAT_ROWS = [(0x00, 0xBC, [0.25, 0.5, 0.75]),
              (0x0F, 0x2A, [0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, -0.5]),
              (0x21, 0x53, [1 / 3, 2 / 3, 1 / 5, 2 / 5, 3 / 5, 4 / 5, 1 / 6, 5 / 6, 1 / 8, 3 / 8, 5 / 8, 7 / 8]),
              (0x51, 0x46, [1.0e12])]


class Data:
    def __init__(self, npm):
        self.version = npm['version']
        self.cat = {}
        for k, rs in npm['gc'].items():
            for c in to_set(rs):
                self.cat[c] = k
        self.bidi = {}
        for k, rs in npm['bidi'].items():
            for c in to_set(rs):
                self.bidi[c] = k
        self.bin = {k: to_set(v) for k, v in npm['bin'].items()}
        self.assigned = self.bin['Assigned']
        self.upper = {a: b for a, b in npm['upper']}
        self.lower = {a: b for a, b in npm['lower']}

    def gc(self, c):
        return self.cat.get(c, 'Cn')


def derive_sets(d):
    cats = {}
    for c, k in d.cat.items():
        cats.setdefault(k, set()).add(c)
    G = lambda *ks: set().union(*(cats.get(k, set()) for k in ks))
    s = {}
    # Letters, letter numbers and the letter-forming marks (the marks of the data's
    # Other_Alphabetic); ideographs, the extender-like modifier letters and ideographic numerals out.
    s['alphabetic'] = ((G('Lu', 'Ll', 'Lt') | (G('Lo') - IDEOGRAPHIC) | (G('Lm') - ALPHA_LM_EXCEPT) |
                        (G('Nl') - IDEOGRAPHIC) | (d.bin['Other_Alphabetic'] & G('Mn', 'Mc'))))
    # Precomposed: a canonical decomposition of two or more characters, a compatibility one with a
    # composite tag, or a plain compatibility one of two or more characters (ligatures,
    # parenthesized and dotted forms) other than the spacing accents; and the Hangul syllables,
    # which decompose by rule.
    comp = set(HANGUL)
    for c in d.assigned:
        if c > 0x2FFFF:
            continue
        dec = UCD.decomposition(chr(c))
        if not dec:
            continue
        parts = dec.split()
        if parts[0].startswith('<'):
            tag, n = parts[0], len(parts) - 1
            # a space with a combining mark is the spacing clone of an accent, not a composition
            if tag in COMPOSITE_TAGS or (tag == '<compat>' and n >= 2 and parts[1] != '0020'):
                comp.add(c)
        elif len(parts) >= 2:
            comp.add(c)
    s['composite'] = comp
    s['numeric'] = G('Nd', 'No', 'Nl')
    s['decimal'] = G('Nd')
    s['paired'] = G('Ps', 'Pe', 'Pi', 'Pf')
    s['punctuation'] = G('Pc', 'Pd', 'Ps', 'Pe', 'Pi', 'Pf', 'Po')
    # Spacing modifiers, modifier letters other than the extender-like ones, the middle dot and the
    # accent-like marks (the marks of the data's Diacritic property).
    s['diacritic'] = (G('Sk') | (G('Lm') - R(0x0640, 0x0E46, 0x0EC6, 0x17D7, 0x1843, 0x3005, (0x3031, 0x3035),
                                             0x309D, 0x309E, 0x30FD, 0x30FE)) | {0x00B7} |
                      (d.bin['Diacritic'] & G('Mn', 'Mc')))
    s['idpart'] = G('Lu', 'Ll', 'Lt', 'Lm', 'Lo', 'Mn', 'Mc', 'Nd', 'Nl', 'Pc')
    # Math symbols and the data's other math characters (brackets, operators, letterlike and
    # mathematical alphanumerics, combining marks for symbols).
    s['math'] = G('Sm') | d.bin['Math']
    s['nonspacing'] = G('Mn', 'Me') | R(0x06DD, 0x06DE, (0xF8F0, 0xF8FF))
    s['composing'] = G('Mn', 'Mc', 'Me') | R(0x06DD, 0x06DE, (0xF8F0, 0xF8FF))
    s['delim2'] = s['paired'] | DELIM_ASCII | DELIM_LATIN1 | (TERMINAL - set(range(0x80))) | DELIM_OTHER
    assert len(s['delim2']) == DELIM_KIND2_COUNT, len(s['delim2'])
    assert not (s['alphabetic'] & IDEOGRAPHIC)
    # The lists given in full agree with the 3.1 data where the data has the property.
    assert s['diacritic'] == d.bin['Diacritic'], sorted(s['diacritic'] ^ d.bin['Diacritic'])
    assert TERMINAL == d.bin['Terminal_Punctuation']
    assert CURRENCY == G('Sc')
    assert SPACE == G('Zs')
    return s


def prop_word(d, s, c):
    if 0xD800 <= c <= 0xDFFF:
        return 0x31000000
    if 0xF8F0 <= c <= 0xF8FF:
        return 0x4C300000
    if (0xE000 <= c <= 0xF8FF) or c >= 0xF0000:
        return 0x41000000
    if c in (0xFFFE, 0xFFFF) or 0xFDD0 <= c <= 0xFDEF:
        return 0x8F000000
    if c in (0x06DD, 0x06DE):
        return 0x0C300000  # ends of ayah and rub el hizb: marks without a kind
    if c in CJK_UNIFORM:
        return 0x21020002
    if c in HANGUL:
        return 0x21020009
    if c == 0xFFFD:
        return 0x20000000
    if c not in d.assigned:
        return 0
    cat = d.gc(c)
    kind1 = cat in KIND1_CATS
    w = (0x10000000 if kind1 else 0x20000000) | (BIDI_VALUE[d.bidi.get(c, 'L')] << 24)
    if kind1:
        for members, bit in ((ZERO_WIDTH, 0x1), (SPACE, 0x2), (WHITE_SPACE, 0x4), (ISO_CONTROL, 0x8),
                             (BIDI_CONTROL, 0x10), (JOIN_CONTROL, 0x20), (FORMAT_CONTROL, 0x40),
                             (IDENT_IGNORABLE, 0x100)):
            if c in members:
                w |= bit
        if c in DELIM_KIND1:
            w |= 0x00800000
    else:
        for members, bit in ((s['alphabetic'], 0x1), (IDEOGRAPHIC, 0x2), (s['composite'], 0x8),
                             (s['numeric'], 0x10), (s['decimal'], 0x20), (EXTENDER, 0x40), (HEX_DIGIT, 0x80),
                             (s['paired'], 0x100), (LEFT_OF_PAIR, 0x200), (DASH, 0x400), (HYPHEN, 0x800),
                             (s['punctuation'] | {0x17D7, 0x17DC}, 0x1000), (QUOTATION, 0x2000),
                             (TERMINAL, 0x4000), (CURRENCY, 0x8000), (s['diacritic'], 0x10000),
                             (s['idpart'], 0x20000), (s['math'], 0x80000)):
            if c in members:
                w |= bit
        if c in s['delim2']:
            w |= 0x00800000
    if c in s['nonspacing']:
        w |= 0x00100000
    if c in s['composing']:
        w |= 0x00200000
    if c in NON_BREAK:
        w |= 0x00400000
    return w


def check_kinds(d, words):
    """Every kind-flag member has the kind of its flag; the fixed words hold."""
    for members in (ZERO_WIDTH, SPACE, WHITE_SPACE, ISO_CONTROL, BIDI_CONTROL, JOIN_CONTROL, FORMAT_CONTROL,
                    DELIM_KIND1):
        for c in members:
            assert words(c) >> 28 == 1, hex(c)
    for members in (IDEOGRAPHIC, EXTENDER, HEX_DIGIT, LEFT_OF_PAIR, DASH, HYPHEN, QUOTATION, TERMINAL, CURRENCY):
        for c in members:
            assert words(c) >> 28 == 2, hex(c)
    fixed = {0x41: 0x21020081, 0x30: 0x230200B0, 0x20: 0x1A800006, 0x09: 0x1980000C, 0xA0: 0x17C00006,
             0x2D: 0x25081C00, 0x28: 0x20881300, 0x5F: 0x20021000, 0x300: 0x2C330000, 0x200B: 0x1D800003,
             0xFEFF: 0x1D400141, 0x202A: 0x1F000111, 0x202C: 0x1E000111, 0x200E: 0x11000111,
             0x200F: 0x12000111, 0x0903: 0x21220001, 0x1D400: 0x210A0001, 0xE0001: 0x1D000141}
    for c, w in fixed.items():
        assert words(c) == w, (hex(c), hex(words(c)), hex(w))


# ---- output helpers -------------------------------------------------------------------------

def header(name, what):
    return (f'// {what}\n'
            f'// Generated by tools/gen/gen_ctype.py from @unicode/unicode-3.1.0 {DATA_VERSION} (npm) and\n'
            f'// Python {sys.version_info.major}.{sys.version_info.minor} unicodedata.ucd_3_2_0 '
            f'(Unicode {UCD.unidata_version}) limited to the 3.1 repertoire. Do not edit.\n'
            f'#include "ctype/ctype.h"\n\nnamespace orv {{\n\n')


def fmt_list(values, fmt, per_line, indent='    '):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ', '.join(fmt(v) for v in values[i:i + per_line]) + ',')
    return '\n'.join(lines)


def best_range(vals, candidates):
    """(default, first, last) with the shortest first..last holding every value other than default."""
    best = None
    for dflt in candidates:
        idx = [i for i, v in enumerate(vals) if v != dflt]
        first, last = (idx[0], idx[-1]) if idx else (0, -1)
        span = last - first + 1
        if best is None or span < best[0]:
            best = (span, dflt, first, last)
    return best[1], best[2], best[3]


class RecordPool:
    """Flat array of row records, equal records shared."""

    def __init__(self):
        self.data = []
        self.seen = {}
        self.notes = {}

    def add(self, rec, note=''):
        key = tuple(rec)
        if key not in self.seen:
            self.seen[key] = len(self.data)
            self.notes[len(self.data)] = note
            self.data.extend(rec)
        return self.seen[key]

    def records(self):
        """(offset, note, record) of each record, in the order of the array."""
        offs = sorted(self.notes)
        for i, off in enumerate(offs):
            end = offs[i + 1] if i + 1 < len(offs) else len(self.data)
            yield off, self.notes[off], self.data[off:end]


def prop_record(vals):
    if all(v == vals[0] for v in vals):
        return [0, 0xFFFFFFFF, vals[0]]
    dflt, first, last = best_range(vals, sorted({vals[0], vals[-1], 0}))
    return [first, last & 0xFFFFFFFF, dflt] + vals[first:last + 1]


def write_props(d, s):
    cache = {}

    def words(c):
        if c not in cache:
            cache[c] = prop_word(d, s, c)
        return cache[c]

    check_kinds(d, words)
    pool = RecordPool()
    # Shared uniform records first, in a fixed order.
    named = {}
    for name, w in (('unassigned', 0), ('private use', 0x41000000), ('Hangul', 0x21020009),
                    ('CJK', 0x21020002), ('letters', 0x21020001), ('surrogates', 0x31000000)):
        named[name] = pool.add([0, 0xFFFFFFFF, w], name)
    bmp = []
    for hb in range(256):
        bmp.append(pool.add(prop_record([words((hb << 8) | lo) for lo in range(256)]), f'U+{hb:02X}xx'))
    for hb in (0x15, 0xA0, 0xA1, 0xA2, 0xA3):
        assert bmp[hb] == named['letters'], hex(hb)
    supp = []
    for hi in range(127):
        base = 0x10000 + (hi << 10)
        supp.append(pool.add(prop_record([words(base + lo) for lo in range(1024)]), f'U+{base:05X}'))
    tag = [words(0xE0000 + lo) for lo in range(1024)]
    dflt, first, last = best_range(tag, [0])
    assert (first, last) == (1, 127)
    tag_row = pool.add([first, last, dflt] + tag[first:last + 1], 'tags')
    # Nothing else is assigned outside the indexed blocks, the tag block and planes 15 and 16.
    for c in d.assigned:
        hi = (c - 0x10000) >> 10 if c >= 0x10000 else -1
        assert hi < 127 or hi == 832 or hi >= 896, hex(c)

    out = [header('props', 'Property words of the Unicode 3.1 characters: row records and the two indexes.')]
    out.append('// Row records: first, last, default word, then the words of first..last.\n')
    out.append('const uint32_t kPropWords[] = {\n')
    for off, note, rec in pool.records():
        out.append(f'    // {off}: {note}\n')
        out.append(fmt_list(rec, lambda v: f'0x{v:08X}', 8) + '\n')
    out.append('};\n\n')
    out.append('const uint32_t kPropBmpIndex[256] = {\n' + fmt_list(bmp, str, 16) + '\n};\n\n')
    out.append('const uint32_t kPropSuppIndex[127] = {\n' + fmt_list(supp, str, 16) + '\n};\n\n')
    out.append(f'const uint32_t kPropTagRow = {tag_row};\n')
    out.append(f'const uint32_t kPropUnassignedRow = {named["unassigned"]};\n')
    out.append(f'const uint32_t kPropPrivateUseRow = {named["private use"]};\n\n')
    out.append('}  // namespace orv\n')
    return ''.join(out)


# ---- case ---------------------------------------------------------------------------------

def case_maps(d):
    up = {c: m for c, m in d.upper.items() if m != c and c not in CASE_UPPER_DROP}
    up.update(CASE_UPPER_ADD)
    lo = {c: m for c, m in d.lower.items() if m != c and c not in CASE_LOWER_DROP}
    lo.update(CASE_LOWER_ADD)
    kind = {}
    for c, k in d.cat.items():
        if k == 'Ll':
            kind[c] = 1
        elif k == 'Lu':
            kind[c] = 2
        elif k == 'Lt':
            kind[c] = 3
    for c in CASE_EXTRA_LOWER:
        kind[c] = 1
    for c in CASE_EXTRA_UPPER:
        kind[c] = 2
    # Only the Deseret block carries case data outside the basic plane: the mathematical letters
    # have no mapping and keep kind 0 there.
    for c in list(kind):
        if c >= 0x10000 and not (0x10400 <= c <= 0x107FF):
            del kind[c]
    assert sum(1 for k in kind.values() if k == 3) == 31
    return up, lo, kind


def span(vals, empty):
    idx = [i for i, v in enumerate(vals) if v is not None]
    return (idx[0], idx[-1]) if idx else empty


def write_case(d):
    up, lo, kind = case_maps(d)
    out = [header('case', 'One-to-one case rows of the Unicode 3.1 characters and the compatibility-zone fold.')]
    rows = []
    for hb in range(256):
        base = hb << 8
        u = [up.get(base + i) for i in range(256)]
        l = [lo.get(base + i) for i in range(256)]
        k = [kind.get(base + i) for i in range(256)]
        if all(v is None for v in u + l + k):
            continue
        rows.append(hb)
        uf, ul = span(u, (0, -1))
        lf, ll = span(l, (0, -1))
        kf, kl = span(k, (1, 0))
        out.append(f'// U+{hb:02X}xx\n')
        if ul >= uf:
            out.append(f'static const unichar kUpper{hb:02X}[] = {{\n' +
                       fmt_list([u[i] if u[i] is not None else base + i for i in range(uf, ul + 1)],
                                lambda v: f'0x{v:04X}', 12) + '\n};\n')
        if ll >= lf:
            out.append(f'static const unichar kLower{hb:02X}[] = {{\n' +
                       fmt_list([l[i] if l[i] is not None else base + i for i in range(lf, ll + 1)],
                                lambda v: f'0x{v:04X}', 12) + '\n};\n')
        if kl >= kf:
            out.append(f'static const uint8_t kKind{hb:02X}[] = {{\n' +
                       fmt_list([k[i] or 0 for i in range(kf, kl + 1)], str, 32) + '\n};\n')
        out.append(f'static const CaseRow kCaseRow{hb:02X} = {{{uf}, {ul}, '
                   f'{f"kUpper{hb:02X}" if ul >= uf else "nullptr"}, {lf}, {ll}, '
                   f'{f"kLower{hb:02X}" if ll >= lf else "nullptr"}, {kf}, {kl}, '
                   f'{f"kKind{hb:02X}" if kl >= kf else "nullptr"}}};\n\n')
    assert rows == CASE_BMP_ROWS, [hex(r) for r in rows]
    # Rows without case data share one record whose ranges are empty, so a lookup needs no test
    # for a missing row.
    out.append('static const CaseRow kCaseRowNone = {0, -1, nullptr, 0, -1, nullptr, 1, 0, nullptr};\n\n')
    out.append('const CaseRow* const kCaseBmpIndex[256] = {\n')
    out.append(fmt_list([f'&kCaseRow{hb:02X}' if hb in rows else '&kCaseRowNone' for hb in range(256)], str, 8))
    out.append('\n};\n\n')
    his = sorted({(c - 0x10000) >> 10 for c in list(up) + list(lo) + list(kind) if c >= 0x10000})
    assert his == [1], his
    srows = []
    for hi in range(his[0], his[-1] + 1):
        base = 0x10000 + (hi << 10)
        u = [up.get(base + i) for i in range(1024)]
        l = [lo.get(base + i) for i in range(1024)]
        k = [kind.get(base + i) for i in range(1024)]
        uf, ul = span(u, (0, -1))
        lf, ll = span(l, (0, -1))
        kf, kl = span(k, (1, 0))
        assert kl <= 255
        out.append(f'// U+{base:05X}..U+{base + 1023:05X}\n')
        out.append(f'static const uint32_t kSuppUpper{hi}[] = {{\n' +
                   fmt_list([u[i] if u[i] is not None else base + i for i in range(uf, ul + 1)],
                            lambda v: f'0x{v:05X}', 10) + '\n};\n')
        out.append(f'static const uint32_t kSuppLower{hi}[] = {{\n' +
                   fmt_list([l[i] if l[i] is not None else base + i for i in range(lf, ll + 1)],
                            lambda v: f'0x{v:05X}', 10) + '\n};\n')
        out.append(f'static const uint8_t kSuppKind{hi}[] = {{\n' +
                   fmt_list([k[i] or 0 for i in range(kf, kl + 1)], str, 32) + '\n};\n')
        out.append(f'static const SuppCaseRow kSuppCaseRow{hi} = {{{uf}, {ul}, kSuppUpper{hi}, {lf}, {ll}, '
                   f'kSuppLower{hi}, {kf}, {kl}, kSuppKind{hi}}};\n\n')
        srows.append(f'&kSuppCaseRow{hi}')
    out.append(f'const int32_t kCaseSuppFirst = {his[0]};\nconst int32_t kCaseSuppLast = {his[-1]};\n')
    out.append('const SuppCaseRow* const kCaseSuppIndex[] = {' + ', '.join(srows) + '};\n\n')
    # Fold of the half-width and full-width forms to their narrow or wide counterparts. The
    # half-width sound marks fold to the spacing marks, not to the combining ones they decompose to.
    spacing = {0xFF9E: 0x309B, 0xFF9F: 0x309C}
    fold = []
    for c in range(0xFF60, 0xFFEF):
        dec = UCD.decomposition(chr(c)).split() if c in d.assigned else []
        if c in spacing:
            fold.append(spacing[c])
        elif len(dec) == 2 and dec[0] in ('<narrow>', '<wide>'):
            fold.append(int(dec[1], 16))
        else:
            fold.append(0)
    assert len(fold) == 143
    zeros = [0xFF60 + i for i, v in enumerate(fold) if v == 0]
    assert zeros == sorted(R(0xFF60, (0xFFBF, 0xFFC1), 0xFFC8, 0xFFC9, 0xFFD0, 0xFFD1, 0xFFD8, 0xFFD9,
                             (0xFFDD, 0xFFDF), 0xFFE7)), [hex(z) for z in zeros]
    out.append('// U+FF60..U+FFEE\nconst unichar kCZoneFold[143] = {\n' +
               fmt_list(fold, lambda v: f'0x{v:04X}', 12) + '\n};\n\n')
    out.append('}  // namespace orv\n')
    return ''.join(out)


# ---- numeric ------------------------------------------------------------------------------

def numeric_values(d):
    vals = {}
    cjk_value = {c: v for v, cs in CJK_VALUES.items() for c in cs}
    for c in sorted(d.assigned):
        if c > 0x2FFFF:
            continue
        if c in IDEOGRAPHIC and d.gc(c) == 'Lo':
            if c in cjk_value:
                vals[c] = cjk_value[c]
            continue
        if c in NUMERIC_NONE:
            continue
        v = NUMERIC_31[c] if c in NUMERIC_31 else UCD.numeric(chr(c), None)
        if v is None:
            continue
        vals[c] = int(v) if v == int(v) and 0 <= v <= 0x7FFFFFFF else -2
    floats = {(row << 8) + first + i for row, first, fs in FLOAT_ROWS for i in range(len(fs))}
    assert {c for c, v in vals.items() if v == -2} == floats
    return vals


def num_record(vals):
    idx = [i for i, v in enumerate(vals) if v != -1]
    if not idx:
        return None
    first, last = idx[0], idx[-1]
    return [first, last] + vals[first:last + 1]


def write_numeric(d):
    vals = numeric_values(d)
    pool = RecordPool()
    bmp = []
    for r in range(512):
        rec = num_record([vals.get((r << 7) + i, -1) for i in range(128)])
        bmp.append(-1 if rec is None else pool.add(rec, f'U+{r << 7:04X}'))
    his = sorted({(c - 0x10000) >> 10 for c in vals if c >= 0x10000})
    assert (his[0], his[-1]) == (0, 53), his
    supp = []
    for hi in range(his[0], his[-1] + 1):
        base = 0x10000 + (hi << 10)
        rec = num_record([vals.get(base + i, -1) for i in range(1024)])
        supp.append(-1 if rec is None else pool.add(rec, f'U+{base:05X}'))
    out = [header('numeric', 'Numeric values of the Unicode 3.1 characters (rows of 128 code points) and the float rows.')]
    out.append('// Row records: first, last, then the values of first..last (-1 none, -2 see the float rows).\n')
    out.append('const int32_t kNumericValues[] = {\n')
    for off, note, rec in pool.records():
        out.append(f'    // {off}: {note}\n')
        out.append(fmt_list(rec, str, 16) + '\n')
    out.append('};\n\n')
    out.append('const int32_t kNumericBmpIndex[512] = {\n' + fmt_list(bmp, str, 16) + '\n};\n\n')
    out.append(f'const int32_t kNumericSuppFirst = {his[0]};\nconst int32_t kNumericSuppLast = {his[-1]};\n')
    out.append('const int32_t kNumericSuppIndex[] = {\n' + fmt_list(supp, str, 16) + '\n};\n\n')
    for row, first, fs in FLOAT_ROWS:
        out.append(f'static const float kFloat{row:02X}[] = {{' + ', '.join(f'{float(v)!r}f' for v in fs) +
                   '};\n')
    out.append('const FloatRow kFloatRows[] = {\n')
    for row, first, fs in FLOAT_ROWS:
        out.append(f'    {{0x{row:02X}, 0x{first:02X}, {len(fs)}, kFloat{row:02X}}},\n')
    out.append('};\n')
    out.append(f'const int32_t kFloatRowCount = {len(FLOAT_ROWS)};\n\n')
    out.append('}  // namespace orv\n')
    return ''.join(out)


DATA_VERSION = ''


def main():
    global DATA_VERSION
    check = '--check' in sys.argv
    npm = load_npm()
    DATA_VERSION = npm['version']
    d = Data(npm)
    s = derive_sets(d)
    files = {'ctype_props.cpp': write_props(d, s), 'ctype_case.cpp': write_case(d),
             'ctype_numeric.cpp': write_numeric(d)}
    os.makedirs(OUT, exist_ok=True)
    bad = 0
    for name, text in files.items():
        path = os.path.join(OUT, name)
        if check:
            old = open(path).read() if os.path.exists(path) else None
            if old != text:
                print(f'{path}: differs from a fresh run', file=sys.stderr)
                bad = 1
        else:
            with open(path, 'w', newline='\n') as f:
                f.write(text)
    sys.exit(bad)


if __name__ == '__main__':
    main()
