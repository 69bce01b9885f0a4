// The installer's entry point: brings the system up in a fixed order, hands
// over to the application object, and shuts down when its loop ends.
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>

#include "app/BuildVariant.h"
#include "installer/QmDownloaderImpl.h"
#include "app/QmDownloaderModel.h"
#include "app/timeline.h"
#include "config/build_constants.h"
#include "telemetry/ZvReporter.h"
#include "toolkit/draw/DpiScale.h"
#include "toolkit/draw/Language.h"
#include "toolkit/draw/SkinStore.h"
#include "utility/log.h"
#include "utility/system_dll.h"
#include "utility/ufile.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    // Before anything can load a DLL: this process runs elevated from a
    // folder other programs may have put DLLs into.
    utility::system_dll::restrictSearch();
    WSADATA wsa;
    WSAStartup(0x0202, &wsa);

    const std::wstring appData = utility::ufile::getAppDataDir();
    std::wstring logDir = appData + config::kLogFolder;
    // Elevated, the log is never written through a link the user planted.
    const bool logHere = utility::ufile::isLinkFree(appData, logDir + config::kLogFile);
    if (logHere && !utility::ufile::fileExists(logDir)) utility::ufile::makeDir(logDir);
    utility::initialize();
    if (logHere) utility::openLogFile(logDir + config::kLogFile);

    writeLog("wWinMain", __LINE__, L"\r\n\r\n start run");
    app::timeline(L"process start");
    // The edition's language is a build setting (ZV_LANGUAGE); every
    // per-language table and the texts follow it.
    BuildVariant::instance().language = ZV_EDITION_LANGUAGE;

    // The UI toolkit: the skin package is unpacked once, on a worker while
    // the model starts and the window is being made (whatever reads the
    // package first waits for it); the first page's two full-window
    // pictures then decode there too, and are scaled for the screen the
    // window opens on, rather than inside the first paint.
    SkinUI::SetInstance(instance);
    SkinUI::SetCurrentLanguage(BuildVariant::instance().tableLanguage(), config::kToolkitLanguage);
    SkinUI::GetSkinStore().fontFace = BuildVariant::instance().fontFace();
    SkinUI::GetSkinStore().rightToLeft = BuildVariant::instance().rightToLeft();
    SkinUI::SetResourcePath(SkinUI::GetInstancePath() + L"skin");
    SkinUI::LoadSkinPackageInBackground(config::kSkinResourceId, config::kLanguageTable,
                                        {L"root_back.png", L"game_bg.jpg"}, SkinUI::PrimaryScreenDpi());

    QmDownloaderModel::instance().init(commandLine);
    app::timeline(L"model init");
    writeLog("wWinMain", __LINE__,
             L"downloader start. version is : %s *******************************************************",
             config::kInstallerVersion);

    writeLog("wWinMain", __LINE__, L"skinuiInit2 end");

    bool comStarted = false;
    {
        QmDownloaderImpl application;
        // The message loop serves the main window; without one there is
        // nothing to wait for.
        if (application.entrance() && application.hasMainFrame()) {
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        comStarted = application.comStarted();
    }

    ZvReporter::instance().shutdown();
    QmDownloaderModel::instance();  // so the teardown's last step always runs
    QmDownloaderModel::teardown();
    utility::flushLog();
    if (comStarted) CoUninitialize();
    return 0;
}
