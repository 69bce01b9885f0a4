// The install folder from the build's registry key or the best drive.
#include <gtest/gtest.h>

#include "app/BuildVariant.h"
#include "support/test_support.h"
#include "tests/app/model_test_peer.h"
#include "utility/disk.h"
#include "utility/ufile.h"

using namespace testing_support;

namespace {

// Every test begins and ends with the build's registry key removed from HKEY_CURRENT_USER, so an
// InstallDir value written by one test never reaches another; each test also gets a fresh model
// and its own temporary folder.
class InstallLocation : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()); }
    // A failed key creation ends only this helper, as a fatal gtest assertion in a void function
    // does, and the test then runs without a value.
    void setInstallDir(const std::wstring& folder) {
        HKEY hkey = nullptr;
        ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, key.c_str(), &hkey), ERROR_SUCCESS);
        // The byte count includes the terminating null: a 10-character folder is stored as 11 wide
        // characters, 22 bytes.
        RegSetValueExW(hkey, L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(hkey);
    }
    std::wstring key = BuildVariant::instance().registryKey();
    ModelTestPeer::Owned model = ModelTestPeer::make();
    TempDir dir;
};

}  // namespace

// A registry folder that already holds a vms subfolder counts as an installed emulator:
// installPath, installedPath and recommendedPath all become that folder and coverInstall is set,
// while recommendedIsSSD stays false.
TEST_F(InstallLocation, AnInstalledEmulatorsFolderWinsAndIsCovered) {
    std::wstring folder = dir.path() + L"\\Emu\\";
    ASSERT_TRUE(utility::ufile::makeDir(folder + L"vms"));
    setInstallDir(folder);
    LogCapture log;
    ModelTestPeer::calcInstallPath(*model);
    EXPECT_EQ(model->installPath, folder);
    EXPECT_EQ(model->installedPath, folder);
    EXPECT_EQ(model->recommendedPath, folder);
    EXPECT_TRUE(model->coverInstall);
    EXPECT_FALSE(model->recommendedIsSSD);
    EXPECT_TRUE(log.contains(L"read from reg: path is " + folder));
    // No drive was examined.
    EXPECT_FALSE(log.contains(L"get install path from MaxFreeSpace"));
    EXPECT_FALSE(log.contains(L"suport trim"));
}

// A registry folder that does not exist is kept exactly as written; with no vms folder inside it,
// coverInstall stays false.
TEST_F(InstallLocation, AFolderThatIsGoneIsUsedUnchangedWithoutCover) {
    setInstallDir(L"C:\\no\\such\\emu");
    ModelTestPeer::calcInstallPath(*model);
    EXPECT_EQ(model->installPath, L"C:\\no\\such\\emu");
    EXPECT_FALSE(model->coverInstall);
}

// With no InstallDir value the expected folder is rebuilt from getBestDrive plus the build's
// install subfolder, and ssd is filled through the reference argument for the recommendedIsSSD
// check. The test relies on both getBestDrive calls picking the same drive; installedPath stays
// empty.
TEST_F(InstallLocation, WithoutARegistryValueTheBestDriveIsProposedAndTheKeyCreated) {
    LogCapture log;
    ModelTestPeer::calcInstallPath(*model);
    bool ssd = false;
    std::wstring expected = helper::disk::getBestDrive(ssd) + BuildVariant::instance().installSubFolder();
    EXPECT_EQ(model->installPath, expected);
    EXPECT_EQ(model->recommendedPath, expected);
    EXPECT_EQ(model->installedPath, L"");
    EXPECT_EQ(model->recommendedIsSSD, ssd);
    EXPECT_FALSE(model->coverInstall);
    EXPECT_TRUE(log.contains(L"read from reg: path is "));
    EXPECT_TRUE(log.contains(L"get install path from MaxFreeSpace: " + expected));
    HKEY hkey = nullptr;
    // SetUp deleted the key, so a successful open here shows that calcInstallPath created it.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &hkey), ERROR_SUCCESS);
    if (hkey) RegCloseKey(hkey);
}

