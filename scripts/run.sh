#!/usr/bin/env bash
# Sets up, builds and runs the installer under Wine as a channel build, then
# shows what it logged in this run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
source "$root/scripts/wine-env.sh"
trap zv_wine_stop EXIT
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
