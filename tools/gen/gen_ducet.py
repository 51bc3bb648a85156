#!/usr/bin/env python3
"""Writes src/sort/generated/default_weights.cpp: the default weight pages and the default
expansion table, derived from DUCET and limited to the Unicode 3.1 repertoire.

Inputs: /usr/share/unicode/allkeys.txt (DUCET 15.0.0, Debian unicode-data),
/usr/share/unicode/DerivedAge.txt and Scripts.txt (Unicode 15.0.0), Python's
unicodedata.ucd_3_2_0 (canonical decompositions of the 3.1 characters).

How DUCET is mapped onto the 16-bit weights:
- DUCET order is kept inside a script group; the groups follow the library's order and start at
  its fixed primaries. Inside a group, values between fixed letters are spread evenly; a group
  with more DUCET primaries than room shares values (only the variable group needs that).
- A DUCET secondary-only element that follows a primary one is folded into it the way the runtime
  folds a following combining mark (one mark: its secondary; two or more: the accent sequence
  rule), so a precomposed letter weighs what its decomposed form weighs.
- An implicit pair of an ideograph becomes one weight whose primary is the ideograph's code.
- Characters with one element: type 0; identical to a lower code point's weight: type 5; DUCET
  variable or completely ignorable: type 3; more than one element: type 2 (the weight is
  0x00004000 and the elements go to the expansion table). The contraction starters and the
  Thai/Lao vowels get types 1 and 4; a precomposed character equal to a contraction gets the
  contraction's weight.

Counts against the table the library's tailorings were written for (runs 10,805 entries, 1,418
zero; types 0/1/2/3/4/5 = 5,891/52/1,007/1,935/10/492; expansion lengths 2..18 =
574/352/62/15/2/1/1): the runs, types 1 and 4 and the expansions of 3 to 18 weights match. DUCET
15 differs from the DUCET of Unicode 3.1 in details this mapping cannot recover: it leaves one
more 3.1 character with a weight (1,417 zero entries), marks some 20 more symbols variable, splits
9 more characters into two elements, and has fewer exact duplicates (type 5) among plain weights.
DUCET 15 also has more distinct primaries than some script ranges hold (Devanagari, Gurmukhi,
Gujarati, Tamil, Thai, Mongolian); there a few rare signs share the primary before them
(RARE_SIGNS, named in the notes of the output) and every other letter keeps its own. The
replacement character, whose row is fixed, takes no value of the range it falls into (Bopomofo).
Latin ends at 0x0ADC, below the first Greek primary.
"""
import os
import re
import sys
import unicodedata
from collections import Counter, defaultdict

ALLKEYS = '/usr/share/unicode/allkeys.txt'
UCD = '/usr/share/unicode'
U = unicodedata.ucd_3_2_0
HERE = os.path.dirname(os.path.abspath(__file__))
# Usage: gen_ducet.py [DIR]: writes default_weights.cpp and default_pages01.h into DIR (by default
# src/sort/generated), so that a check can compare a fresh run with the committed files.
OUT = os.path.join(sys.argv[1] if len(sys.argv) > 1 else
                   os.path.normpath(os.path.join(HERE, '..', '..', 'src', 'sort', 'generated')),
                   'default_weights.cpp')

RUNS = ('00:00-FF 01:00-FF 02:00-EE 03:00-F3 04:00-F9 05:31-F4 06:0C-FE 07:00-B0 09:01-FA '
        '0A:02-EF 0B:01-F2 0C:01-EF 0D:02-F4 0E:01-DD 0F:00-CF 10:00-FB 11:00-F9 12:00-FF '
        '13:00-F4 14:01-FF 15:00-FF 16:00-F0 17:80-E9 18:00-A9 1E:00-F9 1F:00-FE 20:00-E3 '
        '21:00-F3 22:00-F1 23:00-9A 24:00-EA 25:00-F7 26:00-71 27:01-BE 28:00-FF 2E:80-F3 '
        '2F:00-FB 30:00-FE 31:05-B7 32:00-FE 33:00-FE F9:00-FF FA:00-2D FB:00-FF FC:00-FF '
        'FD:00-FB FE:20-FF FF:01-FD').split()
RUNS = [(int(r[:2], 16), int(r[3:5], 16), int(r[6:8], 16)) for r in RUNS]

