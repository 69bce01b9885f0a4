#pragma once
// The game-package step that the installer does itself: downloads every
// entry's package into the install folder, installs them with the
// emulator's console tool and starts the emulator on the last entry's
// package. It runs on a thread of its own; what it reaches tells the window
// on the main thread.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/GamePackageEntry.h"
#include "net/wininet_client.h"
#include "utility/dispatcher.h"
#include "utility/throttle.h"
#include "utility/worker_thread.h"

namespace app {

// What the window shows of the step; every call on the main thread.
class GamePackageProgress {
public:
    virtual ~GamePackageProgress() = default;
    // WinInet progress of the current package; `started` packages of `count`
    // have begun downloading.
    virtual void packageDownloadProgress(int started, int count, std::uint64_t downloaded, std::uint64_t total) = 0;
    // Progress of the curl attempt after WinInet failed twice.
    virtual void packageFallbackProgress(int percent) = 0;
    // Every download has ended; the console tool installs the packages now.
    virtual void packagesInstalling() = 0;
    // The emulator was asked to start: the installer's work is done.
    virtual void emulatorStarted() = 0;
};

class GamePackageInstall final : public utility::CHttpDownloader::IHttpDownloadSink {
public:
    explicit GamePackageInstall(GamePackageProgress& progress);

    // Starts the step for `packages` (not empty) in `installFolder`.
    void start(const std::vector<GamePackageEntry>& packages, const std::wstring& installFolder);
    bool isRunning() const { return thread_.isRunning(); }
    // Nothing more reaches the window and a WinInet download ends at its next
    // block; the thread is not waited for (the process is ending).
    void cancel();

    // WinInet progress of a package, on the step's thread.
    bool onHttpProgress(const char* data, DWORD bytes, std::uint64_t received, std::uint64_t total) override;

private:
    void _threadDownloadApk();
    bool _downloadPackage(const GamePackageEntry& entry, const std::wstring& target);
    void _installPackages(const std::vector<std::wstring>& targets, const std::wstring& resolution);

    GamePackageProgress& progress_;
    std::vector<GamePackageEntry> packages_;
    std::wstring folder_;
    utility::WorkerThread thread_;
    utility::CHttpDownloader downloader_;
    utility::TaskPoster poster_;
    utility::Throttle progressThrottle_;
    int started_ = 0;  // main thread
};

}  // namespace app
