// The install thread: ends running emulator processes, runs the installer
// silently, writes the emulator's first-run settings and tells the window.
#include "app/installer_run.h"

#include <vector>

#include "app/BuildVariant.h"
#include "app/QmDownloaderModel.h"
#include "app/clean_room.h"
#include "app/emulator_launch.h"
#include "app/installer_check.h"
#include "app/timeline.h"
#include "telemetry/ZvReporter.h"
#include "telemetry/conversion_report.h"
#include "utility/log.h"
#include "utility/process.h"
#include "utility/text.h"
#include "utility/ufile.h"

namespace app {

std::wstring installerParameters(const std::wstring& openid, const std::wstring& installPath) {
    // The emulator's installer expects its folder quoted after -path=; a
    // folder ending in "\\" must not escape the closing quote.
    return L"-silence -downloader " + utility::process::quoteArgument(L"-openid=" + openid) + L" -path=" +
           utility::process::quoteArgument(installPath, true);
}

InstallOutcome installOutcome(DWORD waitResult, DWORD exitCode, bool emulatorInstalled) {
    switch (waitResult) {
    case WAIT_OBJECT_0: break;
    case WAIT_TIMEOUT: return {false, L"timeout", L"errWaitTimeout", L"install player timeout"};
    case WAIT_FAILED: return {false, L"failed", L"errWaitFailed", L"install player failed"};
    default: return {false, L"failed_unknow", L"errUnknown", L"install player unknow error"};
    }
    // "Installed; a restart completes it" (Windows Installer's 3010) is a
    // success: the emulator is there, and a failure page would only have the
    // user install it again.
    const bool restartNeeded = exitCode == ERROR_SUCCESS_REBOOT_REQUIRED;
    if (exitCode != 0 && !restartNeeded) {
        const std::wstring reason = L"errExitCode_" + utility::text::decimal(exitCode);
        return {false, reason, reason, L"install player exit code " + utility::text::decimal(exitCode)};
    }
    if (!emulatorInstalled) return {false, L"errNoEmulator", L"errNoEmulator", L"install player left no emulator"};
    return {true, L"", L"", restartNeeded ? L"install player complete, restart needed" : L"install player complete"};
}

std::wstring installerCacheNotePath() {
    return utility::ufile::getAppDataDir() + L"\\rarovadudodu\\cachepath.data";
}

}  // namespace app

namespace {

ZvReporter::PropertiesBuilder failureReason(const std::wstring& reason) {
    if (reason.empty()) return {};
    return telemetry::stringProperty("failure_reason", reason);
}

utility::process::Runs startEndingEmulatorProcesses() {
    const std::vector<std::wstring> images(std::begin(outside::kEmulatorProcesses),
                                           std::end(outside::kEmulatorProcesses));
    return utility::process::startEndingProcesses(images, true);
}

}  // namespace

void QmDownloaderModel::startInstall() {
    installState = InstallState::Installing;
    // The checked copy of a fresh download goes with the thread; without
    // one the thread makes its room from the installer on disk.
    utility::Runable* install = utility::makeRunable(
        [this, room = _takeCheckedRoom()]() mutable { _threadInstallPlayer(std::move(room)); });
    // One install per attempt: a second start gives its room back.
    if (!installThread.start(install)) utility::Runable::destroy(install);
}

void QmDownloaderModel::startKillingEmulatorProcesses(bool withDownloadTool) {
    utility::process::Runs runs;
    if (withDownloadTool) runs = utility::process::startEndingProcesses({outside::kDownloadToolExe}, false);
    for (utility::UniqueHandle& run : startEndingEmulatorProcesses()) runs.push_back(std::move(run));
    utility::LockGuard hold(emulatorKillsLock_);
    emulatorKills_ = std::move(runs);  // runs of an earlier attempt are over
}

void QmDownloaderModel::killEmulatorProcesses() {
    utility::process::Runs runs;
    {
        utility::LockGuard hold(emulatorKillsLock_);
        runs.swap(emulatorKills_);
    }
    if (runs.empty()) runs = startEndingEmulatorProcesses();
    utility::process::awaitRuns(runs, utility::process::kEndProcessesWaitMs);
}