# Script groups in table order: (name, first primary, last primary or None, scripts).
GROUPS = [
    ('Latin', 0x0861, 0x0ADC, {'Latin'}),
    ('Greek', 0x0ADD, None, {'Greek', 'Coptic'}),
    ('Cyrillic', 0x0B01, None, {'Cyrillic'}),
    ('Georgian', 0x0CB5, None, {'Georgian'}),
    ('Armenian', 0x0CDC, None, {'Armenian'}),
    ('Hebrew', 0x0D03, None, {'Hebrew'}),
    ('Arabic', 0x0D19, None, {'Arabic'}),
    ('Syriac', 0x0D9C, None, {'Syriac'}),
    ('Thaana', 0x0DB4, None, {'Thaana'}),
    ('Ethiopic', 0x0DE5, None, {'Ethiopic'}),
    ('Devanagari', 0x0F23, None, {'Devanagari'}),
    ('Bengali', 0x0F6A, None, {'Bengali'}),
    ('Gurmukhi', 0x0FAE, None, {'Gurmukhi'}),
    ('Gujarati', 0x0FE1, None, {'Gujarati'}),
    ('Oriya', 0x1020, None, {'Oriya'}),
    ('Tamil', 0x105E, None, {'Tamil'}),
    ('Telugu', 0x108D, None, {'Telugu'}),
    ('Kannada', 0x10D0, None, {'Kannada'}),
    ('Malayalam', 0x1114, None, {'Malayalam'}),
    ('Sinhala', 0x1156, None, {'Sinhala'}),
    ('Thai', 0x11A3, None, {'Thai'}),
    ('Lao', 0x11E5, None, {'Lao'}),
    ('Tibetan', 0x1215, None, {'Tibetan'}),
    ('Myanmar', 0x126F, None, {'Myanmar'}),
    ('Khmer', 0x12AA, None, {'Khmer'}),
    ('Mongolian', 0x12F9, None, {'Mongolian'}),
    ('Cherokee', 0x1373, None, {'Cherokee'}),
    ('Canadian', 0x13C8, None, {'Canadian_Aboriginal'}),
    ('Ogham', 0x163C, None, {'Ogham'}),
    ('Runic', 0x165E, None, {'Runic'}),
    ('Jamo', 0x1684, 0x1773, {'Hangul'}),
    ('Kana', 0x1774, 0x17A3, {'Hiragana', 'Katakana'}),
    ('Bopomofo', 0x17A4, 0x17D2, {'Bopomofo'}),
    ('Other', 0x17D3, 0x7FFF, set()),
]
VARIABLE = (0x0201, 0x05DB)
SYMBOLS = (0x081F, 0x0856)
DIGIT0 = 0x0857

# Letters whose primaries the built-in tailorings are written against.
FIXED_PRIMARY = {0x0009: 0x0201, 0x0020: 0x0209, 0x002D: 0x020D, 0x2044: 0x0291,
                 0x0061: 0x0861, 0x0062: 0x0875, 0x0063: 0x0889, 0x0064: 0x0895, 0x0065: 0x08B1,
                 0x0067: 0x08E5, 0x006C: 0x094F, 0x006E: 0x097F, 0x006F: 0x0997, 0x0073: 0x09F3,
                 0x0074: 0x0A0B, 0x0075: 0x0A23, 0x007A: 0x0A5F, 0x03B1: 0x0ADD, 0x0430: 0x0B01,
                 0x0E40: 0x11DD, 0x1100: 0x1684, 0x3042: 0x1774}
for d in range(10):
    FIXED_PRIMARY[0x30 + d] = DIGIT0 + d

# Marks whose secondaries the tables are written against (French set, accent sequences).
FIXED_SECONDARY_MARK = {0x0301: 0x32, 0x0300: 0x35, 0x0302: 0x3C, 0x030A: 0x43, 0x0308: 0x47,
                        0x0327: 0x55, 0x0345: 0x96}
FIXED_SECONDARY_VALUE = {0x011C: 0x54}  # DUCET's secondary of the sharp s and the stroke letters
DIGIT_VARIANT_SECONDARY = 0x5B          # the Arabic-Indic digits (U+0660..U+0669)
# The replacement character sorts as a variable just below the other symbols.
FIXED_ROWS = {0xFFFD: 0x080E6402}
# Where a script's range holds fewer values than DUCET 15 has primaries for its 3.1 characters,
# these signs, which DUCET orders as letters but which are rare in text, share the value of the
# primary before them (and so sort as its variant, apart at the second level): the avagraha
# signs, Tamil aytham, the obsolete Thai kho khuat, the Gurmukhi vowel bearers iri and ura (rare
# standing alone) and the rare nasals nga and nya, and Mongolian Ali Gali letters that repeat an
# Ali Gali letter of another tradition. The other letters of a script keep primaries of their own.
RARE_SIGNS = {0x093D, 0x0A72, 0x0A73, 0x0A19, 0x0A1E, 0x0ABD, 0x0B83, 0x0E03, 0x189B, 0x189E,
              0x1898, 0x1899, 0x18A1, 0x18A3, 0x18A6, 0x18A8}
