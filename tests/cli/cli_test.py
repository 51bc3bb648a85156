#!/usr/bin/env python3
"""Drives the orvunic binary: conversions compared byte for byte with glibc iconv on generated
multilingual files, sort order against a reference, localization import/export round trips, and
the exit codes and messages of the error paths."""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN = os.environ.get("ORVUNIC_BIN", "")
DATA = os.environ.get("ORVUNIC_DATA", "")
SAMPLES = os.environ.get("ORVUNIC_SAMPLES", "")


def run(args, data=b"", env_extra=None):
    env = dict(os.environ)
    env["ORVTEST"] = DATA.rstrip("/") + "/"
    env.pop("ORVANE", None)
    if env_extra:
        env.update(env_extra)
    p = subprocess.run([BIN] + args, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def iconv(frm, to, data):
    p = subprocess.run(["iconv", "-f", frm, "-t", to], input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout


def text_for(our_name, codec, iconv_name, size, seed):
    """Random text of about `size` characters, drawn from the characters that Python's codec and
    glibc iconv map the same way both ways (so the two peers agree on every byte)."""
    rng = random.Random(seed)
    pool = []
    for cp in list(range(0x20, 0x3000)) + list(range(0x3000, 0xA000, 3)) + list(range(0xAC00, 0xD7A4, 7)) + list(range(0xFF00, 0xFFEF)):
        ch = chr(cp)
        try:
            b = ch.encode(codec)
        except (UnicodeEncodeError, LookupError):
            continue
        if b.decode(codec) != ch:
            continue
        pool.append((ch, b))
    # Keep the characters on which iconv and orvunic agree, checked in one batch each: with -c
    # both drop or substitute what they cannot convert, so each line is the character's bytes
    # or something else.
    sep = "\n".encode(codec)
    joined = "\n".join(ch for ch, _ in pool).encode("utf-8")
    p = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", iconv_name], input=joined, stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL)
    _, ours, _ = run(["convert", "-c", "-f", "utf-8", "-t", our_name], joined)
    theirs, mine = p.stdout.split(sep), ours.split(sep)
    keep = []
    if len(theirs) == len(pool) and len(mine) == len(pool):
        keep = [ch for (ch, b), t, m in zip(pool, theirs, mine) if t == b and m == b]
    assert len(keep) > 100, iconv_name
    words = []
    total = 0
    while total < size:
        n = rng.randint(1, 12)
        w = "".join(rng.choice(keep) for _ in range(n))
        words.append(w)
        total += n + 1
    lines = []
    for i in range(0, len(words), 10):
        lines.append(" ".join(words[i:i + 10]))
    return "\n".join(lines) + "\n"


class Convert(unittest.TestCase):
    CASES = [
        # (our name, python codec, iconv name)
        ("shift_jis", "shift_jis", "SHIFT_JIS"),
        ("cp932", "cp932", "CP932"),
        ("euc-jp", "euc_jp", "EUC-JP"),
        ("gb18030", "gb18030", "GB18030"),
        ("cp950", "cp950", "BIG5"),
        ("cp949", "cp949", "CP949"),
        ("cp1252", "cp1252", "CP1252"),
        ("koi8", "koi8_r", "KOI8-R"),
        ("ibm037", "cp037", "IBM037"),
        ("iso-8859-1", "latin_1", "ISO-8859-1"),
    ]

    def test_both_directions_match_iconv(self):
        for name, codec, iname in self.CASES:
            with self.subTest(charset=name):
                text = text_for(name, codec, iname, 1_500_000 if name in ("shift_jis", "gb18030", "cp949") else 300_000, sum(map(ord, name)))
                utf8 = text.encode("utf-8")
                rc, expected = iconv("UTF-8", iname, utf8)
                self.assertEqual(0, rc)
                rc, out, err = run(["convert", "-f", "utf-8", "-t", name], utf8)
                self.assertEqual(0, rc, err)
                self.assertEqual(expected, out)
                rc, back, err = run(["convert", "-f", name, "-t", "utf-8"], expected)
                self.assertEqual(0, rc, err)
                self.assertEqual(utf8, back)

    def test_utf16_and_utf32_framing(self):
        text = "añ€\U0001F600z\n".encode("utf-8") * 50_000
        for ours, theirs in (("utf-16le", "UTF-16LE"), ("utf-16be", "UTF-16BE"), ("utf-32le", "UTF-32LE")):
            with self.subTest(form=ours):
                rc, expected = iconv("UTF-8", theirs, text)
                rc, out, err = run(["convert", "-f", "utf-8", "-t", ours], text)
                self.assertEqual((0, expected), (rc, out), err)
                rc, back, err = run(["convert", "-f", ours, "-t", "utf-8"], out)
                self.assertEqual((0, text), (rc, back), err)

    def test_sample_file(self):
        path = os.path.join(SAMPLES, "japanese.sjis.txt")
        with open(path, "rb") as f:
            raw = f.read()
        rc, out, err = run(["convert", "-f", "shift_jis", "-t", "utf-8", path])
        self.assertEqual(0, rc, err)
        self.assertEqual(raw.decode("shift_jis").encode("utf-8"), out)

    def test_errors_name_file_offset_and_problem(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.txt")
            with open(bad, "wb") as f:
                f.write(b"abc\xe9def")  # Latin-1 byte in UTF-8 input
            rc, out, err = run(["convert", "-f", "utf-8", "-t", "shift_jis", bad])
            self.assertEqual(1, rc)
            self.assertIn("bad.txt", err)
            self.assertIn("byte offset 3", err)
            self.assertEqual(b"abc", out)
            # -c substitutes and goes on.
            rc, out, err = run(["convert", "-c", "-f", "utf-8", "-t", "utf-8", bad])
            self.assertEqual(0, rc, err)
            self.assertEqual("abc\ufffddef".encode("utf-8"), out)
            # A character the target lacks: its offset in the input.
            rc, out, err = run(["convert", "-f", "utf-8", "-t", "iso-8859-1"], "xyé€".encode("utf-8"))
            self.assertEqual(1, rc)
            self.assertIn("byte offset 4", err)
            self.assertIn("U+20AC", err)
            # A lead byte cut by the end of the input.
            rc, out, err = run(["convert", "-f", "shift_jis", "-t", "utf-8"], b"ab\x82")
            self.assertEqual(1, rc)
            self.assertIn("byte offset 2", err)
            rc, out, err = run(["convert", "-f", "utf-8", "-t", "shift_jis", os.path.join(tmp, "missing")])
            self.assertEqual(1, rc)
            self.assertIn("missing", err)
        for args in (["convert", "-f", "utf-8"], ["convert", "-f", "no-such-set", "-t", "utf-8"], ["convert", "--bogus"], ["nosuchcommand"]):
            rc, out, err = run(args)
            self.assertEqual(2, rc, args)
        rc, out, err = run(["convert", "-l"])
        self.assertEqual(0, rc)
        self.assertIn(b"shift_jis", out)

    def test_byte_order_marks(self):
        # (form, input bytes, UTF-8 out): the unmarked names take the order from a mark, which is
        # not output; without one they read big-endian; the marked-order names keep every unit.
        cases = [
            ("utf-16", b"\xff\xfeh\x00\xe9\x00", "hé"),
            ("utf-16", b"\xfe\xff\x00h\x00\xe9", "hé"),
            ("utf-16", b"\x00h\x00\xe9", "hé"),
            ("utf-16", b"\xff\xfe", ""),
            ("utf-16le", b"\xff\xfeh\x00", "\ufeffh"),
            ("utf-16be", b"\xfe\xff\x00h", "\ufeffh"),
            ("utf-32", b"\xff\xfe\x00\x00h\x00\x00\x00", "h"),
            ("utf-32", b"\x00\x00\xfe\xff\x00\x00\x00h", "h"),
            ("utf-32", b"\x00\x00\x00h", "h"),
        ]
        for form, data, expected in cases:
            with self.subTest(form=form, data=data):
                rc, out, err = run(["convert", "-f", form, "-t", "utf-8"], data)
                self.assertEqual((0, expected.encode("utf-8")), (rc, out), err)
        # A Windows file as iconv reads it, across many pieces of the stream.
        text = "Grüße, добрый день, 日本\U0001F600\n" * 40_000
        data = b"\xff\xfe" + text.encode("utf-16-le")
        rc, expected = iconv("UTF-16", "UTF-8", data)
        rc, out, err = run(["convert", "-f", "utf-16", "-t", "utf-8"], data)
        self.assertEqual((0, expected), (rc, out), err)
        self.assertEqual(text.encode("utf-8"), out)

    def test_output_file_is_written_whole_or_not_at_all(self):
        with tempfile.TemporaryDirectory() as tmp:
            dst = os.path.join(tmp, "out.txt")
            rc, out, err = run(["convert", "--from-code", "utf-8", "--to-code=cp1252", "-o", dst], "café\n".encode("utf-8"))
            self.assertEqual((0, b""), (rc, out), err)
            with open(dst, "rb") as f:
                self.assertEqual(b"caf\xe9\n", f.read())
            # A conversion that fails half-way leaves the old file as it was, and no temporary.
            big = ("x" * 1_000_000 + "€").encode("utf-8")
            rc, out, err = run(["convert", "-f", "utf-8", "-t", "iso-8859-1", "--output", dst], big)
            self.assertEqual(1, rc)
            self.assertIn("U+20AC", err)
            with open(dst, "rb") as f:
                self.assertEqual(b"caf\xe9\n", f.read())
            self.assertEqual(["out.txt"], os.listdir(tmp))
            fresh = os.path.join(tmp, "fresh.txt")
            rc, out, err = run(["convert", "-f", "utf-8", "-t", "iso-8859-1", "-o", fresh], big)
            self.assertEqual(1, rc)
            self.assertFalse(os.path.exists(fresh))
            rc, out, err = run(["convert", "-f", "utf-8", "-t", "cp1252", "-o", os.path.join(tmp, "no", "dir", "x")], b"a")
            self.assertEqual(1, rc)
            self.assertIn("cannot create", err)

    def test_host_mixed_stream_with_long_double_byte_runs(self):
        # Double-byte runs much longer than the tool's read size, and shifts at every parity.
        rng = random.Random(930)
        kanji = "日本語文字列漢字変換試験東京大阪"
        parts = []
        for i in range(12):
            parts.append("".join(rng.choice(kanji) for _ in range(rng.choice([3, 100_000, 300_000]))))
            parts.append("ab c"[: 1 + i % 4])
        text = "".join(parts) + "\n"
        utf8 = text.encode("utf-8")
        rc, host, err = run(["convert", "-f", "utf-8", "-t", "930"], utf8)
        self.assertEqual(0, rc, err)
        self.assertGreater(len(host), 3_000_000)
        if shutil.which("uconv"):
            p = subprocess.run(["uconv", "-f", "utf-8", "-t", "ibm-930"], input=utf8, stdout=subprocess.PIPE)
            self.assertEqual(p.stdout, host)
        for name in ("930", "939", "5026", "5035"):
            with self.subTest(charset=name):
                rc, host, err = run(["convert", "-f", "utf-8", "-t", name], utf8)
                self.assertEqual(0, rc, err)
                # One shift-out per run: pieces of the stream are joined, not shifted in and out.
                self.assertEqual(12, host.count(b"\x0e"))
                rc, back, err = run(["convert", "-f", name, "-t", "utf-8"], host)
                self.assertEqual((0, utf8), (rc, back), err)
                rc, back, err = run(["convert", "-c", "-f", name, "-t", "utf-8"], host)
                self.assertEqual((0, utf8), (rc, back), err)

    def test_missing_data_tree_is_named(self):
        with tempfile.TemporaryDirectory() as tmp:
            rc, out, err = run(["convert", "-f", "cp1252", "-t", "utf-8"], b"a", {"ORVTEST": tmp + "/"})
            self.assertEqual(2, rc)
            self.assertIn("has no charsets/ directory", err)
            self.assertIn(tmp, err)

    def test_every_subcommand_has_help(self):
        for sub in ("convert", "normalize", "sort", "lcu", "compress", "expand", "info"):
            rc, out, err = run([sub, "--help"])
            self.assertEqual(0, rc, sub)
            self.assertIn(b"usage: orvunic", out)


class Normalize(unittest.TestCase):
    def test_forms_and_check(self):
        import unicodedata
        text = "Ça\u0301 ﬁ ①\uAC01 e\u0301\u0323\n" * 1000
        for form in ("NFC", "NFD", "NFKC", "NFKD"):
            rc, out, err = run(["normalize", "-F", form], text.encode("utf-8"))
            self.assertEqual(0, rc, err)
            self.assertEqual(unicodedata.normalize(form, text).encode("utf-8"), out, form)
        rc, out, err = run(["normalize", "--check"], "plain\n".encode("utf-8"))
        self.assertEqual((0, b"<stdin>: yes\n"), (rc, out))
        rc, out, err = run(["normalize", "--check"], "e\u0301".encode("utf-8"))
        self.assertEqual(1, rc)
        rc, out, err = run(["normalize", "-F", "NFX"])
        self.assertEqual(2, rc)
        # U+0000 is text like any other: kept, and a boundary that nothing combines across.
        for form, expected in (("NFC", "a\0é\0\u0301\n"), ("NFD", "a\0e\u0301\0\u0301\n")):
            rc, out, err = run(["normalize", "-F", form], "a\0e\u0301\0\u0301\n".encode("utf-8"))
            self.assertEqual((0, expected.encode("utf-8")), (rc, out), err)


class Sort(unittest.TestCase):
    def test_orders(self):
        words = ["cote", "côte", "coté", "côté", "b", "A", "a", "B"]
        data = ("\n".join(words) + "\n").encode("utf-8")
        rc, out, err = run(["sort", "-c", "french"], data)
        self.assertEqual(0, rc, err)
        lines = out.decode("utf-8").split("\n")[:-1]
        # French order compares accents from the end of the word.
        self.assertLess(lines.index("côte"), lines.index("coté"))
        self.assertEqual(sorted(lines, key=str.lower)[0].lower(), lines[0].lower())
        rc, out, err = run(["sort", "-c", "binary"], data)
        self.assertEqual(sorted(words), out.decode("utf-8").split("\n")[:-1])
        rc, out, err = run(["sort", "-c", "binary", "-r", "-u"], ("b\na\nb\n").encode("utf-8"))
        self.assertEqual(b"b\na\n", out)
        rc, out, err = run(["sort", "-c", "nosuch"], data)
        self.assertEqual(2, rc)
        rc, out, err = run(["sort"], b"ok\n\xff\n")
        self.assertEqual(1, rc)
        self.assertIn("byte offset 3", err)


class Lcu(unittest.TestCase):
    def test_edit_and_round_trip(self):
        with tempfile.TemporaryDirectory() as tmp:
            f = os.path.join(tmp, "msgs.lcu")
            self.assertEqual(0, run(["lcu", "create", f])[0])
            self.assertEqual(1, run(["lcu", "create", f])[0])  # exists already
            self.assertEqual(0, run(["lcu", "set", f, "greeting", "Grüß dich"])[0])
            self.assertEqual(0, run(["lcu", "set", f, "title", "Menü", "--section", "ui"])[0])
            rc, out, err = run(["lcu", "get", f, "greeting"])
            self.assertEqual((0, "Grüß dich\n".encode("utf-8")), (rc, out), err)
            rc, out, err = run(["lcu", "get", f, "title", "--section", "ui"])
            self.assertEqual((0, "Menü\n".encode("utf-8")), (rc, out), err)
            rc, out, err = run(["lcu", "get", f, "nosuch"])
            self.assertEqual(1, rc)
            self.assertIn("no such key", err)
            text = "a=1\nmulti=line one\\nline two\nwith\\=eq=x\\\\y\n[errors]\nE1=Datei fehlt\nE2=日本語\n[ui]\nok=OK\n"
            src = os.path.join(tmp, "in.txt")
            with open(src, "w", encoding="utf-8") as fp:
                fp.write(text)
            g = os.path.join(tmp, "imported.lcu")
            rc, out, err = run(["lcu", "import", g, src])
            self.assertEqual(0, rc, err)
            rc, out, err = run(["lcu", "export", g])
            self.assertEqual(0, rc, err)
            self.assertEqual(text, out.decode("utf-8"))
            self.assertEqual(0, run(["lcu", "delete", g, "E1", "--section", "errors"])[0])
            rc, out, err = run(["lcu", "list", g])
            self.assertNotIn(b"E1", out)
            self.assertIn(b"E2", out)
            with open(os.path.join(tmp, "junk.lcu"), "wb") as fp:
                fp.write(b"LOCF" + b"\x00" * 20)
            rc, out, err = run(["lcu", "list", os.path.join(tmp, "junk.lcu")])
            self.assertEqual(1, rc)
            rc, out, err = run(["lcu", "import", g], b"novalue\n")
            self.assertEqual(1, rc)
            self.assertIn("line 1", err)


class Compress(unittest.TestCase):
    def test_round_trips(self):
        text = ("English, français, русский, ελληνικά, 日本語, 한국어, 中文, हिन्दी.\n" * 200).encode("utf-8")
        for fmt in ("compact", "rcsu"):
            rc, packed, err = run(["compress", "--format", fmt], text)
            self.assertEqual(0, rc, err)
            self.assertLess(len(packed), 2 * len(text.decode("utf-8")))
            rc, back, err = run(["expand", "--format", fmt], packed)
            self.assertEqual((0, text), (rc, back), err)
        rc, out, err = run(["expand", "--format", "rcsu"], b"ab\x01")
        self.assertEqual(1, rc)
        self.assertIn("byte offset 2: invalid byte", err)
        self.assertEqual(2, run(["compress"])[0])


class Info(unittest.TestCase):
    def test_describes_characters(self):
        rc, out, err = run(["info", "U+00C5", "½"])
        self.assertEqual(0, rc, err)
        s = out.decode("utf-8")
        self.assertIn("U+00C5", s)
        self.assertIn("lower U+00E5", s)
        self.assertIn("U+0041 U+030A", s)   # canonical decomposition
        self.assertIn("numeric value  0.5", s)
        self.assertEqual(2, run(["info", "U+ZZ"])[0])


def run_measured(args, path):
    """Runs the tool on a file with output discarded; returns (exit status, CPU seconds, peak KB).

    CPU time rather than wall time: the suite runs tests in parallel (and targets under an
    emulator), and the work done is what must grow with the input, not the time spent waiting."""
    env = dict(os.environ)
    env["ORVTEST"] = DATA.rstrip("/") + "/"
    p = subprocess.Popen([BIN] + args + [path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return p.returncode, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def sanitized():
    """Whether the tool was built with a sanitizer: its times and memory then measure the sanitizer."""
    p = subprocess.run(["nm", "-D", BIN], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return "__asan_" in p.stdout or "__tsan_" in p.stdout


@unittest.skipIf(sanitized(), "timing and memory are not measured in a sanitizer build")
class Streaming(unittest.TestCase):
    """Every streaming command takes time in proportion to its input and memory independent of it."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        rng = random.Random(4)
        words = ["Ça", "va", "élève", "naïve", "日本語", "한국어", "e\u0301\u0323", "ﬁ", "Ωmega", "добрый", "text"]
        line = " ".join(rng.choice(words) for _ in range(5000)).encode("utf-8")
        # One line without an end: the cuts must come from the text, not from line ends.
        block = line + b" "
        noise = rng.randbytes(1 << 20)
        # Bytes without a zero: nothing cuts the malformed text into short runs.
        dense = bytes(b | 1 for b in rng.randbytes(1 << 20))
        cls.files = {}
        for mb in (8, 32):
            for kind, unit in (("text", block), ("noise", noise), ("dense", dense)):
                path = os.path.join(cls.tmp.name, f"{kind}{mb}")
                with open(path, "wb") as f:
                    while f.tell() < mb << 20:
                        f.write(unit)
                cls.files[kind, mb] = path
        for fmt in ("compact", "rcsu"):
            for mb in (8, 32):
                path = os.path.join(cls.tmp.name, f"{fmt}{mb}")
                with open(path, "wb") as f:
                    subprocess.run([BIN, "compress", "--format", fmt, cls.files["text", mb]], stdout=f,
                                   env=dict(os.environ, ORVTEST=DATA.rstrip("/") + "/"), check=True)
                cls.files[fmt, mb] = path

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    CASES = [
        (["normalize", "-F", "NFC"], "text"),
        (["normalize", "-F", "NFKD"], "text"),
        (["normalize", "--check"], "text"),
        (["compress", "--format", "compact"], "text"),
        (["compress", "--format", "rcsu"], "text"),
        (["expand", "--format", "compact"], "compact"),
        (["expand", "--format", "rcsu"], "rcsu"),
        (["convert", "-c", "-f", "utf-8", "-t", "utf-16le"], "noise"),
        (["convert", "-c", "-f", "shift_jis", "-t", "utf-8"], "noise"),
        (["convert", "-f", "utf-8", "-t", "gb18030"], "text"),
    ]

    def test_four_times_the_input_at_most_six_times_the_time(self):
        for args, kind in self.CASES:
            with self.subTest(command=" ".join(args)):
                small = [run_measured(args, self.files[kind, 8]) for _ in range(3)]
                large = [run_measured(args, self.files[kind, 32]) for _ in range(3)]
                self.assertIn(small[0][0], (0, 1))
                t_small, t_large = min(r[1] for r in small), min(r[1] for r in large)
                self.assertLess(t_large, 6 * t_small + 0.05, (t_small, t_large))
                # Peak memory does not follow the input (4x the input, at most a few MB more).
                m_small, m_large = min(r[2] for r in small), min(r[2] for r in large)
                self.assertLess(m_large, m_small + 8 * 1024, (m_small, m_large))


    def test_malformed_input_costs_about_what_iconv_pays(self):
        # Every bad byte is replaced at a cost of its own, not of the rest of the input.
        def best(cmd):
            import time
            times = []
            for _ in range(3):
                start = time.perf_counter()
                subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, ORVTEST=DATA.rstrip("/") + "/"))
                times.append(time.perf_counter() - start)
            return min(times)
        path = self.files["dense", 8]
        ours = best([BIN, "convert", "-c", "-f", "utf-8", "-t", "utf-16le", path])
        theirs = best(["iconv", "-c", "-f", "UTF-8", "-t", "UTF-16LE", path])
        self.assertLess(ours, 10 * theirs + 0.2, (ours, theirs))


class WriteErrors(unittest.TestCase):
    def test_a_full_output_fails_every_command(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        with tempfile.TemporaryDirectory() as tmp:
            text = os.path.join(tmp, "t.txt")
            with open(text, "wb") as f:
                f.write("Grüße\nabc\n".encode("utf-8") * 1000)
            lcu = os.path.join(tmp, "m.lcu")
            run(["lcu", "create", lcu])
            run(["lcu", "set", lcu, "k", "v"])
            packed = os.path.join(tmp, "t.rcsu")
            with open(packed, "wb") as f:
                f.write(run(["compress", "--format", "rcsu", text])[1])
            commands = [
                ["convert", "-f", "utf-8", "-t", "cp1252", text], ["convert", "-l"],
                ["normalize", "-F", "NFD", text], ["normalize", "--check", text], ["sort", text],
                ["compress", "--format", "compact", text], ["expand", "--format", "rcsu", packed],
                ["info", "U+00C5"], ["lcu", "get", lcu, "k"], ["lcu", "export", lcu], ["convert", "--help"],
            ]
            env = dict(os.environ, ORVTEST=DATA.rstrip("/") + "/")
            for args in commands:
                with self.subTest(command=args[:2]):
                    with open("/dev/full", "wb") as full:
                        p = subprocess.run([BIN] + args, stdout=full, stderr=subprocess.PIPE, env=env)
                    self.assertEqual(1, p.returncode)
                    self.assertIn(b"write error", p.stderr)


class StreamedResults(unittest.TestCase):
    def test_pieces_give_the_result_of_the_whole(self):
        import unicodedata
        # Long lines of characters that compose, decompose and reorder, cut into many pieces.
        rng = random.Random(15)
        pool = (list("abeAÅ ") + [chr(c) for c in range(0x300, 0x316)] + [chr(c) for c in range(0x1100, 0x1113)] +
                [chr(c) for c in range(0x1161, 0x1176)] + [chr(c) for c in range(0x11A8, 0x11C3)] +
                ["\uAC00", "\uFF76", "\uFF9E", "\u0F73", "\uFB01", "\u3099", "\u304B", "\u1E0A", "\u0344", "\u212B"])
        text = "".join(rng.choice(pool) for _ in range(600_000))
        for form in ("NFC", "NFD", "NFKC", "NFKD"):
            with self.subTest(form=form):
                rc, out, err = run(["normalize", "-F", form], text.encode("utf-8"))
                self.assertEqual(0, rc, err)
                self.assertEqual(unicodedata.normalize(form, text).encode("utf-8"), out)
        # Stretches of one high byte of every length around the compressor's limits.
        parts = []
        for _ in range(3000):
            hi = rng.choice([0x00, 0x04, 0x4E, 0xAC])
            n = rng.choice([1, 5, 6, 7, 254, 255, 256, 261, 600])
            parts.append("".join(chr(hi * 256 + rng.randint(0x21 if hi == 0 else 0, 0x7E if hi == 0 else 0xFF)) for _ in range(n)))
        text = "".join(parts).encode("utf-8")
        for fmt in ("compact", "rcsu"):
            with self.subTest(format=fmt):
                rc, packed, err = run(["compress", "--format", fmt], text)
                self.assertEqual(0, rc, err)
                rc, back, err = run(["expand", "--format", fmt], packed)
                self.assertEqual((0, text), (rc, back), err)
        # The compact form of the pieces is the compact form of the whole: a run of 6 high-byte
        # units is packed only when something follows it.
        rc, packed, err = run(["compress", "--format", "compact"], ("ЖЖЖЖЖЖ" + "x" * 300_000).encode("utf-8"))
        self.assertEqual(0, rc, err)
        self.assertEqual(b"\xff\xff\x06\x04", packed[:4])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
