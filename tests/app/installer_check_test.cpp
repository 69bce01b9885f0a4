#include <gtest/gtest.h>

#include "app/installer_check.h"
#include "support/test_support.h"

using namespace testing_support;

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
        {L"no_such_file.exe", false, false},
    };
    for (const Case& c : cases) {
        std::wstring path = binPath(std::wstring(L"testca\\") + c.file);
        EXPECT_EQ(app::hasEmbeddedSigner(path), c.embeddedSigner) << c.file;
        EXPECT_EQ(app::checkInstallerSignature(path), c.accepted)
            << c.file << " trust=" << std::hex << app::verifyAuthenticode(path);
    }
}

TEST(InstallerCheck, RefusalIsLoggedWithItsReason) {
    LogCapture log;
    EXPECT_FALSE(app::checkInstallerSignature(binPath(L"testca\\zvinst_untrusted.exe")));
    EXPECT_TRUE(log.contains(L"installer signature not trusted (0x")) << testing::PrintToString(log.lines().size());
}
