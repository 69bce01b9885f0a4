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
rounds="${1:-9}"
source "$(dirname "$0")/whole_install.sh"
# The installer's address serves the large installer at the rate a fast
# line gives, the installer's own download cap (wherever its address points).
curl -s -X POST --data "{\"path\":\"*/$name\",\"file\":\"$large\",\"rate\":20971520}" \
  "$ZV_STANDIN_HTTP/_control/route" >/dev/null
echo "installer $(stat -c %s "$large") bytes at 20 MiB/s; figures under Wine and Xvfb"
wine "$build/bin/window_start_bench.exe" "$(winepath -w "$channel")" "$(winepath -w "$build/bin/bare_window.exe")" \
  "$rounds" install "$(winepath -w "$build/bin/bare_download.exe")" "$ZV_STANDIN_HTTPS/download/release/$name" 'C:\bench\Game\' |
  tr -d '\r'
# First paint again at 200 % scaling: Wine takes the screen's DPI from
# LogPixels when a process starts, and both windows size themselves by it.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
wine "$build/bin/window_start_bench.exe" "$(winepath -w "$channel")" "$(winepath -w "$build/bin/bare_window.exe")" \
  "$rounds" | tr -d '\r'
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
