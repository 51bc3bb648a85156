#!/usr/bin/env python3
"""Builds the shipped single-byte conversion tables data/charsets/unicode/NAME.uct.

For every table it writes a mapping text (the input of tools/mkuct) and compiles it with mkuct.
Sources, by table (see SOURCES below):
  python  Python 3.11 codecs (the codec's own decode of each byte 0x01..0xFF and encode of each
          BMP unit: a unit that encodes to a byte the byte does not decode back to is encode-only,
          a byte whose unit encodes elsewhere is decode-only)
  charmap glibc 2.36 charmaps (Debian `locales`, /usr/share/i18n/charmaps/NAME.gz); a unit
          listed for two bytes encodes to the first
  iconv   glibc 2.36 iconv (CCSIDs 1141..1149, which have a converter but no charmap): each byte
          0x01..0xFF decoded alone and each BMP unit encoded alone, so the converter's one-way
          mappings (U+203E OVERLINE to the macron byte) are kept as encode-only
Header settings: encoding type 1, expansion factor 1, FromS pool of 16-bit segments, ToS pool of
8-bit segments (what the generic single-byte engines read), substitute 0x1A, or 0x3F (the EBCDIC
SUB character) for the host code pages.
Differences kept on purpose: none; the tables are the sources' mappings exactly (byte 0x00 and
unit U+0000 are the terminator and are never mapped).
Names of the name table left without data: "macthai" (no Thai Macintosh mapping among the
sources). Two Mac Roman tables ship: "mac" is the older page of glibc's MACINTOSH (currency sign
U+00A4 at 0xDB), "mac_euro" the current one of Python's mac_roman (euro sign at 0xDB).

Usage: gen_sbcs.py MKUCT [OUTDIR]   (MKUCT: the built mkuct; OUTDIR default data/charsets/unicode)
"""
import ctypes
import ctypes.util
import gzip
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

EBCDIC = {'cp037', 'cp273', 'cp277', 'cp278', 'cp280', 'cp284', 'cp285', 'cp297', 'cp424',
          'cp500', 'cp871', 'cp1026'} | {f'cp{n}' for n in range(1140, 1150)}

SOURCES = {
    # name table: named identifiers
    'cp850': ('python', 'cp850'), 'cp437': ('python', 'cp437'), 'roman8': ('python', 'hp_roman8'),
    'mac': ('charmap', 'MACINTOSH'), 'iso88592': ('python', 'iso8859_2'),
    'iso88595': ('python', 'iso8859_5'), 'iso88596': ('python', 'iso8859_6'),
    'iso88597': ('python', 'iso8859_7'), 'iso88598': ('python', 'iso8859_8'),
    'iso88599': ('python', 'iso8859_9'), 'iso10': ('python', 'iso8859_10'),
    'iso88593': ('python', 'iso8859_3'), 'iso88594': ('python', 'iso8859_4'),
    'iso15': ('python', 'iso8859_15'), 'mac_cyr': ('python', 'mac_cyrillic'),
    'mac_ee': ('python', 'mac_latin2'), 'mac_grk': ('python', 'mac_greek'),
    'macturk': ('python', 'mac_turkish'), 'greek8': ('charmap', 'HP-GREEK8'),
    'turkish8': ('charmap', 'HP-TURKISH8'), 'koi8': ('python', 'koi8_r'),
    'tis620': ('python', 'tis_620'), 'iso13': ('python', 'iso8859_13'),
    'iso14': ('python', 'iso8859_14'), 'roman9': ('charmap', 'HP-ROMAN9'),
    'mac_euro': ('python', 'mac_roman'), 'cp874ibm': ('charmap', 'IBM874'),
    'iso11': ('python', 'iso8859_11'), 'kz1048': ('python', 'kz1048'),
    # numbered identifiers
    'cp037': ('python', 'cp037'), 'cp273': ('python', 'cp273'), 'cp277': ('charmap', 'IBM277'),
    'cp278': ('charmap', 'IBM278'), 'cp280': ('charmap', 'IBM280'), 'cp284': ('charmap', 'IBM284'),
    'cp285': ('charmap', 'IBM285'), 'cp297': ('charmap', 'IBM297'), 'cp424': ('python', 'cp424'),
    'cp500': ('python', 'cp500'), 'cp737': ('python', 'cp737'), 'cp775': ('python', 'cp775'),
    'cp852': ('python', 'cp852'), 'cp855': ('python', 'cp855'), 'cp856': ('python', 'cp856'),
    'cp857': ('python', 'cp857'), 'cp858': ('python', 'cp858'), 'cp860': ('python', 'cp860'),
    'cp861': ('python', 'cp861'), 'cp862': ('python', 'cp862'), 'cp863': ('python', 'cp863'),
    'cp864': ('python', 'cp864'), 'cp865': ('python', 'cp865'), 'cp866': ('python', 'cp866'),
    'cp869': ('python', 'cp869'), 'cp871': ('charmap', 'IBM871'), 'cp874': ('python', 'cp874'),
    'cp1006': ('python', 'cp1006'), 'cp1026': ('python', 'cp1026'), 'cp1140': ('python', 'cp1140'),
    **{f'cp{n}': ('iconv', f'IBM{n}') for n in range(1141, 1150)},
    **{f'cp{n}': ('python', f'cp{n}') for n in range(1250, 1259)},
}


