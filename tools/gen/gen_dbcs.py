#!/usr/bin/env python3
"""Builds the mapping texts of the multibyte conversion tables (tools/gen/mappings/<name>.txt),
the input of tools/mkuct, from Python's codecs, glibc's EUC-TW charmap and glibc's IBM93x iconv
converters; also writes the GB18030 four-byte range table (src/conv/engines/generated/gb18030_ranges.h).

Run: python3 tools/gen/gen_dbcs.py [BUILD/tools/mkuct/mkuct]
     (Python 3.11, glibc 2.36 with the locales charmaps; with the mkuct path it also compiles
     data/charsets/unicode/<name>.uct from each mapping text)

Sources and the differences each table keeps on purpose:
  sjis       Python shift_jis.  Also the Shift-JIS-coded table of the EUC-JP records.
  cp932      Python cp932, without the user-defined rows F0..F9 <-> U+E000..U+E757: the CP932
             engines convert that area by arithmetic and need those rows absent.
  cp932ms    cp932 plus the one-way encodings U+00A5 -> 0x5C and U+203E -> 0x7E (the yen sign and
             overline that JIS-Roman puts on those bytes).  No public table of this exact variant.
  cp932ms2   cp932 whose encoder prefers the IBM extension codes FA40..FC4B over the NEC row 13 and
             NEC-selected codes for the characters present in both (decoding is unchanged).  The
             EUC-JP records that use it fold FA4A..FA53, FA58..FA5A back to row 13.  No public
             table of this exact variant.
  cp932ms3   cp932ms2 with the JIS-Roman single bytes: 0x5C <-> U+00A5, 0x7E <-> U+203E, and
             U+005C, U+007E one-way to 0x5C, 0x7E.  No public table of this exact variant.
  eucgb      Python gb2312.
  cp936      Python gbk (CPython's cp936): byte 0x80 stays unmapped.
  cp936pua   cp936 plus the three GBK user-defined areas AAA1..AFFE, F8A1..FEFE, A140..A7A0 on
             U+E000..U+E765 (1894 characters), as Python gb18030 maps them.
  gb18030    the one- and two-byte codes of Python gb18030 (its four-byte codes are computed by the
             engine from the range table written below, checked here against the same codec).
  cp949      Python cp949.
  eucksc     Python euc_kr, two-byte codes only (its eight-byte Hangul composition sequences have
             no place in a two-byte table).
  cp950      Python cp950.
  cp950pua   cp950 plus the four Big5 user-defined areas FA40..FEFE, 8E40..A0FE, 8140..8DFE and
             C6A1..C8FE on U+E000..U+F848 (6217 characters, in that order, 157 codes a row, the
             last area from C6A1), as ICU's windows-950-2000 maps them.  Python's cp950 leaves the
             first three unmapped and decodes C6A1..C7FC as kana and symbols: here those codes
             decode to the private use area and the kana and symbols still encode to them.
  big5hk     Python big5hkscs, characters of the Basic Multilingual Plane only: its codes that
             decode to a supplementary character or to two characters are left unmapped.
  euccns     glibc charmap EUC-TW, planes 1 and 2 (plane 2 packed as trail - 0x60).  The charmap
             has no plane 14, so no code of the 0x8E 0xAE form is mapped.
  cp300      glibc iconv IBM930 double-byte half (0x0E hi lo 0x0F), without the user-defined rows
             69..7F <-> U+E000..U+F111, which the engines convert by arithmetic.  Shared by the
             939 records: IBM939's one extra one-way encoding (U+FFE4 -> 426A) is not in it.
  cp834      glibc iconv IBM933 double-byte half (its user-defined area on PUA kept).
  cp835      glibc iconv IBM937 double-byte half (likewise).
  cp837      glibc iconv IBM935 double-byte half (likewise).
  For the four host tables the one-way encodings are those units that iconv encodes to a code
  which it decodes to another unit.
"""
import codecs
import ctypes
import ctypes.util
import gzip
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAPDIR = os.path.join(ROOT, 'tools', 'gen', 'mappings')
ENGDIR = os.path.join(ROOT, 'src', 'conv', 'engines')
PYVER = 'Python %d.%d' % sys.version_info[:2]


def glibc_version():
    libc = ctypes.CDLL(ctypes.util.find_library('c'))
    libc.gnu_get_libc_version.restype = ctypes.c_char_p
    return 'glibc ' + libc.gnu_get_libc_version().decode()


