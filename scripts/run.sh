#!/usr/bin/env bash
# Sets up, builds and runs the installer under Wine as a channel build, then
# shows what it logged in this run. The maker's services are played by the
# stand-in on loopback; extra arguments go to CMake (for example
# -DZV_API_BASE=https://api.example.com to use a real service).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/wine-env.sh"
source "$root/scripts/standin.sh"
bash "$root/scripts/build.sh" "${ZV_STANDIN_CMAKE_ARGS[@]}" "$@"
trap 'zv_standin_stop; zv_wine_stop' EXIT
zv_standin_start "$root/build/standin"
ZV_PREFIX_HOOKS+=(zv_standin_trust_ca)
zv_standin_refresh_trust "$root/build/wine-demo"
zv_wine_prefix "$root/build/wine-demo"

channel="${ZV_CHANNEL_NAME:-zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe}"
mkdir -p "$root/build/demo"
cp "$root/build/bin/installer.exe" "$root/build/demo/$channel"
log="$(winepath -u 'C:\users')/$(whoami)/AppData/Roaming/downloader/downloader.log"
before=0
[[ -f "$log" ]] && before="$(stat -c %s "$log")"
echo "running $channel"
set +e
wine "$root/build/demo/$channel"
code=$?
set -e
echo "exit code $code; this run's lines of $log:"
tail -c +"$((before + 1))" "$log"
