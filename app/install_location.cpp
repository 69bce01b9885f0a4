// Where the emulator goes: an installed one's folder from the registry, else
// the best drive plus the build's sub-folder.
#include "app/BuildVariant.h"
#include "app/QmDownloaderModel.h"
#include "config/outside_components.h"
#include "utility/disk.h"
#include "utility/log.h"
#include "utility/ufile.h"

namespace {
// The test for an installation; a folder ending in "\" gives a doubled
// separator, which the file system accepts.
bool holdsEmulator(const std::wstring& folder) {
    return utility::ufile::fileExists(folder + L"\\" + outside::kVmsFolder);
}
}  // namespace

void QmDownloaderModel::setInstallPath(const std::wstring& folder) {
    installPath = folder;
    coverInstall = holdsEmulator(folder);
}

void QmDownloaderModel::_calcInstallPath() {
    if (installPath.empty()) {
        std::wstring key = BuildVariant::instance().registryKey();
        utility::UniqueHKey hkey;
        // RegCreateKeyW: an absent key is created, empty.
        if (RegCreateKeyW(HKEY_CURRENT_USER, key.c_str(), hkey.put()) == ERROR_SUCCESS) {
            wchar_t value[1024] = {};                      // 2048 bytes, zero-filled
            DWORD size = sizeof(value) - sizeof(wchar_t);  // keeps a terminator
            if (RegQueryValueExW(hkey.get(), outside::kInstallDirValue, nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS)
                installPath = value;
        }
        // Any program of the user may write this value, and the elevated run
        // installs where it points: it must hold what a typed folder may, and
        // never lead into the Windows folder or onto a bare drive.
        if (!installPath.empty() && !helper::disk::isSafeInstallFolder(installPath)) {
            writeLog("QmDownloaderModel::_calcInstallPath", __LINE__, L"install folder from registry refused: %s",
                     installPath.c_str());
            installPath.clear();
        }
    }
    installedPath = installPath;
    writeLog("QmDownloaderModel::_calcInstallPath", __LINE__, L"read from reg: path is %s", installPath.c_str());
    if (!installPath.empty()) {
        coverInstall = holdsEmulator(installPath);
    } else {
        bool ssd = false;
        std::wstring root = helper::disk::getBestDrive(ssd);
        recommendedIsSSD = ssd;
        installPath = root + BuildVariant::instance().installSubFolder();
        writeLog("QmDownloaderModel::_calcInstallPath", __LINE__, L"get install path from MaxFreeSpace: %s",
                 installPath.c_str());
    }
    recommendedPath = installPath;
}
