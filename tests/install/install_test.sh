#!/usr/bin/env bash
# Installs the built project into a temporary prefix, builds a small program against it through
# pkg-config and through find_package(orvunic) (shared and static), and runs them; then moves the
# prefix elsewhere and runs the installed tool there with no environment and the source tree's
# data hidden, from another directory.
# A cross build names its C compiler (ORV_TEST_CC), the emulator that runs its programs
# (ORV_TEST_RUN) and its toolchain file (ORV_TEST_TOOLCHAIN).
set -euo pipefail
build=$1
cc=${ORV_TEST_CC:-cc}
run=${ORV_TEST_RUN:-}
src=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
lib=$(ls -d "$tmp"/prefix/lib*/ | head -n 1)
libname=$(basename "$lib")
test -f "$tmp/prefix/include/orvunic.h"
test -d "$tmp/prefix/share/orvunic/charsets/unicode"
test -f "$lib/liborvunic.a"
test -f "$tmp/prefix/share/man/man1/orvunic.1"

# Exports keep their plain names (no symbol version), and the soname carries the major version.
nm -D --defined-only "$lib/liborvunic.so" | grep ' uniconv_HandleGet$' >/dev/null
readelf -d "$lib/liborvunic.so" | grep -F '[liborvunic.so.7]' >/dev/null
# The tool finds its library relative to itself.
readelf -d "$tmp/prefix/bin/orvunic" | grep -E 'RUNPATH|RPATH' | grep -F "[\$ORIGIN/../$libname]" >/dev/null

export PKG_CONFIG_PATH="$lib/pkgconfig"
$cc "$src/consumer/main.c" -o "$tmp/by-pkgconfig" $(pkg-config --cflags --libs orvunic) -Wl,-rpath,"$lib"
$run "$tmp/by-pkgconfig"

# The README's example program, built as the README says and run on the installed data.
demo=$(cd "$src/../../tools/demo" && pwd)/demo.c
$cc "$demo" -o "$tmp/demo" $(pkg-config --cflags --libs orvunic) -Wl,-rpath,"$lib"
ORVTEST="$tmp/prefix/share/orvunic/" $run "$tmp/demo" >/dev/null

cross=()
if [ -n "${ORV_TEST_TOOLCHAIN:-}" ]; then
  # (a toolchain searches only its roots for packages: the package is named by its directory)
  cross=(-DCMAKE_TOOLCHAIN_FILE="$ORV_TEST_TOOLCHAIN" -Dorvunic_DIR="$lib/cmake/orvunic")
fi
cmake -S "$src/consumer" -B "$tmp/consumer-build" -DCMAKE_PREFIX_PATH="$tmp/prefix" -DORV_DEMO_SOURCE="$demo" \
  "${cross[@]}" >/dev/null
cmake --build "$tmp/consumer-build" >/dev/null
$run "$tmp/consumer-build/consumer"
$run "$tmp/consumer-build/consumer-static"
ORVTEST="$tmp/prefix/share/orvunic/" $run "$tmp/consumer-build/demo" >/dev/null
# (the libraries a program loads, its own and theirs; a foreign program's are read off its file)
if [ -n "$run" ]; then
  needs() { readelf -d "$1" | grep NEEDED; }
else
  needs() { ldd "$1"; }
fi
if needs "$tmp/consumer-build/consumer-static" | grep liborvunic >/dev/null; then
  echo "the static consumer still needs the shared library" >&2
  exit 1
fi

# A relocated installation: the prefix moved, nothing in the environment pointing at data.
mv "$tmp/prefix" "$tmp/moved"
mkdir "$tmp/elsewhere"
cat >"$tmp/relocated.sh" <<'SH'
set -euo pipefail
bin=$1
cd "$2"
run=$3
out=$(printf 'caf\xc3\xa9 \xe2\x82\xac\n' | env -u ORVTEST -u ORVANE -u LD_LIBRARY_PATH $run "$bin" convert -f utf-8 -t cp1252 | od -An -tx1 | tr -d ' \n')
test "$out" = "636166e920800a" || { echo "relocated convert gave $out" >&2; exit 1; }
sets=$(env -u ORVTEST -u ORVANE $run "$bin" convert -l | wc -l)
test "$sets" -gt 100 || { echo "relocated convert -l lists only $sets lines" >&2; exit 1; }
SH
srcdata=$(cd "$src/../../data" && pwd)
if unshare -m true 2>/dev/null; then
  # The source tree's data hidden under an empty directory, seen only by this run.
  unshare -m bash -c "mount -t tmpfs none '$srcdata' && bash '$tmp/relocated.sh' '$tmp/moved/bin/orvunic' '$tmp/elsewhere' '$run'"
else
  bash "$tmp/relocated.sh" "$tmp/moved/bin/orvunic" "$tmp/elsewhere" "$run"
fi

# With no data tree anywhere, the message says where the tool looked.
mv "$tmp/moved/share/orvunic" "$tmp/moved/share/orvunic.away"
if msg=$(cd "$tmp/elsewhere" && env -u ORVTEST -u ORVANE $run "$tmp/moved/bin/orvunic" convert -f cp1252 -t utf-8 </dev/null 2>&1); then
  echo "convert without data succeeded" >&2
  exit 1
fi
grep -q "no data tree found" <<<"$msg" || { echo "unexpected message: $msg" >&2; exit 1; }
grep -qF "$tmp/moved/bin/../share/orvunic" <<<"$msg" || { echo "message names no place: $msg" >&2; exit 1; }
echo "relocated installation works"
