#pragma once
// The install folder the user types or picks: how it is adjusted to the
// installer's conventions, and which drive advice it draws.
#include <string>

namespace ui {

// "/" to "\", doubled separators halved in one left-to-right pass (so three
// in a row leave two), spaces trimmed at both ends, one trailing "\".
void normalizeInstallPath(std::wstring& path);

// A typed or picked folder as it is stored: a drive root gets
// defaultSubFolder, a folder without "game" after its first character gets
// "game\". Normalised only when helper::disk::isValidPath accepts it (a
// file-system query), so an invalid entry is shown as the user wrote it.
std::wstring adjustInstallFolder(const std::wstring& path, const std::wstring& defaultSubFolder);

enum class PathAdvice {
    None,       // nothing to say
    SameDrive,  // on the recommended drive: no advice at all
    Ssd,        // a hard disk although a solid-state disk was found
    FreeSpace,  // less than 17 GiB usable
};

// The advice for path as the user gave it (not the adjusted folder).
// pathIsSSD and usableFreeMB are the caller's queries of path's drive.
PathAdvice choosePathAdvice(bool advise, const std::wstring& path, const std::wstring& recommendedPath,
                            bool recommendedIsSSD, bool pathIsSSD, double usableFreeMB);

// Box texts: the edition's pattern ("advice_ssd", "advice_space") with the
// drive letters in its blanks; a drive of L'\0' (from an empty path) is
// left out.
std::wstring ssdAdviceText(const std::wstring& pattern, wchar_t pathDrive, wchar_t recommendedDrive);
std::wstring freeSpaceAdviceText(const std::wstring& pattern, wchar_t alternativeDrive);

}  // namespace ui
