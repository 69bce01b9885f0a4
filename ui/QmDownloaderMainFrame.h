#pragma once
// The installer's main window: install folder and licence on page 0, then
// progress, the game-package step, the finished page or a failure page of
// the tab "maintab". The model decides; the window shows and asks.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/game_package_install.h"
#include "toolkit/window/WindowBase.h"
#include "ui/main_window_close.h"
#include "utility/dispatcher.h"

// Pages of "maintab".
enum MainPage {
    kPageInstall = 0,
    kPageLicence = 1,
    kPageProgress = 2,
    kPageGamePackage = 3,
    kPageFinished = 4,
    kPageOlderSystem = 5,
    kPageDownloadFailed = 6,
    kPageInstallFailed = 7,
};

// Timer of the game-package install bar, and the messages an external
// download tool may post to the window.
constexpr UINT_PTR APK_INSTALL_TIMER_ID = 800;
constexpr UINT WM_CURL_PROGRESS = 91112;
constexpr UINT WM_CURL_ERROR = 91113;
constexpr UINT WM_CURL_DONE = 91114;
// lParam tag of those messages for the background picture.
constexpr LPARAM kCurlPictureTag = 66;

class QmDownloaderMainFrame : public SkinUI::WindowImplBase, private app::GamePackageProgress {
public:
    QmDownloaderMainFrame();

    // Creates the window as the start-up does (styles by system version,
    // icon 108, centred); null-safe to call once. The object deletes itself
    // when its window is gone.
    bool Open();

    SKINUI_DECLARE_MESSAGE_MAP()

    void switchPage(MainPage page, bool withLogo);
    void setCustomInstallMode(bool custom);
    void refreshInstallPage();
    bool validateBeforeInstall();
    void setInstallFolder(const std::wstring& path);
    void changePathClac(bool advise, const std::wstring& path);
    void browseForFolder();
    void showDownloadProgress(int percent, std::uint64_t downloaded, std::uint64_t total);
    // The download waits to go on after its connection broke: the page says
    // so until more bytes than it showed arrive.
    void showReconnecting();
    void showNextTip();

    // Where addresses are opened; the system's browser unless a test says otherwise.
    static std::function<bool(const std::wstring& address)> openUrl;

    // Notifications.
    void onInstallBtnClicked(SkinUI::NotifyMsg& msg);
    void onCustomBtnClicked(SkinUI::NotifyMsg& msg);
    void onBackBtnClicked(SkinUI::NotifyMsg& msg);
    void onPathKillFocus(SkinUI::NotifyMsg& msg);
    void onBrowseBtnClicked(SkinUI::NotifyMsg& msg);
    void onLicenceLinkClicked(SkinUI::NotifyMsg& msg);
    void onSupportChatClicked(SkinUI::NotifyMsg& msg);
    void onCloseBtnClicked(SkinUI::NotifyMsg& msg);
    void onHomepageBtnClicked(SkinUI::NotifyMsg& msg);
    void onStartBtnClicked(SkinUI::NotifyMsg& msg);
    void onRestartBtnClicked(SkinUI::NotifyMsg& msg);
    void onConfirmLicenceClicked(SkinUI::NotifyMsg& msg);
    void onDownloadByBrowserClicked(SkinUI::NotifyMsg& msg);
    void onLicenceOptionChanged(SkinUI::NotifyMsg& msg);
    void onRetryBtnClicked(SkinUI::NotifyMsg& msg);

protected:
    ~QmDownloaderMainFrame() override;
    const wchar_t* WindowClassName() const override { return L"updateMainframe"; }
    UINT ClassStyle() const override { return CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;
    void InitWindow() override;
    std::wstring SkinFolder() override { return L""; }
    std::wstring SkinFile() override;
    LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    // Escape asks like the close button: never past the exit box.
    bool OnDefaultKey(WPARAM key) override;

private:
    // The model's events (all on the main thread).
    void onInstallStarted();
    void onDownloadFailed();
    void onInstallFinished(bool success);
    void onBackgroundPicture(const std::wstring& path);

    // Messages of the external download tool. Progress returns false for
    // what is no installer progress (the picture, no size).
    void onToolDownloadError();
    bool onToolDownloadProgress(std::int32_t downloaded, std::int32_t total);
    void onToolDownloadDone(std::int32_t tag);
    // The installer download runs and no result of it has been taken yet.
    bool downloadPending() const;
    void loadLanguageBundle();
    void closeRequest();
    void setLogos(bool withLogo);
    void startInstallProgress();
    static std::wstring downloadStatusText(int percent);
    void launchAndQuit(const std::function<void()>& launch);
    // The game-package step's progress.
    void packageDownloadProgress(int started, int count, std::uint64_t downloaded, std::uint64_t total) override;
    void packageFallbackProgress(int percent) override;
    void packagesInstalling() override;
    void emulatorStarted() override;
    void apkInstallStep();

    // Looks a control up by name on every use: layouts may lack some.
    SkinUI::CControlUI* control(const wchar_t* name) const;
    void setText(const wchar_t* name, const std::wstring& text);
    void setVisible(const wchar_t* name, bool visible);
    void setBar(const wchar_t* name, int value);

    utility::TaskTimer installProgressTimer_;
    utility::TaskTimer tipTimer_;
    int creepStep_ = 0;
    bool installEnded_ = false;
    bool failurePageShown_ = false;
    bool firstPaintSeen_ = false;
    // The most bytes the download page has shown: what it shows never falls
    // back, and a page that says it reconnects keeps saying so until more
    // than these arrive.
    std::uint64_t shownBytes_ = 0;
    bool reconnecting_ = false;
    app::GamePackageInstall gamePackageInstall_{*this};
    UINT_PTR apkInstallTimerId_ = 0;
    std::wstring currentGameName_;
};
