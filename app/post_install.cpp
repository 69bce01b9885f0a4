// The emulator's first-run settings for this build's game: launch pictures,
// "data.ini", the news autostart and the desktop shortcut.
#include <objbase.h>

#include <string>
#include <vector>

#include "app/QmDownloaderModel.h"
#include "app/safe_file_name.h"
#include "net/stall_limit.h"
#include "utility/disk.h"
#include "utility/log.h"
#include "utility/text.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"

namespace {

constexpr wchar_t kSection[] = L"setting";
constexpr int kPictureAttempts = 3;
constexpr DWORD kPictureRetryPauseMs = 200;
constexpr std::size_t kIniCheckBytes = 1 << 20;

// A line break in a value would end it and start lines of the
// configuration's choosing (another key, another section).
std::wstring oneLine(const std::wstring& value) {
    std::wstring line;
    for (wchar_t c : value)
        if (c != L'\r' && c != L'\n') line += c;
    return line;
}

// Writes keys of the settings section and checks at the end that each one
// reached the file: the profile functions may report success for a write a
// full disk swallowed (Wine's cache even reads the lost value back).
struct IniWriter {
    explicit IniWriter(std::wstring file) : path(std::move(file)) {}

    std::wstring path;
    std::vector<std::string> keys;
    bool failed = false;

    void wide(const wchar_t* key, const std::wstring& value) {
        keys.push_back(utility::text::toAnsi(key));
        if (!WritePrivateProfileStringW(kSection, key, oneLine(value).c_str(), path.c_str())) failed = true;
    }
    // The emulator reads these values as UTF-8 bytes. Converted straight
    // from UTF-16, so no character is lost to the ANSI code page on the way.
    void utf8(const char* key, const std::wstring& value) {
        keys.emplace_back(key);
        if (!WritePrivateProfileStringA("setting", key, utility::text::toUtf8(oneLine(value)).c_str(),
                                        utility::text::toAnsi(path).c_str()))
            failed = true;
    }
    bool check() const {
        if (keys.empty()) return true;
        std::string text;
        // The settings section's first bytes; our keys are near its start.
        if (!failed) text = utility::ufile::readStart(path, kIniCheckBytes);
        if (text.size() >= 2 && text[0] == '\xFF' && text[1] == '\xFE')  // a UTF-16 file kept as it was
            text = utility::text::toUtf8(std::wstring(reinterpret_cast<const wchar_t*>(text.data() + 2),
                                                      (text.size() - 2) / sizeof(wchar_t)));
        for (const std::string& key : keys) {
            if (!failed && hasKeyLine(text, key)) continue;
            writeLog("QmDownloaderModel::_savePlayerConfig", __LINE__, L"settings not written: %s (%s)",
                     path.c_str(), utility::text::fromAnsi(key).c_str());
            return false;
        }
        return true;
    }

    // Whether the settings section has a line for `key`, read the way the
    // profile functions read it: names trimmed and compared without case.
    static bool hasKeyLine(const std::string& text, const std::string& key) {
        bool inSection = false;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = trimmed(text.substr(start, end - start));
            start = end + 1;
            if (!line.empty() && line.front() == '[') {
                std::size_t close = line.find(']');
                inSection = close != std::string::npos &&
                            _stricmp(trimmed(line.substr(1, close - 1)).c_str(), "setting") == 0;
            } else if (inSection) {
                std::size_t equals = line.find('=');
                if (equals != std::string::npos && _stricmp(trimmed(line.substr(0, equals)).c_str(), key.c_str()) == 0)
                    return true;
            }
        }
        return false;
    }
    static std::string trimmed(const std::string& text) {
        std::size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos) return "";
        return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    }
};

}  // namespace

bool QmDownloaderModel::_downloadPicture(const std::wstring& url, const std::wstring& path) {
    if (!downloadPicture) return false;
    // A transfer cut off on the way leaves part of a file: it goes to a side
    // name, so the emulator never shows a truncated picture and a truncated
    // icon never counts as downloaded (it would make the shortcut).
    const std::wstring part = path + L".part";
    for (int attempt = 0; attempt < kPictureAttempts; ++attempt) {
        DWORD start = GetTickCount();
        if (downloadPicture(url, part) && utility::ufile::moveFile(part, path, MOVEFILE_REPLACE_EXISTING)) return true;
        if (utility::ufile::fileExists(part)) utility::ufile::removeFile(part);
        // A server that let one attempt stall gets no second one: the install
        // would wait the stall limit again for each.
        if (GetTickCount() - start >= net::stallLimitMs()) break;
        Sleep(kPictureRetryPauseMs);
    }
    writeLog("QmDownloaderModel::_downloadPicture", __LINE__, L"picture not downloaded: %s", url.c_str());
    return false;
}

