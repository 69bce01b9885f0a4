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
rounds="${1:-5}"
source "$(dirname "$0")/whole_install.sh"
size="$(stat -c %s "$large")"
echo "installer $size bytes at 20 MiB/s; figures under Wine and Xvfb"
wine "$build/bin/window_start_bench.exe" "$(winepath -w "$channel")" "$(winepath -w "$build/bin/bare_window.exe")" \
  "$rounds" resume 'C:\bench\Game\' "$ZV_STANDIN_HTTP" "$name" "$large" "$size" | tr -d '\r'
