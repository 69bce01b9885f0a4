#include "app/installer_check.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>

#include "utility/log.h"
#include "utility/unique_any.h"

namespace app {

namespace {
void closeStore(HCERTSTORE store) { CertCloseStore(store, 0); }
void closeMsg(HCRYPTMSG msg) { CryptMsgClose(msg); }
void freeCert(PCCERT_CONTEXT cert) { CertFreeCertificateContext(cert); }
using UniqueCertStore = utility::UniqueAny<HCERTSTORE, closeStore>;
using UniqueCryptMsg = utility::UniqueAny<HCRYPTMSG, closeMsg>;
using UniqueCertContext = utility::UniqueAny<PCCERT_CONTEXT, freeCert>;
}  // namespace

bool hasEmbeddedSigner(const std::wstring& file) {
    UniqueCertStore store;
    UniqueCryptMsg msg;
    DWORD encoding = 0, contentType = 0, formatType = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, store.put(),
                          msg.put(), nullptr)) {
        std::printf("CryptQueryObject failed with %lx\n", GetLastError());
        return false;
    }
    DWORD size = 0;
    if (!CryptMsgGetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) {
        std::printf("CryptMsgGetParam failed with %lx\n", GetLastError());
        return false;
    }
    utility::UniqueHLocal block(LocalAlloc(LPTR, size));
    if (!block) {
        std::printf("Unable to allocate memory for Signer Info.\n");
        return false;
    }
    if (!CryptMsgGetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, 0, block.get(), &size)) {
        std::printf("CryptMsgGetParam failed with %lx\n", GetLastError());
        return false;
    }
    auto* signer = static_cast<CMSG_SIGNER_INFO*>(block.get());
    CERT_INFO wanted = {};
    wanted.Issuer = signer->Issuer;
    wanted.SerialNumber = signer->SerialNumber;
    UniqueCertContext cert(CertFindCertificateInStore(store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                      CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
    if (!cert) {
        std::printf("CertFindCertificateInStore failed with %lx\n", GetLastError());
        return false;
    }
    std::printf("Signer Certificate:\n\n");
    return true;
}

long verifyAuthenticode(const std::wstring& file) {
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (result == 0) {
        // Wine's Authenticode policy accepts any root, so the signer's chain
        // is judged here as well: it must end at a root the machine trusts.
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        if (!signer || !signer->pChainContext) {
            result = TRUST_E_NOSIGNATURE;
        } else {
            CERT_CHAIN_POLICY_PARA para = {};
            para.cbSize = sizeof(para);
            para.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
            CERT_CHAIN_POLICY_STATUS status = {};
            status.cbSize = sizeof(status);
            if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, signer->pChainContext, &para, &status))
                result = static_cast<LONG>(GetLastError());
            else
                result = static_cast<LONG>(status.dwError);
        }
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

bool checkInstallerSignature(const std::wstring& file) {
    if (!hasEmbeddedSigner(file)) {
        writeLog("app::checkInstallerSignature", __LINE__, L"installer has no embedded signer: %s", file.c_str());
        return false;
    }
    long trust = verifyAuthenticode(file);
    if (trust != 0) {
        writeLog("app::checkInstallerSignature", __LINE__, L"installer signature not trusted (0x%08X): %s",
                 static_cast<unsigned>(trust), file.c_str());
        return false;
    }
    return true;
}

utility::UniqueFileHandle holdUnchanged(const std::wstring& file) {
    return utility::UniqueFileHandle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace app
