#!/usr/bin/env bash
# Lays out and paints the gallery window under Wine, beside a plain BitBlt of
# the same size in the same run, and prints the figures and their ratio.
#   bash bench/run-gallery.sh [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-300}"
build="$root/build"
[[ -f "$build/build.ninja" ]] || bash "$root/scripts/build.sh"
cmake --build "$build" --target gallery_bench gallery_skin >/dev/null

source "$root/scripts/wine-env.sh"
trap zv_wine_stop EXIT
zv_wine_prefix "$build/wine-bench" >/dev/null 2>&1
wine "$build/bin/gallery_bench.exe" "$(winepath -w "$build/bin/gallery_skin")" "$rounds"
