#!/usr/bin/env bash
# Where the user waits, each beside a baseline measured in the same run, as
# medians of [rounds] (at least 9 by default) alternated rounds with their
# spread; a failed or far-off round is measured again:
#   start to first paint: the installer's window beside a bare Win32 window;
#   click to emulator started: a whole installation against the stand-ins,
#     serving a signed 100 MiB stand-in installer at 20 MiB/s, beside a bare
#     download of it by the installer's libcurl client plus that installer
#     run alone;
#   peak private memory of a whole installation beside the bare download
#     shaped like the installer;
#   start to first paint once more at 200 % scaling (192 DPI).
#   bash bench/run-window.sh [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-9}"
build="$root/build"
source "$root/scripts/wine-env.sh"
source "$root/scripts/standin.sh"
bash "$root/scripts/build.sh" "${ZV_STANDIN_CMAKE_ARGS[@]}" >/dev/null
cmake --build "$build" --target window_start_bench bare_window bare_download installer fake_installer_large >/dev/null
trap 'zv_standin_stop; zv_wine_stop' EXIT
zv_standin_start "$build/standin"
ZV_PREFIX_HOOKS+=(zv_standin_trust_ca)
zv_wine_prefix "$build/wine-bench" fresh >/dev/null 2>&1
# A fresh folder an earlier installation "left", so the run installs there.
wine reg add 'HKCU\Software\tolmq\tolmq' /v InstallDir /d 'C:\bench\Game\' /f >/dev/null 2>&1
# The installer's address serves the large installer at the rate a fast
# line gives, the installer's own download cap (wherever its address points).
name="zvinst_9.0.61.tolmq.exe"
curl -s -X POST --data "{\"path\":\"*/$name\",\"file\":\"$build/bin/testca/zvinst_large.exe\",\"rate\":20971520}" \
  "$ZV_STANDIN_HTTP/_control/route" >/dev/null
channel="$build/bench-channel/zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe"
mkdir -p "$(dirname "$channel")"
cp "$build/bin/installer.exe" "$channel"
echo "installer $(stat -c %s "$build/bin/testca/zvinst_large.exe") bytes at 20 MiB/s; figures under Wine and Xvfb"
wine "$build/bin/window_start_bench.exe" "$(winepath -w "$channel")" "$(winepath -w "$build/bin/bare_window.exe")" \
  "$rounds" install "$(winepath -w "$build/bin/bare_download.exe")" "$ZV_STANDIN_HTTPS/download/release/$name" 'C:\bench\Game\' |
  tr -d '\r'
# First paint again at 200 % scaling: Wine takes the screen's DPI from
# LogPixels when a process starts, and both windows size themselves by it.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
wine "$build/bin/window_start_bench.exe" "$(winepath -w "$channel")" "$(winepath -w "$build/bin/bare_window.exe")" \
  "$rounds" | tr -d '\r'
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
