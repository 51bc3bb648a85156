#!/usr/bin/env bash
# Whole-process conversion of a large file: orvunic convert against glibc iconv and ICU's uconv,
# with wall time and peak memory of each. Usage: bench/cli_bench.sh [size-in-MB] (default 100).
set -euo pipefail
cd "$(dirname "$0")/.."
mb=${1:-100}
build=${ORV_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvunic-cli >/dev/null
bin="$build/tools/orvunic/orvunic"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Japanese-and-Latin text that Shift-JIS covers, repeated to the size asked for.
python3 - "$tmp/in.utf8" "$mb" <<'PY'
import random, sys
rng = random.Random(7)
kana = [chr(c) for c in range(0x3041, 0x3094)] + [chr(c) for c in range(0x30A1, 0x30F7)]
kanji = [chr(c) for c in range(0x4E00, 0x9FA0) if chr(c).encode("shift_jis", "ignore")]
latin = list("abcdefghijklmnopqrstuvwxyz ,.0123456789")
line = "".join(rng.choice(kana + kanji[:2000] + latin) for _ in range(4000)) + "\n"
block = line.encode("utf-8")
with open(sys.argv[1], "wb") as f:
    for _ in range(int(sys.argv[2]) * 1024 * 1024 // len(block) + 1):
        f.write(block)
PY
export ORVTEST="$PWD/data/"
measure() {
  local label=$1; shift
  /usr/bin/time -f "%e %M" -o "$tmp/t" "$@" >"$tmp/out.$label"
  read -r secs kb <"$tmp/t"
  printf '%-28s %8.2f s %10d KB\n' "$label" "$secs" "$kb"
  echo "$secs" >"$tmp/s.$label"
}
echo "utf-8 -> shift_jis, $(du -m "$tmp/in.utf8" | cut -f1) MB"
measure orvunic "$bin" convert -f utf-8 -t shift_jis "$tmp/in.utf8"
measure iconv iconv -f UTF-8 -t SHIFT_JIS "$tmp/in.utf8"
measure uconv uconv -f utf-8 -t shift_jis "$tmp/in.utf8"
cmp -s "$tmp/out.orvunic" "$tmp/out.iconv" && echo "orvunic output equals iconv's" || echo "orvunic output differs from iconv's"
cp "$tmp/out.iconv" "$tmp/in.sjis"
echo "shift_jis -> utf-8"
measure orvunic-back "$bin" convert -f shift_jis -t utf-8 "$tmp/in.sjis"
measure iconv-back iconv -f SHIFT_JIS -t UTF-8 "$tmp/in.sjis"
measure uconv-back uconv -f shift_jis -t utf-8 "$tmp/in.sjis"
# Russian text to windows-1251: the single-byte path, where the tool's own loop shows most.
python3 - "$tmp/in.cyr" "$mb" <<'PY'
import random, sys
rng = random.Random(2)
cyr = [chr(c) for c in range(0x410, 0x450)] + list(" ,.0123456789")
block = ("".join(rng.choice(cyr) for _ in range(4000)) + "\n").encode("utf-8")
with open(sys.argv[1], "wb") as f:
    for _ in range(int(sys.argv[2]) * 1024 * 1024 // len(block) + 1):
        f.write(block)
PY
echo "utf-8 -> windows-1251, $(du -m "$tmp/in.cyr" | cut -f1) MB"
measure orvunic-1251 "$bin" convert -f utf-8 -t windows-1251 "$tmp/in.cyr"
measure iconv-1251 iconv -f UTF-8 -t CP1251 "$tmp/in.cyr"
measure uconv-1251 uconv -f utf-8 -t windows-1251 "$tmp/in.cyr"
cmp -s "$tmp/out.orvunic-1251" "$tmp/out.iconv-1251" && echo "orvunic output equals iconv's" || echo "orvunic output differs from iconv's"
python3 - "$tmp" <<'PY'
import sys
t = lambda n: float(open(f"{sys.argv[1]}/s.{n}").read())
for a, b in (("orvunic", "iconv"), ("orvunic", "uconv"), ("orvunic-back", "iconv-back"), ("orvunic-back", "uconv-back"),
             ("orvunic-1251", "iconv-1251"), ("orvunic-1251", "uconv-1251")):
    print(f"{a}/{b}: {t(a) / max(t(b), 1e-9):.2f}")
PY
