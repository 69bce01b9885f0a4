# Sourced by the run, test and bench scripts: the stand-in for the maker's
# services (tools/maker_standin.py) on loopback, with a test CA of its own.
#   zv_standin_start DIR   make the CA and server certificates in DIR once,
#                          start the stand-in, wait until it answers
#   zv_standin_stop        stop the stand-in we started
#   zv_standin_trust_ca P  make the Wine prefix P trust the test CA (a prefix
#                          hook: WinInet refuses an unknown CA with 12045)
#   zv_standin_refresh_trust P  the same for a kept prefix, before zv_wine_prefix
# ZV_STANDIN_CMAKE_ARGS points every service address at the stand-in and pins
# the emulator installer's publisher to the test signer of
# cmake/sign_fake_installer.sh.
ZV_STANDIN_HTTPS_PORT="${ZV_STANDIN_HTTPS_PORT:-18443}"
ZV_STANDIN_HTTP_PORT="${ZV_STANDIN_HTTP_PORT:-18080}"
ZV_STANDIN_UNTRUSTED_PORT="${ZV_STANDIN_UNTRUSTED_PORT:-18444}"
# A certificate from the trusted test CA that names another host.
ZV_STANDIN_WRONGHOST_PORT="${ZV_STANDIN_WRONGHOST_PORT:-$((ZV_STANDIN_UNTRUSTED_PORT + 1))}"
ZV_STANDIN_HTTPS="https://127.0.0.1:$ZV_STANDIN_HTTPS_PORT"
ZV_STANDIN_UNTRUSTED="https://127.0.0.1:$ZV_STANDIN_UNTRUSTED_PORT"
ZV_STANDIN_WRONGHOST="https://127.0.0.1:$ZV_STANDIN_WRONGHOST_PORT"
ZV_STANDIN_HTTP="http://127.0.0.1:$ZV_STANDIN_HTTP_PORT"
ZV_STANDIN_DIR="${ZV_STANDIN_DIR:-}"
ZV_STANDIN_CMAKE_ARGS=(
  -DZV_DOWNLOAD_BASE="$ZV_STANDIN_HTTPS" -DZV_API_BASE="$ZV_STANDIN_HTTPS"
  -DZV_CDN_BASE="$ZV_STANDIN_HTTPS" -DZV_COLLECT_BASE="$ZV_STANDIN_HTTPS"
  -DZV_PUBLISHER_BASE="$ZV_STANDIN_HTTPS" -DZV_WEBSITE_BASE="$ZV_STANDIN_HTTP" -DZV_SUPPORT_CHAT_BASE="$ZV_STANDIN_HTTP"
  -DZV_STANDIN_HTTPS="$ZV_STANDIN_HTTPS" -DZV_STANDIN_HTTP="$ZV_STANDIN_HTTP"
  -DZV_STANDIN_UNTRUSTED="$ZV_STANDIN_UNTRUSTED" -DZV_STANDIN_WRONGHOST="$ZV_STANDIN_WRONGHOST"
  -DZV_INSTALLER_PUBLISHER="CN=Zavenor Test Signer"
)
zv_standin_pid=""

# A server certificate NAME.pem (key NAME.key) in DIR under the test CA,
# with the subject CN and the subjectAltName SAN.
zv_standin_leaf() {
  local dir="$1" name="$2" cn="$3" san="$4"
  ( cd "$dir"
    openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$name.key" -out "$name.csr" -subj "/CN=$cn"
    printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
      "extendedKeyUsage=serverAuth" "subjectAltName=$san" > "$name.ext"
    openssl x509 -req -sha256 -days 825 -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial \
      -extfile "$name.ext" -out "$name.pem"
  ) >/dev/null 2>&1
}

