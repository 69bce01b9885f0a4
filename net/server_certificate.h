#pragma once
// Judging an HTTPS server's certificate with the system's chain engine: the
// check every libcurl transfer makes before it sends its request.
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "utility/unique_any.h"

namespace net {

// The extension `oid` of `cert` decoded as `structType` (a CryptDecodeObjectEx
// type); empty when the certificate has none or it does not decode.
utility::UniqueHLocal decodedExtension(PCCERT_CONTEXT cert, const char* oid, const char* structType);

// 0 when `cert` (with the intermediates in its store) chains to a root the
// machine trusts, is valid now, is made for TLS servers and names `host`
// (a DNS name or an IP address, without brackets). Otherwise the chain or
// policy error, such as CERT_E_UNTRUSTEDROOT, CERT_E_EXPIRED or
// CERT_E_CN_NO_MATCH. Revocation is not checked.
long verifyServerCertificate(PCCERT_CONTEXT cert, const std::wstring& host);

}  // namespace net
