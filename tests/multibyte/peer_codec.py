#!/usr/bin/env python3
"""Peer dump for the multibyte tests: what a Python codec makes of every one- and two-byte code
and of every BMP unit.  Usage: peer_codec.py CODEC LEADS OUT, LEADS as "81-9F,E0-FC".
Lines: "d CODE UNIT" (UNIT '-' when the code does not decode to exactly one BMP character) and
"e UNIT BYTES" (BYTES '-' when the unit cannot be encoded); for gb18030 also "f CODE CODEPOINT"
for four-byte codes."""
import sys

codec, leads_arg, out = sys.argv[1:4]
leads = set()
for part in leads_arg.split(','):
    lo, _, hi = part.partition('-')
    leads.update(range(int(lo, 16), int(hi or lo, 16) + 1))
lines = []


def dec(bs):
    try:
        s = bs.decode(codec)
    except UnicodeDecodeError:
        return '-'
    return '%04X' % ord(s) if len(s) == 1 and ord(s) < 0x10000 else '-'


for b in range(1, 256):
    if b in leads:
        for t in range(1, 256):
            if codec == 'gb18030' and 0x30 <= t <= 0x39:
                continue  # four-byte codes are checked on their own
            lines.append('d %04X %s' % (b << 8 | t, dec(bytes([b, t]))))
    else:
        lines.append('d %02X %s' % (b, dec(bytes([b]))))
for u in range(1, 0x10000):
    if 0xD800 <= u < 0xE000:
        continue
    try:
        e = chr(u).encode(codec).hex().upper()
    except UnicodeEncodeError:
        e = '-'
    lines.append('e %04X %s' % (u, e))
if codec == 'gb18030':
    # Four-byte codes: every one of the BMP ranges, then a stride through the supplementary
    # planes up to the last code and one beyond ("f CODE CODEPOINT").
    def code(lin):
        b4 = lin % 10; lin //= 10
        b3 = lin % 126; lin //= 126
        b2 = lin % 10; lin //= 10
        return bytes([0x81 + lin, 0x30 + b2, 0x81 + b3, 0x30 + b4])
    sup = 189000  # linear index of 0x90308130
    for lin in list(range(39420 + 10)) + list(range(sup, sup + 0x100000 + 2, 997)) + [sup + 0xFFFFF, sup + 0x100000]:
        bs = code(lin)
        try:
            s = bs.decode(codec)
            cp = '%X' % ord(s) if len(s) == 1 else '-'
        except UnicodeDecodeError:
            cp = '-'
        lines.append('f %s %s' % (bs.hex().upper(), cp))
with open(out, 'w') as f:
    f.write('\n'.join(lines) + '\n')
