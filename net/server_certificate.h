#pragma once
// Judging an HTTPS server's certificate with the system's chain engine: the
// check every libcurl transfer makes before it sends its request.
#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace net {

// 0 when `cert` (with the intermediates in its store) chains to a root the
// machine trusts, is valid now, is made for TLS servers and names `host`
// (a DNS name or an IP address, without brackets). Otherwise the chain or
// policy error, such as CERT_E_UNTRUSTEDROOT, CERT_E_EXPIRED or
// CERT_E_CN_NO_MATCH. Revocation is not checked.
long verifyServerCertificate(PCCERT_CONTEXT cert, const std::wstring& host);

}  // namespace net