# Unified ideographs of the compatibility block follow U+9FA5 in code order.
UNIFIED_IN_COMPAT = [c for c in range(0xFA0E, 0xFA2E) if not U.decomposition(chr(c))]

# Default contractions (starter, tail, weight), as the runtime table holds them.
CYR_UPPER = [(0x0413, [0x0301], 0x0B350408), (0x0415, [0x0306], 0x0B410408),
             (0x0416, [0x0308], 0x0B4D0408), (0x0417, [0x0308], 0x0B590408),
             (0x0418, [0x0306], 0x0B750408), (0x0418, [0x0308], 0x0B690408),
             (0x041A, [0x0301], 0x0BED0408), (0x041E, [0x0308], 0x0BB90408),
             (0x0423, [0x0306], 0x0BF50408), (0x0423, [0x0308], 0x0BF90408),
             (0x0423, [0x030B], 0x0BFD0408), (0x0427, [0x0308], 0x0C390408),
             (0x042B, [0x0308], 0x0C650408), (0x042D, [0x0308], 0x0C790408)]
CONTRACTIONS = (CYR_UPPER + [(0x0430, [0x0306], 0x0B050402), (0x0430, [0x0308], 0x0B090402)] +
                [(s + 0x20, t, (w & ~0x1F) | 0x02) for s, t, w in CYR_UPPER] + [
    (0x0456, [0x0308], 0x0B710402), (0x0474, [0x030F], 0x0CA90408), (0x0475, [0x030F], 0x0CA90402),
    (0x04D8, [0x0308], 0x0B110408), (0x04D9, [0x0308], 0x0B110402), (0x04E8, [0x0308], 0x0BC10408),
    (0x04E9, [0x0308], 0x0BC10402), (0x0627, [0x0653], 0x0D1A0402), (0x0627, [0x0654], 0x0D1B0402),
    (0x0627, [0x0655], 0x0D1F0402), (0x0648, [0x0654], 0x0D1E0402), (0x064A, [0x0654], 0x0D210402),
    (0x09C7, [0x09BE], 0x0FA50402), (0x09C7, [0x09D7], 0x0FA60402), (0x0B47, [0x0B56], 0x10580402),
    (0x0B47, [0x0B3E], 0x10590402), (0x0B47, [0x0B57], 0x105A0402), (0x0B92, [0x0BD7], 0x10690402),
    (0x0BC6, [0x0BBE], 0x10880402), (0x0BC6, [0x0BD7], 0x108A0402), (0x0BC7, [0x0BBE], 0x10890402),
    (0x0C46, [0x0C56], 0x10C90402), (0x0CBF, [0x0CD5], 0x11060402),
    (0x0CC6, [0x0CC2, 0x0CD5], 0x110F0402), (0x0CC6, [0x0CD5], 0x110C0402),
    (0x0CC6, [0x0CD6], 0x110D0402), (0x0CC6, [0x0CC2], 0x110E0402), (0x0D46, [0x0D3E], 0x11510402),
    (0x0D46, [0x0D57], 0x11530402), (0x0D47, [0x0D3E], 0x11520402),
    (0x0DD9, [0x0DCF, 0x0DCA], 0x119E0402), (0x0DD9, [0x0DCA], 0x119B0402),
    (0x0DD9, [0x0DCF], 0x119D0402), (0x0DD9, [0x0DDF], 0x119F0402), (0x0E4D, [0x0E32], 0x11D50402),
    (0x0ECD, [0x0EB2], 0x12040402), (0x0F71, [0x0F72], 0x12610402), (0x0F71, [0x0F74], 0x12650402),
    (0x0F71, [0x0F80], 0x12630402), (0x0FB2, [0x0F71, 0x0F80], 0x12670402),
    (0x0FB2, [0x0F80], 0x12660402), (0x0FB3, [0x0F71, 0x0F80], 0x12690402),
    (0x0FB3, [0x0F80], 0x12680402), (0x1025, [0x102E], 0x12960402)])
STARTERS = sorted(set(s for s, _, _ in CONTRACTIONS) | {0x0406, 0x0410})
REORDER_VOWELS = list(range(0x0E40, 0x0E45)) + list(range(0x0EC0, 0x0EC5))

