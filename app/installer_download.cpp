// Obtaining the emulator's installer: a signed one already on disk, else a
// download into the install folder, curl first, then WinInet twice.
#include "app/installer_download.h"

#include <algorithm>

#include "app/BuildVariant.h"
#include "app/QmDownloaderModel.h"
#include "app/installer_check.h"
#include "app/installer_run.h"
#include "app/timeline.h"
#include "telemetry/ZvReporter.h"
#include "telemetry/conversion_report.h"
#include "utility/log.h"
#include "utility/text.h"
#include "utility/ufile.h"

namespace app {

// Reads at most one byte past the limit, so an oversized note shows up as too long without reading
// all of it: a 40000-byte file yields 32769 bytes and is refused, while a note of exactly 32768
// bytes is kept. An empty or missing file also gives an empty result.
std::wstring readInstallerCacheNote() {
    constexpr std::size_t kLongestNote = 32768;  // a longer file is no note of ours
    std::string text = utility::ufile::readStart(installerCacheNotePath(), kLongestNote + 1);
    if (text.empty() || text.size() > kLongestNote) return L"";
    return utility::text::fromAnsi(text);
}

// Only the file names, extension included, are compared, not the folders. So a note naming
// D:\cache\setup.exe serves an expected C:\games\setup.exe and returns the noted path whole.
std::wstring cachedInstallerFor(const std::wstring& file, const std::wstring& note) {
    if (note.empty()) return L"";
    return utility::ufile::getFileName(file, true) == utility::ufile::getFileName(note, true) ? note : L"";
}

// With no length from the server, the bar assumes 300000000 bytes and then keeps just ahead of
// what arrived. For example, 1000 bytes received gives 300000000, while 350000000 received gives
// 350001024, so the percentage never reaches 100 on a guess.
std::uint64_t progressTotal(std::uint64_t received, std::uint64_t total) {
    if (total != static_cast<std::uint64_t>(-1)) return total;
    return received > 299999999 ? received + 1024 : 300000000;
}

// Unsigned DWORD subtraction stays right across a tick-counter wrap. Worked through: 61000 ms
// gives 61 s, then 61 + 29 = 90, and 90 / 30 * 30 = 90. Exactly 60000 ms stays 60.
DWORD roundedElapsedSeconds(DWORD startTick, DWORD endTick) {
    return ((endTick - startTick) / 1000 + 29) / 30 * 30;
}

}  // namespace app

// Clearing continueRun_ makes the download thread start a fresh partial file rather than resume
// one. Without an address, the timer polls until the configuration supplies one.
void QmDownloaderModel::startDownloadPlayerEx(HWND owner, bool keep) {
    installState = InstallState::Downloading;
    continueRun_ = false;
    keepData = keep;
    if (installerUrl.empty()) {
        writeLog("QmDownloaderModel::startDownloadPlayerEx", __LINE__, L"start downloader. bug getting player url");
        urlTimer.start(urlTickMs, utility::makeRunable([this] { onDefaultUrlTick(); }));
        return;
    }
    // Both the main and the spare address become the built-in installer path under the publisher
    // base.
    installerUrl = spareUrl = std::wstring(outside::kPublisherBase) + outside::kBuiltInInstallerPath;
    ZvReporter::instance().report(L"start_download");
    realDownloadPlayer(owner);
    reportBaiduActivity(telemetry::kConversionDownloadStarted);
}

void QmDownloaderModel::onDefaultUrlTick() {
    urlTicks += 1;
    // The timer waits through three empty ticks. On the fourth tick, or on any earlier tick once
    // an address has arrived, it goes on; the build variant's default is used only when the
    // address is still empty then.
    if (urlTicks < 4 && installerUrl.empty()) return;
    configThread.stop(1000);
    if (installerUrl.empty()) {
        installerUrl = BuildVariant::instance().defaultInstallerUrl();
        spareUrl = installerUrl;
        trackUiEvent(L"download_defaultUrl", openid);
    }
    realDownloadPlayer(nullptr);
    urlTimer.stop();
}

