// The shipped executable itself: 32-bit GUI, the manifest, icon and version
// a user's Windows reads, and a release's signature. (The build itself
// refuses an import outside the few it may load at start, or newer than the
// oldest Windows it starts on; installer_gui_tests plants the others.)
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>
#include <vector>

#include "app/installer_check.h"

#include "support/test_support.h"
#include "utility/text.h"
#include "utility/unique_any.h"

using namespace testing_support;

namespace {
void closeStore(HCERTSTORE store) { CertCloseStore(store, 0); }
void closeMsg(HCRYPTMSG msg) { CryptMsgClose(msg); }

utility::UniqueHModule loadImage() {
    return utility::UniqueHModule(
        LoadLibraryExW(binPath(L"installer.exe").c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}
}  // namespace

TEST(Executable, Pe32Gui) {
    utility::UniqueHModule module = loadImage();
    ASSERT_TRUE(module);
    const BYTE* base = imageResourceBase(module.get());
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(Executable, ManifestIconAndVersion) {
    utility::UniqueHModule module = loadImage();
    ASSERT_TRUE(module);
    HRSRC manifest = FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_TRUE(manifest);
    std::string text(static_cast<const char*>(LockResource(LoadResource(module.get(), manifest))),
                     SizeofResource(module.get(), manifest));
    EXPECT_NE(text.find("level=\"requireAdministrator\""), std::string::npos);
    // Windows 7, 8, 8.1 and 10/11: version checks see the real Windows.
    for (const char* os : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(text.find(std::string("<supportedOS Id=\"") + os + "\"/>"), std::string::npos) << os;
    // Nothing the program does not honour: its path calls stop at MAX_PATH.
    EXPECT_EQ(text.find("longPathAware"), std::string::npos);
    // It scales its windows itself, per monitor (v2 from Windows 10 1703,
    // v1 before), system-wide where only the older setting is read.
    EXPECT_NE(text.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                        "PerMonitorV2, PerMonitor</dpiAwareness>"),
              std::string::npos);
    EXPECT_NE(text.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"),
              std::string::npos);

    EXPECT_TRUE(FindResourceW(module.get(), MAKEINTRESOURCEW(108), MAKEINTRESOURCEW(14)));  // RT_GROUP_ICON
    EXPECT_TRUE(LoadImageW(module.get(), MAKEINTRESOURCEW(108), IMAGE_ICON, 32, 32, 0));

    std::wstring path = binPath(L"installer.exe");
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    wchar_t* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\080404b0\\FileVersion",
                               reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::wstring(value), L"3.0");
}

// A release as the build signs it (cmake/sign_release.sh, driven by
// sign_test_release.sh with a throwaway certificate under the test root and
// a time-stamp authority on loopback).
TEST(Executable, ReleaseSignatureHoldsUnderAChannelNameAndBreaksOnAnyChange) {
    const std::wstring release = binPath(L"testca\\release\\installer.exe");
    const std::wstring publisher = L"CN=Zavenor Release Test Signer";
    EXPECT_EQ(0, app::verifyAuthenticode(release, publisher));
    TempDir dir;
    const std::wstring channel = dir.file(L"zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe");
    ASSERT_TRUE(CopyFileW(release.c_str(), channel.c_str(), FALSE));
    EXPECT_EQ(0, app::verifyAuthenticode(channel, publisher));
    EXPECT_EQ(TRUST_E_BAD_DIGEST, app::verifyAuthenticode(binPath(L"testca\\release\\tampered.exe"), publisher));

    // The download limit holds with the signature.
    WIN32_FILE_ATTRIBUTE_DATA attributes = {};
    ASSERT_TRUE(GetFileAttributesExW(release.c_str(), GetFileExInfoStandard, &attributes));
    EXPECT_EQ(0u, attributes.nFileSizeHigh);
    EXPECT_LE(attributes.nFileSizeLow, 1048576u);

    // SHA-256, and a timestamp that keeps it valid once the certificate expires.
    utility::UniqueAny<HCERTSTORE, closeStore> store;
    utility::UniqueAny<HCRYPTMSG, closeMsg> msg;
    DWORD encoding = 0, content = 0, format = 0;
    ASSERT_TRUE(CryptQueryObject(CERT_QUERY_OBJECT_FILE, release.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                                 CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &content, &format, store.put(),
                                 msg.put(), nullptr));
    DWORD size = 0;
    ASSERT_TRUE(CryptMsgGetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size));
    std::vector<BYTE> block(size);
    ASSERT_TRUE(CryptMsgGetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, 0, block.data(), &size));
    const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(block.data());
    EXPECT_STREQ(szOID_NIST_sha256, signer->HashAlgorithm.pszObjId);
    bool timestamped = false;
    for (DWORD i = 0; i < signer->UnauthAttrs.cAttr; ++i)
        timestamped = timestamped || std::string(signer->UnauthAttrs.rgAttr[i].pszObjId) == szOID_RFC3161_counterSign;
    EXPECT_TRUE(timestamped);
}
