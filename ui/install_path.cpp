#include "ui/install_path.h"

#include <windows.h>
#include <shlwapi.h>

#include "utility/disk.h"
#include "utility/text.h"

namespace ui {

namespace {

constexpr double kAdviseBelowMiB = 17408;  // 17 GiB

std::wstring driveText(wchar_t drive) { return drive == L'\0' ? std::wstring() : std::wstring(1, drive); }

}  // namespace

void normalizeInstallPath(std::wstring& path) {
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    // The search resumes behind the replaced pair, so three separators in a
    // row leave two; Windows accepts the doubled one.
    for (std::size_t at = 0; (at = path.find(L"\\\\", at)) != std::wstring::npos; at += 2) path.erase(at, 1);
    const std::size_t first = path.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        path.clear();
        return;
    }
    path.erase(0, first);
    path.erase(path.find_last_not_of(L' ') + 1);
    if (path.back() != L'\\') path += L'\\';
}

std::wstring adjustInstallFolder(const std::wstring& path, const std::wstring& defaultSubFolder) {
    std::wstring folder = path;
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    if (PathIsRootW(folder.c_str())) {
        folder += defaultSubFolder;
    } else if (utility::text::toLower(folder).find(L"game", 1) == std::wstring::npos) {
        // The doubled separator this leaves goes in the normalisation below.
        folder += L"\\game\\";
    }
    if (helper::disk::isValidPath(folder)) normalizeInstallPath(folder);
    return folder;
}

PathAdvice choosePathAdvice(bool advise, const std::wstring& path, const std::wstring& recommendedPath,
                            bool recommendedIsSSD, bool pathIsSSD, double usableFreeMB) {
    // Case-sensitive on purpose: "d:" against "D:" still draws advice.
    if (recommendedPath.size() > 2 && path.size() >= 2 && path.compare(0, 2, recommendedPath, 0, 2) == 0)
        return PathAdvice::SameDrive;
    if (advise && recommendedIsSSD && !pathIsSSD && !recommendedPath.empty()) return PathAdvice::Ssd;
    // One reading decides; a second reading of the same volume against the
    // same limit would only repeat it, so there is none.
    if (usableFreeMB < kAdviseBelowMiB) return PathAdvice::FreeSpace;
    return PathAdvice::None;
}

std::wstring ssdAdviceText(const std::wstring& pattern, wchar_t pathDrive, wchar_t recommendedDrive) {
    return utility::text::fillIn(pattern, {driveText(pathDrive), driveText(recommendedDrive)});
}

std::wstring freeSpaceAdviceText(const std::wstring& pattern, wchar_t alternativeDrive) {
    return utility::text::fillIn(pattern, {driveText(alternativeDrive)});
}

}  // namespace ui