// Prefers an installer already in the install folder, then the one named by the cache note if the
// file names match. Either is verified off the window thread before it counts. Anything missing,
// or a thread that cannot start, leads to a download.
void QmDownloaderModel::realDownloadPlayer(HWND) {
    BuildVariant& variant = BuildVariant::instance();
    std::wstring file = variant.installerFileName(installPath, versionLabel);
    if (!utility::ufile::fileExists(file)) {
        std::wstring cached = app::cachedInstallerFor(file, app::readInstallerCacheNote());
        if (!cached.empty()) {
            variant.cachedInstallerPath = cached;
            file = cached;
            writeLog("QmDownloaderModel::realDownloadPlayer", __LINE__, L"from cache path %s", cached.c_str());
        }
    }
    if (utility::ufile::fileExists(file)) {
        writeLog("QmDownloaderModel::realDownloadPlayer", __LINE__, L"installer has downloaded");
        // Checked on the download thread, as the copy the install runs: the
        // hash of an installer of some hundred megabytes would hold the
        // window still, and the install step would check its copy again.
        if (_startDownloadThread(utility::makeRunable([this, file] { _threadCheckInstallerOnDisk(file); }))) return;
    }
    _downloadInstaller();
}

void QmDownloaderModel::_threadCheckInstallerOnDisk(const std::wstring& file) {
    // The on-disk file is both what arrived and the installer, so the room is made from that same
    // file.
    const bool ok = _checkDownload(file, file);
    if (ok) writeLog("QmDownloaderModel::realDownloadPlayer", __LINE__, L"file sign ok");
    poster.post(utility::makeRunable([this, ok] {
        // Joining first releases the download thread, so a refused file can start its own download
        // thread in _downloadInstaller.
        _joinFinishedDownload();
        if (!ok) {
            _downloadInstaller();
            return;
        }
        if (onInstallStarted) onInstallStarted();
        _takeCheckedRoom();  // not taken: no install started from it
    }));
}

void QmDownloaderModel::_downloadInstaller() {
    std::wstring file = BuildVariant::instance().installerFileName(installPath, versionLabel);
    if (downloadAttempts >= 3) return;
    // The first two attempts also end the external download tool (see
    // startKillingEmulatorProcesses). Only those attempts count toward downloadAttempts and make
    // sure the installer's folder exists.
    endDownloadTool_ = downloadAttempts < 2;
    if (downloadAttempts < 2) {
        trackUiEvent(downloadAttempts == 1 && !spareUrl.empty() ? L"download_curl_second" : L"download_curl_qq",
                     openid);
        downloadAttempts += 1;
        std::wstring folder = utility::ufile::getParentDir(file);
        if (!utility::ufile::fileExists(folder)) utility::ufile::makeDir(folder);
    }
    _startDownloadThread(utility::makeRunable(this, &QmDownloaderModel::_threadDownloadPlayerByIE));
}

bool QmDownloaderModel::_startDownloadThread(utility::Runable* work) {
    // Start fails while an earlier thread is still held. The runnable then belongs to nobody and
    // is destroyed here.
    if (downloadThread.start(work)) return true;
    // The thread of a failed download is kept until a retry lets it go.
    utility::Runable::destroy(work);
    writeLog("QmDownloaderModel::realDownloadPlayer", __LINE__, L"a download thread is still held");
    return false;
}

void QmDownloaderModel::retryInstall() {
    // Each attempt runs on threads of its own: finished ones are let go first.
    downloadThread.stop(1000);
    installThread.stop(1000);
    downloadAttempts = 0;
    continueRun_ = true;
    installFailure.clear();
    installState = InstallState::Downloading;
    trackUiEvent(L"download_retry", openid);
    realDownloadPlayer(nullptr);
}

void QmDownloaderModel::_postDownloadProgress(std::uint64_t received, std::uint64_t total) {
    poster.post(utility::makeRunable([this, received, total] {
        // Without a length the bar follows an assumed size; the page shows
        // what arrived and no total.
        const bool known = total != app::kUnknownLength;
        const std::uint64_t assumed = known ? total : app::progressTotal(received, app::kUnknownLength);
        // With a known total of 0 the guard gives 0%. With an unknown length and 150000000 bytes
        // received, the assumed 300000000 gives 50%, and the callback gets 0 as its total.
        int percent = assumed ? static_cast<int>(static_cast<double>(received) / static_cast<double>(assumed) * 100) : 0;
        if (onDownloadProgress) onDownloadProgress(percent, received, known ? total : 0);
    }));
}

