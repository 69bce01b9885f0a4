#!/usr/bin/env bash
# Screenshots of the installer's layouts and boxes as the skin viewer shows
# them under Xvfb: bash tools/skin_viewer/shots.sh [out-folder]
# (after scripts/build.sh; default out-folder build/shots).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build/shots}"
mkdir -p "$out"
unset DISPLAY  # a screen of our own, so nothing else lies over the windows
source "$root/scripts/wine-env.sh"
trap zv_wine_stop EXIT
zv_wine_prefix "$root/build/wine-demo"
viewer="$root/build/bin/skin_viewer.exe"
# name, arguments
shots=(
  "page0 mainframe.xml 0" "page0-custom mainframe.xml 10" "page1 mainframe.xml 1" "page2 mainframe.xml 2"
  "page3 mainframe.xml 3" "page4 mainframe.xml 4" "page6 mainframe.xml 6" "page7 mainframe.xml 7"
  "xp mainframe_xp.xml 0" "box1 box1" "box2 box2" "exitbox exit"
)
for shot in "${shots[@]}"; do
  read -r name args <<<"$shot"
  # shellcheck disable=SC2086
  wine "$viewer" $args &
  pid=$!
  sleep 2.5
  # The windows are centred on the 1280 x 1024 screen.
  import -window root -crop 720x480+280+272 +repage "$out/$name.png"
  kill "$pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wineserver -p
  echo "$out/$name.png"
done
