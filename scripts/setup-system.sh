#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Fast when
# everything is already there: it only touches apt when something is missing.
set -euo pipefail

packages=(
  mingw-w64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
  cmake ninja-build make dpkg-dev
  wine wine32:i386 xvfb xauth x11-utils
  7zip rapidjson-dev libstb-dev googletest
  osslsigncode openssl python3 curl fonts-wqy-microhei fonts-dejavu-core fonts-tlwg-loma-ttf
  imagemagick file binutils-mingw-w64-i686
)

need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

need_src=0
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  need_src=1
fi

missing=()
for p in "${packages[@]}"; do
  # dpkg-query knows an architecture-qualified name; a plain one means native.
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if (( need_i386 == 0 && need_src == 0 && ${#missing[@]} == 0 )); then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
if (( need_i386 )); then
  dpkg --add-architecture i386
fi
if (( need_src )); then
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed -i -E 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
  fi
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n -E 's/^deb (.*)$/deb-src \1/p' /etc/apt/sources.list > /etc/apt/sources.list.d/zv-deb-src.list
  fi
fi
apt-get update -qq
echo "installing: ${missing[*]}"
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