bool QmDownloaderModel::_savePlayerConfig() {
    const char* const function = "QmDownloaderModel::_savePlayerConfig";
    const GameSettings& game = gameSettings;
    const std::wstring dataDir = installPath + L"data\\";
    if (!adShow || cleanModel) {
        utility::UniqueHKey run;
        if (RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", run.put()) ==
            ERROR_SUCCESS)
            RegDeleteValueW(run.get(), outside::kRunValue);
    }
    if (!utility::ufile::makeDir(dataDir)) {
        writeLog(function, __LINE__, L"settings folder not made: %s", dataDir.c_str());
        return false;
    }
    // The keys go to a copy beside the file that replaces it in one step
    // once all of them are in: a full disk leaves the old file (or none),
    // never an empty or half-written one.
    const std::wstring ini = dataDir + L"data.ini";
    if (!utility::ufile::isLinkFree(installPath, ini)) return false;
    wchar_t draftName[MAX_PATH] = {};
    if (dataDir.size() >= MAX_PATH - 14 || !GetTempFileNameW(dataDir.c_str(), L"ini", 0, draftName)) {
        writeLog(function, __LINE__, L"no room for the settings beside %s, error %d", ini.c_str(),
                 static_cast<int>(GetLastError()));
        return false;
    }
    const std::wstring draft = draftName;
    utility::ScopeExit dropDraft([&] { DeleteFileW(draft.c_str()); });
    if (utility::ufile::fileExists(ini) && !CopyFileW(ini.c_str(), draft.c_str(), FALSE)) {
        writeLog(function, __LINE__, L"settings not copied: %s, error %d", ini.c_str(),
                 static_cast<int>(GetLastError()));
        return false;
    }
    IniWriter settings(draft);

    // The settings come before the pictures: a picture server that stalls
    // must not keep them from the emulator.
    if (!adShow) settings.wide(L"adshow", L"0");
    if (cleanModel) settings.wide(L"cleanmodel", L"1");
    if (useRoot == 0) settings.wide(L"useroot", L"0");
    if (!runAppStore) settings.wide(L"runappstore", L"0");
    if (!game.title.empty()) settings.utf8("title", game.title);
    if (!game.heapsize.empty()) settings.utf8("heapsize", game.heapsize);
    if (!game.qqlink.empty()) settings.wide(L"qqlink", game.qqlink);
    if (!game.runapp.empty()) settings.wide(L"runapp", game.runapp);

    // Configuration texts become file names: keep them inside the folder.
    const std::wstring shortcutName = app::safeFileName(game.shortcutName);
    const std::wstring icon = shortcutName.empty() ? L"" : dataDir + shortcutName + L".ico";
    if (!game.shortcutName.empty() && shortcutName.empty())
        writeLog(function, __LINE__, L"unusable shortcut name: %s", game.shortcutName.c_str());
    const std::pair<const std::wstring&, std::wstring> pictures[] = {
        {game.launchPictureH, dataDir + L"launch_1920.jpg"},
        {game.launchPictureV, dataDir + L"launch_1080.jpg"},
        {game.shortcutIconUrl, icon},
    };
    for (const auto& [url, path] : pictures) {
        if (!url.empty() && !path.empty()) _downloadPicture(url, path);
    }

    if (!shortcutName.empty() && utility::ufile::fileExists(icon)) {
        // The shell link is a COM object; this worker thread has no apartment yet.
        HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        helper::disk::createShortcut(shortcutName, icon, installPath,
                                     installPath + L"\\" + outside::kEmulatorExe, L"package=" + game.runapp);
        if (SUCCEEDED(com)) CoUninitialize();
        settings.utf8("shortcut", shortcutName);
    }
    if (settings.keys.empty()) return true;  // nothing to write: the file stays as it is
    if (!settings.check()) return false;
    if (!utility::ufile::moveFile(draft, ini, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return false;
    dropDraft.dismiss();
    return true;
}
