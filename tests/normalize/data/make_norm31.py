#!/usr/bin/env python3
"""Writes norm31.txt beside this script: the lines of Unicode 15.0's NormalizationTest.txt whose
code points are all assigned in Unicode 3.1 (by DerivedAge.txt of the same version), so that the
conformance test carries its reference data.

Input: the files of Debian's unicode-data 15.0.0 (NormalizationTest.txt, plain or .bz2, and
DerivedAge.txt), by default under /usr/share/unicode; another folder may be given as argument.

Output format, one record a line:
  # ...                 comment
  @Age31 a..b c d..e    the code points assigned in 3.1, as hexadecimal ranges
  @Own a b c            3.1 characters with a line of their own in @Part1 whose line was left out
                        (its other columns hold later characters)
  @PartN                a section of the test file
  c1;c2;c3;c4;c5        a test line without its comment; an empty column repeats the one before
Running the script again on the same input reproduces the same bytes.
"""
import bz2
import os
import sys


def read_lines(folder):
    plain = os.path.join(folder, "NormalizationTest.txt")
    if os.path.exists(plain):
        with open(plain, encoding="utf-8") as f:
            return f.read().splitlines()
    with bz2.open(plain + ".bz2", "rt", encoding="utf-8") as f:
        return f.read().splitlines()


def age31(folder):
    assigned = set()
    with open(os.path.join(folder, "DerivedAge.txt"), encoding="utf-8") as f:
        for line in f:
            body = line.split("#", 1)[0]
            if ";" not in body:
                continue
            rng, age = (x.strip() for x in body.split(";", 1))
            major, minor = (int(x) for x in age.split(".")[:2])
            if (major, minor) > (3, 1):
                continue
            first, _, last = rng.partition("..")
            for cp in range(int(first, 16), int(last or first, 16) + 1):
                assigned.add(cp)
    return assigned


def ranges(cps):
    out, run = [], None
    for cp in sorted(cps):
        if run and cp == run[1] + 1:
            run[1] = cp
        else:
            run = [cp, cp]
            out.append(run)
    return ["%04X" % a if a == b else "%04X..%04X" % (a, b) for a, b in out]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    lines = read_lines(folder)
    rep = age31(folder)
    version = next((l for l in lines if l.startswith("# NormalizationTest-")), "# NormalizationTest-?")
    out = [
        "# The lines of %s whose code points are all assigned in Unicode 3.1." % version[2:],
        "# Written by make_norm31.py from Debian unicode-data 15.0.0; do not edit.",
    ]
    rr = ranges(rep)
    for k in range(0, len(rr), 12):
        out.append("@Age31 " + " ".join(rr[k:k + 12]))
    own, body, part = [], [], None
    for line in lines:
        if line.startswith("@Part"):
            part = line.split()[0]
            body.append(part)
            continue
        if not line or line.startswith("#"):
            continue
        cols = [c.strip() for c in line.split("#", 1)[0].split(";")[:5]]
        cps = [[int(h, 16) for h in c.split()] for c in cols]
        if all(cp in rep for c in cps for cp in c):
            packed = [cols[0]] + ["" if cols[k] == cols[k - 1] else cols[k] for k in range(1, 5)]
            body.append(";".join(packed))
        elif part == "@Part1" and len(cps[0]) == 1 and cps[0][0] in rep:
            own.append("%04X" % cps[0][0])
    for k in range(0, len(own), 16):
        out.append("@Own " + " ".join(own[k:k + 16]))
    out += body
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "norm31.txt")
    with open(target, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
