#!/usr/bin/env bash
# Installs the built project into a temporary prefix, then builds a small program against it both
# through pkg-config and through find_package(orvunic), and runs both.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
lib=$(ls -d "$tmp"/prefix/lib*/ | head -n 1)
test -f "$tmp/prefix/include/orvunic.h"
test -d "$tmp/prefix/share/orvunic/charsets/unicode"

export PKG_CONFIG_PATH="$lib/pkgconfig"
cc "$src/consumer/main.c" -o "$tmp/by-pkgconfig" $(pkg-config --cflags --libs orvunic) -Wl,-rpath,"$lib"
"$tmp/by-pkgconfig"

cmake -S "$src/consumer" -B "$tmp/consumer-build" -DCMAKE_PREFIX_PATH="$tmp/prefix" >/dev/null
cmake --build "$tmp/consumer-build" >/dev/null
"$tmp/consumer-build/consumer"
