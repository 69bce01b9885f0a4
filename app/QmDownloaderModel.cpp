/*
 * Holds the process-wide installer model and its lifecycle. instance() creates it lazily behind
 * g_model. init reads launch parameters from the executable name and the command line.
 * startConfiguration and startReporter start the background work, and teardown cancels downloads,
 * stops threads and deletes the model. The constructor points the network function members at the
 * real clients so tests can swap them. popupExistPwnd enforces a single running copy through a
 * named mutex and raises the running one. loadLanguage and getText form a string table keyed by
 * id.
 */
#include "app/QmDownloaderModel.h"

#include "app/BuildVariant.h"
#include "config/build_constants.h"
#include "app/launch_params.h"
#include "config/outside_components.h"
#include "app/package_name.h"
#include "net/curl_client.h"
#include "telemetry/ZvReporter.h"
#include "utility/log.h"
#include "utility/process.h"
#include "utility/text.h"
#include "utility/XmlReader.h"
#include "utility/ufile.h"
#include "utility/usystem.h"
#include "utility/window_ipc.h"

namespace {
// Null until the first instance() call and again after teardown, which is what exists() reports.
QmDownloaderModel* g_model = nullptr;

bool postThroughCurl(const std::string& body, std::string& response, const std::string& url,
                     const std::vector<std::string>& headers) {
    // Makes a new curl client for each report POST and passes no conversion timeout, unlike
    // postRequest below.
    return DeVidaDownloader().postRequest(body, response, url, headers);
}
}  // namespace

QmDownloaderModel& QmDownloaderModel::instance() {
    if (!g_model) g_model = new QmDownloaderModel();
    return *g_model;
}

bool QmDownloaderModel::exists() { return g_model != nullptr; }

namespace {
// Ends a picture's download once it grows past the largest picture taken.
class PictureSizeLimit : public utility::CHttpDownloader::IHttpDownloadSink {
public:
    bool onHttpProgress(const char*, DWORD, std::uint64_t received, std::uint64_t) override {
        // Checked on every progress call: a picture of exactly the limit still arrives, and the
        // first byte past it ends the download.
        if (received <= config::kMaxPictureBytes) return true;
        writeLog("QmDownloaderModel::downloadPicture", __LINE__, L"picture longer than %u bytes refused",
                 static_cast<unsigned>(config::kMaxPictureBytes));
        return false;
    }
};
}  // namespace

QmDownloaderModel::QmDownloaderModel() {
    // Manual-reset and initially unset: once set, it stays set for every later waiter.
    configApplied.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Each lambda captures this; they are members of the model, so they cannot outlive it.
    curlDownloadFile = [this](const std::wstring& path, const std::string& url,
                              DeVidaDownloader::ProgressCallback progress, net::Resume& resume) {
        return curlDownloader.downloadFile(path, url, std::move(progress), 0, &resume);
    };
    wininetDownloadFile = [this](int downloader, const std::wstring& url, const std::wstring& path,
                                 net::Resume& resume) {
        // Any value other than 1 picks downloader2; passing this as the sink routes WinInet
        // progress to onHttpProgress.
        return (downloader == 1 ? downloader1 : downloader2).downloadToFile(url, path, this, &resume);
    };
    downloadPicture = [this](const std::wstring& url, const std::wstring& path) {
        // A new limit for each picture; it lives on the stack for the duration of the download
        // call.
        PictureSizeLimit limit;
        return pictureDownloader.downloadToFile(url, path, &limit);
    };
    postRequest = [this](const std::string& body, std::string& response, const std::string& url,
                         const std::vector<std::string>& headers) {
        // conversionTimeoutMs is read at each call, so a value a test shortens takes effect.
        return DeVidaDownloader().postRequest(body, response, url, headers, static_cast<long>(conversionTimeoutMs));
    };
}

void QmDownloaderModel::init(const wchar_t* commandLine) {
    std::wstring exeName = app::exeBaseName(utility::ufile::getExePath());
    writeLog("QmDownloaderModel::init", __LINE__, L"QmDownloaderModel::exe filename= %s", exeName.c_str());

    app::ExeNameParams params = app::parseExeName(exeName);
    // When the executable name does not apply, the default package, openid and build type stay.
    if (params.applies) {
        // The parsed package replaces the default only when it has the form of an Android package
        // name.
        if (app::isAndroidPackageName(params.packageName)) packageName = params.packageName;
        baiduid = params.baiduid;
        writeLog("QmDownloaderModel::init", __LINE__, L"model. type: %s, package:%s, openID:%s baiduid %s",
                 params.buildToken.c_str(), params.packageName.c_str(), params.openid.c_str(),
                 baiduid.c_str());
        // The current openid is the fallback, so a result that differs from the parsed value means
        // that value was refused, which the log records.
        openid = app::acceptedOpenid(params.openid, openid);
        if (openid != params.openid)
            writeLog("QmDownloaderModel::init", __LINE__, L"openid of letters and digits only, ignored: %s",
                     params.openid.c_str());
        // An unknown token yields no type and leaves the build type unchanged.
        if (auto type = app::buildTypeFromToken(utility::text::toLower(params.buildToken)))
            BuildVariant::instance().buildType = *type;
    }
    writeLog("QmDownloaderModel::init", __LINE__, L"openid is %s, package is %s", openid.c_str(),
             packageName.c_str());

    // The install path is computed before the command line adds any game entry.
    _calcInstallPath();
    _applyCommandLine(commandLine);
}

void QmDownloaderModel::startConfiguration() {
    configThread.start(utility::makeRunable(this, &QmDownloaderModel::_threadGetPlayerUrl));
}