# ---- glibc iconv through ctypes (the host code pages have no Python codec) -------------------
class Iconv:
    def __init__(self, to, frm):
        libc = ctypes.CDLL(ctypes.util.find_library('c'), use_errno=True)
        libc.iconv_open.restype = ctypes.c_void_p
        libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        P = ctypes.POINTER
        libc.iconv.argtypes = [ctypes.c_void_p, P(ctypes.c_char_p), P(ctypes.c_size_t),
                               P(ctypes.c_char_p), P(ctypes.c_size_t)]
        libc.iconv.restype = ctypes.c_size_t
        self.libc = libc
        self.cd = libc.iconv_open(to.encode(), frm.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value, 2**64 - 1):
            raise SystemExit('iconv has no converter %s -> %s' % (frm, to))

    def __call__(self, data):
        lc = self.libc
        lc.iconv(self.cd, None, None, None, None)
        inb = ctypes.create_string_buffer(data, len(data))
        out = ctypes.create_string_buffer(64)
        ip = ctypes.c_char_p(ctypes.addressof(inb)); il = ctypes.c_size_t(len(data))
        op = ctypes.c_char_p(ctypes.addressof(out)); ol = ctypes.c_size_t(64)
        bad = ctypes.c_size_t(-1).value
        if lc.iconv(self.cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol)) == bad:
            return None
        lc.iconv(self.cd, None, None, ctypes.byref(op), ctypes.byref(ol))
        return out.raw[:64 - ol.value]


def bmp_units():
    for u in range(0x10000):
        if not 0xD800 <= u < 0xE000:
            yield u


# ---- table model: decode map (code -> unit) and encode map (unit -> code) -------------------
class Table:
    def __init__(self, name, etype, expansion, sub1, sub2, source):
        self.name, self.etype, self.expansion = name, etype, expansion
        self.sub1, self.sub2, self.source = sub1, sub2, source
        self.dec = {}   # code (byte, or lead << 8 | trail) -> UTF-16 unit
        self.enc = {}   # UTF-16 unit -> code

    def copy(self, name, source):
        t = Table(name, self.etype, self.expansion, self.sub1, self.sub2, source)
        t.dec, t.enc = dict(self.dec), dict(self.enc)
        return t


