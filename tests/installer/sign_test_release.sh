#!/usr/bin/env bash
# sign_test_release.sh INSTALLER.exe TESTCA_DIR OUT_DIR
# Signs a copy of the installer as a release build does (cmake/sign_release.sh),
# with a throwaway PFX under the test root of TESTCA_DIR and a time-stamp
# authority on loopback, and writes into OUT_DIR:
#   installer.exe   the signed copy
#   tampered.exe    the same with one byte of code changed
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
in="$1" ca="$2" out="$3"
mkdir -p "$out"
cd "$out"

if [[ ! -f release_signer.pfx ]]; then
  openssl req -newkey rsa:2048 -nodes -keyout release_signer.key -out release_signer.csr \
    -subj "/CN=Zavenor Release Test Signer" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
    > release_signer.ext
  openssl x509 -req -in release_signer.csr -CA "$ca/test_root.crt" -CAkey "$ca/test_root.key" -CAcreateserial \
    -out release_signer.crt -days 3650 -extfile release_signer.ext 2>/dev/null
  openssl pkcs12 -export -out release_signer.pfx -inkey release_signer.key -in release_signer.crt \
    -certfile "$ca/test_root.crt" -passout pass:release-test 2>/dev/null
fi

# The authority ends when its standard input closes, also if this script fails.
coproc authority { exec timeout 300 python3 "$here/../../tools/timestamp_authority.py" "$out/tsa"; }
read -r -t 60 word port <&"${authority[0]}"
[[ "$word" == port ]] || { echo "the time-stamp authority did not start" >&2; exit 1; }

cp "$in" installer.exe
ZV_SIGN_PASSWORD=release-test timeout 120 bash "$here/../../cmake/sign_release.sh" --pfx release_signer.pfx \
  --timestamp "http://127.0.0.1:$port/" installer.exe
eval "exec ${authority[1]}>&-"
wait "$authority_PID" 2>/dev/null || true

cp installer.exe tampered.exe
# One byte of the first section, the code, at file offset 0x1000 (4096 alignment).
python3 -c 'f = open("tampered.exe", "r+b"); f.seek(0x1100); b = f.read(1)[0]; f.seek(0x1100); f.write(bytes([b ^ 0xFF]))'
