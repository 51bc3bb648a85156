#!/usr/bin/env python3
"""Checks that every export of the library has its reference comment in the public header: each
name of the export list must be declared in the header, right after a /** ... */ block."""
import re
import sys


def main(header, exports):
    names = [n.strip() for n in open(exports) if n.strip()]
    text = open(header).read()
    missing = []
    for name in names:
        m = re.search(r"ORV_API[^;(]*\b" + re.escape(name) + r"\s*\(", text)
        if not m:
            missing.append(f"{name}: not declared")
            continue
        # The declaration starts at ORV_API; what precedes it, blanks skipped, must close a /** block.
        before = text[:m.start()].rstrip()
        if not before.endswith("*/"):
            missing.append(f"{name}: no reference comment")
            continue
        start = before.rfind("/*")
        if start < 0 or not before.startswith("/**", start):
            missing.append(f"{name}: the comment before it is not a reference comment (/** ... */)")
    for line in missing:
        print(f"{header}: {line}", file=sys.stderr)
    print(f"{len(names) - len(missing)} of {len(names)} exports documented")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