zv_standin_certs() {
  local dir="$1"
  mkdir -p "$dir"
  if [[ ! -f "$dir/untrusted.pem" ]]; then
    # Self-signed and already expired: a certificate no client should trust.
    ( cd "$dir"
      openssl req -newkey rsa:2048 -nodes -sha256 -keyout untrusted.key -out untrusted.csr -subj "/CN=127.0.0.1"
      openssl x509 -req -sha256 -days -1 -in untrusted.csr -signkey untrusted.key -out untrusted.pem
    ) >/dev/null 2>&1
  fi
  if [[ ! -f "$dir/ca.pem" ]]; then
    ( cd "$dir"
      rm -f server.pem wronghost.pem
      openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -keyout ca.key -out ca.pem \
        -subj "/CN=Zavenor Stand-in Test CA" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
    ) >/dev/null 2>&1
  fi
  # The address is also a DNS name of the certificate: Wine's certificate
  # policy (behind WinInet's host check) matches a host only against DNS
  # names, where Windows matches an address against the IP entry.
  if [[ ! -f "$dir/server.pem" ]] || ! grep -q "DNS:127.0.0.1" "$dir/server.ext" 2>/dev/null; then
    zv_standin_leaf "$dir" server 127.0.0.1 "IP:127.0.0.1,DNS:localhost,DNS:127.0.0.1"
  fi
  # Signed by the trusted CA, made for servers, valid now: only its name is wrong.
  [[ -f "$dir/wronghost.pem" ]] || zv_standin_leaf "$dir" wronghost wrong.example "DNS:wrong.example"
}

zv_standin_start() {
  local root dir="$1"
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  ZV_STANDIN_DIR="$dir"
  zv_standin_certs "$dir"
  # A stand-in left over by an interrupted run of ours holds the ports.
  if [[ -f "$dir/standin.pid" ]]; then
    kill "$(cat "$dir/standin.pid")" 2>/dev/null || true
    rm -f "$dir/standin.pid"
    sleep 0.5
  fi
  python3 "$root/tools/maker_standin.py" --https-port "$ZV_STANDIN_HTTPS_PORT" \
    --http-port "$ZV_STANDIN_HTTP_PORT" --cert "$dir/server.pem" --key "$dir/server.key" \
    --untrusted-port "$ZV_STANDIN_UNTRUSTED_PORT" --untrusted-cert "$dir/untrusted.pem" \
    --untrusted-key "$dir/untrusted.key" \
    --wrong-host-port "$ZV_STANDIN_WRONGHOST_PORT" --wrong-host-cert "$dir/wronghost.pem" \
    --wrong-host-key "$dir/wronghost.key" \
    --files "$dir/files" >"$dir/standin.log" 2>&1 &
  zv_standin_pid=$!
  echo "$zv_standin_pid" > "$dir/standin.pid"
  local i
  for i in $(seq 1 50); do
    if curl -s --max-time 2 -o /dev/null "$ZV_STANDIN_HTTP/_control/ping"; then return; fi
    kill -0 "$zv_standin_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the stand-in did not start:" >&2
  cat "$dir/standin.log" >&2
  return 1
}

zv_standin_stop() {
  if [[ -n "$zv_standin_pid" ]]; then
    kill "$zv_standin_pid" 2>/dev/null || true
    wait "$zv_standin_pid" 2>/dev/null || true
    zv_standin_pid=""
    [[ -n "$ZV_STANDIN_DIR" ]] && rm -f "$ZV_STANDIN_DIR/standin.pid"
  fi
}

zv_standin_trust_ca() {
  local prefix="$1" dir="${ZV_STANDIN_DIR:?zv_standin_start first}"
  zv_wine_trust_root "$prefix" "$dir/ca.pem" zv-ca
  cp "$dir/ca.pem" "$prefix/zv-ca.pem"
}

# A kept prefix made before the current CA existed: trust it before the
# prefix's persistent wineserver starts.
zv_standin_refresh_trust() {
  local prefix="$1"
  [[ -f "$prefix/system.reg" ]] || return 0
  cmp -s "$ZV_STANDIN_DIR/ca.pem" "$prefix/zv-ca.pem" && return 0
  zv_start_display
  zv_standin_trust_ca "$prefix"
}
