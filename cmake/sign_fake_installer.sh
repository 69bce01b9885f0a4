#!/usr/bin/env bash
# sign_fake_installer.sh INSTALLER.exe OUTDIR [NAME=VARIANT.exe ...]
# Makes a throwaway test root and signer (once per build folder, never
# committed) and writes the installer variants the tests need:
#   zvinst_signed.exe     signed (SHA-1) by a signer under the test root
#   zvinst_unsigned.exe   no signature
#   zvinst_tampered.exe   signed, then one code byte changed
#   zvinst_untrusted.exe  signed under a root nobody trusts
#   zvinst_serverauth.exe  signed by the signer's name under the test root, but
#                          with a TLS server certificate (no code-signing use)
#   zvinst_email.exe      the same with an e-mail (S/MIME) certificate
#   zvinst_otherpublisher.exe  a code-signing certificate of another publisher
#                          under the test root
#   test_root.der         the root a test Wine prefix must trust
#   zvinst_NAME.exe       each further VARIANT.exe, signed like zvinst_signed.exe
# sign_fake_installer.sh --padded MIB INSTALLER.exe OUTDIR
#   zvinst_large.exe      INSTALLER.exe with MIB MiB of incompressible data
#                          after its last section, where a real installer
#                          carries its packed payload, signed like
#                          zvinst_signed.exe (the signature covers the data)
set -euo pipefail
padded_mib=""
if [[ "$1" == --padded ]]; then
  padded_mib="$2"
  shift 2
fi
in="$1"
out="$2"
shift 2
variants=("$@")
mkdir -p "$out"
cd "$out"

make_root() { # name subject
  [[ -f "$1.crt" ]] && return
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.crt" -days 3650 -subj "$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_signer() { # name root subject [extended key usage]
  [[ -f "$1.crt" ]] && return
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$3" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "${4:-codeSigning}" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.crt" -CAkey "$2.key" -CAcreateserial -out "$1.crt" -days 3650 \
    -extfile "$1.ext" 2>/dev/null
  cat "$1.crt" "$2.crt" > "$1.chain.pem"
}
sign() { # signer input output
  rm -f "$3"
  # SHA-1: the only digest Wine's WinVerifyTrust checks.
  osslsigncode sign -h sha1 -certs "$1.chain.pem" -key "$1.key" -n "Zavenor test installer" \
    -in "$2" -out "$3" >/dev/null
}

make_root test_root "/CN=Zavenor Test Root"
make_signer test_signer test_root "/CN=Zavenor Test Signer"
if [[ -n "$padded_mib" ]]; then
  python3 - "$in" "$padded_mib" zvinst_large.unsigned.exe <<'PY'
import random, shutil, sys
source, mib, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
shutil.copyfile(source, target)
block = random.Random(0).randbytes(1 << 20)
with open(target, "ab") as f:
    for _ in range(mib):
        f.write(block)
PY
  sign test_signer zvinst_large.unsigned.exe zvinst_large.exe
  rm -f zvinst_large.unsigned.exe
  exit 0
fi
make_root stranger_root "/CN=Untrusted Test Root"
make_signer stranger_signer stranger_root "/CN=Untrusted Test Signer"
# The publisher's own name, but certificates made for other purposes.
make_signer server_signer test_root "/CN=Zavenor Test Signer" serverAuth
make_signer email_signer test_root "/CN=Zavenor Test Signer" emailProtection
make_signer other_signer test_root "/CN=Other Test Publisher"
openssl x509 -in test_root.crt -outform DER -out test_root.der

cp "$in" zvinst_unsigned.exe
sign test_signer "$in" zvinst_signed.exe
sign stranger_signer "$in" zvinst_untrusted.exe
sign server_signer "$in" zvinst_serverauth.exe
sign email_signer "$in" zvinst_email.exe
sign other_signer "$in" zvinst_otherpublisher.exe
for variant in "${variants[@]}"; do
  sign test_signer "${variant#*=}" "zvinst_${variant%%=*}.exe"
done
cp zvinst_signed.exe zvinst_tampered.exe
# Flip one byte of the first section (code starts at file offset 0x400).
python3 - <<'PY'
with open("zvinst_tampered.exe", "r+b") as f:
    f.seek(0x500)
    b = f.read(1)
    f.seek(0x500)
    f.write(bytes([b[0] ^ 0xFF]))
PY
