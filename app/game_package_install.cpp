/*
 * Runs the installer's own package step on a worker thread. Each entry is downloaded into a ".tmp"
 * file (WinInet twice, then curl) and renamed to its final name on success. All packages are then
 * installed with the console tool, and the emulator is started on the last entry's package. The
 * thread never calls the window directly: every progress call, every change to started_ and the
 * final start go through poster_ to the main thread, and cancel stops both poster_ and the WinInet
 * download.
 */
#include "app/game_package_install.h"

#include <algorithm>

#include "app/game_package.h"
#include "config/outside_components.h"
#include "net/curl_client.h"
#include "utility/log.h"
#include "utility/process.h"
#include "utility/text.h"
#include "utility/ufile.h"

namespace app {

namespace {

constexpr DWORD kProgressReportMs = 1000;
// A package the curl attempt delivers smaller than this is an error page.
constexpr std::uint64_t kMinPackageBytes = 1048576;
// A package without a length is shown against this size.
constexpr std::uint64_t kAssumedPackageBytes = 10485760;
// Lets the install stage show before the console tool takes the disk.
constexpr DWORD kInstallStagePauseMs = 500;

}  // namespace

GamePackageInstall::GamePackageInstall(GamePackageProgress& progress)
    : progress_(progress), progressThrottle_(kProgressReportMs) {}

void GamePackageInstall::start(const std::vector<GamePackageEntry>& packages, const std::wstring& installFolder) {
    packages_ = packages;
    folder_ = installFolder;
    started_ = 0;
    thread_.start(utility::makeRunable(this, &GamePackageInstall::_threadDownloadApk));
}

void GamePackageInstall::cancel() {
    poster_.cancel();
    downloader_.cancel();
}

void GamePackageInstall::_threadDownloadApk() {
    std::wstring resolution;
    std::vector<std::wstring> targets;
    for (const GamePackageEntry& entry : packages_) {
        // started_ changes only on the main thread, through the poster, so the progress lambdas
        // that read it there need no lock.
        poster_.post(utility::makeRunable([this] { ++started_; }));
        // The last entry that carries a resolution wins, and it is applied once, before any
        // install.
        if (!entry.resolution.empty()) resolution = entry.resolution;
        const std::wstring target = packageFilePath(folder_, entry);
        // An empty target stays in the list as well. installApkArguments refuses it later, so that
        // entry is never installed.
        targets.push_back(target);
        if (target.empty()) {
            writeLog("GamePackageInstall::_threadDownloadApk", __LINE__, L"game name refused: %s",
                     entry.gameName.c_str());
            continue;
        }
        if (_downloadPackage(entry, target))
            utility::ufile::moveFile(target + L".tmp", target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    }
    _installPackages(targets, resolution);
    // The emulator is started even when downloads failed. lastPackage is captured by value, and
    // packages_ must not be empty for back().
    poster_.post(utility::makeRunable([this, lastPackage = packages_.back().packageName] {
        utility::process::shell(folder_ + L"\\" + outside::kEmulatorExe,
                                utility::process::quoteArgument(L"package=" + lastPackage), true, false);
        progress_.emulatorStarted();
    }));
}

bool GamePackageInstall::_downloadPackage(const GamePackageEntry& entry, const std::wstring& target) {
    const char* const function = "GamePackageInstall::_downloadPackage";
    const std::wstring temp = target + L".tmp";
    utility::ufile::removeFile(temp);
    writeLog(function, __LINE__, L"start download apk by ie");
    bool ok = downloader_.downloadToFile(entry.downloadUrl, temp, this) ||
              downloader_.downloadToFile(entry.downloadUrl, temp, this);
    if (!ok && !thread_.isStopRequested()) {
        writeLog(function, __LINE__, L"download apk by zvcurl");
        ok = DeVidaDownloader().downloadFile(temp, utility::text::toAnsi(entry.downloadUrl),
                                             [this](int percent, double, double) {
                                                 poster_.post(utility::makeRunable(
                                                     [this, percent] { progress_.packageFallbackProgress(percent); }));
                                             });
        std::uint64_t size = 0;
        // Only the curl result is size-checked: a 20 KB file counts as an error page and the
        // download fails.
        ok = ok && utility::ufile::getFileSize(temp, size) && size >= kMinPackageBytes;
    }
    writeLog(function, __LINE__, L"download apk ret: %d", ok ? 1 : 0);
    return ok;
}

void GamePackageInstall::_installPackages(const std::vector<std::wstring>& targets, const std::wstring& resolution) {
    const std::wstring console = folder_ + L"\\" + outside::kConsoleExe;
    const std::wstring resolutionArgs = resolutionArguments(resolution);
    if (!resolutionArgs.empty()) {
        writeLog("GamePackageInstall::_installPackages", __LINE__, L"setup resolution %s", resolution.c_str());
        utility::process::execute(console, resolutionArgs, false, INFINITE);
    }
    poster_.post(utility::makeRunable([this] { progress_.packagesInstalling(); }));
    ::Sleep(kInstallStagePauseMs);
    for (const std::wstring& target : targets) {
        const std::wstring args = installApkArguments(target);
        // Each install waits at most kConsoleInstallWaitMs, while the resolution change above
        // waits without limit.
        if (!args.empty()) utility::process::execute(console, args, false, outside::kConsoleInstallWaitMs);
    }
}

bool GamePackageInstall::onHttpProgress(const char*, DWORD, std::uint64_t received, std::uint64_t total) {
    // Worked: with no length, 3 MB received shows as 3 of 10 MB. At 12 MB the total follows
    // received, so received never exceeds total.
    if (total == utility::CHttpDownloader::kUnknownTotal) total = std::max<std::uint64_t>(received, kAssumedPackageBytes);
    // The last block always shows, however soon after the one before.
    if (!progressThrottle_.due(::GetTickCount()) && received < total) return true;
    poster_.post(utility::makeRunable([this, received, total] {
        progress_.packageDownloadProgress(started_, static_cast<int>(packages_.size()), received, total);
    }));
    // Always true: the progress callback never asks the download to stop.
    return true;
}

}  // namespace app
