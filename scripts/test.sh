#!/usr/bin/env bash
# Sets up, builds and runs every test under Wine in a fresh prefix.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
source "$root/scripts/wine-env.sh"
trap zv_wine_stop EXIT
zv_wine_prefix "$root/build/wine-test" fresh
ctest --test-dir "$root/build" --output-on-failure "$@"
