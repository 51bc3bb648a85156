#!/usr/bin/env python3
"""Reference mappings of the shipped single-byte tables, from a peer that does not read our files:
Python's codecs for the tables built from them, glibc iconv (through libc's iconv(3), which uses
its compiled converters, not the charmaps) for the others.

Output, per table:  "table NAME"; 255 lines "B U" (U = -1 when byte B does not decode to one BMP
unit); then one line "enc" followed by the encodable units as "U B" pairs on one line.
Usage: sbcs_reference.py GEN_SBCS_DIR
"""
import ctypes
import ctypes.util
import sys

sys.path.insert(0, sys.argv[1])
import gen_sbcs  # noqa: E402  (only its list of tables and their sources)

libc = ctypes.CDLL(ctypes.util.find_library('c'))
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)] * 2
libc.iconv_close.argtypes = [ctypes.c_void_p]


def iconv_one(cd, data, outsize=16):
    libc.iconv(cd, None, None, None, None)
    inb = ctypes.create_string_buffer(data, len(data))
    outb = ctypes.create_string_buffer(outsize)
    ip, op = ctypes.c_void_p(ctypes.addressof(inb)), ctypes.c_void_p(ctypes.addressof(outb))
    il, ol = ctypes.c_size_t(len(data)), ctypes.c_size_t(outsize)
    r = libc.iconv(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
    if r == ctypes.c_size_t(-1).value or il.value:
        return None
    return outb.raw[:outsize - ol.value]


def reference(kind, source):
    dec, enc = {}, {}
    if kind == 'python':
        for b in range(1, 256):
            try:
                s = bytes([b]).decode(source)
                dec[b] = ord(s) if len(s) == 1 and ord(s) <= 0xFFFF else -1
            except UnicodeDecodeError:
                dec[b] = -1
        for u in range(1, 0xFFFE):
            if 0xD800 <= u <= 0xDFFF:
                continue
            try:
                e = chr(u).encode(source)
            except UnicodeEncodeError:
                continue
            if len(e) == 1:
                enc[u] = e[0]
    else:
        name = source.encode()  # the charmap and iconv sources are glibc converter names
        d = libc.iconv_open(b'UTF-16LE', name)
        e = libc.iconv_open(name, b'UTF-16LE')
        for b in range(1, 256):
            out = iconv_one(d, bytes([b]))
            dec[b] = int.from_bytes(out, 'little') if out is not None and len(out) == 2 else -1
        for u in range(1, 0xFFFE):
            if 0xD800 <= u <= 0xDFFF:
                continue
            out = iconv_one(e, u.to_bytes(2, 'little'))
            if out is not None and len(out) == 1:
                enc[u] = out[0]
        libc.iconv_close(d)
        libc.iconv_close(e)
    return dec, enc


def main():
    out = []
    for name, (kind, source) in sorted(gen_sbcs.SOURCES.items()):
        dec, enc = reference(kind, source)
        out.append(f'table {name}')
        out.extend(f'{b} {dec[b]}' for b in range(1, 256))
        out.append('enc ' + ' '.join(f'{u} {b}' for u, b in sorted(enc.items())))
    sys.stdout.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