# Accent sequences: key -> [(rest, result, increment)], as the runtime table holds them.
def _acc():
    t = {
        0x0300: [([0x345], 0x300, 1)],
        0x0301: [([0x307], 0x301, 1), ([0x327], 0x327, 1), ([0x345], 0x301, 2)],
        0x0302: [([0x301], 0x302, 1), ([0x300], 0x302, 2), ([0x303], 0x302, 3), ([0x309], 0x302, 4),
                 ([0x323], 0x323, 2)],
        0x0303: [([0x301], 0x303, 1), ([0x308], 0x303, 2), ([0x304], 0x303, 3)],
        0x0304: [([0x301], 0x304, 1), ([0x300], 0x304, 2), ([0x308], 0x304, 3), ([0x328], 0x328, 1),
                 ([0x323], 0x323, 4)],
        0x0306: [([0x301], 0x306, 1), ([0x300], 0x306, 2), ([0x303], 0x306, 3), ([0x309], 0x306, 4),
                 ([0x323], 0x323, 1), ([0x327], 0x327, 2)],
        0x0307: [([0x304], 0x307, 1), ([0x323], 0x323, 3)],
        0x0308: [([0x301], 0x308, 1), ([0x300], 0x308, 2), ([0x30C], 0x308, 3), ([0x304], 0x308, 4),
                 ([0x342], 0x308, 5)],
        0x030A: [([0x301], 0x30A, 1)],
        0x030C: [([0x307], 0x30C, 1)],
        0x031B: [([0x301], 0x31B, 1), ([0x300], 0x31B, 2), ([0x303], 0x31B, 3), ([0x309], 0x31B, 4),
                 ([0x323], 0x31B, 5)],
        0x0323: [([0x306], 0x323, 1), ([0x302], 0x323, 2), ([0x307], 0x323, 3), ([0x304], 0x323, 4),
                 ([0x31B], 0x31B, 5)],
        0x0327: [([0x301], 0x327, 1), ([0x306], 0x327, 2)],
        0x0328: [([0x304], 0x328, 1)],
        0x0342: [([0x345], 0x342, 1)],
        0x0345: [([0x301], 0x301, 2), ([0x300], 0x300, 1), ([0x313, 0x301], 0x313, 2),
                 ([0x313, 0x300], 0x313, 4), ([0x313, 0x342], 0x313, 6), ([0x313], 0x313, 7),
                 ([0x314, 0x301], 0x314, 2), ([0x314, 0x300], 0x314, 4), ([0x314, 0x342], 0x314, 6),
                 ([0x314], 0x314, 7), ([0x342], 0x342, 1)],
        0x05BC: [([0x5C1], 0x5BC, 1), ([0x5C2], 0x5BC, 2)],
        0x0651: [([0x64C], 0x64C, 1), ([0x64D], 0x64D, 1), ([0x64E], 0x64E, 1), ([0x64F], 0x64F, 1),
                 ([0x650], 0x650, 1), ([0x670], 0x651, 1)],
        0xF8F1: [([0x307], 0xF8F1, 1)],
    }
    g = [([0x301], 1), ([0x301, 0x345], 2), ([0x300], 3), ([0x300, 0x345], 4), ([0x342], 5),
         ([0x342, 0x345], 6), ([0x345], 7), ([0x345, 0x301], 2), ([0x345, 0x300], 4),
         ([0x345, 0x342], 6)]
    t[0x0313] = [(r, 0x313, i) for r, i in g]
    t[0x0314] = [(r, 0x314, i) for r, i in g]
    for k in range(0x064C, 0x0651):
        t[k] = [([0x651], k, 1)]
    return t
ACCENTS = _acc()


def accent_lookup(marks):
    """The runtime's accent sequence rule: (result mark, increment) or None."""
    rest = marks[1:]
    if marks[0] not in ACCENTS:
        return None
    for r, res, inc in ACCENTS[marks[0]]:
        if len(rest) in (1, 2) and r == rest:
            return res, inc
    return marks[0], 1


def load_repertoire():
    rep = set()
    for line in open(os.path.join(UCD, 'DerivedAge.txt')):
        line = line.split('#')[0].strip()
        if not line:
            continue
        r, age = [x.strip() for x in line.split(';')]
        if tuple(map(int, age.split('.'))) <= (3, 1):
            a, _, b = r.partition('..')
            rep.update(range(int(a, 16), int(b or a, 16) + 1))
    return rep


def load_scripts():
    sc = {}
    for line in open(os.path.join(UCD, 'Scripts.txt')):
        line = line.split('#')[0].strip()
        if not line:
            continue
        r, name = [x.strip() for x in line.split(';')]
        a, _, b = r.partition('..')
        for c in range(int(a, 16), int(b or a, 16) + 1):
            sc[c] = name
    return sc


def load_ducet(sequences=None):
    d = {}
    version = None
    for line in open(ALLKEYS):
        if line.startswith('@version'):
            version = line.split()[1]
        line = line.split('#')[0].strip()
        if not line or line.startswith('@'):
            continue
        cps, el = line.split(';')
        cps = tuple(int(x, 16) for x in cps.split())
        els = re.findall(r'\[([.*])([0-9A-F]+)\.([0-9A-F]+)\.([0-9A-F]+)\]', el)
        els = [(v == '*', int(p, 16), int(s, 16), int(t, 16)) for v, p, s, t in els]
        if len(cps) == 1:
            d[cps[0]] = els
        elif sequences is not None:
            sequences[cps] = els
    return version, d


