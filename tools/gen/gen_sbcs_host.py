#!/usr/bin/env python3
"""Writes src/conv/engines/generated/host_sbcs_tables.cpp: the built-in host (EBCDIC) single-byte
tables (control tables, 192-entry decoder tables, encoder segments, 256-byte encoder tables, and
each CCSID's encoder rows), and host_sbcs_tables.h beside it, which declares the segments and the
encoder rows.

Sources (read at generation time):
  glibc charmaps (Debian `locales`, /usr/share/i18n/charmaps): IBM037 (control part and CCSID 37),
    IBM420, IBM1047
  glibc iconv (IBM930, IBM933, IBM935, IBM939, single-byte halves): CCSIDs 290, 833, 836, 1027
  ICU 72 `uconv` (ibm-870, ibm-875): CCSIDs 870 (glibc's IBM870 is an older page: 0xB0 U+00B7)
    and 875 (glibc's IBM875 lacks byte 0x6A)
Differences kept on purpose:
  - 875: byte 0xDD decodes to U+00B7 (the source says U+0387); U+0387 is not encoded.
  - 420: byte 0x42 decodes to U+FE7C (glibc: U+0651); byte 0xAF decodes to U+FED9 (glibc: U+0643)
    and is decode-only.
  - 870: bytes 0x59 (U+00DF), 0x8F (U+015F), 0xAF (U+015E), 0xCA (U+00AD) are decode-only.
  - 290 byte 0xA1 and 1027 byte 0xA0 decode to U+00AF MACRON (the sources say U+203E OVERLINE);
    U+00AF encodes to them and U+203E is not encoded.
  - 1047: control bytes 0x15 -> U+000A and 0x25 -> U+0085 (the 1047 control table).
Usage: gen_sbcs_host.py [output.cpp]   (default: the path above, relative to the repository; the
header goes beside the output, with the same name ending in .h)
"""
import gzip
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, 'src/conv/engines/generated/host_sbcs_tables.cpp')


def charmap(name):
    m = {}
    with gzip.open(f'/usr/share/i18n/charmaps/{name}.gz', 'rt', encoding='latin-1') as f:
        for line in f:
            g = re.match(r'<U([0-9A-Fa-f]{4})>\s+/x([0-9a-fA-F]{2})(\s|$)', line)
            if g:
                m.setdefault(int(g.group(2), 16), int(g.group(1), 16))
    return m


def converter(cmd):
    m = {}
    for b in range(0x40, 0x100):
        r = subprocess.run(cmd, input=bytes([b]), capture_output=True)
        if r.returncode == 0 and len(r.stdout) == 2:
            m[b] = int.from_bytes(r.stdout, 'big')
    return m


def iconv(cs):
    return converter(['iconv', '-f', cs, '-t', 'UTF-16BE'])


def uconv(cs):
    return converter(['uconv', '--from-callback', 'stop', '-f', cs, '-t', 'UTF-16BE'])


def high(m):
    return [m.get(b, 0) for b in range(0x40, 0x100)]


cm037 = charmap('IBM037')
control = [cm037[b] for b in range(0x40)]
control1047 = list(control)
control1047[0x15], control1047[0x25] = 0x000A, 0x0085

dec = {
    290: high(iconv('IBM930')),
    420: high(charmap('IBM420')),
    833: high(iconv('IBM933')),
    836: high(iconv('IBM935')),
    870: high(uconv('ibm-870')),
    875: high(uconv('ibm-875')),
    1027: high(iconv('IBM939')),
    1047: high(charmap('IBM1047')),
    37: high(cm037),
}
dec[875][0xDD - 0x40] = 0x00B7
dec[290][0xA1 - 0x40] = 0x00AF
dec[1027][0xA0 - 0x40] = 0x00AF
dec[420][0x42 - 0x40] = 0xFE7C
dec[420][0xAF - 0x40] = 0xFED9
decode_only = {420: {0xAF}, 870: {0x59, 0x8F, 0xAF, 0xCA}}

# The fixed counts and telling rows of these tables, as a check on the sources.
counts = {290: 164, 420: 182, 833: 153, 836: 101, 870: 192, 875: 186, 1027: 164, 1047: 192, 37: 192}
for cs, n in counts.items():
    got = sum(1 for v in dec[cs] if v)
    assert got == n, (cs, got, n)
