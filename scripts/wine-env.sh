# Sourced by the run and test scripts: a Wine prefix of our own and a display.
#   zv_wine_prefix DIR [fresh]   point WINEPREFIX at DIR, create it if missing
#                                (anew with "fresh"), start one wineserver
#   zv_wine_stop                 end the wineserver and the Xvfb we started
#
# The screen's DPI: Wine 8 takes it from HKCU\Control Panel\Desktop\LogPixels
# (REG_DWORD, 96 when absent) when a process starts, so a program started
# after the value is set sees it and running ones keep theirs
# (testing_support::ScreenDpi sets it around such a start). Wine does not
# virtualise DPI as Windows does: a program without DPI awareness in its
# manifest gets the same value from GetDpiForWindow and GetDeviceCaps and is
# never stretched, so under Wine only a program's own scaling can be seen.
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

zv_xvfb_pid=""

# Runs a command quietly for at most LIMIT seconds: zv_bounded LIMIT WHAT
# COMMAND... A command still running then is ended, and the caller fails
# naming WHAT.
zv_bounded() {
  local limit="$1" what="$2"
  shift 2
  timeout --kill-after=10 "$limit" "$@" >/dev/null 2>&1 && return 0
  local code=$?
  if [[ $code -eq 124 || $code -eq 137 ]]; then echo "waited $limit s for $what; gave up" >&2; fi
  return "$code"
}

zv_start_display() {
  if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then return; fi
  local n
  for n in $(seq 90 130); do
    [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    zv_xvfb_pid=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && return
      sleep 0.1
    done
    kill "$zv_xvfb_pid" 2>/dev/null || true
  done
  echo "could not start Xvfb" >&2
  return 1
}

zv_wine_prefix() {
  local dir="$1" mode="${2:-}"
  zv_start_display
  export WINEPREFIX="$dir"
  if [[ "$mode" == fresh ]]; then
    WINEPREFIX="$dir" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  if [[ ! -f "$dir/system.reg" ]]; then
    mkdir -p "$dir"
    zv_bounded 300 "wineboot -i (making the prefix $dir)" wineboot -i
    zv_bounded 120 "the prefix's first start to settle" wineserver -w
    # Chinese texts need a Chinese font under the names the skin asks for;
    # Arabic and Persian texts the glyphs it lacks, linked to it from DejaVu
    # Sans ("DejaVuSans.ttf,DejaVu Sans"). Thai and Arabic are shaped
    # without following links, so the Thai edition's face (Tahoma on
    # Windows) is Loma here and the Arabic and Persian editions' (Segoe UI)
    # DejaVu Sans.
    # regedit reads CJK names only from a UTF-16 file. Unmanaged windows:
    # with no window manager on Xvfb, Wine otherwise waits about two seconds
    # for one each time a window is destroyed.
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Microsoft YaHei"="WenQuanYi Micro Hei"
"微软雅黑"="WenQuanYi Micro Hei"
"Tahoma"="Loma"
"Segoe UI"="DejaVu Sans"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]
"WenQuanYi Micro Hei"=hex(7):44,00,65,00,6a,00,61,00,56,00,75,00,53,00,61,00,6e,00,73,00,2e,00,74,00,74,00,66,00,2c,00,44,00,65,00,6a,00,61,00,56,00,75,00,20,00,53,00,61,00,6e,00,73,00,00,00,00,00
"Microsoft YaHei"=hex(7):44,00,65,00,6a,00,61,00,56,00,75,00,53,00,61,00,6e,00,73,00,2e,00,74,00,74,00,66,00,2c,00,44,00,65,00,6a,00,61,00,56,00,75,00,20,00,53,00,61,00,6e,00,73,00,00,00,00,00
"微软雅黑"=hex(7):44,00,65,00,6a,00,61,00,56,00,75,00,53,00,61,00,6e,00,73,00,2e,00,74,00,74,00,66,00,2c,00,44,00,65,00,6a,00,61,00,56,00,75,00,20,00,53,00,61,00,6e,00,73,00,00,00,00,00

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
REG
    } > "$dir/zv-setup.reg"
    zv_bounded 120 "regedit (the prefix's fonts)" wine regedit /S "$dir/zv-setup.reg"
    zv_bounded 120 "the prefix to settle" wineserver -w
    local hook
    for hook in "${ZV_PREFIX_HOOKS[@]:-}"; do
      [[ -n "$hook" ]] && "$hook" "$dir"
    done
  fi
  # A program that crashes ends at once, with winedbg's backtrace on stderr,
  # instead of waiting behind Wine's crash dialog, which nobody answers on
  # Xvfb.
  if ! grep -qs '^"ShowCrashDialog"=dword:00000000' "$dir/user.reg"; then
    zv_bounded 120 "reg add (no crash dialog)" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    zv_bounded 120 "the prefix to settle" wineserver -w
  fi
  # One wineserver for the whole run: every Wine process start reuses it.
  wineserver -p
  # Start the prefix's services now, detached from our output: started by a
  # test instead, they would inherit its pipes and CTest would wait forever.
  timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Adds a root certificate (PEM or DER file) to prefix P's machine Root