void QmDownloaderModel::_writeInstallerCacheNote(const std::wstring& installer) {
    std::wstring note = app::installerCacheNotePath();
    if (!utility::ufile::isLinkFree(utility::ufile::getAppDataDir(), note)) return;
    utility::ufile::removeFile(note);
    utility::UniqueFileHandle file(CreateFileW(note.c_str(), GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return;  // "rarovadudodu" is not ours to create
    std::string text = utility::text::toAnsi(installer);
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void QmDownloaderModel::_threadInstallPlayer(app::CleanRoom checked) {
    std::wstring params = app::installerParameters(openid, installPath);
    writeLog("QmDownloaderModel::_threadInstallPlayer", __LINE__, L"install player param: %s", params.c_str());
    std::wstring installer = BuildVariant::instance().installerFileName(installPath, versionLabel);
    killEmulatorProcesses();
    trackUiEvent(L"download_installStart", openid + L"_1");
    ZvReporter::instance().report(L"start_install");
    if (!utility::ufile::fileExists(installer)) trackUiEvent(L"download_installPlayerNotExit", openid + L"_1");
    _writeInstallerCacheNote(installer);

    installFailure_.clear();
    const bool ok = install_player(installer, params, std::move(checked));
    if (ok) _afterInstall();
    // A failed install has nothing to configure and is no conversion; its
    // "complete_install" report already says why.
    poster.post(utility::makeRunable([this, ok, reason = installFailure_] {
        installFailure = reason;
        installState = InstallState::Finished;
        if (onInstallFinished) onInstallFinished(ok);
    }));
    // The emulator starts on that post; the report needs nothing of it and
    // must not hold it up. Teardown gives this its limit (see teardown).
    if (ok) reportBaiduActivity(telemetry::kConversionInstalled);
}

void QmDownloaderModel::_afterInstall() {
    // A quick click, a cached installer or a slow configuration service: the
    // settings come from the configuration, which must not be written while
    // they are read.
    if (configThread.isRunning() && WaitForSingleObject(configApplied.get(), configWaitMs) != WAIT_OBJECT_0)
        writeLog("QmDownloaderModel::_threadInstallPlayer", __LINE__, L"configuration still missing");
    writeLog("QmDownloaderModel::_threadInstallPlayer", __LINE__, L"start save config");
    // The emulator is installed; settings that did not reach the disk are
    // told to the collection service instead of passing unseen.
    if (!_savePlayerConfig()) ZvReporter::instance().report(L"save_config", failureReason(L"errSaveConfig"));
    app::timeline(L"settings written");
}

bool QmDownloaderModel::install_player(const std::wstring& installer, const std::wstring& params,
                                       app::CleanRoom checked) {
    auto refuse = [&](const std::wstring& reason) {
        installFailure_ = reason;
        trackUiEvent(L"download_installComplete", openid + L"_" + reason);
        ZvReporter::instance().report(L"complete_install", failureReason(reason));
        writeLog("install_player", __LINE__, L"install player error : %s", reason.c_str());
        return false;
    };
    // What runs elevated is a copy in a folder only administrators can
    // write, held from its signature check until its process has started;
    // the original no longer matters once copied. A fresh download brings
    // its room, checked as it arrived.
    app::CleanRoom room = std::move(checked);
    if (!room) {
        // The installer lies in a folder the user may write to: it is held
        // while it is copied out, and a file missing at the hold is never
        // started, even if one appears there later.
        app::FileHold hold = app::holdUnchanged(installer);
        if (!hold) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return refuse(L"errCreateProcess_" + utility::text::decimal(error));
            writeLog("install_player", __LINE__, L"installer busy, error %d", static_cast<int>(error));
            return refuse(L"errSignature");
        }
        room = app::CleanRoom::enter(installer);
    }
    app::timeline(L"clean room ready");
    if (room.entry() == app::CleanRoom::Entry::Untrusted) return refuse(L"errSignature");
    if (!room) return refuse(L"errCleanRoom");
    if (beforeInstallerStart) beforeInstallerStart(room.program());

    utility::UniqueHandle process(room.start(params));
    if (!process) return refuse(L"errCreateProcess_" + utility::text::decimal(GetLastError()));
    app::timeline(L"installer started");
    writeLog("install_player", __LINE__, L"install player wait");
    const DWORD waited = waitForInstaller ? waitForInstaller(process.get(), installerWaitMs)
                                          : WaitForSingleObject(process.get(), installerWaitMs);
    app::timeline(L"installer ended");
    if (waited == WAIT_TIMEOUT) {
        // Past its limit the install has failed: a hidden elevated installer
        // left running would still be changing the folder that a retry or
        // another installer writes to.
        if (TerminateProcess(process.get(), ERROR_TIMEOUT) && WaitForSingleObject(process.get(), 5000) == WAIT_OBJECT_0)
            writeLog("install_player", __LINE__, L"installer past its limit ended");
        else
            writeLog("install_player", __LINE__, L"installer past its limit not ended, error %d",
                     static_cast<int>(GetLastError()));
    }
    DWORD exitCode = 0;
    if (waited == WAIT_OBJECT_0 && !GetExitCodeProcess(process.get(), &exitCode)) exitCode = GetLastError();
    const app::InstallOutcome outcome =
        app::installOutcome(waited, exitCode, utility::ufile::fileExists(app::emulatorProgram(installPath)));
    installFailure_ = outcome.failureReason;
    trackUiEvent(L"download_installComplete", outcome.labelSuffix.empty() ? openid : openid + L"_" + outcome.labelSuffix);
    writeLog("install_player", __LINE__, L"%s", outcome.logLine.c_str());
    ZvReporter::instance().report(L"complete_install", failureReason(outcome.failureReason));
    return outcome.ok;
}

void QmDownloaderModel::reportBaiduActivity(int newType) {
    telemetry::reportConversion(baiduid, newType, postRequest);
}
