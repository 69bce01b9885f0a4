#pragma once
// Whether a downloaded or cached emulator installer may be run.
#include <string>

#include "app/outside_components.h"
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
// Both of the above; a refusal is logged with its reason.
bool checkInstallerSignature(const std::wstring& file, const std::wstring& publisher = outside::kInstallerPublisher);
// Opens the file so that nobody can write, replace, rename or delete it while
// the handle lives; reading and running it stay possible. Held from the check
// until the process runs, so the file that starts is the one checked.
utility::UniqueFileHandle holdUnchanged(const std::wstring& file);

}  // namespace app