// coverInstall follows a vms folder under the given path: the folder with vms sets it, the same
// folder with a trailing backslash still sets it, and a folder without vms clears it again.
TEST_F(InstallLocation, SetInstallPathFollowsTheVmsFolder) {
    std::wstring installed = dir.path() + L"\\installed";
    ASSERT_TRUE(utility::ufile::makeDir(installed + L"\\vms"));
    model->setInstallPath(installed);
    EXPECT_EQ(model->getInstallPath(), installed);
    EXPECT_TRUE(model->coverInstall);
    model->setInstallPath(installed + L"\\");  // a doubled separator still finds it
    EXPECT_TRUE(model->coverInstall);
    model->setInstallPath(dir.path() + L"\\fresh\\");
    EXPECT_FALSE(model->coverInstall);
}

// Ordinary folders, existing or not, are taken; refused are the Windows folder and anything under
// it (reached by other case, forward slashes or a run of ".."), drive roots, a bare drive,
// relative and UNC paths, a name of kMaxInstallFolder characters, characters such as ? or a tab, a
// "." component and a drive that does not exist.
TEST_F(InstallLocation, ARegistryFolderIsUsedOnlyWhenItIsSafeToInstallInto) {
    wchar_t windowsBuffer[MAX_PATH] = {};
    // GetSystemWindowsDirectoryW returns the number of characters written, so the string holds
    // exactly the folder, or nothing if the call fails.
    const std::wstring windows(windowsBuffer, GetSystemWindowsDirectoryW(windowsBuffer, MAX_PATH));
    const std::wstring toWindows = dir.path() + L"\\to_windows";
    // The junction case below runs only when makeJunction reports that the junction could be made.
    const bool junction = makeJunction(toWindows, windows);
    struct Case {
        std::wstring folder;
        bool used;
    };
    const Case cases[] = {
        {dir.path() + L"\\Emu\\", true},
        {dir.path() + L"\\not yet\\there\\", true},
        {windows, false},
        {windows + L"\\Emu\\", false},
        {L"c:/WINDOWS/system32/emu", false},
        {dir.path() + L"\\..\\..\\..\\..\\..\\..\\..\\..\\windows\\Emu", false},
        {L"C:\\", false},
        {L"C:", false},
        {L"tolmq\\Game\\", false},
        {L"\\\\server\\share\\Emu\\", false},
        {L"C:\\" + std::wstring(helper::disk::kMaxInstallFolder, L'a'), false},
        {L"C:\\a?b\\", false},
        {L"C:\\a\tb\\", false},
        {L"C:\\a\\.\\b\\", false},
        {L"Q:\\Emu\\", false},  // no such drive
    };
    // A new model is made for every case, dropping the previous one, so nothing from an earlier
    // calcInstallPath carries over; SCOPED_TRACE tags each failure with its folder.
    auto check = [&](const std::wstring& folder, bool used) {
        SCOPED_TRACE(folder);
        setInstallDir(folder);
        model = ModelTestPeer::make();
        LogCapture log;
        ModelTestPeer::calcInstallPath(*model);
        EXPECT_EQ(model->installedPath, used ? folder : L"");
        EXPECT_EQ(model->installPath == folder, used);
        EXPECT_EQ(log.contains(L"install folder from registry refused: " + folder), !used);
        // A refused folder counts as none: the best drive is proposed.
        if (!used) {
            EXPECT_TRUE(log.contains(L"get install path from MaxFreeSpace"));
        }
    };
    for (const Case& c : cases) check(c.folder, c.used);
    // Through a junction the folder leads into the Windows folder.
    if (junction) {
        check(toWindows + L"\\Emu\\", false);
    } else {
        std::printf("junctions are not available here; that case is skipped\n");
    }
    RemoveDirectoryW(toWindows.c_str());
}
