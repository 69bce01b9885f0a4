#pragma once
// The installer's model: launch parameters, install folder, installer
// addresses, game settings and the worker threads that do the work.
// One instance per process, created on first access, destroyed by teardown.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/GamePackageEntry.h"
#include "app/clean_room.h"
#include "app/install_state.h"
#include "app/installer_download.h"
#include "config/outside_components.h"
#include "net/curl_client.h"
#include "net/resume.h"
#include "net/wininet_client.h"
#include "telemetry/machine_id.h"
#include "telemetry/post_request.h"
#include "utility/dispatcher.h"
#include "utility/lock.h"
#include "utility/process.h"
#include "utility/throttle.h"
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

class QmDownloaderModel final : public utility::CHttpDownloader::IHttpDownloadSink {
public:
    static QmDownloaderModel& instance();
    static bool exists();
    // Tears the instance down and clears it; a later access creates a new one.
    static void teardown();

    // What the first page shows: the launch parameters and the install folder.
    void init(const wchar_t* commandLine);
    // What waits until the window is up. The configuration thread: its
    // network libraries, loading as the window was made, held its creation
    // up; its first step gives the installer's address a click needs.
    void startConfiguration();
    // The machine identifier (a walk of the network adapters) and the
    // reporter, once the window has reached the screen.
    void startReporter();
    bool popupExistPwnd();

    // Reads a language bundle (root "StringBundle", "String" children with an
    // "id") into languageTexts; false when the text is not a document.
    bool loadLanguage(const std::wstring& bundle);
    // The bundle's text for `id`, or the id itself.
    std::wstring getText(const std::wstring& id) const;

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
    InstallState installState = InstallState::Idle;
    // Why the last download or install failed ("failure_reason" of its
    // report); empty while nothing failed. Main thread.
    std::wstring installFailure;
    bool keepData = true;
    std::map<std::wstring, std::wstring> languageTexts;
    // The main window's callbacks, set and called on the main thread only
    // (worker threads post to it through `poster`).
    std::function<void(int percent, std::uint64_t downloaded, std::uint64_t total)> onDownloadProgress;
    std::function<void()> onInstallStarted;
    std::function<void()> onDownloadFailed;
    // The installer download lost its connection and is about to go on
    // from the bytes it has (at once, or after a pause).
    std::function<void()> onDownloadReconnecting;
    std::function<void(bool ok)> onInstallFinished;
    std::function<void(const std::wstring& path)> onBackgroundPicture;

    utility::WorkerThread configThread;
    // Set once the configuration thread has stored what it fetched.
    utility::UniqueHandle configApplied;
    utility::WorkerThread downloadThread;
    utility::WorkerThread installThread;
    // The installer download's curl attempt and its two WinInet attempts.
    DeVidaDownloader curlDownloader;
    utility::CHttpDownloader downloader1;
    utility::CHttpDownloader downloader2;
    // Launch pictures and the shortcut's icon, one after another.
    utility::CHttpDownloader pictureDownloader;
    utility::TaskPoster poster;
    utility::TaskTimer urlTimer;
    utility::UniqueHandle instanceMutex;
    rare::GoogleAnalytics tracker;

    // ---- Installer download, installer run, post-install settings, emulator launch ----
    void startDownloadPlayerEx(HWND owner, bool keep);
    void realDownloadPlayer(HWND owner);
    void onDefaultUrlTick();
    bool isInstallPackageIsRight();
    // The external download tool delivered the installer: a usable one is
    // installed (true), anything else sends the download down its own road
    // once more (false).
    bool installToolDownload();
    std::wstring getBrowserDownloadUrl() const;
    // WinInet progress of the installer download, on the downloading thread
    // (the model becomes the downloaders' progress sink with this).
    bool onHttpProgress(const char* data, DWORD bytes, std::uint64_t received, std::uint64_t total) override;
    void startInstall();
    // After a failure page: the download (or, with a signed installer on
    // disk, the install) once more, on fresh threads. A download continues
    // from the bytes the failed one kept, where the server allows it.
    void retryInstall();
    void runPlayer(const std::wstring& parameter);
    void runPlayerWithPackage();
    void reportBaiduActivity(int newType);

    int downloadAttempts = 0;
    int urlTicks = 0;

    // The network, reached through these so tests can stand in for a
    // client; construction points them at the real HTTP clients.
    //   curl download to a file; progress gets (percent, downloaded, total).
    //   Each continues the file where `resume` allows (net/resume.h).
    std::function<bool(const std::wstring& path, const std::string& url,
                       std::function<void(int percent, double downloaded, double total)> progress,
                       net::Resume& resume)>
        curlDownloadFile;
    //   WinInet download to a file with downloader 1 or 2, reporting through onHttpProgress.
    std::function<bool(int downloader, const std::wstring& url, const std::wstring& path, net::Resume& resume)>
        wininetDownloadFile;
    //   one picture or icon, a new WinInet downloader each time, no progress.
    std::function<bool(const std::wstring& url, const std::wstring& path)> downloadPicture;
    //   the conversion report's POST.
    telemetry::PostRequest postRequest;
    // Called with the path of the installer's checked copy just before its
    // process starts; tests try to swap files here.
    std::function<void(const std::wstring& installer)> beforeInstallerStart;

