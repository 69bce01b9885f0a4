#!/usr/bin/env bash
# sign_release.sh [--pfx FILE] [--password-env NAME] [--timestamp URL] IMAGE
# Signs IMAGE in place for release: Authenticode with SHA-256 digests and an
# RFC 3161 timestamp, so the signature stays valid after the certificate
# expires. The code-signing certificate, its chain and key come from a PFX
# (PKCS #12) file; its password is read from an environment variable
# (ZV_SIGN_PASSWORD unless --password-env names another), never from the
# command line, where other users could read it. Defaults: ZV_SIGN_PFX,
# ZV_TIMESTAMP_URL. A failed timestamp fails the signing: an untimestamped
# release would stop verifying the day its certificate expires.
set -euo pipefail
pfx="${ZV_SIGN_PFX:-}"
password_env=ZV_SIGN_PASSWORD
timestamp="${ZV_TIMESTAMP_URL:-}"
while [[ $# -gt 1 ]]; do
  case "$1" in
    --pfx) pfx="$2"; shift 2 ;;
    --password-env) password_env="$2"; shift 2 ;;
    --timestamp) timestamp="$2"; shift 2 ;;
    *) echo "sign_release.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
image="${1:?usage: sign_release.sh [--pfx FILE] [--password-env NAME] [--timestamp URL] IMAGE}"
[[ -n "$pfx" && -f "$pfx" ]] || { echo "sign_release.sh: no PFX file (ZV_SIGN_PFX or --pfx): '$pfx'" >&2; exit 1; }
[[ -n "$timestamp" ]] || { echo "sign_release.sh: no timestamp authority (ZV_TIMESTAMP_URL or --timestamp)" >&2; exit 1; }
[[ -n "${!password_env+set}" ]] || { echo "sign_release.sh: $password_env is not set" >&2; exit 1; }

signed="$image.signing"
rm -f "$signed"
trap 'rm -f "$signed"' EXIT
# The password goes through a pipe; -nolegacy is left off so PFX files
# exported with the older RC2/3DES ciphers still open.
printf '%s' "${!password_env}" |
  osslsigncode sign -pkcs12 "$pfx" -readpass - -h sha256 -ts "$timestamp" \
    -n "Zavenor installer" -in "$image" -out "$signed" >/dev/null
chmod --reference="$image" "$signed"
mv -f "$signed" "$image"
