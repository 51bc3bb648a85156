#!/usr/bin/env python3
"""Writes src/ctype/generated/arabic_tables.cpp: the positional forms (isolated, final, initial,
medial) of the Arabic letters U+0621..U+064A and U+0671..U+06D3, and the base characters and
position of every presentation form of U+FB50..U+FBE9, U+FBFC..U+FBFF (FARSI YEH) and
U+FE70..U+FEFC, for Unicode 3.1.

Inputs:
  - npm @unicode/unicode-3.1.0 (pinned in package.json): the Assigned set (the 3.1 repertoire);
  - Python unicodedata.ucd_3_2_0: the compatibility decompositions tagged isolated, final,
    initial and medial, restricted to the 3.1 repertoire;
  - /usr/share/unicode/ArabicShaping.txt (Debian unicode-data): a cross-check of the library's
    joining classes (the runs of src/ctype/arabic.cpp) for the letters of the 3.1 repertoire.
The medial forms of the marks on a tatweel (U+FE71, U+FE77, ...) go back to the mark alone: the
tatweel they are drawn on is no letter of the text.
Usage: gen_arabic.py [output.cpp]   (a rerun gives the same bytes)
"""
import os
import re
import sys
import unicodedata

from unicode31 import ROOT, check, load_binary_properties, write_source

OUT = os.path.join(ROOT, "src", "ctype", "generated", "arabic_tables.cpp")
SHAPING = "/usr/share/unicode/ArabicShaping.txt"
UCD = unicodedata.ucd_3_2_0

TAGS = {"<isolated>": 0, "<final>": 1, "<initial>": 2, "<medial>": 3}
LETTER_RANGES = [(0x0621, 0x064A), (0x0671, 0x06D3)]
FORM_RANGES = [(0xFB50, 0xFBE9), (0xFBFC, 0xFBFF), (0xFE70, 0xFEFC)]
TATWEEL = 0x0640

# The library's joining classes of U+0622..U+06FC are runs in src/ctype/arabic.cpp (kJoiningRuns):
# 0 non-joining, 1 right, 2 left, 3 dual, 4 join-causing, 5 transparent. Read from there and
# checked against the data below.
ARABIC_CPP = os.path.join(ROOT, "src", "ctype", "arabic.cpp")


def joining_runs():
    with open(ARABIC_CPP, encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("kJoiningRuns[] = {"):]
    body = body[:body.index("};")]
    return [(int(a, 16), int(b, 16), int(k)) for a, b, k in
            re.findall(r"\{0x([0-9A-F]{4}), 0x([0-9A-F]{4}), (\d)\}", body)]


# Where the library's classes and the data of ArabicShaping.txt (15.0; marks without a line
# count as transparent) part, for letters of the 3.1 repertoire: U+06C2 is dual-joining and
# U+06D5 right-joining in the data, U+06DE an enclosing mark; the library's runs keep them 1, 0, 0.
JOINING_DIFFERS = {0x06C2, 0x06D5, 0x06DE}