    // Waits for the installer's process up to the limit; WaitForSingleObject
    // unless a test decides the wait's result without depending on load.
    std::function<DWORD(HANDLE process, DWORD limitMs)> waitForInstaller;

    // Limits, shortened by tests.
    DWORD installerWaitMs = outside::kInstallerWaitMs;
    // The conversion report's whole POST: it runs on the main and the
    // install thread, which a silent service must not hold up for good.
    DWORD conversionTimeoutMs = 10000;
    // How long the install thread waits for a configuration still on its way.
    DWORD configWaitMs = 20000;
    UINT urlTickMs = 1000;
    // The first pause before a resume that follows no progress (net/resume.h).
    int firstResumePauseMs = net::ResumeSchedule::kFirstPauseMs;

private:
    QmDownloaderModel();
    ~QmDownloaderModel() = default;
    QmDownloaderModel(const QmDownloaderModel&) = delete;
    QmDownloaderModel& operator=(const QmDownloaderModel&) = delete;

    void _calcInstallPath();
    void _applyCommandLine(const wchar_t* commandLine);
    void _threadGetPlayerUrl();

    void _threadDownloadPlayerByIE();
    // An installer already on disk (or cached), checked as the copy the
    // install runs; a refused one is downloaded again. Download thread.
    void _threadCheckInstallerOnDisk(const std::wstring& file);
    // The download attempts that are left; main thread.
    void _downloadInstaller();
    // False, with `work` freed, while a failed download's thread is kept.
    bool _startDownloadThread(utility::Runable* work);
    bool _downloadByUrl(const std::wstring& file, const std::wstring& partial);
    // One client's attempts at the installer into `partial` (client 0 is
    // curl, 1 and 2 the WinInet downloaders): each attempt broken by the
    // network is followed by another that goes on from the bytes on disk,
    // at once after progress, after a growing pause when there was none,
    // until the schedule (net/resume.h) gives this client up. Download thread.
    bool _downloadResuming(int client, const std::wstring& partial);
    // A pause between attempts; false when the download was cancelled meanwhile.
    bool _pauseDownload(int ms);
    bool _downloadCancelled() const;
    // A downloaded file refused by its signature is never continued from.
    void _dropRefusedDownload(const std::wstring& partial);
    // Where the installer download stands across its attempts; emptied at a
    // run's start, kept for the retry of a failed run. Download thread, and
    // the main thread while no download runs.
    net::Resume installerResume_;
    bool continueRun_ = false;
    // The one signature check of a download at `arrived`, to be installed
    // as `installer`: done on the copy that will run, in a clean room kept
    // for the install step. Where no room can be made the download itself
    // is checked and the install step makes its own room. Download thread.
    bool _checkDownload(const std::wstring& arrived, const std::wstring& installer);
    // The checked copy of this attempt's download, from its check until the
    // install step takes it; one nobody takes goes with the download's
    // result or with the model.
    utility::Lock checkedRoomLock_;
    app::CleanRoom checkedRoom_;
    app::CleanRoom _takeCheckedRoom();
    // A download delivered a file whose signature was refused; download thread only.
    bool signatureRefused_ = false;
    // The download thread ends the external download tool too; set before it starts.
    bool endDownloadTool_ = false;
    // WinInet progress of the installer reaches the window at most once a
    // second; each download attempt starts with a fresh one.
    utility::Throttle installerProgress_{app::kProgressIntervalMs};
    void _postDownloadProgress(std::uint64_t received, std::uint64_t total);
    // On the main thread, from the download's successful result: the
    // thread posted it as its last step and is gone before the install
    // thread starts (under Wine each thread holds about 1 MB).
    void _joinFinishedDownload();
    void _threadInstallPlayer(app::CleanRoom checked);
    // The taskkill runs that end the emulator's processes (and a copy of
    // the external download tool, when `withDownloadTool`) start with the
    // download, so they are over when it ends; the install thread awaits
    // them (or starts them when nothing was downloaded) before the
    // installer runs. Set on the download or install thread, so guarded.
    void startKillingEmulatorProcesses(bool withDownloadTool);
    void killEmulatorProcesses();
    utility::Lock emulatorKillsLock_;
    utility::process::Runs emulatorKills_;
    // Runs the installer from `checked` when the download brought a room,
    // else from a room made of `installer` now.
    bool install_player(const std::wstring& installer, const std::wstring& params, app::CleanRoom checked);
    void _writeInstallerCacheNote(const std::wstring& installer);
    // The reason of the failure install_player met; install thread only.
    std::wstring installFailure_;
    // After a successful install: the settings, before the emulator starts.
    void _afterInstall();
    // The emulator's first-run settings; false (with a log line) when some
    // of them could not be written.
    bool _savePlayerConfig();
    bool _downloadPicture(const std::wstring& url, const std::wstring& path);
    void _getPackageByOpenID();
    void _initAppInfoForCN(const std::string& body, std::vector<GamePackageEntry>& list);

    friend struct ModelTestPeer;  // lets tests run single model steps
};