telling = {
    290: {0x41: 0xFF61, 0x4A: 0xA3, 0x5B: 0xA5, 0x81: 0xFF71, 0xA1: 0xAF, 0xE0: 0x24,
          **{0x62 + i: 0x61 + i for i in range(8)}},
    420: {0x42: 0xFE7C, 0x79: 0x060C, 0xB0: 0xFEDB, 0xC0: 0x061B, 0xD0: 0x061F},
    833: {0x42: 0xFFA0, 0xA0: 0x203E, 0xE0: 0x20A9},
    836: {0x4A: 0xA3, 0x5B: 0xA5, 0xA1: 0x203E, 0xBA: 0x5B, 0xBB: 0x5D},
    870: {0x42: 0xE2, 0x44: 0x163, 0x46: 0x103, 0xB0: 0x2D9, 0xBA: 0x141},
    875: {0x41: 0x391, 0xB1: 0x3AC, 0xDD: 0xB7},
    1027: {0x42: 0xFF61, 0x5B: 0x24, 0xA0: 0xAF, 0xAD: 0x5B, 0xE0: 0x5C},
    1047: {0x5F: 0x5E, 0xAD: 0x5B, 0xB0: 0xAC, 0xBA: 0xDD, 0xBB: 0xA8, 0xBD: 0x5D},
}
unassigned = {290: [0x57, 0x59, 0x6A, 0x9C] + list(range(0xCA, 0xD0)) + list(range(0xDA, 0xE0)) +
              [0xE1] + list(range(0xEA, 0xF0)) + list(range(0xFA, 0xFF)),
              420: [0x45, 0x53, 0x54, 0xB6, 0xB7, 0xCC, 0xCE, 0xE1, 0xEC, 0xFA],
              833: [0x41, 0x51, 0x71, 0x90], 836: list(range(0x41, 0x4A)),
              875: [0xDC, 0xE1, 0xEC, 0xED, 0xFC, 0xFD], 1027: [0x41, 0x6A, 0x80, 0x90]}
for cs, rows in telling.items():
    for b, u in rows.items():
        assert dec[cs][b - 0x40] == u, (cs, hex(b), hex(dec[cs][b - 0x40]), hex(u))
for cs, bs in unassigned.items():
    for b in bs:
        assert dec[cs][b - 0x40] == 0, (cs, hex(b))
for b, u in {0x04: 0x9C, 0x05: 0x09, 0x07: 0x7F, 0x15: 0x85, 0x25: 0x0A, 0x3F: 0x1A}.items():
    assert control[b] == u


def inverse(cs):
    """unit -> byte over the control table and the decoder table, minus decode-only bytes."""
    ctl = control1047 if cs == 1047 else control
    inv = {}
    for b in range(0x100):
        u = ctl[b] if b < 0x40 else dec[cs][b - 0x40]
        if (b and not u) or b in decode_only.get(cs, ()):
            continue
        assert u not in inv, (cs, hex(u))
        inv[u] = b
    return inv


# Encoder segments per CCSID: (row, first, last, units allowed (None: the whole row)).
segments = {
    290: [(0x00, 0x00, 0xAF, None), (0xFF, 0x61, 0x9F, None)],
    1027: [(0x00, 0x00, 0xAF, None), (0xFF, 0x61, 0x9F, None)],
    836: [(0x00, 0x00, 0xAC, None), (0x20, 0x3E, 0x3E, None)],
    833: [(0x00, 0x00, 0xAC, None), (0x20, 0x3E, 0xA9, {0x203E, 0x20A9}), (0xFF, 0xA0, 0xDC, None)],
    420: [(0x00, 0x00, 0xF7, None), (0x06, 0x0C, 0x6A, None), (0xFE, 0x7B, 0xFC, None)],
    870: [(0x00, 0x00, 0xFD, None), (0x01, 0x02, 0x7E, None), (0x02, 0xC7, 0xDD, None)],
    875: [(0x00, 0x00, 0xBD, None), (0x03, 0x85, 0xCE, None), (0x20, 0x15, 0x19, None)],
}
seg_data = {}
for cs, segs in segments.items():
    inv = inverse(cs)
    for row, first, last, allowed in segs:
        vals = []
        for lo in range(first, last + 1):
            u = (row << 8) | lo
            ok = allowed is None or u in allowed
            vals.append(inv.get(u, 0) if ok and u else 0)
        # Every unit of the row that the decoder yields must lie inside the segment
        # (833 row 00 stops at U+00AC on purpose).
        if allowed is None and not (cs == 833 and row == 0):
            for u in inv:
                if u >> 8 == row and u:
                    assert first <= (u & 0xFF) <= last, (cs, hex(u))
        seg_data[(cs, row)] = [first, last] + vals