def from_codec(name, codec, leads, etype=2, sub2=0xFCFC, trails=range(0x40, 0xFF)):
    """Decodes every one- and two-byte code and encodes every BMP unit with a Python codec."""
    t = Table(name, etype, 2, 0x1A, sub2, '%s codec %s' % (PYVER, codec))
    for b in range(0x100):
        if b in leads:
            for tr in trails:
                try:
                    s = bytes([b, tr]).decode(codec)
                except UnicodeDecodeError:
                    continue
                if len(s) == 1 and ord(s) < 0x10000:
                    t.dec[b << 8 | tr] = ord(s)
        else:
            try:
                s = bytes([b]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(s) == 1:
                t.dec[b] = ord(s)
    for u in bmp_units():
        try:
            e = chr(u).encode(codec)
        except UnicodeEncodeError:
            continue
        if len(e) == 1:
            t.enc[u] = e[0]
        elif len(e) == 2 and e[0] in leads:
            t.enc[u] = e[0] << 8 | e[1]
    return t


def drop(t, dec_rows=(), enc_rows=()):
    t.dec = {c: u for c, u in t.dec.items() if (c >> 8) not in dec_rows}
    t.enc = {u: c for u, c in t.enc.items() if (u >> 8) not in enc_rows}


SJIS_LEADS = set(range(0x81, 0xA0)) | set(range(0xE0, 0xFD))
DB_LEADS = set(range(0x81, 0xFF))


def japanese():
    out = []
    sjis = from_codec('sjis', 'shift_jis', SJIS_LEADS)
    out.append(sjis)
    cp932 = from_codec('cp932', 'cp932', SJIS_LEADS)
    drop(cp932, dec_rows=range(0xF0, 0xFA), enc_rows=range(0xE0, 0xE8))
    out.append(cp932)
    ms = cp932.copy('cp932ms', cp932.source + ' + yen/overline one-way encodings')
    ms.enc[0x00A5] = 0x5C
    ms.enc[0x203E] = 0x7E
    out.append(ms)
    ms2 = cp932.copy('cp932ms2', cp932.source + ' preferring IBM extension codes when encoding')
    for code in sorted(ms2.dec):
        if 0xFA40 <= code <= 0xFC4B:
            ms2.enc[ms2.dec[code]] = code
    out.append(ms2)
    ms3 = ms2.copy('cp932ms3', ms2.source + ' with JIS-Roman 0x5C/0x7E')
    ms3.dec[0x5C], ms3.dec[0x7E] = 0x00A5, 0x203E
    ms3.enc[0x00A5], ms3.enc[0x203E] = 0x5C, 0x7E
    ms3.enc[0x005C], ms3.enc[0x007E] = 0x5C, 0x7E
    out.append(ms3)
    return out


def chinese():
    out = []
    out.append(from_codec('eucgb', 'gb2312', DB_LEADS, trails=range(0xA1, 0xFF)))
    gbk = from_codec('cp936', 'gbk', DB_LEADS)
    out.append(gbk)
    pua = gbk.copy('cp936pua', gbk.source + ' + user-defined areas from gb18030')
    areas = [(0xAA, 0xAF, range(0xA1, 0xFF)), (0xF8, 0xFE, range(0xA1, 0xFF)),
             (0xA1, 0xA7, [t for t in range(0x40, 0xA1) if t != 0x7F])]
    n = 0
    for lo_lead, hi_lead, trails in areas:
        for lead in range(lo_lead, hi_lead + 1):
            for tr in trails:
                code = lead << 8 | tr
                u = ord(bytes([lead, tr]).decode('gb18030'))
                assert u == 0xE000 + n, (hex(code), hex(u))
                assert code not in gbk.dec
                pua.dec[code] = u
                pua.enc[u] = code
                n += 1
    assert n == 1894
    out.append(pua)
    gb = from_codec('gb18030', 'gb18030', DB_LEADS)
    gb.etype = 3
    # Only the one- and two-byte codes belong in the table; from_codec keeps no four-byte ones.
    out.append(gb)
    return out


def korean():
    return [from_codec('cp949', 'cp949', DB_LEADS, sub2=0xAFFE),
            from_codec('eucksc', 'euc_kr', DB_LEADS, sub2=0xAFFE, trails=range(0xA1, 0xFF))]


def traditional():
    out = []
    b5 = from_codec('cp950', 'cp950', DB_LEADS)
    out.append(b5)
    pua = b5.copy('cp950pua', b5.source + ' + Big5 user-defined areas')
    trails = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
    n = 0
    for lo_lead, hi_lead in [(0xFA, 0xFE), (0x8E, 0xA0), (0x81, 0x8D), (0xC6, 0xC8)]:
        for lead in range(lo_lead, hi_lead + 1):
            for tr in trails:
                if lead == 0xC6 and tr < 0xA1:
                    continue
                code = lead << 8 | tr
                assert code not in b5.dec or lead in (0xC6, 0xC7), hex(code)
                pua.dec[code] = 0xE000 + n
                pua.enc[0xE000 + n] = code
                n += 1
    assert n == 6217, n
    out.append(pua)
    out.append(from_codec('big5hk', 'big5hkscs', DB_LEADS))
    return out


def euctw():
    t = Table('euccns', 3, 4, 0x1A, 0xFCFC, '%s charmap EUC-TW (/usr/share/i18n/charmaps/EUC-TW.gz)' % glibc_version())
    path = '/usr/share/i18n/charmaps/EUC-TW.gz'
    with gzip.open(path, 'rt', encoding='ascii', errors='replace') as f:
        body = False
        for line in f:
            if line.startswith('CHARMAP'):
                body = True
                continue
            if line.startswith('END CHARMAP'):
                break
            if not body or not line.startswith('<U'):
                continue
            sym, rest = line.split(None, 1)
            u = int(sym[2:-1], 16)
            bs = [int(x, 16) for x in rest.split()[0].split('/x')[1:]]
            if u >= 0x10000:
                continue
            if len(bs) == 1:
                code = bs[0]
            elif len(bs) == 2:
                code = bs[0] << 8 | bs[1]
            elif len(bs) == 4 and bs[:2] == [0x8E, 0xA2]:
                code = bs[2] << 8 | (bs[3] - 0x60)
            else:
                continue
            t.dec.setdefault(code, u)
            t.enc.setdefault(u, code)
    return t


def host(name, iconv_name, drop_udc):
    t = Table(name, 2, 2, 0x00, 0xFEFE, '%s iconv %s, double-byte half' % (glibc_version(), iconv_name))
    d = Iconv('UTF-16BE', iconv_name)
    e = Iconv(iconv_name, 'UTF-16BE')
    for hi in range(0x40, 0xFF):
        for lo in range(0x40, 0xFF):
            r = d(bytes([0x0E, hi, lo, 0x0F]))
            if r and len(r) == 2:
                t.dec[hi << 8 | lo] = int.from_bytes(r, 'big')
    for u in bmp_units():
        if u < 0x80:
            continue
        r = e(u.to_bytes(2, 'big'))
        if r and len(r) == 4 and r[0] == 0x0E and r[3] == 0x0F:
            t.enc[u] = r[1] << 8 | r[2]
    if drop_udc:
        for c, u in list(t.dec.items()):
            if 0x69 <= c >> 8 <= 0x7F:
                assert 0xE000 <= u < 0xE000 + 4370 and u == 0xE000 + ((c >> 8) - 0x69) * 190 + (c & 0xFF) - 0x41
        for u in t.enc:
            assert not 0xE000 + 4370 <= u <= 0xF1FF, hex(u)
        drop(t, dec_rows=range(0x69, 0x80), enc_rows=range(0xE0, 0xF2))
    return t


def host_tables():
    return [host('cp300', 'IBM930', True), host('cp834', 'IBM933', False),
            host('cp835', 'IBM937', False), host('cp837', 'IBM935', False)]


# ---- GB18030 four-byte BMP ranges -------------------------------------------------------------
def gb_linear(b):
    return (((b[0] - 0x81) * 10 + (b[1] - 0x30)) * 126 + (b[2] - 0x81)) * 10 + (b[3] - 0x30)


def gb_code(lin):
    b4 = lin % 10; lin //= 10
    b3 = lin % 126; lin //= 126
    b2 = lin % 10; lin //= 10
    return (0x81 + lin) << 24 | (0x30 + b2) << 16 | (0x81 + b3) << 8 | (0x30 + b4)


def gb18030_ranges():
    """Runs of BMP units whose four-byte codes are consecutive, from Python's gb18030 codec."""
    ranges = []
    for u in bmp_units():
        e = chr(u).encode('gb18030')
        if len(e) != 4:
            continue
        lin = gb_linear(e)
        if ranges and ranges[-1][0] + ranges[-1][1] == u and ranges[-1][2] + ranges[-1][1] == lin:
            ranges[-1][1] += 1
        else:
            ranges.append([u, 1, lin])
    # The runs tile the code space 0x81308130..0x8431A439 without gaps.
    nxt = 0
    for r in ranges:
        assert r[2] == nxt, 'gap before U+%04X' % r[0]
        nxt += r[1]
    assert nxt == 39420 and len(ranges) == 206, (nxt, len(ranges))
    return [(u, n, gb_code(lin), gb_code(lin + n - 1)) for u, n, lin in ranges]


def write_gb18030_ranges():
    rows = gb18030_ranges()
    lines = ['// Generated by tools/gen/gen_dbcs.py from the %s gb18030 codec: do not edit.' % PYVER,
             '// The 206 four-byte ranges of GB18030 over the BMP: {first unit, count, first code, last code}.',
             '#pragma once', '', '#include <cstdint>', '', 'namespace orv {', '',
             'struct Gb18030Range {', '    uint16_t firstUnit;', '    uint16_t count;',
             '    uint32_t firstCode;', '    uint32_t lastCode;', '};', '',
             'constexpr int32_t kGb18030RangeCount = %d;' % len(rows), '',
             'constexpr Gb18030Range kGb18030Ranges[kGb18030RangeCount] = {']
    for u, n, first, last in rows:
        lines.append('    {0x%04X, %5d, 0x%08X, 0x%08X},' % (u, n, first, last))
    lines += ['};', '', '}  // namespace orv', '']
    with open(os.path.join(ENGDIR, 'generated', 'gb18030_ranges.h'), 'w') as f:
        f.write('\n'.join(lines))


# ---- mapping texts -----------------------------------------------------------------------------
def write_mapping(t):
    lines = ['# %s: mapping text for tools/mkuct, written by tools/gen/gen_dbcs.py' % t.name,
             '# Source: %s' % t.source,
             'name %s' % t.name,
             'encodingType %d' % t.etype,
             'expansionFactor %d' % t.expansion,
             'substitute 0x%04X' % t.sub2]
    items = []
    for code, u in t.dec.items():
        if code and u:
            items.append((code, u, '' if t.enc.get(u) == code else ' fromS'))
    for u, code in t.enc.items():
        if code and u and t.dec.get(code) != u:
            items.append((code, u, ' toS'))
    items.sort(key=lambda x: (x[0], x[1], x[2]))
    for code, u, flag in items:
        lines.append(('0x%02X' if code <= 0xFF else '0x%04X') % code + ' 0x%04X%s' % (u, flag))
    with open(os.path.join(MAPDIR, t.name + '.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def all_tables():
    return japanese() + chinese() + korean() + traditional() + [euctw()] + host_tables()


def main():
    import subprocess
    write_gb18030_ranges()
    os.makedirs(MAPDIR, exist_ok=True)
    names = []
    for t in all_tables():
        write_mapping(t)
        names.append(t.name)
    # With the path of a built mkuct, also compile the shipped table files.
    if len(sys.argv) > 1:
        outdir = os.path.join(ROOT, 'data', 'charsets', 'unicode')
        for n in names:
            subprocess.run([sys.argv[1], os.path.join(MAPDIR, n + '.txt'),
                            os.path.join(outdir, n + '.uct')], check=True)


if __name__ == '__main__':
    main()
