#!/usr/bin/env bash
# Start to first paint and peak private memory of the installer's window
# beside a bare Win32 window in the same run, then whole installations
# against the stand-ins (the signed stand-in installer is served) beside a
# bare WinInet download of the same installer, and that download shaped like
# the installer; each installation and download is repeated [rounds] times.
#   bash bench/run-window.sh [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-5}"
build="$root/build"
source "$root/scripts/wine-env.sh"
source "$root/scripts/standin.sh"
bash "$root/scripts/build.sh" "${ZV_STANDIN_CMAKE_ARGS[@]}" >/dev/null
cmake --build "$build" --target window_start_bench bare_window bare_download installer fake_installer_variants >/dev/null
trap 'zv_standin_stop; zv_wine_stop' EXIT
zv_standin_start "$build/standin"
ZV_PREFIX_HOOKS+=(zv_standin_trust_ca)
zv_wine_prefix "$build/wine-bench" fresh >/dev/null 2>&1
# A fresh folder an earlier installation "left", so the run installs there.
wine reg add 'HKCU\Software\tolmq\tolmq' /v InstallDir /d 'C:\bench\Game\' /f >/dev/null 2>&1
mkdir -p "$build/standin/files"
cp "$build/bin/testca/zvinst_signed.exe" "$build/standin/files/zvinst_9.0.61.tolmq.exe"
channel="$build/bench-channel/zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe"
mkdir -p "$(dirname "$channel")"
cp "$build/bin/installer.exe" "$channel"
wine "$build/bin/window_start_bench.exe" "$(winepath -w "$channel")" "$(winepath -w "$build/bin/bare_window.exe")" "$rounds" install \
  "$(winepath -w "$build/bin/bare_download.exe")" "$ZV_STANDIN_HTTPS/download/release/zvinst_9.0.61.tolmq.exe" \
  'C:\bench\Game\'
rm -f "$build/standin/files/zvinst_9.0.61.tolmq.exe"