inv1047 = inverse(1047)
inv37 = inverse(37)
to1047 = [inv1047.get(u, 0) for u in range(256)]
to37 = [inv37.get(u, 0) for u in range(256)]
assert sorted(to1047) == list(range(256)) and sorted(to37) == list(range(256))


def rows(values, width, per):
    out = []
    for i in range(0, len(values), per):
        out.append('    ' + ', '.join(f'0x{v:0{width}X}' for v in values[i:i + per]) + ',')
    return '\n'.join(out)


SOURCES = ['// Generated by tools/gen/gen_sbcs_host.py from glibc 2.36 charmaps IBM037, IBM420, IBM1047, glibc',
           '// iconv IBM930/IBM933/IBM935/IBM939 (single-byte halves) and ICU 72 ibm-870, ibm-875. Do not edit.']
ROW_CCSIDS = list(segments)  # 1047 encodes through its 256-byte table instead

lines = SOURCES + [
    '#include "conv/engine.h"',
    '#include "conv/engines/generated/host_sbcs_tables.h"',
    '',
    'namespace orv {',
    '',
    f'extern const uint16_t kHostControlTable[64] = {{\n{rows(control, 4, 8)}\n}};',
    f'extern const uint16_t kHost1047ControlTable[64] = {{\n{rows(control1047, 4, 8)}\n}};',
]
for cs in (290, 420, 833, 836, 870, 875, 1027, 1047, 37):
    lines.append(f'extern const uint16_t kHostFromS{cs}[192] = {{\n{rows(dec[cs], 4, 8)}\n}};')
lines.append(f'extern const uint8_t kHostToS1047[256] = {{\n{rows(to1047, 2, 16)}\n}};')
lines.append(f'extern const uint8_t kHostToS37[256] = {{\n{rows(to37, 2, 16)}\n}};')
for (cs, row), data in seg_data.items():
    lines.append(f'extern const uint8_t kHostSeg{cs}Row{row:02X}[] = {{\n{rows(data, 2, 16)}\n}};')
for cs in ROW_CCSIDS:
    entries = ', '.join(f'{{0x{row:02X}, kHostSeg{cs}Row{row:02X}}}' for row, _, _, _ in segments[cs])
    lines.append(f'extern const HostEncoderRows kHostRows{cs} = {{{len(segments[cs])}, {{{entries}}}}};')
lines += ['', '}  // namespace orv', '']

header = SOURCES + [
    '#pragma once',
    '',
    '#include <cstdint>',
    '',
    'namespace orv {',
    '',
    '// Encoder segments (8-bit segment form), named by CCSID and row (high byte of the unit).',
]
for (cs, row), data in seg_data.items():
    what = f'0x{data[0]:02X}..0x{data[1]:02X}'
    header.append(f'extern const uint8_t kHostSeg{cs}Row{row:02X}[];  // {what}')
header += [
    '',
    '// The rows a host CCSID encodes, row 0 first: a unit of another row is unmapped.',
    'struct HostEncoderRow {',
    '    uint8_t row;',
    '    const uint8_t* segment;',
    '};',
    'struct HostEncoderRows {',
    '    uint32_t count;',
    f'    HostEncoderRow rows[{max(len(segments[cs]) for cs in ROW_CCSIDS)}];',
    '};',
    '',
]
for cs in ROW_CCSIDS:
    header.append(f'extern const HostEncoderRows kHostRows{cs};')
header += ['', '}  // namespace orv', '']

out = sys.argv[1] if len(sys.argv) > 1 else OUT
with open(out, 'w') as f:
    f.write('\n'.join(lines))
with open(os.path.splitext(out)[0] + '.h', 'w') as f:
    f.write('\n'.join(header))
