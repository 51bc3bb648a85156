#!/usr/bin/env python3
"""Writes src/conv/generated/fallback_rows.cpp: the fallback rows 0x00, 0x01, 0xFB and 0xFF.

Row 0x00 U+00A0..U+00BF is the fixed list below; U+00C0..U+00FF and row 0x01 are derived from the
character names and decompositions of Python's unicodedata.ucd_3_2_0 (Unicode 3.2.0, the same
letters as 3.1 in these blocks): base letter, then a mark per accent. Rows 0xFB and 0xFF are rules.
Usage: python3 tools/gen/gen_fallback.py [output]
"""
import os
import re
import sys
import unicodedata

UCD = unicodedata.ucd_3_2_0
ABSENT = None

# U+00A0..U+00BF: variants 2, 3, 4 (None: no string).
LATIN1_SYMBOLS = {
    0xA0: (" ", " ", None), 0xA1: ("!", "!", None), 0xA2: ("c/", "c", None),
    0xA3: ("L-", "L", None), 0xA4: ("C", "C", None), 0xA5: ("Y=", "Y", None),
    0xA6: ("|", "|", None), 0xA7: ("Sec", "S", None), 0xA8: (None, None, None),
    0xA9: ("(C)", "c", None), 0xAA: ("a", "a", "a"), 0xAB: ('"', '"', None),
    0xAC: ("not", "~", None), 0xAD: ("-", "-", None), 0xAE: ("(R)", "r", None),
    0xAF: (None, None, None), 0xB0: ("Deg", "D", None), 0xB1: ("+/-", None, None),
    0xB2: ("^2", "2", None), 0xB3: ("^3", "3", None), 0xB4: ("'", None, None),
    0xB5: ("not", None, None), 0xB6: ("par", None, None), 0xB7: (".", None, None),
    0xB8: (None, None, None), 0xB9: ("^1", "1", None), 0xBA: ("o", "o", "o"),
    0xBB: ('"', '"', None), 0xBC: ("1/4", None, None), 0xBD: ("1/2", None, None),
    0xBE: ("3/4", None, None), 0xBF: (None, None, None),
}

# Letters spelled out rather than reduced to one base letter.
SPELLED = {
    0x00C6: "Ae", 0x00E6: "ae", 0x00D8: "Oe", 0x00F8: "oe", 0x00D0: "D", 0x00F0: "d",
    0x00DE: "Th", 0x00FE: "th", 0x00DF: "ss", 0x00D7: "x", 0x00F7: "/",
    0x010C: "Ch", 0x010D: "ch", 0x0110: "Dj", 0x0111: "dj", 0x014A: "Ng", 0x014B: "ng",
    0x0152: "Oe", 0x0153: "oe",
}
# Multi-letter names of letters (the name's letter word), as spelled.
DIGRAPH_WORDS = {"AE": "Ae", "OE": "Oe", "IJ": "IJ", "OI": "OI", "YR": "YR", "HV": "Hv",
                 "DZ": "DZ", "LJ": "LJ", "NJ": "NJ", "ENG": "Ng"}
# Variant 3 only: click letters and the reversed ezh have a look-alike, not a base letter.
VARIANT3_ONLY = {0x01B8: "E", 0x01B9: "e", 0x01C0: "|", 0x01C1: "|", 0x01C2: "+", 0x01C3: "!"}

# Accent marks: the ASCII mark of the plain targets, and the Latin-1 byte of the Latin-1 target
# (None in the second column: the Latin-1 target writes the ASCII mark too).
MARKS = {
    0x0300: ("`", None), 0x0301: ("'", "\xb4"), 0x0302: ("^", None), 0x0303: ("~", None),
    0x0327: (",", "\xb8"), 0x030A: ("a", None), 0x0304: ("", "\xaf"), 0x030B: ("", "\xb4\xb4"),
    0x00B7: ("", "\xb7"),
}
DIAERESIS = 0x0308


def decompose(cp):
    """Base letters (ASCII) and the marks that follow them, from the full compatibility
    decomposition; None when the letter has no ASCII base."""
    chars = UCD.normalize("NFKD", chr(cp))
    base, marks = "", []
    for ch in chars:
        o = ord(ch)
        if o < 0x80 and ch.isalpha():
            if marks:
                return None
            base += ch
        elif o == 0x02BC:  # modifier apostrophe before n
            base += "'"
        else:
            marks.append(o)
    if not base.strip("'"):
        return None
    return base, marks


def from_name(cp):
    name = UCD.name(chr(cp), "")
    m = re.match(r"LATIN (CAPITAL|SMALL) LETTER (.+?)( WITH .*| PRECEDED BY .*)?$", name)
    if not m:
        return None
    words = m.group(2).split()
    word = words[-1]
    if word in DIGRAPH_WORDS:
        s = DIGRAPH_WORDS[word]
    elif len(word) == 1 and "A" <= word <= "Z":
        s = word
    else:
        return None
    return (s if m.group(1) == "CAPITAL" else s.lower()), []


