// The chain and name judgement of HTTPS servers, on the stand-in's own
// certificates: the one made under the test CA the prefix trusts, and the
// self-signed, expired one of its untrusted port.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <vector>

#include "net/server_certificate.h"
#include "support/test_support.h"
#include "utility/unique_any.h"

using namespace testing_support;

namespace {

void freeCert(PCCERT_CONTEXT cert) { CertFreeCertificateContext(cert); }
using UniqueCertContext = utility::UniqueAny<PCCERT_CONTEXT, freeCert>;

UniqueCertContext loadPem(const std::wstring& path) {
    std::string pem = readFile(path);
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                              nullptr, nullptr))
        return UniqueCertContext();
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                              &size, nullptr, nullptr))
        return UniqueCertContext();
    return UniqueCertContext(CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size));
}

}  // namespace

TEST(ServerCertificate, OnlyATrustedCertificateForTheHostPasses) {
    UniqueCertContext trusted = loadPem(binPath(L"..\\standin\\server.pem"));
    UniqueCertContext untrusted = loadPem(binPath(L"..\\standin\\untrusted.pem"));
    ASSERT_TRUE(trusted) << "the stand-in's certificates are made by scripts/standin.sh";
    ASSERT_TRUE(untrusted);
    struct Case {
        PCCERT_CONTEXT cert;
        const wchar_t* host;
        bool passes;
    };
    const Case cases[] = {
        {trusted.get(), L"127.0.0.1", true},     // an iPAddress alternative name
        {trusted.get(), L"localhost", true},     // a dNSName alternative name
        {trusted.get(), L"127.0.0.2", false},
        {trusted.get(), L"::1", false},
        {trusted.get(), L"zavenor.example", false},
        {trusted.get(), L"", false},
        {untrusted.get(), L"127.0.0.1", false},  // self-signed and expired, though named 127.0.0.1
        {nullptr, L"127.0.0.1", false},
    };
    for (const Case& c : cases) {
        long error = net::verifyServerCertificate(c.cert, c.host);
        EXPECT_EQ(error == 0, c.passes) << testing::PrintToString(std::wstring(c.host)) << " 0x" << std::hex << error;
    }
    EXPECT_EQ(net::verifyServerCertificate(trusted.get(), L"127.0.0.2"), static_cast<long>(CERT_E_CN_NO_MATCH));
}
