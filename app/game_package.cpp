/*
 * Turns a game-package entry into the emulator's launch parameter, the package file's path and the
 * console tool's argument lines. Each function returns an empty result for what it refuses, and
 * the callers treat an empty result as a skip or a fallback.
 */
#include "app/game_package.h"

#include "app/safe_file_name.h"
#include "utility/process.h"

namespace app {

FirstEntryLaunch firstEntryLaunch(const GamePackageEntry& e) {
    const std::wstring head = L"apk=" + e.apkValue + L"|show=true|package=" + e.packageName;
    // The app-store test comes first: such an entry may carry a game id too.
    if (e.fromAppStore) {
        return {false, head + L"|downloadapkurl=" + e.downloadUrl + L";S.package=" + e.packageName +
                           L";S.appname=" + e.gameName + L";S.appicon=" + e.iconUrl + L";S.appsize=96"};
    }
    if (!e.gameId.empty()) return {false, head + L"|downloadgameid=" + e.gameId};
    // For example, an entry not from the app store with gameId "42" gets head plus
    // "|downloadgameid=42". With neither a game id nor the store flag, an empty package name or
    // any download URL hands the download to the installer.
    if (e.packageName.empty() || !e.downloadUrl.empty()) return {true, L""};
    return {false, head + L"|downloadpackage=" + e.packageName};
}

std::wstring packageFilePath(const std::wstring& installPath, const GamePackageEntry& e) {
    const std::wstring name = app::safeFileName(e.gameName);
    if (name.empty()) return L"";
    return installPath + L"\\" + name + (e.xapk ? L".xapk" : L".apk");
}

std::wstring resolutionArguments(const std::wstring& resolution) {
    if (resolution.empty()) return L"";
    for (wchar_t c : resolution) {
        const bool allowed = (c >= L'0' && c <= L'9') || c == L'x' || c == L'X' || c == L'*' || c == L',' || c == L' ';
        if (!allowed) return L"";
    }
    // For example, "1280x720" passes as it is, while "1280x720;x" is refused at the semicolon.
    return L"modify --index 0 --resolution " + resolution;
}

std::wstring installApkArguments(const std::wstring& packagePath) {
    if (packagePath.empty() || packagePath.back() == L'\\' || packagePath.find(L'"') != std::wstring::npos)
        return L"";
    return L"installapk --index 0 --filename " + utility::process::quoteArgument(packagePath, true) + L" --wait --hide";
}

}  // namespace app
