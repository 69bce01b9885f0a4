# Sourced by the benches of a whole installation: builds against the
# stand-in, starts it, makes a fresh bench prefix whose registry names a
# folder an earlier installation "left" (C:\bench\Game\, so the run installs
# there), and copies the installer as a channel build. Sets build, channel
# (the copy), name (the installer's file name on the stand-in) and large
# (the signed 100 MiB stand-in installer); stops what it started on exit.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
source "$root/scripts/wine-env.sh"
source "$root/scripts/standin.sh"
bash "$root/scripts/build.sh" "${ZV_STANDIN_CMAKE_ARGS[@]}" >/dev/null
cmake --build "$build" --target window_start_bench bare_window bare_download installer fake_installer_large >/dev/null
trap 'zv_standin_stop; zv_wine_stop' EXIT
zv_standin_start "$build/standin"
ZV_PREFIX_HOOKS+=(zv_standin_trust_ca)
zv_wine_prefix "$build/wine-bench" fresh >/dev/null 2>&1
wine reg add 'HKCU\Software\tolmq\tolmq' /v InstallDir /d 'C:\bench\Game\' /f >/dev/null 2>&1
name="zvinst_9.0.61.tolmq.exe"
large="$build/bin/testca/zvinst_large.exe"
channel="$build/bench-channel/zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe"
mkdir -p "$(dirname "$channel")"
cp "$build/bin/installer.exe" "$channel"
