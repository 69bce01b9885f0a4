#include "app/installer_check.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>

#include "net/server_certificate.h"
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

// Only an explicit code-signing use counts: a certificate without the
// extension would otherwise be good for every purpose.
bool madeForCodeSigning(PCCERT_CONTEXT cert) {
    utility::UniqueHLocal decoded = net::decodedExtension(cert, szOID_ENHANCED_KEY_USAGE, X509_ENHANCED_KEY_USAGE);
    if (!decoded) return false;
    const auto* usage = static_cast<const CERT_ENHKEY_USAGE*>(decoded.get());
    for (DWORD i = 0; i < usage->cUsageIdentifier; ++i)
        if (std::strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_CODE_SIGNING) == 0) return true;
    return false;
}

std::wstring subjectOf(PCCERT_CONTEXT cert) {
    DWORD length = CertNameToStrW(X509_ASN_ENCODING, &cert->pCertInfo->Subject, CERT_X500_NAME_STR, nullptr, 0);
    if (length <= 1) return L"";
    std::wstring name(length, L'\0');
    CertNameToStrW(X509_ASN_ENCODING, &cert->pCertInfo->Subject, CERT_X500_NAME_STR, name.data(), length);
    name.resize(length - 1);
    return name;
}

// What the chain's policy does not judge: the purpose of the signer's
// certificate and whose it is.
long judgeSigner(PCCERT_CONTEXT cert, const std::wstring& publisher, std::wstring* signer) {
    std::wstring subject = subjectOf(cert);
    if (signer) *signer = subject;
    if (!madeForCodeSigning(cert)) return CERT_E_WRONG_USAGE;
    if (subject.empty() || subject != publisher) return TRUST_E_SUBJECT_NOT_TRUSTED;
    return 0;
}
}  // namespace

bool hasEmbeddedSigner(const std::wstring& file) {
    UniqueCertStore store;
    UniqueCryptMsg msg;
    DWORD encoding = 0, contentType = 0, formatType = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, store.put(),
                          msg.put(), nullptr)) {
        writeLog("app::hasEmbeddedSigner", __LINE__, L"CryptQueryObject failed with %lx", GetLastError());
        return false;
    }
    DWORD size = 0;
    if (!CryptMsgGetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) {
        writeLog("app::hasEmbeddedSigner", __LINE__, L"CryptMsgGetParam failed with %lx", GetLastError());
        return false;
    }
    utility::UniqueHLocal block(LocalAlloc(LPTR, size));
    if (!block) {
        writeLog("app::hasEmbeddedSigner", __LINE__, L"Unable to allocate memory for Signer Info.");
        return false;
    }
    if (!CryptMsgGetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, 0, block.get(), &size)) {
        writeLog("app::hasEmbeddedSigner", __LINE__, L"CryptMsgGetParam failed with %lx", GetLastError());
        return false;
    }
    auto* signer = static_cast<CMSG_SIGNER_INFO*>(block.get());
    CERT_INFO wanted = {};
    wanted.Issuer = signer->Issuer;
    wanted.SerialNumber = signer->SerialNumber;
    UniqueCertContext cert(CertFindCertificateInStore(store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                      CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
    if (!cert) {
        writeLog("app::hasEmbeddedSigner", __LINE__, L"CertFindCertificateInStore failed with %lx", GetLastError());
        return false;
    }
    // The line names whose signature was found, not an empty heading.
    writeLog("app::hasEmbeddedSigner", __LINE__, L"Signer Certificate: %s", subjectOf(cert.get()).c_str());
    return true;
}

long verifyAuthenticode(const std::wstring& file, const std::wstring& publisher, std::wstring* signer) {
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
        CRYPT_PROVIDER_SGNR* sgnr = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        const CERT_CHAIN_CONTEXT* chain = sgnr ? sgnr->pChainContext : nullptr;
        if (!chain || chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) {
            result = TRUST_E_NOSIGNATURE;
        } else {
            CERT_CHAIN_POLICY_PARA para = {};
            para.cbSize = sizeof(para);
            para.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
            CERT_CHAIN_POLICY_STATUS status = {};
            status.cbSize = sizeof(status);
            if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, chain, &para, &status))
                result = static_cast<LONG>(GetLastError());
            else
                result = static_cast<LONG>(status.dwError);
            // Any certificate under a trusted root passes the base policy,
            // a web server's as well: the purpose and the publisher are
            // checked here.
            if (result == 0) result = judgeSigner(chain->rgpChain[0]->rgpElement[0]->pCertContext, publisher, signer);
        }
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

bool checkInstallerSignature(const std::wstring& file, const std::wstring& publisher) {
    if (!hasEmbeddedSigner(file)) {
        writeLog("app::checkInstallerSignature", __LINE__, L"installer has no embedded signer: %s", file.c_str());
        return false;
    }
    std::wstring signer;
    long trust = verifyAuthenticode(file, publisher, &signer);
    if (trust != 0) {
        writeLog("app::checkInstallerSignature", __LINE__, L"installer signature not trusted (0x%08X, signer [%s]): %s",
                 static_cast<unsigned>(trust), signer.c_str(), file.c_str());
        return false;
    }
    writeLog("app::checkInstallerSignature", __LINE__, L"installer signature trusted (signer [%s]): %s",
             signer.c_str(), file.c_str());
    return true;
}

FileHold holdUnchanged(const std::wstring& file) {
    FileHold hold;
    hold.file_.reset(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!hold.file_) return hold;
    // A process starts from a path, not a handle: a folder renamed away with
    // a new one put in its place would start another file. Wine lets a
    // folder with an open file inside be renamed, so each folder up to the
    // drive is held too (no FILE_SHARE_DELETE: no rename, no delete).
    std::wstring folder = file;
    for (std::size_t cut = folder.find_last_of(L"\\/"); cut != std::wstring::npos && cut > 0;
         cut = folder.find_last_of(L"\\/")) {
        folder.resize(cut);
        if (folder.size() <= 2 && folder.back() == L':') break;  // the drive itself
        utility::UniqueFileHandle dir(CreateFileW(folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!dir) {
            DWORD error = GetLastError();
            writeLog("app::holdUnchanged", __LINE__, L"cannot hold folder %s, error %d", folder.c_str(),
                     static_cast<int>(error));
            hold.reset();
            SetLastError(error);
            return hold;
        }
        hold.folders_.push_back(std::move(dir));
    }
    return hold;
}

}  // namespace app
