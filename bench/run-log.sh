#!/usr/bin/env bash
# Caller cost of writeLog under concurrent logging, against fprintf + fflush.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null
source "$root/scripts/wine-env.sh"
trap zv_wine_stop EXIT
zv_wine_prefix "$root/build/wine-bench"
wine "$root/build/bin/log_bench.exe"