void QmDownloaderModel::startReporter() {
    // The poster is set before init, so the reporter has its transport from the start.
    ZvReporter::instance().setPoster(&postThroughCurl);
    ZvReporter::instance().init(openid, tracker.getPcid());
}

void QmDownloaderModel::_applyCommandLine(const wchar_t* commandLine) {
    auto keys = app::parseCommandLine(commandLine);
    if (keys.empty()) return;
    // An empty apkurl ends here with no entry, even when a name and a package were given.
    const std::wstring& name = keys[L"name"];
    const std::wstring& package = keys[L"package"];
    const std::wstring& apkurl = keys[L"apkurl"];
    writeLog("QmDownloaderModel::init", __LINE__, L"cmdline is %s, %s, %s", name.c_str(),
             package.c_str(), apkurl.c_str());
    if (apkurl.empty()) return;
    GamePackageEntry entry;
    entry.downloadUrl = apkurl;
    // A package without the Android name form is dropped: a blank one silently, any other with a
    // log line.
    if (app::isAndroidPackageName(package))
        entry.packageName = package;
    else if (!package.empty())
        writeLog("QmDownloaderModel::init", __LINE__, L"no package name, ignored: %s", package.c_str());
    entry.gameName = name;
    gamePackages.push_back(entry);
}

void QmDownloaderModel::teardown() {
    // A second call, or a call before any instance exists, does nothing.
    if (!g_model) return;
    QmDownloaderModel* model = g_model;
    // The timer is stopped first so that no URL tick fires during teardown.
    model->urlTimer.stop();
    model->instanceMutex.reset();
    // Cancelled before the threads are stopped: a download in progress then
    // ends at its next block and its thread finishes on its own instead of
    // being terminated inside WinInet, whose locks it might hold, and the
    // download removes its partial file itself. curl notices within a second.
    model->curlDownloader.cancel();
    model->downloader1.cancel();
    model->downloader2.cancel();
    model->pictureDownloader.cancel();
    model->configThread.stop(1000);
    // Once the window has the install's result, the thread's last step is
    // the conversion report, bounded by its own limit: it is let finish
    // rather than terminated inside libcurl, whose locks it may hold.
    const bool reporting = model->installState == InstallState::Finished;
    // With the default limit a finished install gives the thread 10000 + 1000 = 11000 ms; in any
    // other state it gets 1000 ms.
    model->installThread.stop(reporting ? model->conversionTimeoutMs + 1000 : 1000);
    model->downloadThread.stop(3000);
    // What a download that never finished kept for a retry goes with the run.
    if (model->installState == InstallState::Downloading)
        utility::ufile::removeFile(
            BuildVariant::instance().installerFileName(model->installPath, model->versionLabel) + L".tmp");
    // Events are switched off and posted tasks cancelled before the model is freed, so nothing
    // queued reaches a deleted model.
    model->tracker.disabled = true;
    model->poster.cancel();
    // Cleared before delete, so exists() is already false during destruction and a later
    // instance() builds a new model.
    g_model = nullptr;
    delete model;
    // Stray copies of the external download tool.
    utility::process::endProcesses(outside::kDownloadToolExe, true);
}

bool QmDownloaderModel::popupExistPwnd() {
    // A handle means this is the first copy; instanceMutex keeps it until teardown resets it.
    HANDLE mutex = utility::usystem::createMutex(config::kInstanceName, false, true);
    if (mutex) {
        instanceMutex.reset(mutex);
        writeLog("QmDownloaderModel::popupExistPwnd", __LINE__, L"CCmdLine::popupExistPwnd not exist");
        return false;
    }
    // Another copy holds the mutex: its IPC window is asked to raise itself, and this copy reports
    // true so that it can stop.
    utility::WindowIPC ipc;
    ipc.open(config::kInstanceName, L"");
    ipc.postMessage(config::WM_IPC_ACTIVATE, 0, 0);
    writeLog("QmDownloaderModel::popupExistPwnd", __LINE__, L"QmDownloaderModel::popupExistPwnd exist");
    return true;
}

void QmDownloaderModel::trackUiEvent(const std::wstring& action, const std::wstring& label) {
    if (!tracker.disabled) tracker.trackEvent(L"ui", action, label);
}

void QmDownloaderModel::trackUiEventNow(const std::wstring& action, const std::wstring& label) {
    if (!tracker.disabled) tracker.trackEventNow(L"ui", action, label);
}

bool QmDownloaderModel::loadLanguage(const std::wstring& bundle) {
    writeLog("QmDownloaderModel::loadLanguage", __LINE__, L"load language length %d", static_cast<int>(bundle.size()));
    utility::XmlTree tree;
    if (!tree.load(bundle)) {
        writeLog("QmDownloaderModel::loadLanguage", __LINE__, L"language load from string error. length:%d, error:%d",
                 static_cast<int>(bundle.size()), static_cast<int>(GetLastError()));
        return false;
    }
    const utility::XmlNode* root = tree.root();
    if (root == nullptr) {
        writeLog("QmDownloaderModel::loadLanguage", __LINE__, L"load language error. root is null");
        return false;
    }
    // languageTexts is not cleared, so a second bundle overlays the first; a repeated id keeps the
    // last text, and an empty id or text is skipped.
    for (std::size_t i = 0; i < root->childCount(); ++i) {
        const utility::XmlNode* node = root->child(i);
        if (node->name != L"String") continue;
        std::wstring id = node->attribute(L"id");
        if (!id.empty() && !node->text.empty()) languageTexts[id] = node->text;
    }
    return true;
}

std::wstring QmDownloaderModel::getText(const std::wstring& id) const {
    auto it = languageTexts.find(id);
    // A missing id returns the id itself, so an untranslated string shows its key.
    return it == languageTexts.end() ? id : it->second;
}
