#pragma once
// Whether a downloaded or cached emulator installer may be run.
#include <string>
#include <vector>

#include "config/outside_components.h"
#include "utility/unique_any.h"

namespace app {

// The file carries an embedded PKCS #7 signature whose first signer's
// certificate is in the signature's own store (any signer).
bool hasEmbeddedSigner(const std::wstring& file);
// Authenticode: the file's hash matches its signature, the signer chains to a
// trusted root, its certificate is made for code signing and its subject
// (X.500 form) is `publisher`. Revocation is not checked. 0 when trusted,
// else the WinVerifyTrust or chain error, CERT_E_WRONG_USAGE, or
// TRUST_E_SUBJECT_NOT_TRUSTED for another publisher. `signer`, when given,
// receives the signer's subject once it is known.
long verifyAuthenticode(const std::wstring& file, const std::wstring& publisher, std::wstring* signer = nullptr);
// Both of the above; one log line says the outcome (a refusal with its reason).
bool checkInstallerSignature(const std::wstring& file, const std::wstring& publisher = outside::kInstallerPublisher);
// A file opened so that nobody can write, replace, rename or delete it, nor
// rename or delete any folder on its path, while the hold lives; reading and
// running it stay possible. Held from the check until the process runs, so
// the file that starts is the one checked.
class FileHold {
public:
    explicit operator bool() const { return static_cast<bool>(file_); }
    void reset() {
        file_.reset();
        folders_.clear();
    }

private:
    friend FileHold holdUnchanged(const std::wstring& file);
    utility::UniqueFileHandle file_;
    std::vector<utility::UniqueFileHandle> folders_;
};
// An empty hold, with the system's last error kept, when the file cannot be
// opened so.
FileHold holdUnchanged(const std::wstring& file);

}  // namespace app