def in_ranges(cp, ranges):
    return any(a <= cp <= b for a, b in ranges)


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else OUT
    npm_version, sets = load_binary_properties(["Assigned"])
    assigned = sets["Assigned"]

    # presentation forms by letter and position
    forms = {}
    for cp in range(0xFB50, 0xFF00):
        if cp not in assigned:
            continue
        d = UCD.decomposition(chr(cp)).split()
        if len(d) == 2 and d[0] in TAGS:
            letter = int(d[1], 16)
            if in_ranges(letter, LETTER_RANGES):
                key = (letter, TAGS[d[0]])
                check(key not in forms, "two forms for U+%04X position %d" % key)
                forms[key] = cp
    rows = []
    for a, b in LETTER_RANGES:
        for letter in range(a, b + 1):
            rows.append((letter, [forms.get((letter, p), 0) for p in range(4)]))
    by_letter = dict(rows)
    check(by_letter[0x0628] == [0xFE8F, 0xFE90, 0xFE91, 0xFE92], "BEH forms")
    check(by_letter[0x0627] == [0xFE8D, 0xFE8E, 0, 0], "ALEF forms")
    check(by_letter[0x064A] == [0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4], "YEH forms")
    check(by_letter[0x06CC] == [0xFBFC, 0xFBFD, 0xFBFE, 0xFBFF], "FARSI YEH forms")

    # base characters and position of each presentation form
    bases = []
    for a, b in FORM_RANGES:
        for cp in range(a, b + 1):
            d = UCD.decomposition(chr(cp)).split() if cp in assigned else []
            position = 4
            chars = []
            if d:
                if d[0].startswith("<"):
                    position = TAGS.get(d[0], 4)
                    d = d[1:]
                chars = [int(x, 16) for x in d]
                if position == 3 and len(chars) == 2 and chars[0] == TATWEEL and UCD.category(chr(chars[1])) == "Mn":
                    chars = chars[1:]
            enc = []
            for c in chars:
                check(c == 0x20 or (0x0600 <= c <= 0x06FF and c != 0x0620), "U+%04X base U+%04X" % (cp, c))
                enc.append(0x20 if c == 0x20 else c - 0x0600)
            check(len(enc) <= 2, "U+%04X has more than two base characters" % cp)
            bases.append((cp, position, enc))
    base_of = {cp: (p, e) for cp, p, e in bases}
    check(base_of[0xFEFB] == (0, [0x44, 0x27]), "LAM-ALEF")
    check(base_of[0xFE70] == (0, [0x20, 0x4B]), "FATHATAN isolated")
    check(base_of[0xFE77] == (3, [0x4E]), "FATHA medial")
    check(base_of[0xFBFE] == (2, [0xCC]), "FARSI YEH initial")

    # cross-check of the joining classes against the data
    letter_class = {"U": 0, "R": 1, "L": 2, "D": 3, "C": 4, "T": 5}
    data_class = {}
    with open(SHAPING, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                fields = [x.strip() for x in line.split(";")]
                data_class[int(fields[0], 16)] = letter_class[fields[2]]
    ours = {}
    for a, b, k in joining_runs():
        for c in range(a, b + 1):
            ours[c] = k
    check(sorted(ours) == list(range(0x0622, 0x06FD)), "joining runs must cover U+0622..U+06FC")
    differs = set()
    for c in range(0x0622, 0x06FD):
        if c not in assigned:
            continue
        cat = UCD.category(chr(c))
        want = data_class.get(c, 5 if cat in ("Mn", "Me", "Cf") else 0)
        if want != ours[c]:
            differs.add(c)
    check(differs == JOINING_DIFFERS, "joining classes differ from the data at %s" % sorted(map(hex, differs)))

    lines = []
    lines.append("// Generated by tools/gen/gen_arabic.py from npm @unicode/unicode-3.1.0 %s (repertoire) and" % npm_version)
    lines.append("// Python %s unicodedata %s (tagged compatibility decompositions). Do not edit." % (
        ".".join(map(str, sys.version_info[:2])), UCD.unidata_version))
    lines.append('#include "ctype/arabic.h"')
    lines.append("")
    lines.append("namespace orv {")
    lines.append("")
    lines.append("// Isolated, final, initial and medial form of U+0621..U+064A, then U+0671..U+06D3 (0: none).")
    lines.append("const unichar kArabicForms[%d][4] = {" % len(rows))
    for letter, f in rows:
        lines.append("    {0x%04X, 0x%04X, 0x%04X, 0x%04X},  // U+%04X" % (f[0], f[1], f[2], f[3], letter))
    lines.append("};")
    lines.append("")
    lines.append("// Base characters of U+FB50..U+FBE9, U+FBFC..U+FBFF, then U+FE70..U+FEFC: position (0 isolated,")
    lines.append("// 1 final, 2 initial, 3 medial, 4 other), count, and a byte per character (0x20: U+0020,")
    lines.append("// b: U+0600 + b).")
    lines.append("const ArabicBase kArabicBases[%d] = {" % len(bases))
    for cp, position, enc in bases:
        e = enc + [0] * (2 - len(enc))
        lines.append("    {%d, %d, {0x%02X, 0x%02X}},  // U+%04X" % (position, len(enc), e[0], e[1], cp))
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace orv")
    write_source(out_path, lines)


if __name__ == "__main__":
    main()