def letter_strings(cp):
    """(variant 1, variant 2, variant 3, variant 4) for a letter of U+00C0..U+01FF."""
    if cp in VARIANT3_ONLY:
        return None, None, VARIANT3_ONLY[cp], None
    if cp in SPELLED:
        s = SPELLED[cp]
        if cp in (0x00D7, 0x00F7):
            return s, s, s, None
        return s, s, s[0], s[0]
    d = decompose(cp) or from_name(cp)
    if d is None:
        return None, None, None, None
    base, marks = d
    v1 = v2 = base
    for mk in marks:
        if mk == DIAERESIS:
            m = "e" if base[-1] in "AOUaou" else '"'
            v1 += m
            v2 += m
        elif mk in MARKS:
            ascii_mark, latin1 = MARKS[mk]
            v2 += ascii_mark
            v1 += latin1 if latin1 is not None else ascii_mark
    first = base.lstrip("'")[0]
    return v1, v2, first, first


def rows():
    out = {}
    r0 = {}
    for lo in range(0xA0, 0x100):
        cp = lo
        if cp in LATIN1_SYMBOLS:
            v2, v3, v4 = LATIN1_SYMBOLS[cp]
            r0[lo] = (None, v2, v3, v4)
        else:
            v1, v2, v3, v4 = letter_strings(cp)
            # Variant 1 never reads row 0x00 (those units are copied as Latin-1 bytes).
            r0[lo] = (None, v2, v3, v4)
    out[0x00] = (0xA0, 0xFF, r0)
    r1 = {}
    for lo in range(0x00, 0x100):
        r1[lo] = letter_strings(0x100 + lo)
    out[0x01] = (0x00, 0xFF, r1)
    lig = ["ff", "fi", "fl", "ffi", "ffl", "st", "st"]
    out[0xFB] = (0x00, 0x06, {i: (s, s, s[0], s[0]) for i, s in enumerate(lig)})
    out[0xFF] = (0x01, 0x5E, {lo: (chr(lo + 0x20),) * 4 for lo in range(0x01, 0x5F)})
    return out


def c_bytes(s):
    # Three-digit octal escapes: unlike hex escapes they cannot swallow a following character.
    return "".join("\\%03o" % ord(c) if (ord(c) < 0x20 or ord(c) > 0x7E or c in '"\\?') else c for c in s)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "src/conv/generated/fallback_rows.cpp")
    table = rows()
    # One pool of length-prefixed strings, each stored once; offsets of 0xFFFF mean no string.
    pool, index = [], {}

    def intern(s):
        if s is None:
            return 0xFFFF
        if s not in index:
            index[s] = sum(1 + len(p) for p in pool)
            pool.append(s)
        return index[s]

    lines = []
    for high in sorted(table):
        first, last, entries = table[high]
        for v in range(4):
            offs = [intern(entries[lo][v]) for lo in range(first, last + 1)]
            lines.append((high, v, offs))
    pool_bytes = "".join(chr(len(s)) + s for s in pool)
    assert len(pool_bytes) < 0xFFFF
    o = []
    o.append("// Generated by tools/gen/gen_fallback.py from the fixed U+00A0..U+00BF list and the")
    o.append("// names and decompositions of Python %s unicodedata.ucd_3_2_0 (Unicode %s). Do not edit."
             % (".".join(map(str, sys.version_info[:2])), UCD.unidata_version))
    o.append('#include "conv/fallback_table.h"')
    o.append("")
    o.append("namespace orv {")
    o.append("")
    o.append("// Strings as a length byte followed by their bytes.")
    o.append("const char kFallbackPool[] =")
    for i in range(0, len(pool_bytes), 48):
        o.append('    "%s"' % c_bytes(pool_bytes[i:i + 48]))
    o.append("    ;")
    o.append("")
    for high, v, offs in lines:
        o.append("static const uint16_t kRow%02X_%d[] = {" % (high, v + 1))
        for i in range(0, len(offs), 12):
            o.append("    " + ", ".join("0x%04X" % x for x in offs[i:i + 12]) + ",")
        o.append("};")
    o.append("")
    o.append("const FallbackRow kFallbackRows[kFallbackRowCount] = {")
    for high in sorted(table):
        first, last, _ = table[high]
        o.append("    {0x%02X, 0x%02X, 0x%02X, {kRow%02X_1, kRow%02X_2, kRow%02X_3, kRow%02X_4}},"
                 % (high, first, last, high, high, high, high))
    o.append("};")
    o.append("")
    o.append("}  // namespace orv")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(o) + "\n")


if __name__ == "__main__":
    main()
