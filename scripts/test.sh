#!/usr/bin/env bash
# Sets up, builds against the stand-in for the maker's services, and runs
# every test under Wine in a fresh prefix while the stand-in serves.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/wine-env.sh"
source "$root/scripts/standin.sh"
bash "$root/scripts/build.sh" "${ZV_STANDIN_CMAKE_ARGS[@]}"
trap 'zv_standin_stop; zv_wine_stop; zv_small_drive_stop "$root/build/wine-test"' EXIT
zv_standin_start "$root/build/standin"
ZV_PREFIX_HOOKS+=(zv_standin_trust_ca)
zv_wine_prefix "$root/build/wine-test" fresh
zv_small_drive "$root/build/wine-test"
ctest --test-dir "$root/build" --output-on-failure "$@"
