// Winsock's headers must come before windows.h, which the header brings.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "net/server_certificate.h"

#include <cstring>

#include "utility/unique_any.h"

namespace net {

namespace {
// The deleter that UniqueCertChain runs on the chain CertGetCertificateChain fills in.
void freeChain(PCCERT_CHAIN_CONTEXT chain) { CertFreeCertificateChain(chain); }
using UniqueCertChain = utility::UniqueAny<PCCERT_CHAIN_CONTEXT, freeChain>;

// The address's bytes when `host` is an IPv4 or IPv6 address.
bool addressBytes(const std::wstring& host, std::string& bytes) {
    IN_ADDR v4 = {};
    IN6_ADDR v6 = {};
    // InetPtonW returns 1 only for a whole address of that family, so a DNS name fails both tries.
    // A bracketed "[::1]" fails too and is then treated as a DNS name.
    if (InetPtonW(AF_INET, host.c_str(), &v4) == 1) {
        bytes.assign(reinterpret_cast<const char*>(&v4), sizeof(v4));
        return true;
    }
    if (InetPtonW(AF_INET6, host.c_str(), &v6) == 1) {
        bytes.assign(reinterpret_cast<const char*>(&v6), sizeof(v6));
        return true;
    }
    return false;
}

// An address is named only by an iPAddress entry of the subject's
// alternative names, never by the common name.
bool namesAddress(PCCERT_CONTEXT cert, const std::string& address) {
    // With no alternative-name extension, or one that does not decode, no address matches.
    utility::UniqueHLocal decoded = decodedExtension(cert, szOID_SUBJECT_ALT_NAME2, X509_ALTERNATE_NAME);
    if (!decoded) return false;
    const auto* names = static_cast<const CERT_ALT_NAME_INFO*>(decoded.get());
    for (DWORD i = 0; i < names->cAltEntry; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        // Length and bytes must both match, so a 4-byte IPv4 address never matches a 16-byte
        // entry.
        if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == address.size() &&
            std::memcmp(entry.IPAddress.pbData, address.data(), address.size()) == 0)
            return true;
    }
    return false;
}
}  // namespace

long verifyServerCertificate(PCCERT_CONTEXT cert, const std::wstring& host) {
    // A null certificate or an empty host is refused with a name mismatch before any chain is
    // built.
    if (!cert || host.empty()) return static_cast<long>(CERT_E_CN_NO_MATCH);
    LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH), const_cast<LPSTR>(szOID_SERVER_GATED_CRYPTO),
                      const_cast<LPSTR>(szOID_SGC_NETSCAPE)};
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof(para);
    // OR matching accepts a certificate made for any one of these three usages.
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    para.RequestedUsage.Usage.cUsageIdentifier = sizeof(usages) / sizeof(usages[0]);
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    // put() hands the chain's slot to CertGetCertificateChain, and the chain is freed on every
    // return path.
    UniqueCertChain chain;
    // No revocation flags: machines without a way to the CAs' lists must work.
    if (!CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para, 0, nullptr, chain.put()))
        return static_cast<long>(GetLastError());

    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
    ssl.cbSize = sizeof(ssl);
    ssl.dwAuthType = AUTHTYPE_SERVER;
    // Wine's policy matches DNS names only: an address is matched below.
    std::string address;
    bool isAddress = addressBytes(host, address);
    // For an address, pwszServerName stays null and the SSL policy checks no name, so namesAddress
    // decides afterwards.
    if (!isAddress) ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy = {};
    policy.cbSize = sizeof(policy);
    // Revocation that could not be determined is no error, in line with a chain built without
    // revocation checks.
    policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status = {};
    status.cbSize = sizeof(status);
    // A call that fails reports through GetLastError. A call that runs gives its verdict in
    // status.dwError, checked next.
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status))
        return static_cast<long>(GetLastError());
    if (status.dwError != 0) return static_cast<long>(status.dwError);
    // The address check comes last, so trust, validity and usage errors are reported before a name
    // mismatch.
    if (isAddress && !namesAddress(cert, address)) return static_cast<long>(CERT_E_CN_NO_MATCH);
    return 0;
}

utility::UniqueHLocal decodedExtension(PCCERT_CONTEXT cert, const char* oid, const char* structType) {
    utility::UniqueHLocal decoded;
    // Without the extension the decoder is never called and decoded stays empty.
    PCERT_EXTENSION ext = CertFindExtension(oid, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
    DWORD size = 0;
    // CRYPT_DECODE_ALLOC_FLAG makes the decoder allocate the structure into the returned handle.
    // After a failed decode, reset() leaves the handle empty.
    if (ext && !CryptDecodeObjectEx(X509_ASN_ENCODING, structType, ext->Value.pbData, ext->Value.cbData,
                                    CRYPT_DECODE_ALLOC_FLAG, nullptr, decoded.put(), &size))
        decoded.reset();
    return decoded;
}

}  // namespace net
