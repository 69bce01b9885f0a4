#!/usr/bin/env bash
# The download on a network that breaks, each figure beside a baseline of
# the same run, as medians of [rounds] (at least 5 by default) alternated
# rounds with their spread:
#   click to emulator started: a whole installation whose signed 100 MiB
#     stand-in installer (served at 20 MiB/s, the installer's own cap) is
#     cut off at 25, 50 and 75 %, beside the same installation over a
#     clean link;
#   bytes served for the cut-off installation beside the installer's size;
#   a trickle of 1 byte a second: the time until the download gives the
#     connection up (resumes or fails), beside the 90 s it may take.
#   bash bench/run-resume.sh [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-5}"
build="$root/build"
source "$root/scripts/wine-env.sh"
source "$root/scripts/standin.sh"
bash "$root/scripts/build.sh" "${ZV_STANDIN_CMAKE_ARGS[@]}" >/dev/null
cmake --build "$build" --target window_start_bench bare_window installer fake_installer_large >/dev/null
trap 'zv_standin_stop; zv_wine_stop' EXIT
zv_standin_start "$build/standin"
ZV_PREFIX_HOOKS+=(zv_standin_trust_ca)
zv_wine_prefix "$build/wine-bench" fresh >/dev/null 2>&1
# A fresh folder an earlier installation "left", so the run installs there.
wine reg add 'HKCU\Software\tolmq\tolmq' /v InstallDir /d 'C:\bench\Game\' /f >/dev/null 2>&1
name="zvinst_9.0.61.tolmq.exe"
installer="$build/bin/testca/zvinst_large.exe"
size="$(stat -c %s "$installer")"
channel="$build/bench-channel/zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe"
mkdir -p "$(dirname "$channel")"
cp "$build/bin/installer.exe" "$channel"
echo "installer $size bytes at 20 MiB/s; figures under Wine and Xvfb"
wine "$build/bin/window_start_bench.exe" "$(winepath -w "$channel")" "$(winepath -w "$build/bin/bare_window.exe")" \
  "$rounds" resume 'C:\bench\Game\' "$ZV_STANDIN_HTTP" "$name" "$installer" "$size" | tr -d '\r'
