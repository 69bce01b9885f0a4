// The emulator's first-run settings for this build's game: launch pictures,
// "data.ini", the news autostart and the desktop shortcut.
#include <objbase.h>

#include "app/QmDownloaderModel.h"
#include "app/safe_file_name.h"
#include "utility/disk.h"
#include "utility/log.h"
#include "utility/text.h"
#include "utility/ufile.h"

namespace {

constexpr wchar_t kSection[] = L"setting";
constexpr int kPictureAttempts = 3;
constexpr DWORD kPictureRetryPauseMs = 200;

// A line break in a value would end it and start lines of the
// configuration's choosing (another key, another section).
std::wstring oneLine(const std::wstring& value) {
    std::wstring line;
    for (wchar_t c : value)
        if (c != L'\r' && c != L'\n') line += c;
    return line;
}

void writeWide(const std::wstring& ini, const wchar_t* key, const std::wstring& value) {
    WritePrivateProfileStringW(kSection, key, oneLine(value).c_str(), ini.c_str());
}

// The emulator reads these values as UTF-8 bytes. Converted straight from
// UTF-16, so no character is lost to the ANSI code page on the way.
void writeUtf8(const std::wstring& ini, const char* key, const std::wstring& value) {
    WritePrivateProfileStringA("setting", key, utility::text::toUtf8(oneLine(value)).c_str(),
                               utility::text::toAnsi(ini).c_str());
}

}  // namespace

bool QmDownloaderModel::_downloadPicture(const std::wstring& url, const std::wstring& path) {
    if (!downloadPicture) return false;
    // A transfer cut off on the way leaves part of a file: it goes to a side
    // name, so the emulator never shows a truncated picture and a truncated
    // icon never counts as downloaded (it would make the shortcut).
    const std::wstring part = path + L".part";
    for (int attempt = 0; attempt < kPictureAttempts; ++attempt) {
        if (downloadPicture(url, part) && utility::ufile::moveFile(part, path, MOVEFILE_REPLACE_EXISTING)) return true;
        utility::ufile::removeFile(part);
        Sleep(kPictureRetryPauseMs);
    }
    writeLog("QmDownloaderModel::_downloadPicture", __LINE__, L"picture not downloaded: %s", url.c_str());
    return false;
}

void QmDownloaderModel::_savePlayerConfig() {
    const GameSettings& game = gameSettings;
    const std::wstring dataDir = installPath + L"data\\";
    utility::ufile::makeDir(dataDir);

    // Configuration texts become file names: keep them inside the folder.
    const std::wstring shortcutName = app::safeFileName(game.shortcutName);
    const std::wstring icon = shortcutName.empty() ? L"" : dataDir + shortcutName + L".ico";
    if (!game.shortcutName.empty() && shortcutName.empty())
        writeLog("QmDownloaderModel::_savePlayerConfig", __LINE__, L"unusable shortcut name: %s",
                 game.shortcutName.c_str());
    const std::pair<const std::wstring&, std::wstring> pictures[] = {
        {game.launchPictureH, dataDir + L"launch_1920.jpg"},
        {game.launchPictureV, dataDir + L"launch_1080.jpg"},
        {game.shortcutIconUrl, icon},
    };
    for (const auto& [url, path] : pictures) {
        if (!url.empty() && !path.empty()) _downloadPicture(url, path);
    }

    const std::wstring ini = dataDir + L"data.ini";
    if (!adShow) writeWide(ini, L"adshow", L"0");
    if (cleanModel) writeWide(ini, L"cleanmodel", L"1");
    if (!adShow || cleanModel) {
        utility::UniqueHKey run;
        if (RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", run.put()) ==
            ERROR_SUCCESS)
            RegDeleteValueW(run.get(), outside::kRunValue);
    }
    if (useRoot == 0) writeWide(ini, L"useroot", L"0");
    if (!runAppStore) writeWide(ini, L"runappstore", L"0");
    if (!game.title.empty()) writeUtf8(ini, "title", game.title);
    if (!game.heapsize.empty()) writeUtf8(ini, "heapsize", game.heapsize);
    if (!game.qqlink.empty()) writeWide(ini, L"qqlink", game.qqlink);
    if (!game.runapp.empty()) writeWide(ini, L"runapp", game.runapp);

    if (!shortcutName.empty() && utility::ufile::fileExists(icon)) {
        // The shell link is a COM object; this worker thread has no apartment yet.
        HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        helper::disk::createShortcut(shortcutName, icon, installPath,
                                     installPath + L"\\" + outside::kEmulatorExe, L"package=" + game.runapp);
        if (SUCCEEDED(com)) CoUninitialize();
        writeUtf8(ini, "shortcut", shortcutName);
    }
}