def implicit_code(p, q):
    base = 0xFB40 if p < 0xFB80 else 0xFB80 if p < 0xFBC0 else 0xFBC0
    return ((p - base) << 15) | (q & 0x7FFF)


def shape(els):
    """DUCET elements -> [(variable, primary, [secondaries], tertiary)]: implicit pairs joined,
    secondary-only elements folded into the element before them."""
    joined = []
    i = 0
    while i < len(els):
        v, p, s, t = els[i]
        if 0xFB40 <= p <= 0xFBC1 and i + 1 < len(els) and els[i + 1][2] == 0:
            joined.append((v, ('cp', implicit_code(p, els[i + 1][1])), s, t))
            i += 2
        else:
            joined.append((v, p, s, t))
            i += 1
    out = []
    for v, p, s, t in joined:
        if p == 0 and out and not v and s:
            out[-1][2].append(s)
        else:
            out.append([v, p, [s], t])
    return out


def full_decomposition(c):
    d = U.decomposition(chr(c))
    if not d or d.startswith('<'):
        return [c]
    r = []
    for x in d.split():
        r += full_decomposition(int(x, 16))
    return r


def main():
    sequences = {}
    version, ducet = load_ducet(sequences)
    rep = load_repertoire()
    scripts = load_scripts()
    cells = [(h << 8) | l for h, f, la in RUNS for l in range(f, la + 1)]
    chars = [c for c in cells if c in rep and c in ducet]

    contraction_of = {}
    for s, t, w in CONTRACTIONS:
        contraction_of.setdefault((s,) + tuple(t), w)
    # precomposed characters equal to a contraction take its weight
    contracted = {}
    for c in chars:
        d = tuple(full_decomposition(c))
        if len(d) > 1:
            if d in contraction_of:
                contracted[c] = contraction_of[d]
            elif (d[0] + 0x20,) + d[1:] in contraction_of and d[0] in (0x0406, 0x0410):
                contracted[c] = (contraction_of[(d[0] + 0x20,) + d[1:]] & ~0x1F) | 0x08
            elif d[0] == 0x0406 and (0x0456,) + d[1:] in contraction_of:
                contracted[c] = (contraction_of[(0x0456,) + d[1:]] & ~0x1F) | 0x08

    shaped = {c: shape(ducet[c]) for c in chars if c not in contracted}

    # A precomposed character that DUCET weighs on its own, but whose canonical decomposition is
    # a base and marks that fold, weighs as its decomposition does at run time.
    def foldable(m):
        e = shaped.get(m)
        return bool(e) and len(e) == 1 and e[0][1] == 0 and not e[0][0] and len(e[0][2]) == 1 \
            and e[0][2][0] != 0 and e[0][3] <= 2
    for c in chars:
        if c in contracted:
            continue
        d = full_decomposition(c)
        e = shaped[c]
        if len(d) < 2 or (len(e) == 1 and len(e[0][2]) == len(d)):
            continue
        base = shaped.get(d[0])
        if (not base or len(base) != 1 or base[0][1] == 0 or base[0][0] or d[0] in STARTERS
                or not all(foldable(m) for m in d[1:])):
            continue
        v, p, ss, t = base[0]
        tert = e[0][3] if len(e) == 1 else t
        shaped[c] = [[v, p, [ss[0]] + [shaped[m][0][2][0] for m in d[1:]], tert]]
    # Nikhahit and niggahita start contractions, and a starter needs a primary of its own (a
    # mark without one is never looked up as a starter): each sorts right after the vowel that
    # it contracts with.
    for c, vowel in ((0x0E4D, 0x0E32), (0x0ECD, 0x0EB2)):
        e = shaped.get(c)
        if e and len(e) == 1 and e[0][1] == 0:
            shaped[c] = [[False, ducet[vowel][0][1] + 0.75, [0x20], 0x02]]
    # Georgian capitals share the primaries of the letters of the same name, as upper case.
    for c in range(0x10A0, 0x10C6):
        small = shaped.get(c + 0x30)
        if c in shaped and small and len(small) == 1:
            v, p, ss, t = small[0]
            shaped[c] = [[v, p, list(ss), 0x08]]
    ignorable = {c for c, e in shaped.items()
                 if all(p == 0 and s == [0] and t == 0 for v, p, s, t in e)}

    # ---- primaries --------------------------------------------------------------------------
    p_digit0 = ducet[0x30][0][1]
    p_digit9 = ducet[0x39][0][1]
    first_char = {}
    variable_p = set()
    for c in chars:
        if c in contracted or c in ignorable or c in FIXED_ROWS:  # a fixed row takes no room
            continue
        for v, p, s, t in shaped[c]:
            if p == 0 or isinstance(p, tuple):
                continue
            first_char.setdefault(p, c)
            if v:
                variable_p.add(p)
    for c in sorted(contracted):
        pass
    # A DUCET primary of its own that a precomposed contraction had (Arabic alef with madda, ...)
    # is the contraction's primary for the other characters that carry it (presentation forms).
    alias = {}
    for c, w in contracted.items():
        e = shape(ducet[c])
        d = full_decomposition(c)
        if (len(e) == 1 and isinstance(e[0][1], int) and e[0][1] and len(e[0][2]) == 1 and
                e[0][1] != ducet[d[0]][0][1]):
            alias[e[0][1]] = w >> 16
    # So is the primary of a DUCET contraction that the default contraction table also has
    # (Thai sara am, Lao am, Tibetan long vowels: their precomposed characters carry it).
    for st, tail, w in CONTRACTIONS:
        e = sequences.get((st,) + tuple(tail))
        if e and len(e) == 1 and e[0][1] and e[0][1] != ducet[st][0][1]:
            alias.setdefault(e[0][1], w >> 16)
    items = sorted(p for p in first_char if p not in alias)
    group_of = {}
    last = 'Other'
    for p in items:
        c = first_char[p]
        if p in variable_p:
            g = 'variable'
        elif p < p_digit0:
            g = 'symbols'
        elif p <= p_digit9:
            g = 'digits'
        else:
            sc = scripts.get(c, 'Common')
            g = next((n for n, _, _, s in GROUPS if sc in s), None)
            if g is None:
                g = last if sc in ('Common', 'Inherited') else 'Other'
            last = g
        group_of[p] = g
    reserved = set((w >> 16) for _, _, w in CONTRACTIONS)
    fixed = {}
    for c, v in FIXED_PRIMARY.items():
        fixed[ducet[c][0][1]] = v
    mapping = {}
    problems = []

    def assign(seq, lo, hi, name):
        """Spreads seq over lo..hi keeping the fixed values; packs it from lo when hi is None;
        shares values when there is less room than primaries."""
        if not seq:
            return
        def value(p):
            return p[1] if isinstance(p, tuple) else fixed.get(p)
        anchors = [(i, value(p)) for i, p in enumerate(seq) if value(p) is not None]
        if not anchors or anchors[0][0] != 0:
            anchors.insert(0, (0, lo))
        if hi is not None and anchors[-1][0] != len(seq) - 1:
            anchors.append((len(seq) - 1, hi))
        kept = []
        for i, v in anchors:  # an anchor out of order is dropped (its value stays reserved)
            if kept and v <= kept[-1][1]:
                problems.append('%s: %04X out of order' % (name, v))
                continue
            kept.append((i, v))
        anchors = kept
        for i, v in anchors:
            if not isinstance(seq[i], tuple):
                mapping[seq[i]] = v
        for k, (i, v) in enumerate(anchors):
            if k + 1 < len(anchors):
                j, vend = anchors[k + 1]
                inner = [p for p in seq[i + 1:j] if not isinstance(p, tuple)]
                free = [x for x in range(v + 1, vend) if x not in reserved]
                if len(free) < len(inner):
                    # Too little room: the primaries of the characters with the highest code
                    # points (the latest additions to a block, mostly rare letters) share the
                    # value of the primary before them, so that the common letters stay apart.
                    d = len(inner) - len(free)
                    def rarity(q):  # the rare signs first; viramas are frequent however late
                        fc = first_char[inner[q]]  # they came, and a contraction starter
                        return (fc not in RARE_SIGNS,  # must keep its own
                                fc in STARTERS or U.combining(chr(fc)) == 9, -fc, q)
                    merged = set(sorted(range(len(inner)), key=rarity)[:d])
                    names = ' '.join('%04X' % first_char[inner[q]] for q in sorted(merged))
                    problems.append('%s: %d primaries share %d values (%s)' %
                                    (name, len(inner), len(free), names if d <= 12 else '...'))
                    x = v
                    vi = 0
                    for q, p in enumerate(inner):
                        if q not in merged:
                            x = free[vi]
                            vi += 1
                        mapping[p] = x
                else:
                    for q, p in enumerate(inner):
                        mapping[p] = free[((q + 1) * (len(free) + 1)) // (len(inner) + 1) - 1]
            else:
                x = v
                for p in seq[i + 1:]:
                    if isinstance(p, tuple):
                        continue
                    x += 1
                    while x in reserved:
                        x += 1
                    mapping[p] = x

    # The short i (и + breve, a letter of the Russian alphabet) sorts right after и: its
    # contraction primary is an anchor behind и. The other contraction primaries are only kept
    # free; anchoring them all would crowd whole scripts into a few values.
    behind = {ducet[0x0438][0][1]: {0x0B75}}

    def with_contractions(seq):
        out = []
        for p in seq:
            out.append(p)
            out += [('contraction', v) for v in sorted(behind.get(p, ()))]
        return out

    assign([p for p in items if group_of[p] == 'variable'], VARIABLE[0], VARIABLE[1], 'variable')
    assign([p for p in items if group_of[p] == 'symbols'], SYMBOLS[0], SYMBOLS[1], 'symbols')
    assign([p for p in items if group_of[p] == 'digits'], DIGIT0, DIGIT0 + 9, 'digits')
    for gi, (name, lo, hi, _) in enumerate(GROUPS):
        seq = [p for p in items if group_of[p] == name]
        if name == 'Jamo':
            seq.sort(key=lambda p: first_char[p])
        if hi is None:
            room = [x for x in range(lo, GROUPS[gi + 1][1]) if x not in reserved]
            if len(seq) > len(room):
                hi = GROUPS[gi + 1][1] - 1   # share values rather than run into the next script
        assign(with_contractions(seq), lo, hi, name)

    mapping.update(alias)

    # ---- secondaries ------------------------------------------------------------------------
    smap = {0: 0, 0x20: 0x20}
    for m, v in FIXED_SECONDARY_MARK.items():
        smap[ducet[m][0][2]] = v
    smap.update(FIXED_SECONDARY_VALUE)
    taken = set(smap.values()) | {DIGIT_VARIANT_SECONDARY}
    for k, lst in ACCENTS.items():
        for _, res, inc in lst:
            if res in FIXED_SECONDARY_MARK:
                for i in range(1, inc + 1):
                    taken.add(FIXED_SECONDARY_MARK[res] + i)
    used = sorted(set(s for e in shaped.values() for _, _, ss, _ in e for s in ss) - set(smap))
    free = [x for x in range(0x21, 0x100) if x not in taken]
    # results of accent sequences with their increments need room above them
    mark_sec = {}
    for c in chars:
        e = shaped.get(c)
        if e and len(e) == 1 and e[0][1] == 0 and len(e[0][2]) == 1:
            mark_sec.setdefault(e[0][2][0], c)
    need = defaultdict(int)
    for k, lst in ACCENTS.items():
        for _, res, inc in lst:
            if res not in FIXED_SECONDARY_MARK and res in ducet:
                need[ducet[res][0][2]] = max(need[ducet[res][0][2]], inc)
    pos = 0
    for s in used:
        while True:
            if pos >= len(free):
                sys.exit('secondaries do not fit in 8 bits')
            x = free[pos]
            span = [x + i for i in range(1, need.get(s, 0) + 1)]
            if all(y in free for y in span):
                break
            pos += 1
        smap[s] = x
        for y in [x] + span:
            free.remove(y)

    # ---- weights ----------------------------------------------------------------------------
    def prim(p):
        if isinstance(p, tuple):
            if p[1] in UNIFIED_IN_COMPAT:
                return 0x9FA6 + UNIFIED_IN_COMPAT.index(p[1])
            return p[1]
        return mapping[p] if p else 0

    table = {}

    def element(c_or_none, v, p, ss, t, marks=None):
        sec = smap[ss[0]]
        if len(ss) > 1:
            if marks and len(marks) == len(ss) - 1:
                if len(marks) == 1:
                    sec = table_sec(marks[0], smap[ss[1]])
                else:
                    look = accent_lookup(list(marks))
                    if look is None:
                        sec = table_sec(marks[0], smap[ss[1]])
                    else:
                        res, inc = look
                        sec = table_sec(res, None)
                        if sec is None:
                            sec = table_sec(marks[0], smap[ss[1]])
                        sec = (sec + inc) & 0xFF
            else:
                sec = smap[ss[1]]
        return (prim(p) << 16) | (sec << 5) | t

    def table_sec(mark, fallback):
        e = shaped.get(mark)
        if e and len(e) == 1 and e[0][1] == 0:
            return smap[e[0][2][0]]
        return fallback

    expansions = {}
    first_seen = {}
    for c in chars:
        if c in FIXED_ROWS:
            continue
        if c in contracted:
            table[c] = contracted[c]
            continue
        if c in ignorable:
            table[c] = 0x00006000
            continue
        e = shaped[c]
        d = full_decomposition(c)
        marks = d[1:] if len(d) > 1 else None
        if len(e) == 1:
            v, p, ss, t = e[0]
            w = element(c, v, p, ss, t, marks)
            if v:
                table[c] = w | 0x6000
            else:
                table[c] = w
        else:
            els = []
            for i, (v, p, ss, t) in enumerate(e):
                els.append(element(None, v, p, ss, t, None))
            expansions[c] = els
            table[c] = 0x00004000
    # variants: a weight that a lower code point already has
    for c in sorted(table):
        w = table[c]
        if (w >> 13) & 7 == 0:
            if w in first_seen:
                table[c] = w | 0xA000
            else:
                first_seen[w] = c
    for c in range(0x0660, 0x066A):
        table[c] = (table[c] & ~0x1FE0) | (DIGIT_VARIANT_SECONDARY << 5)
    table.update(FIXED_ROWS)
    for c in STARTERS:
        table[c] = (table[c] & ~0xE000) | 0x2000
    for c in REORDER_VOWELS:
        table[c] = (table[c] & ~0xE000) | 0x8000

    emit(version, table, expansions, problems)


def emit(version, table, expansions, problems):
    types = Counter((w >> 13) & 7 for w in table.values())
    hist = Counter(len(e) for e in expansions.values())
    lines = []
    lines.append('// Generated by tools/gen/gen_ducet.py from DUCET %s (allkeys.txt), DerivedAge.txt and'
                 % version)
    lines.append('// Scripts.txt of Unicode 15.0.0 and Python unicodedata 3.2.0; do not edit.')
    lines.append('// Types: %s; zero entries %d; expansion lengths %s.' % (
        ', '.join('%d: %d' % kv for kv in sorted(types.items())),
        sum(la - f + 1 for _, f, la in RUNS) - len(table),
        ', '.join('%d: %d' % kv for kv in sorted(hist.items()))))
    for p in problems:
        lines.append('// Note: %s.' % p)
    lines.append('#include "sort/sort_tables.h"')
    lines.append('')
    lines.append('namespace orv {')
    lines.append('')
    lines.append('// Pages as WeightPage words: first, last, then one weight per low byte of the run.')
    lines.append('static const uint32_t kDefaultPageWords[] = {')
    offsets = {}
    pos = 0
    for h, f, la in RUNS:
        offsets[h] = pos
        ws = [f, la] + [table.get((h << 8) | l, 0) for l in range(f, la + 1)]
        lines.append('    // page %02X' % h)
        for i in range(0, len(ws), 8):
            lines.append('    ' + ' '.join('0x%08X,' % w for w in ws[i:i + 8]))
        pos += len(ws)
    lines.append('};')
    lines.append('')
    lines.append('const uint32_t* const defaultPages[256] = {')
    row = []
    for h in range(256):
        row.append('kDefaultPageWords + %d' % offsets[h] if h in offsets else 'nullptr')
    for i in range(0, 256, 4):
        lines.append('    ' + ', '.join(row[i:i + 4]) + ',')
    lines.append('};')
    lines.append('')
    lines.append('static const uint32_t kDefaultExpansionWeights[] = {')
    eoff = {}
    pos = 0
    for c in sorted(expansions):
        eoff[c] = pos
        ws = expansions[c]
        lines.append('    ' + ' '.join('0x%08X,' % w for w in ws) + '  // %04X' % c)
        pos += len(ws)
    lines.append('};')
    lines.append('')
    lines.append('const ExpansionEntry defaultExpansions[] = {')
    for c in sorted(expansions):
        lines.append('    {0x%04X, %d, kDefaultExpansionWeights + %d},' % (c, len(expansions[c]), eoff[c]))
    lines.append('    {0xFFFF, 0, nullptr},')
    lines.append('};')
    lines.append('')
    lines.append('}  // namespace orv')
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    # pages 00 and 01 again, as constants the tailored pages are built from
    h = [lines[0], lines[1], '#pragma once', '', '#include <stdint.h>', '', 'namespace orv {', '']
    for page in (0, 1):
        h.append('inline constexpr uint32_t kDefaultPage%d[256] = {' % page)
        ws = [table.get((page << 8) | l, 0) for l in range(256)]
        for i in range(0, 256, 8):
            h.append('    ' + ' '.join('0x%08X,' % w for w in ws[i:i + 8]))
        h.append('};')
        h.append('')
    h.append('}  // namespace orv')
    with open(os.path.join(os.path.dirname(OUT), 'default_pages01.h'), 'w') as f:
        f.write('\n'.join(h) + '\n')
    print('types', dict(sorted(types.items())), 'weights', len(table), 'expansions',
          len(expansions), dict(sorted(hist.items())))
    for p in problems:
        print('note:', p)


if __name__ == '__main__':
    main()