def from_python(codec):
    dec, enc = {}, {}
    for b in range(1, 256):
        try:
            s = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            continue
        if len(s) == 1 and 0 < ord(s) <= 0xFFFF:
            dec[b] = ord(s)
    for u in range(1, 0x10000):
        if 0xD800 <= u <= 0xDFFF:
            continue
        try:
            e = chr(u).encode(codec)
        except UnicodeEncodeError:
            continue
        if len(e) == 1 and e[0]:
            enc[u] = e[0]
    return dec, enc


def from_charmap(name):
    dec, enc = {}, {}
    with gzip.open(f'/usr/share/i18n/charmaps/{name}.gz', 'rt', encoding='latin-1') as f:
        for line in f:
            g = re.match(r'<U([0-9A-Fa-f]{4})>\s+/x([0-9a-fA-F]{2})(\s|$)', line)
            if not g:
                continue
            u, b = int(g.group(1), 16), int(g.group(2), 16)
            if u and b:
                dec.setdefault(b, u)
                enc.setdefault(u, b)
    return dec, enc


def _iconv_one(libc, cd, data):
    libc.iconv(cd, None, None, None, None)
    inb = ctypes.create_string_buffer(data, len(data))
    outb = ctypes.create_string_buffer(8)
    ip, op = ctypes.c_void_p(ctypes.addressof(inb)), ctypes.c_void_p(ctypes.addressof(outb))
    il, ol = ctypes.c_size_t(len(data)), ctypes.c_size_t(8)
    r = libc.iconv(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
    if r == ctypes.c_size_t(-1).value or il.value:
        return None
    return outb.raw[:8 - ol.value]


def from_iconv(name):
    libc = ctypes.CDLL(ctypes.util.find_library('c'))
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)] * 2
    libc.iconv_close.argtypes = [ctypes.c_void_p]
    d = libc.iconv_open(b'UTF-16LE', name.encode())
    e = libc.iconv_open(name.encode(), b'UTF-16LE')
    assert d != ctypes.c_void_p(-1).value and e != ctypes.c_void_p(-1).value, name
    dec, enc = {}, {}
    for b in range(1, 256):
        out = _iconv_one(libc, d, bytes([b]))
        if out is not None and len(out) == 2 and int.from_bytes(out, 'little'):
            dec[b] = int.from_bytes(out, 'little')
    # The converter's own encoder, one-way mappings included.
    for u in range(1, 0xFFFE):
        if 0xD800 <= u <= 0xDFFF:
            continue
        out = _iconv_one(libc, e, u.to_bytes(2, 'little'))
        if out is not None and len(out) == 1 and out[0]:
            enc[u] = out[0]
    libc.iconv_close(d)
    libc.iconv_close(e)
    return dec, enc


def mapping_text(name, kind, source, dec, enc):
    lines = [f'# {name}: from {kind} {source}; written by tools/gen/gen_sbcs.py',
             f'name {name}', 'encodingType 1', 'expansionFactor 1',
             f'substitute {"0x3F" if name in EBCDIC else "0x1A"}', 'toSForm 1', 'fromSForm 2']
    for b in range(1, 256):
        if b in dec:
            u = dec[b]
            lines.append(f'0x{b:02X} 0x{u:04X}' + ('' if enc.get(u) == b else ' fromS'))
    for u, b in sorted(enc.items()):
        if dec.get(b) != u:
            lines.append(f'0x{b:02X} 0x{u:04X} toS')
    return '\n'.join(lines) + '\n'


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    mkuct = sys.argv[1]
    outdir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, 'data/charsets/unicode')
    os.makedirs(outdir, exist_ok=True)
    readers = {'python': from_python, 'charmap': from_charmap, 'iconv': from_iconv}
    with tempfile.TemporaryDirectory() as tmp:
        for name, (kind, source) in sorted(SOURCES.items()):
            dec, enc = readers[kind](source)
            txt = os.path.join(tmp, name + '.txt')
            with open(txt, 'w') as f:
                f.write(mapping_text(name, kind, source, dec, enc))
            subprocess.run([mkuct, txt, os.path.join(outdir, name + '.uct')], check=True)


if __name__ == '__main__':
    main()