void QmDownloaderModel::_joinFinishedDownload() { downloadThread.stop(1000); }

bool QmDownloaderModel::_checkDownload(const std::wstring& arrived, const std::wstring& installer) {
    // The room is tied to the publisher and to the installer's final file name, not to the partial
    // file's name.
    app::CleanRoom room =
        app::CleanRoom::enter(arrived, outside::kInstallerPublisher, utility::ufile::getFileName(installer, true));
    if (room.entry() == app::CleanRoom::Entry::Untrusted) return false;
    // No room but no refusal either: the arrived file's own signature decides, and install_player
    // will build a room later from the file on disk.
    if (!room) return app::checkInstallerSignature(arrived);
    // Stored under the lock because the download thread stores it while the window thread takes it
    // in startInstall or in the posted completions.
    utility::LockGuard hold(checkedRoomLock_);
    checkedRoom_ = std::move(room);
    return true;
}

app::CleanRoom QmDownloaderModel::_takeCheckedRoom() {
    utility::LockGuard hold(checkedRoomLock_);
    return std::move(checkedRoom_);
}

void QmDownloaderModel::_threadDownloadPlayerByIE() {
    writeLog("QmDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"_threadDownloadPlayer by ie");
    app::timeline(L"download start");
    // The click's wait for taskkill is spent here, beside the download.
    startKillingEmulatorProcesses(endDownloadTool_);
    if (!utility::ufile::fileExists(installPath)) utility::ufile::makeDir(installPath);
    installerProgress_ = utility::Throttle(app::kProgressIntervalMs);
    std::wstring file = BuildVariant::instance().installerFileName(installPath, versionLabel);
    // Every attempt writes the one partial file, so each client goes on from
    // the bytes the one before it kept; only a checked file takes the
    // installer's name. A run starts from an empty file; a retry goes on.
    const std::wstring partial = file + L".tmp";
    if (!continueRun_) installerResume_ = net::Resume();

    writeLog("QmDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"download player by curl");
    signatureRefused_ = false;
    // An unset curl client counts as a failed curl attempt and goes straight to the WinInet
    // fallback.
    bool curlOk = curlDownloadFile && _downloadResuming(0, partial);
    writeLog("QmDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"download player by curl end. ret :%d",
             curlOk ? 1 : 0);
    app::timeline(L"download end");
    // The transport does not vouch for the file: only a trusted signature does.
    const bool signedOk = curlOk && _checkDownload(partial, file);
    if (curlOk) app::timeline(L"signature checked");
    if (curlOk && !signedOk) {
        writeLog("QmDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"curl download refused: bad signature");
        _dropRefusedDownload(partial);
        curlOk = false;
    }
    // Cancelled at teardown: no fallback, nothing reported, nothing kept.
    if (!curlOk && _downloadCancelled()) {
        utility::ufile::removeFile(partial);
        return;
    }
    if (curlOk) {
        // Only now does the file take the installer's name, so a name in the install folder always
        // belongs to a file that passed _checkDownload.
        utility::ufile::moveFile(partial, file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
        poster.post(utility::makeRunable([this] {
            _joinFinishedDownload();
            if (onInstallStarted) onInstallStarted();
            _takeCheckedRoom();  // not taken: no install started from it
        }));
        return;
    }
    // The elapsed time covers only the WinInet fallback, not the curl attempt before it.
    DWORD t0 = GetTickCount();
    bool ok = _downloadByUrl(file, partial);
    DWORD t1 = GetTickCount();
    app::timeline(L"download end");
    if (!ok && _downloadCancelled()) {
        utility::ufile::removeFile(partial);
        return;
    }
    // Said apart, so the maker sees a refused file from a broken download.
    const std::wstring reason = ok ? L"" : signatureRefused_ ? L"errSignature" : L"errDownload";
    if (!ok) ZvReporter::instance().report(L"download_failed", telemetry::stringProperty("failure_reason", reason));
    poster.post(utility::makeRunable([this, ok, reason] {
        // A failed download keeps its thread's handle: it stops a later
        // pass from downloading again unasked.
        if (ok) _joinFinishedDownload();
        if (ok && onInstallStarted) onInstallStarted();
        _takeCheckedRoom();  // not taken: no install started from it
        if (ok) return;
        installFailure = reason;
        if (onDownloadFailed) onDownloadFailed();
    }));
    writeLog("QmDownloaderModel::_threadDownloadPlayerByIE", __LINE__, L"download finished, success = %d, elapse = %d",
             ok ? 1 : 0, static_cast<int>(app::roundedElapsedSeconds(t0, t1)));
}

bool QmDownloaderModel::_downloadResuming(int client, const std::wstring& partial) {
    const char* const function = "QmDownloaderModel::_downloadResuming";
    // Client 0 is curl; 1 and 2 are the two WinInet downloaders. The name is used only in log
    // lines.
    const wchar_t* const name = client == 0 ? L"curl" : client == 1 ? L"wininet 1" : L"wininet 2";
    net::Resume& resume = installerResume_;
    // Only bytes past those on disk are news.
    net::ResumeSchedule schedule(resume.offset, firstResumePauseMs);
    const auto curlProgress = [this](int, double done, double total) {
        const auto received = static_cast<std::uint64_t>(static_cast<std::int64_t>(done));
        // A curl total below 0.5 means no length was sent; it is mapped to kUnknownLength for
        // _postDownloadProgress.
        _postDownloadProgress(received, total < 0.5 ? app::kUnknownLength : static_cast<std::uint64_t>(total));
    };
    for (;;) {
        if (resume.canContinue())
            writeLog(function, __LINE__, L"%s resumes at %s of %s bytes", name,
                     utility::text::decimal(resume.offset).c_str(), utility::text::decimal(resume.total).c_str());
        const bool ok = client == 0 ? curlDownloadFile(partial, utility::text::toAnsi(installerUrl), curlProgress, resume)
                                    : wininetDownloadFile && wininetDownloadFile(client, installerUrl, partial, resume);
        if (ok) return true;
        // Only a broken connection is retried. A cancel, or a failure that left resume.broken
        // false, ends this client at once.
        if (_downloadCancelled() || !resume.broken) return false;
        // A negative pause from the schedule means give up; otherwise it is the wait in ms before
        // reconnecting at resume.offset.
        const int pause = schedule.afterBreak(resume.offset);
        writeLog(function, __LINE__, L"%s connection lost at %s of %s bytes, %s new; %s", name,
                 utility::text::decimal(resume.offset).c_str(), utility::text::decimal(resume.total).c_str(),
                 utility::text::decimal(resume.gained).c_str(),
                 pause < 0 ? L"giving up" : (L"again in " + utility::text::decimal(pause) + L" ms").c_str());
        if (pause < 0) return false;
        poster.post(utility::makeRunable([this] {
            if (onDownloadReconnecting) onDownloadReconnecting();
        }));
        // A cancel during the pause stops the loop before another connection is made.
        if (!_pauseDownload(pause)) return false;
    }
}

// Sleeps in slices of at most 100 ms so a cancel is seen quickly. For example, 250 ms sleeps 100,
// 100, then 50. Returns false only when cancelled.
bool QmDownloaderModel::_pauseDownload(int ms) {
    const DWORD start = GetTickCount();
    while (!_downloadCancelled()) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= static_cast<DWORD>(ms)) return true;
        Sleep(std::min<DWORD>(100, static_cast<DWORD>(ms) - spent));
    }
    return false;
}

bool QmDownloaderModel::_downloadCancelled() const {
    // A cancel on any one client stops every client and the fallback chain.
    return curlDownloader.isCancelled() || downloader1.isCancelled() || downloader2.isCancelled();
}

void QmDownloaderModel::_dropRefusedDownload(const std::wstring& partial) {
    utility::ufile::removeFile(partial);
    // The next client must not resume onto refused bytes, so the resume state goes back to an
    // empty file.
    installerResume_ = net::Resume();
    signatureRefused_ = true;
}

bool QmDownloaderModel::_downloadByUrl(const std::wstring& file, const std::wstring& partial) {
    installerProgress_ = utility::Throttle(app::kProgressIntervalMs);
    writeLog("QmDownloaderModel::_downloadByUrl", __LINE__, L"start download player playerurl is %s",
             installerUrl.c_str());
    // A WinInet attempt counts only with a trusted signature on what arrived.
    auto attempt = [&](int downloader) {
        if (!_downloadResuming(downloader, partial)) return false;
        if (_checkDownload(partial, file)) return true;
        writeLog("QmDownloaderModel::_downloadByUrl", __LINE__, L"download %d refused: bad signature", downloader);
        _dropRefusedDownload(partial);
        return false;
    };
    if (attempt(1)) {
        trackUiEvent(L"download_ie_qq_sucess", openid);
    } else {
        writeLog("QmDownloaderModel::_downloadByUrl", __LINE__, L"download 1 error");
        // A cancel during client 1 skips client 2 entirely.
        if (_downloadCancelled()) return false;
        writeLog("QmDownloaderModel::_downloadByUrl", __LINE__, L"start download player 2 playerurl is %s",
                 spareUrl.c_str());
        trackUiEvent(L"download_ie_error_qq", openid);
        if (!attempt(2)) {
            writeLog("QmDownloaderModel::_downloadByUrl", __LINE__, L"download 2 error");
            trackUiEvent(L"download_ie_error2", openid);
            return false;
        }
        trackUiEvent(L"download_ie_2_sucess", openid);
    }
    utility::ufile::moveFile(partial, file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    writeLog("QmDownloaderModel::_downloadByUrl", __LINE__, L"download file success file = %s", file.c_str());
    return true;
}

bool QmDownloaderModel::onHttpProgress(const char*, DWORD, std::uint64_t received, std::uint64_t total) {
    // Progress is posted at most once per kProgressIntervalMs. The callback returns true in every
    // case.
    if (installerProgress_.due(GetTickCount())) _postDownloadProgress(received, total);
    return true;
}

bool QmDownloaderModel::isInstallPackageIsRight() {
    // Looks at the external tool's ".curl" file beside the installer's name.
    std::wstring path = BuildVariant::instance().installerFileName(installPath, versionLabel) + L".curl";
    if (!utility::ufile::fileExists(path)) {
        writeLog("QmDownloaderModel::isInstallPackageIsRight", __LINE__, L"not exist");
        return false;
    }
    std::uint64_t size = 0;
    // A size that cannot be read is not held against the file; only a readable size at or below
    // kSmallestToolDownload fails.
    if (utility::ufile::getFileSize(path, size) && size <= app::kSmallestToolDownload) {
        writeLog("QmDownloaderModel::isInstallPackageIsRight", __LINE__, L"tool small");
        return false;
    }
    return true;
}

bool QmDownloaderModel::installToolDownload() {
    if (!isInstallPackageIsRight()) {
        writeLog("QmDownloaderModel::installToolDownload", __LINE__, L"install package not right. and try");
        // A missing or small tool download falls back to this program's own download path.
        realDownloadPlayer(nullptr);
        return false;
    }
    writeLog("QmDownloaderModel::installToolDownload", __LINE__, L"install package is right.");
    const std::wstring installer = BuildVariant::instance().installerFileName(installPath, versionLabel);
    // The renamed file gets no signature check here. install_player checks it when it builds its
    // room from the file on disk, and refuses it as errSignature if it is untrusted.
    utility::ufile::moveFile(installer + L".curl", installer, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    trackUiEvent(L"download_sucess_devida", openid);
    startInstall();
    return true;
}

// The browser is given the spare address when there is one, else the main address.
std::wstring QmDownloaderModel::getBrowserDownloadUrl() const { return spareUrl.empty() ? installerUrl : spareUrl; }
