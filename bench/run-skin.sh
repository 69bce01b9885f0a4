#!/usr/bin/env bash
# Unpacks the installer's skin package with the toolkit's reader (under
# Wine) and, in the same run, with the host's 7zz; prints both times and the
# archive's sizes. With --synthetic it also packs a skin-sized archive
# (about 0.9 MB of incompressible PNGs plus text) and measures that too.
#   bash bench/run-skin.sh [--synthetic] [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
synthetic=0
if [[ "${1:-}" == --synthetic ]]; then synthetic=1; shift; fi
rounds="${1:-50}"
build="$root/build"
[[ -x "$build/bin/skin_unpack_bench.exe" && -f "$build/skin/skin.7z" ]] || bash "$root/scripts/build.sh"
cmake --build "$build" --target skin_unpack_bench zv_skin_package >/dev/null

source "$root/scripts/wine-env.sh"
work="$(mktemp -d)"
trap 'zv_wine_stop; rm -rf "$work"' EXIT
zv_wine_prefix "$build/wine-bench" >/dev/null 2>&1

measure() { # archive label
  local archive="$1" label="$2"
  echo "== $label: $archive"
  echo "archive size: $(stat -c %s "$archive") bytes"
  wine "$build/bin/skin_unpack_bench.exe" "$(winepath -w "$archive")" "$rounds"
  local start end out="$work/out"
  start=$(date +%s%N)
  for ((i = 0; i < rounds; i++)); do
    rm -rf "$out"
    7zz x -y -bd -bso0 -bsp0 -o"$out" "$archive"
  done
  end=$(date +%s%N)
  echo "host 7zz x: unpacked $(find "$out" -type f -printf "%s\n" | awk "{ s += \$1 } END { print s }") bytes, $(awk -v ns=$((end - start)) -v r="$rounds" \
    'BEGIN { printf "%.3f", ns / 1e6 / r }') ms per unpack ($rounds rounds, process start and disk writes included)"
}

measure "$build/skin/skin.7z" "installer skin package"

if ((synthetic)); then
  tree="$work/tree"
  mkdir -p "$tree/images" "$tree/language"
  for i in $(seq 1 7); do
    convert -size 128x128 xc: +noise Random -alpha set "$tree/images/noise_$i.png"
  done
  for i in $(seq 1 40); do
    seq 1 400 | sed "s/^/<Label name=\"l$i\" text=\"row /; s/$/\"\/>/" > "$tree/layout_$i.xml"
  done
  cp -r "$root/skin/." "$tree/"
  (cd "$tree" && 7zz a -t7z -m0=LZMA2 -mx=9 -ms=off -bd -bso0 -bsp0 "$work/synthetic.7z" -r .)
  measure "$work/synthetic.7z" "synthetic skin-sized archive"
fi
