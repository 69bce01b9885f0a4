#!/usr/bin/env bash
# Cross-builds the third-party libraries from Debian's sources into a cache
# folder, once. Prints the folder on its last line.
#   curl      static, Schannel only, HTTP/HTTPS only (no FILE: a picture
#             address from the network must not read local files), proxies
#             and basic auth kept; everything else the installer never asks
#             for is left out, and it is built for size like our own code.
#             Names are resolved on the transfer's own thread: the threaded
#             resolver starts a thread per transfer, and under Wine every
#             thread holds about 1 MB (Windows' resolver gives up by itself
#             within seconds, so a resolve cannot hang a transfer for good)
#   lzma7z    the C 7z reader of the LZMA SDK (sources copied; CMake builds it)
#   gtest     GoogleTest and GoogleMock
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
deps="${ZV_DEPS_DIR:-$HOME/.cache/zavenor-deps}"
toolchain="$here/../cmake/toolchain-i686-mingw.cmake"
# Any change to this script or the toolchain rebuilds everything.
key="$(cat "$0" "$toolchain" | sha1sum | cut -c1-12)"
prefix="$deps/$key"
mkdir -p "$prefix/src"
jobs="$(nproc)"

fetch_source() { # package -> prints the unpacked source folder
  local pkg="$1" dir="$prefix/src/$1"
  if [[ ! -d "$dir" ]]; then
    local tmp; tmp="$(mktemp -d "$prefix/src/.$pkg.XXXX")"
    (cd "$tmp" && apt-get source -qq "$pkg" >/dev/null 2>&1) || {
      apt-get update -qq && (cd "$tmp" && apt-get source -qq "$pkg" >/dev/null)
    }
    local unpacked; unpacked="$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -1)"
    mv "$unpacked" "$dir"
    rm -rf "$tmp"
  fi
  echo "$dir"
}

if [[ ! -f "$prefix/.curl-done" ]]; then
  src="$(fetch_source curl)"
  # 7.88's CMake offers these two but never writes them to curl_config.h.
  curl_defines="-DCURL_DISABLE_GETOPTIONS=1 -DCURL_DISABLE_SHUFFLE_DNS=1"
  # The C runtime's own sscanf reads curl's few simple patterns (status
  # line, host:port); mingw's replacement costs the installer 16 KB.
  curl_defines+=" -D__USE_MINGW_ANSI_STDIO=0"
  # Without unwind tables --gc-sections can drop unused functions: ld keeps
  # every .eh_frame and each function it names. No exception of ours is
  # caught across libcurl's frames, so one escaping still terminates.
  rm -rf "$prefix/build-curl"
  cmake -S "$src" -B "$prefix/build-curl" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-Os -DNDEBUG" \
    -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables $curl_defines" \
    -DCMAKE_INSTALL_PREFIX="$prefix/curl" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_MANUAL=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DCURL_DISABLE_FTP=ON \
    -DCURL_DISABLE_DICT=ON -DCURL_DISABLE_TELNET=ON -DCURL_DISABLE_TFTP=ON \
    -DCURL_DISABLE_GOPHER=ON -DCURL_DISABLE_POP3=ON -DCURL_DISABLE_IMAP=ON \
    -DCURL_DISABLE_SMTP=ON -DCURL_DISABLE_RTSP=ON -DCURL_DISABLE_MQTT=ON \
    -DCURL_DISABLE_SMB=ON -DCURL_DISABLE_FILE=ON -DCURL_DISABLE_HTTP=OFF \
    -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_CRYPTO_AUTH=ON \
    -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_HSTS=ON \
    -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_PARSEDATE=ON \
    -DCURL_DISABLE_PROGRESS_METER=ON -DENABLE_WEBSOCKETS=OFF -DUSE_WIN32_IDN=OFF \
    -DENABLE_THREADED_RESOLVER=OFF \
    >"$prefix/curl-configure.log" 2>&1 || { tail -40 "$prefix/curl-configure.log"; exit 1; }
  cmake --build "$prefix/build-curl" -j "$jobs" >"$prefix/curl-build.log" 2>&1 \
    || { tail -40 "$prefix/curl-build.log"; exit 1; }
  cmake --install "$prefix/build-curl" >/dev/null
  touch "$prefix/.curl-done"
fi

if [[ ! -f "$prefix/.lzma7z-done" ]]; then
  src="$(fetch_source 7zip)"
  rm -rf "$prefix/lzma7z"
  mkdir -p "$prefix/lzma7z"
  cp "$src"/C/*.c "$src"/C/*.h "$prefix/lzma7z/"
  touch "$prefix/.lzma7z-done"
fi

if [[ ! -f "$prefix/.gtest-done" ]]; then
  rm -rf "$prefix/build-gtest"
  cmake -S /usr/src/googletest -B "$prefix/build-gtest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix/gtest" -Dgtest_disable_pthreads=OFF \
    >"$prefix/gtest-configure.log" 2>&1 || { tail -40 "$prefix/gtest-configure.log"; exit 1; }
  cmake --build "$prefix/build-gtest" -j "$jobs" >"$prefix/gtest-build.log" 2>&1 \
    || { tail -40 "$prefix/gtest-build.log"; exit 1; }
  cmake --install "$prefix/build-gtest" >/dev/null
  touch "$prefix/.gtest-done"
fi

echo "$prefix"
