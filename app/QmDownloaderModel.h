#pragma once
// The installer's model: launch parameters, install folder, installer
// addresses, game settings and the worker threads that do the work.
// One instance per process, created on first access, destroyed by teardown.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/GamePackageEntry.h"
#include "net/HttpClient.h"
#include "telemetry/GoogleAnalytics.h"
#include "utility/dispatcher.h"
#include "utility/unique_any.h"
#include "utility/worker_thread.h"

struct GameSettings {
    std::wstring launchPictureH;
    std::wstring launchPictureV;
    std::wstring title;
    std::wstring runapp;
    std::wstring qqlink;
    std::wstring shortcutName;
    std::wstring shortcutIconUrl;
    std::wstring heapsize;
    std::wstring installBgUrl;
};

class QmDownloaderModel {
public:
    static QmDownloaderModel& instance();
    static bool exists();
    // Tears the instance down and clears it; a later access creates a new one.
    static void teardown();

    void init(const wchar_t* commandLine);
    bool popupExistPwnd();

    std::wstring getOpenid() const { return openid; }
    std::wstring getInstallPath() const { return installPath; }
    void setInstallPath(const std::wstring& folder);
    std::wstring getInstalledPath() const { return installedPath; }

    void trackUiEvent(const std::wstring& action, const std::wstring& label);
    void trackUiEventNow(const std::wstring& action, const std::wstring& label);

    // Launch parameters.
    std::wstring packageName = L"com.kvbr.tolmqb";
    std::wstring openid = L"401731";
    std::wstring baiduid;
    // Install folder.
    std::wstring installPath;
    std::wstring installedPath;
    std::wstring recommendedPath;
    bool recommendedIsSSD = false;
    bool coverInstall = false;
    // Installer and game configuration.
    std::wstring installerUrl;
    std::wstring spareUrl;
    std::wstring versionLabel;
    std::vector<GamePackageEntry> gamePackages;
    GameSettings gameSettings;
    bool adShow = true;
    bool runAppStore = true;
    bool cleanModel = false;
    int useRoot = -1;
    int installState = 0;
    bool keepData = true;
    std::map<std::wstring, std::wstring> languageTexts;
    // The main window's callbacks.
    std::function<void(int progress)> onDownloadProgress;
    std::function<void()> onInstallStarted;
    std::function<void()> onDownloadFailed;
    std::function<void()> onInstallFinished;
    std::function<void(const std::wstring& path)> onBackgroundPicture;

    utility::WorkerThread configThread;
    utility::WorkerThread downloadThread;
    utility::WorkerThread installThread;
    // The two WinInet attempts of the installer download.
    utility::CHttpDownloader downloader1;
    utility::CHttpDownloader downloader2;
    utility::TaskPoster poster;
    utility::TaskTimer urlTimer;
    utility::UniqueHandle instanceMutex;
    rare::GoogleAnalytics tracker;

private:
    QmDownloaderModel() = default;
    ~QmDownloaderModel() = default;
    QmDownloaderModel(const QmDownloaderModel&) = delete;
    QmDownloaderModel& operator=(const QmDownloaderModel&) = delete;

    void _calcInstallPath();
    void _applyCommandLine(const wchar_t* commandLine);
    void _threadGetPlayerUrl();
    void _getPackageByOpenID();
    void _initAppInfoForCN(const std::string& body, std::vector<GamePackageEntry>& list);

    friend struct ModelTestPeer;  // lets tests run single model steps
};