# store: zv_wine_trust_root P CERT NAME. The store keeps each certificate as
# a serialized property list under its SHA-1 thumbprint; property 32 is the
# encoded certificate itself.
zv_wine_trust_root() {
  local prefix="$1" cert="$2" name="$3"
  python3 - "$cert" "$prefix/$name.reg" <<'PY'
import hashlib, ssl, struct, sys
raw = open(sys.argv[1], "rb").read()
der = ssl.PEM_cert_to_DER_cert(raw.decode()) if raw.startswith(b"-----") else raw
thumb = hashlib.sha1(der).hexdigest().upper()
blob = struct.pack("<III", 32, 1, len(der)) + der
with open(sys.argv[2], "w", newline="\r\n") as f:
    f.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\n" % thumb)
    f.write('"Blob"=hex:%s\n' % ",".join("%02x" % b for b in blob))
PY
  WINEPREFIX="$prefix" zv_bounded 120 "regedit (a trusted root)" wine regedit /S "$prefix/$name.reg"
  WINEPREFIX="$prefix" zv_bounded 120 "the prefix to settle" wineserver -w
}

# Makes a new prefix trust the throwaway root that signs the test installers
# (build/bin/testca/test_root.der beside the prefix, when it has been built).
zv_trust_test_root() {
  local prefix="$1" der
  der="${ZV_TEST_ROOT_DER:-$(dirname "$prefix")/bin/testca/test_root.der}"
  [[ -f "$der" ]] || return 0
  zv_wine_trust_root "$prefix" "$der" zv-test-root
}
ZV_PREFIX_HOOKS+=(zv_trust_test_root)

# Small drives of prefix P, each a tmpfs mounted once: S: with 1023 MiB
# free (the disk-space refusal), T: with 4 MiB, which tests fill up (a full
# disk during downloads and settings), and R:, read-only. Where mounting is
# not allowed the drives are simply absent and those tests skip themselves.
zv_small_drive() {
  local prefix="$1" drive letter options dir
  for drive in s:size=1023m t:size=4m r:size=1m,ro; do
    letter="${drive%%:*}" options="${drive#*:}" dir="$1/../small-drive-$letter"
    mkdir -p "$dir"
    if ! mountpoint -q "$dir"; then
      mount -t tmpfs -o "$options" "zv-small-drive-$letter" "$dir" 2>/dev/null || { rmdir "$dir" 2>/dev/null; continue; }
    fi
    ln -sfn "$(cd "$dir" && pwd)" "$prefix/dosdevices/$letter:"
  done
}

zv_small_drive_stop() {
  local letter dir
  for letter in s t r; do
    dir="$1/../small-drive-$letter"
    if mountpoint -q "$dir" 2>/dev/null; then umount "$dir" 2>/dev/null || true; fi
    rm -f "$1/dosdevices/$letter:"
  done
}

# The demo prefix P installs into a drive of its own: D: is the folder
# demo-drive beside P, and Z: (the host's root folder) is a network drive
# there, so the rule that proposes the fixed drive with the most free space
# takes D:. Under Wine a drive whose volume opens does not answer the
# hotplug query and counts as removable; one at a mount point does not
# open, so the folder is bound onto itself. Where mounting is not allowed
# nothing changes. Restarts the prefix's wineserver once, when this is new.
zv_demo_drives() {
  local prefix="$1" drive
  drive="$(cd "$prefix/.." && pwd)/demo-drive"
  mkdir -p "$drive"
  if ! mountpoint -q "$drive" && ! mount --bind "$drive" "$drive" 2>/dev/null; then
    echo "could not mount $drive: the demo may propose a folder on the host's root (Z:)" >&2
    return 0
  fi
  if [[ "$(readlink "$prefix/dosdevices/d:")" == "$drive" ]] &&
     grep -qs '^"z:"="network"' "$prefix/system.reg"; then
    return 0
  fi
  ln -sfn "$drive" "$prefix/dosdevices/d:"
  WINEPREFIX="$prefix" zv_bounded 120 "reg add (the demo's drives)" wine reg add 'HKLM\Software\Wine\Drives' /v z: /t REG_SZ /d network /f
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" zv_bounded 120 "the prefix to settle" wineserver -w
  WINEPREFIX="$prefix" wineserver -p
  WINEPREFIX="$prefix" timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

zv_demo_drives_stop() {
  local drive
  drive="$(cd "$1/.." && pwd)/demo-drive"
  if mountpoint -q "$drive" 2>/dev/null; then umount "$drive" 2>/dev/null || true; fi
}

zv_wine_stop() {
  if [[ -n "${WINEPREFIX:-}" ]]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [[ -n "$zv_xvfb_pid" ]]; then kill "$zv_xvfb_pid" 2>/dev/null || true; fi
}
