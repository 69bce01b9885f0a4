#!/usr/bin/env bash
# Sets the machine up, cross-builds the dependencies once, and builds the
# project into build/. Extra arguments go to CMake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup-system.sh"
deps="$(bash "$root/scripts/build-deps.sh" | tail -1)"
cmake -S "$root" -B "$root/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" \
  -DZV_DEPS_DIR="$deps" "$@" >/dev/null
cmake --build "$root/build"
