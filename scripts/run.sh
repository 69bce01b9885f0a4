#!/usr/bin/env bash
# Sets up, builds and runs the installer under Wine as a channel build, then
# shows what it logged in this run. With a display the window is left to the
# user; without one an installation runs on Xvfb with real input and leaves
# screenshots in build/demo/. The maker's services are played by the
# stand-in on loopback; extra arguments go to CMake (for example
# -DZV_API_BASE=https://api.example.com to use a real service).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/wine-env.sh"
source "$root/scripts/standin.sh"
bash "$root/scripts/build.sh" "${ZV_STANDIN_CMAKE_ARGS[@]}" "$@"
trap 'zv_standin_stop; zv_wine_stop; zv_demo_drives_stop "$root/build/wine-demo"' EXIT
zv_standin_start "$root/build/standin"
ZV_PREFIX_HOOKS+=(zv_standin_trust_ca)
zv_standin_refresh_trust "$root/build/wine-demo"
zv_wine_prefix "$root/build/wine-demo"
zv_demo_drives "$root/build/wine-demo"

log="$(winepath -u 'C:\users')/$(whoami)/AppData/Roaming/downloader/downloader.log"
before=0
[[ -f "$log" ]] && before="$(stat -c %s "$log")"
mkdir -p "$root/build/demo"
set +e
if [[ -z "$zv_xvfb_pid" ]]; then
  # A screen of the user's own: the installer's window is theirs.
  channel="${ZV_CHANNEL_NAME:-zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe}"
  cp "$root/build/bin/installer.exe" "$root/build/demo/$channel"
  echo "running $channel"
  wine "$root/build/demo/$channel"
  code=$?
else
  # No display: one whole installation on Xvfb, driven with the mouse by the
  # installer's GUI test, with a screenshot of each stage it passed.
  echo "no display: installing once on Xvfb with real input"
  rm -f "$root/build/demo/"*.bmp "$root/build/demo/"*.png
  # Bounded twice: the test's own watchdog ends a stuck test, and this limit
  # ends a test program that still does not end.
  limit=600
  ZV_SHOTS_DIR="$(winepath -w "$root/build/demo")" \
    timeout --kill-after=15 "$limit" wine "$root/build/bin/installer_gui_tests.exe"
  code=$?
  case "$code" in
    124|137) echo "run.sh: waited $limit s for the GUI test (installer_gui_tests.exe) to end; ended it" >&2 ;;
    86) echo "run.sh: the GUI test's watchdog ended a test that made no progress (its lines are above)" >&2 ;;
  esac
  for shot in "$root/build/demo/"*.bmp; do
    [[ -f "$shot" ]] || continue
    convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
    echo "screenshot: ${shot%.bmp}.png"
  done
fi
set -e
echo "exit code $code; this run's lines of $log:"
tail -c +"$((before + 1))" "$log"
exit "$code"
