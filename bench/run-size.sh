#!/usr/bin/env bash
# The installer's size beside the sizes of its parts, from the link map.
#   bash bench/run-size.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[[ -f "$root/build/build.ninja" ]] || bash "$root/scripts/build.sh"
cmake --build "$root/build" --target installer >/dev/null
python3 "$root/bench/size_parts.py" "$root/build/installer.map" "$root/build/bin/installer.exe" \
  "$root/build/skin/skin.7z"
