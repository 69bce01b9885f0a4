#!/usr/bin/env bash
# Draws the gallery's images with ImageMagick into the folder $1 and copies
# the layouts beside them. Plain colour fields, so tests can probe pixels.
set -euo pipefail
out="$1"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
cp "$here"/skin/*.xml "$out"/
solid() { convert -size "$2" "xc:$3" "PNG32:$out/$1"; }

# The window: a soft shadow 10 pixels wide around an opaque panel.
convert -size 480x340 xc:none \
  -fill 'rgba(0,0,0,0.12)' -draw 'roundrectangle 1,1,478,338,12,12' \
  -fill 'rgba(0,0,0,0.25)' -draw 'roundrectangle 5,5,474,334,9,9' \
  -fill '#1E2A44' -draw 'rectangle 10,10,469,329' \
  -fill '#2B3A5C' -draw 'rectangle 10,10,469,49' \
  "PNG32:$out/gallery_back.png"
solid btn_normal.png 100x32 '#3366CC'
solid btn_hot.png 100x32 '#33AAFF'
solid btn_pushed.png 100x32 '#113377'
# Four frames side by side: normal, hot, pushed, disabled.
convert -size 100x32 'xc:#666666' 'xc:#888888' 'xc:#444444' 'xc:#BBBBBB' +append "PNG32:$out/btn_standard.png"
solid tab_normal.png 90x28 '#2E3956'
solid tab_selected.png 90x28 '#4A6FD8'
solid radio_normal.png 16x16 '#707070'
solid radio_selected.png 16x16 '#20C040'
solid progress_bg.png 100x14 '#101018'
solid progress_fg.png 100x14 '#30D050'
solid edit_normal.png 100x26 '#E8E8E8'
solid edit_focused.png 100x26 '#FFFFFF'
solid close.png 24x24 '#C03030'
solid min.png 24x24 '#707A90'
solid scroll_thumb.png 8x30 '#8090B0'
solid badge.png 70x22 '#E0A020'
