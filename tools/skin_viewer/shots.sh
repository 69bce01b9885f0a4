#!/usr/bin/env bash
# Screenshots of the installer's layouts and boxes as the skin viewer shows
# them under Xvfb, at each screen scaling asked for:
#   bash tools/skin_viewer/shots.sh [out-folder [dpi...]]
# (after scripts/build.sh; default out-folder build/shots, DPIs 96 144 192),
# named like "page0-144dpi.png"; ZV_SHOTS_LANGUAGE=ar shows an edition
# language other than cn.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build/shots}"
dpis=("${@:2}")
[[ ${#dpis[@]} -gt 0 ]] || dpis=(96 144 192)
mkdir -p "$out"
unset DISPLAY  # a screen of our own, so nothing else lies over the windows
source "$root/scripts/wine-env.sh"
zv_wine_prefix "$root/build/wine-demo"
viewer="$root/build/bin/skin_viewer.exe"
# name, arguments
shots=(
  "page0 mainframe.xml 0" "page0-custom mainframe.xml 10" "page1 mainframe.xml 1" "page2 mainframe.xml 2"
  "page3 mainframe.xml 3" "page4 mainframe.xml 4" "page6 mainframe.xml 6" "page7 mainframe.xml 7"
  "xp mainframe_xp.xml 0" "box1 box1 0" "box2 box2 0" "exitbox exit 0"
)
desktop='HKCU\Control Panel\Desktop'
# Wine takes the screen's DPI from LogPixels when a program starts; the
# prefix is left at 96 for the demo.
trap 'wine reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1 || true; zv_wine_stop' EXIT
for dpi in "${dpis[@]}"; do
  wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  # The windows are centred on the 1280 x 1024 screen: the largest (the XP
  # layout, 656 x 428 at 96 DPI) with a margin, scaled, within the screen.
  width=$(( 720 * dpi / 96 < 1280 ? 720 * dpi / 96 : 1280 ))
  height=$(( 480 * dpi / 96 < 1024 ? 480 * dpi / 96 : 1024 ))
  crop="${width}x${height}+$(( (1280 - width) / 2 ))+$(( (1024 - height) / 2 ))"
  for shot in "${shots[@]}"; do
    read -r name args <<<"$shot"
    # shellcheck disable=SC2086
    wine "$viewer" $args ${ZV_SHOTS_LANGUAGE:-} &
    pid=$!
    sleep 2.5
    import -window root -crop "$crop" +repage "$out/$name-${dpi}dpi.png"
    kill "$pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    wineserver -p
    echo "$out/$name-${dpi}dpi.png"
  done
done
