/*
 * Tests the installer signature check against signed fixtures under testca, each run through
 * hasEmbeddedSigner, checkInstallerSignature and verifyAuthenticode, and compares the results with
 * expected flags, trust codes and signer names. Other tests check three things. A refusal is
 * logged with its code and signer. A file held by holdUnchanged can't be replaced, moved or
 * deleted, and neither can its folder, yet it can still be checked and launched. A hold on a
 * missing path fails and leaves the OS error in place.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <wintrust.h>

#include "app/installer_check.h"
#include "utility/unique_any.h"
#include "support/test_support.h"

using namespace testing_support;

// Each row expects two results: whether a signer is embedded at all, and whether the full check
// accepts the file. Tampered, untrusted, wrong-usage and other-publisher files still carry a
// signer but are refused.
TEST(InstallerCheck, OnlyATrustedIntactSignatureIsAccepted) {
    struct Case {
        const wchar_t* file;
        bool embeddedSigner;
        bool accepted;
    };
    const Case cases[] = {
        {L"zvinst_signed.exe", true, true},
        {L"zvinst_unsigned.exe", false, false},
        {L"zvinst_tampered.exe", true, false},   // hash no longer matches
        {L"zvinst_untrusted.exe", true, false},  // root not trusted
        {L"zvinst_serverauth.exe", true, false},       // a web server's certificate
        {L"zvinst_email.exe", true, false},            // an e-mail certificate
        {L"zvinst_otherpublisher.exe", true, false},   // code signing, but not our publisher
        {L"no_such_file.exe", false, false},
    };
    for (const Case& c : cases) {
        std::wstring path = binPath(std::wstring(L"testca\\") + c.file);
        EXPECT_EQ(app::hasEmbeddedSigner(path), c.embeddedSigner) << c.file;
        // The failure message prints verifyAuthenticode's trust code in hex, so a failing row
        // shows why the file was refused.
        EXPECT_EQ(app::checkInstallerSignature(path), c.accepted)
            << c.file << " trust=" << std::hex << app::verifyAuthenticode(path, outside::kInstallerPublisher);
    }
}

// verifyAuthenticode returns 0 on acceptance and a trust error otherwise, and it reports the
// signer name even when it refuses. The pinned name is compared exactly, so a suffix, different
// case or an empty pin gives TRUST_E_SUBJECT_NOT_TRUSTED. A certificate with the right name but
// not meant for code signing gives CERT_E_WRONG_USAGE.
TEST(InstallerCheck, TheSignerMustBeTheCodeSigningPublisher) {
    const std::wstring publisher = L"CN=Zavenor Test Signer";
    // The rows below assume the built-in pin equals the test signer, and the assert stops them
    // from running in a build pinned to another name.
    ASSERT_EQ(std::wstring(outside::kInstallerPublisher), publisher) << "test builds pin the test signer";
    struct Case {
        const wchar_t* file;
        const wchar_t* pinned;
        long trust;
        const wchar_t* signer;
    };
    const Case cases[] = {
        {L"zvinst_signed.exe", L"CN=Zavenor Test Signer", 0, L"CN=Zavenor Test Signer"},
        {L"zvinst_signed.exe", L"CN=Zavenor Test Signer2", TRUST_E_SUBJECT_NOT_TRUSTED, L"CN=Zavenor Test Signer"},
        {L"zvinst_signed.exe", L"CN=zavenor test signer", TRUST_E_SUBJECT_NOT_TRUSTED, L"CN=Zavenor Test Signer"},
        {L"zvinst_signed.exe", L"", TRUST_E_SUBJECT_NOT_TRUSTED, L"CN=Zavenor Test Signer"},
        {L"zvinst_serverauth.exe", L"CN=Zavenor Test Signer", CERT_E_WRONG_USAGE, L"CN=Zavenor Test Signer"},
        {L"zvinst_email.exe", L"CN=Zavenor Test Signer", CERT_E_WRONG_USAGE, L"CN=Zavenor Test Signer"},
        {L"zvinst_otherpublisher.exe", L"CN=Zavenor Test Signer", TRUST_E_SUBJECT_NOT_TRUSTED,
         L"CN=Other Test Publisher"},
        {L"zvinst_otherpublisher.exe", L"CN=Other Test Publisher", 0, L"CN=Other Test Publisher"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.file) + L" pinned to " + c.pinned));
        std::wstring path = binPath(std::wstring(L"testca\\") + c.file);
        std::wstring signer;
        EXPECT_EQ(app::verifyAuthenticode(path, c.pinned, &signer), c.trust);
        EXPECT_EQ(signer, c.signer);
        // With an explicit pin, checkInstallerSignature accepts exactly when verifyAuthenticode
        // returns 0.
        EXPECT_EQ(app::checkInstallerSignature(path, c.pinned), c.trust == 0);
    }
}

// A refusal is logged with a fixed prefix, the trust code in hex and the signer name in brackets.
TEST(InstallerCheck, RefusalIsLoggedWithItsReason) {
    LogCapture log;
    EXPECT_FALSE(app::checkInstallerSignature(binPath(L"testca\\zvinst_untrusted.exe")));
    EXPECT_TRUE(log.contains(L"installer signature not trusted (0x")) << testing::PrintToString(log.lines().size());
    EXPECT_FALSE(app::checkInstallerSignature(binPath(L"testca\\zvinst_otherpublisher.exe")));
    EXPECT_TRUE(log.contains(L"(0x800B0004, signer [CN=Other Test Publisher])"));
}

// While the hold lives, overwriting, renaming or deleting the file fails, and so does renaming its
// folder. Checking the signature and starting the file as a process both still succeed.
TEST(InstallerCheck, AHeldInstallerCannotBeSwappedButStillRuns) {
    TempDir dir;
    const std::wstring file = dir.file(L"zvinst_1.exe");
    ASSERT_TRUE(CopyFileW(binPath(L"testca\\zvinst_signed.exe").c_str(), file.c_str(), FALSE));
    const std::wstring other = binPath(L"testca\\zvinst_untrusted.exe");
    {
        app::FileHold hold = app::holdUnchanged(file);
        ASSERT_TRUE(hold);
        EXPECT_TRUE(app::checkInstallerSignature(file));  // the check reads through the hold
        EXPECT_FALSE(CopyFileW(other.c_str(), file.c_str(), FALSE));
        EXPECT_FALSE(MoveFileExW(file.c_str(), dir.file(L"moved.exe").c_str(), 0));
        EXPECT_FALSE(DeleteFileW(file.c_str()));
        // Nor can its folder be renamed away and put back with another file.
        EXPECT_FALSE(MoveFileExW(dir.path().c_str(), (dir.path() + L"_moved").c_str(), 0));
        std::wstring line = L"\"" + file + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        // CreateProcessW may write into its command-line buffer, so the quoted path goes in
        // through the non-const string's data().
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
        utility::UniqueHandle process(info.hProcess), thread(info.hThread);
        // Waits up to 20 seconds for the started installer to exit, so the hold ends only after
        // the process has finished.
        EXPECT_EQ(WaitForSingleObject(process.get(), 20000), WAIT_OBJECT_0);
    }
    // Leaving the scope released the hold, so the overwrite and the folder rename now succeed, and
    // the next line restores the folder's name.
    EXPECT_TRUE(CopyFileW(other.c_str(), file.c_str(), FALSE));  // released
    ASSERT_TRUE(MoveFileExW(dir.path().c_str(), (dir.path() + L"_moved").c_str(), 0));
    EXPECT_TRUE(MoveFileExW((dir.path() + L"_moved").c_str(), dir.path().c_str(), 0));
}

// holdUnchanged gives an empty hold for a missing file and for a missing folder, and GetLastError
// still tells the two apart.
TEST(InstallerCheck, AMissingFileIsNotHeldAndKeepsItsError) {
    TempDir dir;
    struct Case {
        std::wstring path;
        DWORD error;
    };
    const Case cases[] = {
        {dir.file(L"zvinst_1.exe"), ERROR_FILE_NOT_FOUND},
        {dir.path() + L"\\gone\\zvinst_1.exe", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        app::FileHold hold = app::holdUnchanged(c.path);
        EXPECT_FALSE(hold);
        EXPECT_EQ(GetLastError(), c.error);
    }
}
