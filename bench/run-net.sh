#!/usr/bin/env bash
# Downloads a 200 MiB file from the stand-in on loopback through the libcurl
# client, the WinInet client (both under Wine) and the host's curl command,
# and prints the three rates side by side.
#   bash bench/run-net.sh [https|http]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scheme="${1:-https}"
size=$((200 * 1024 * 1024))
source "$root/scripts/wine-env.sh"
source "$root/scripts/standin.sh"
bash "$root/scripts/build.sh" "${ZV_STANDIN_CMAKE_ARGS[@]}" >/dev/null
trap 'zv_standin_stop; zv_wine_stop; rm -f "$root/build/bench-host.bin"' EXIT
zv_standin_start "$root/build/standin"
ZV_PREFIX_HOOKS+=(zv_standin_trust_ca)
zv_standin_refresh_trust "$root/build/wine-bench"
zv_wine_prefix "$root/build/wine-bench"

if [[ "$scheme" == https ]]; then base="$ZV_STANDIN_HTTPS"; else base="$ZV_STANDIN_HTTP"; fi
url="$base/download/release/bench-200m.bin"
curl -s -X POST --data "{\"path\":\"/download/release/bench-200m.bin\",\"size\":$size}" \
  "$ZV_STANDIN_HTTP/_control/route" >/dev/null

echo "200 MiB from the stand-in over $scheme on loopback:"
wine "$root/build/bin/net_bench.exe" "$url" "$size" | tr -d '\r'
rate="$(curl -s --cacert "$root/build/standin/ca.pem" -o "$root/build/bench-host.bin" -w '%{speed_download}' "$url")"
got="$(stat -c %s "$root/build/bench-host.bin")"
awk -v r="$rate" -v g="$got" -v s="$size" 'BEGIN {
  printf "%-28s %8.1f MiB/s  %s (%d bytes)\n", "host curl command", r / 1048576, (g == s ? "ok" : "FAILED"), g }'
