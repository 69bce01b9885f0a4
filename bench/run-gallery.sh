#!/usr/bin/env bash
# Lays out and paints the gallery window under Wine, beside a plain BitBlt of
# the same size in the same run, and prints the figures and their ratio, at
# each screen DPI asked for (default 96 and 192: 100 % and 200 %).
#   bash bench/run-gallery.sh [rounds] [dpi...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-300}"
shift || true
dpis=("${@:-96 192}")
read -r -a dpis <<<"${dpis[*]}"
build="$root/build"
[[ -f "$build/build.ninja" ]] || bash "$root/scripts/build.sh"
cmake --build "$build" --target gallery_bench gallery_skin >/dev/null

source "$root/scripts/wine-env.sh"
trap zv_wine_stop EXIT
zv_wine_prefix "$build/wine-bench" >/dev/null 2>&1
for dpi in "${dpis[@]}"; do
  # Read by each Wine process when it starts (see scripts/wine-env.sh).
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wine "$build/bin/gallery_bench.exe" "$(winepath -w "$build/bin/gallery_skin")" "$rounds"
done
wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
