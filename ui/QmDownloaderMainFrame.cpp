/*
 * Runs the installer's main window: a tab layout of pages (install options, progress, download
 * failed, install failed, finished, game packages) driven by clicks routed through the message map
 * and by callbacks that InitWindow hands to the QmDownloaderModel singleton. An install click
 * validates the folder, switches to the progress page and asks the model to download. Progress
 * then arrives either from the model's callbacks or as WM_CURL_* messages from an external tool,
 * both funnelled into showDownloadProgress. The flags failurePageShown_, installEnded_,
 * reconnecting_ and shownBytes_ are shared by these paths: they drop late or repeated events and
 * decide how a close request ends. Closing always goes through closeRequest, which either shows a
 * box or reports and sends its own marked WM_CLOSE that HandleMessage lets through.
 */
#include "ui/QmDownloaderMainFrame.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "app/BuildVariant.h"
#include "app/QmDownloaderModel.h"
#include "app/game_package.h"
#include "app/timeline.h"
#include "config/build_constants.h"
#include "config/outside_components.h"
#include "telemetry/ZvReporter.h"
#include "toolkit/controls/Button.h"
#include "toolkit/draw/ImageString.h"
#include "toolkit/draw/Language.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/Progress.h"
#include "toolkit/draw/SkinStore.h"
#include "ui/DownloaderBox.h"
#include "ui/MessageBox.h"
#include "ui/install_path.h"
#include "ui/language_text.h"
#include "ui/progress_text.h"
#include "utility/disk.h"
#include "utility/log.h"
#include "utility/text.h"
#include "utility/usystem.h"

namespace {

// The default font face, and also the face of every numbered font added in InitWindow.
constexpr wchar_t kFontFace[] = L"微软雅黑";
// Install button label used whenever model().coverInstall is set; it overrides both language-file
// labels.
constexpr wchar_t kCoverInstall[] = L"覆盖安装";
// Period of the install-stage creep timer; each tick sets the bar from ui::creepTick.
constexpr UINT kInstallCreepMs = 1500;
// Tips rotate on this period once an install starts for the builds that show them.
constexpr UINT kTipMs = 5000;
// Period of the Win32 timer that animates the game-package install bar.
constexpr UINT kApkInstallStepMs = 500;

// Process-wide, as the tips and the install-stage bar go on across calls.
int tipIndex = 0;
// Not assigned in this file; it is handed to ui::apkInstallTick on every timer step.
int apkInstallStepValue = 0;

using ui::languageText;

// Every use of the model in this file goes through this accessor, so lambdas that outlive the call
// need not capture a model reference.
QmDownloaderModel& model() { return QmDownloaderModel::instance(); }

// Reads the openid at the moment of the call; the box lambdas below copy the openid when the box
// opens, so their events keep that earlier value.
void track(const wchar_t* action) { model().trackUiEvent(action, model().getOpenid()); }

// Both support buttons open this address, built on outside::kSupportChatBase.
std::wstring supportChatUrl() {
    return std::wstring(outside::kSupportChatBase) + L"/V7XjWRDy?_type=wpa&qidian=true";
}

}  // namespace

// Every link handler calls through this static std::function, so replacing it redirects all of
// them; their calls ignore its bool result.
std::function<bool(const std::wstring& address)> QmDownloaderMainFrame::openUrl = utility::usystem::openUrl;

// Both support buttons share one handler, as do both retry buttons; the path edit reports on
// losing focus rather than on each keystroke.
SKINUI_BEGIN_MESSAGE_MAP(QmDownloaderMainFrame, SkinUI::WindowImplBase)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"installnowbtn", &QmDownloaderMainFrame::onInstallBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"userdefinitionBtn", &QmDownloaderMainFrame::onCustomBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"backBtn", &QmDownloaderMainFrame::onBackBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"killfocus", L"pathedit", &QmDownloaderMainFrame::onPathKillFocus)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"browsebtn", &QmDownloaderMainFrame::onBrowseBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"protocollinkbtn", &QmDownloaderMainFrame::onLicenceLinkClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"addQQGroupBtn", &QmDownloaderMainFrame::onSupportChatClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"connectUsBtn", &QmDownloaderMainFrame::onSupportChatClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"closebtn", &QmDownloaderMainFrame::onCloseBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"homepageBtn", &QmDownloaderMainFrame::onHomepageBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"tastenowbtn", &QmDownloaderMainFrame::onStartBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"restartPCBtn", &QmDownloaderMainFrame::onRestartBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"confirmprotocolbtn", &QmDownloaderMainFrame::onConfirmLicenceClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"downloadByBrowserBtn", &QmDownloaderMainFrame::onDownloadByBrowserClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"retryDownloadBtn", &QmDownloaderMainFrame::onRetryBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"retryInstallBtn", &QmDownloaderMainFrame::onRetryBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"selectchanged", L"acceptprotocolopt", &QmDownloaderMainFrame::onLicenceOptionChanged)
SKINUI_END_MESSAGE_MAP()

QmDownloaderMainFrame::QmDownloaderMainFrame() = default;
QmDownloaderMainFrame::~QmDownloaderMainFrame() = default;

// Vista or later loads mainframe.xml; older systems load mainframe_xp.xml, matching the extra
// frame styles Open adds there.
std::wstring QmDownloaderMainFrame::SkinFile() {
    return utility::usystem::isVistaOrLater() ? L"mainframe.xml" : L"mainframe_xp.xml";
}

// Creates the window but does not show it; on a failed Create it returns false before centring.
bool QmDownloaderMainFrame::Open() {
    DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // Before Vista the popup also gets a system menu and a sizing frame.
    if (!utility::usystem::isVistaOrLater()) style |= WS_SYSMENU | WS_THICKFRAME;
    if (!Create(nullptr, L"", style, 0)) return false;
    CenterWindow();
    return true;
}

// ---- controls ----

SkinUI::CControlUI* QmDownloaderMainFrame::control(const wchar_t* name) const { return manager_.FindControl(name); }

// Missing controls are skipped silently, so callers need not check whether a layout has the named
// control.
void QmDownloaderMainFrame::setText(const wchar_t* name, const std::wstring& text) {
    if (SkinUI::CControlUI* c = control(name)) c->SetText(text);
}

void QmDownloaderMainFrame::setVisible(const wchar_t* name, bool visible) {
    if (SkinUI::CControlUI* c = control(name)) c->SetVisible(visible);
}

// Acts only when the named control is a progress bar; anything else or nothing is ignored.
void QmDownloaderMainFrame::setBar(const wchar_t* name, int value) {
    if (auto* bar = dynamic_cast<SkinUI::CProgressUI*>(control(name))) bar->SetValue(value);
}

// ---- start ----

void QmDownloaderMainFrame::InitWindow() {
    manager_.SetDefaultFont(kFontFace, 12, false, false, false);
    // Adds font ids 0 to 6 with sizes 12 + 2 * id, so id 0 is 12 and id 6 is 24.
    for (int id = 0; id <= 6; ++id) manager_.AddFont(id, kFontFace, 12 + 2 * id, false, false, false, false);
    // The bundle is loaded before the caption and labels below read their texts through
    // languageText.
    loadLanguageBundle();
    ::SetWindowTextW(hwnd_, languageText(L"window_caption").c_str());
    if (auto* homepage = dynamic_cast<SkinUI::CLabelUI*>(control(L"homepageBtn"))) {
        homepage->SetTextColor(0xFFFFFFFF);
        homepage->SetText(BuildVariant::instance().homepageUrl());
    }
    // The licence link text is wrapped in underline markup for the skin's rich text.
    setText(L"protocollinkbtn", L"<u>" + languageText(L"protocol_accept_btn") + L"</u>");
    refreshInstallPage();
    // Sets the edit again after refreshInstallPage, which already syncs it when the text differs.
    setText(L"pathedit", model().getInstallPath());
    setText(L"titlename", languageText(L"titlename"));
    setText(L"confirmprotocolbtn", languageText(L"accept_protocol"));
    setText(L"protocoledit", ui::licenceText());

    QmDownloaderModel& m = model();
    // These callbacks capture this; they are installed only after every control has its text.
    m.onDownloadProgress = [this](int percent, std::uint64_t downloaded, std::uint64_t total) {
        showDownloadProgress(percent, downloaded, total);
    };
    m.onInstallStarted = [this] { onInstallStarted(); };
    m.onDownloadFailed = [this] { onDownloadFailed(); };
    m.onDownloadReconnecting = [this] { showReconnecting(); };
    m.onInstallFinished = [this](bool success) { onInstallFinished(success); };
    m.onBackgroundPicture = [this](const std::wstring& path) { onBackgroundPicture(path); };
    setLogos(true);
}

// Makes up to three attempts, yielding with Sleep(0) before each retry. An attempt fails when the
// resource cannot be loaded (logged with GetLastError) or when the model rejects the text; after
// the third failure it returns with no bundle and no message.
void QmDownloaderMainFrame::loadLanguageBundle() {
    const std::wstring file = BuildVariant::instance().languageFileName();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) ::Sleep(0);
        writeLog("QmDownloaderMainFrame::InitWindow", __LINE__, L"load language %s", file.c_str());
        DWORD size = 0;
        std::unique_ptr<BYTE[]> bytes = SkinUI::LoadResourceFile(file.c_str(), size);
        if (!bytes) {
            writeLog("QmDownloaderMainFrame::InitWindow", __LINE__, L"get resource error. %d",
                     static_cast<int>(::GetLastError()));
            continue;
        }
        // The resource is taken as size bytes of UTF-8 and widened before the model parses it.
        std::string_view utf8(reinterpret_cast<const char*>(bytes.get()), size);
        if (model().loadLanguage(utility::text::fromUtf8(utf8))) return;
    }
}

// With withLogo set exactly one logo shows: logoControl9 on Zavenor9 builds, logoControl on every
// other build; with it cleared both hide.
void QmDownloaderMainFrame::setLogos(bool withLogo) {
    const bool edition9 = BuildVariant::instance().buildType == BuildType::Zavenor9;
    setVisible(L"logoControl9", withLogo && edition9);
    setVisible(L"logoControl", withLogo && !edition9);
}

// ---- page 0 ----

void QmDownloaderMainFrame::switchPage(MainPage page, bool withLogo) {
    // Custom mode is recomputed from the button's visibility: a hidden userdefinitionBtn means
    // custom mode was on, so a page switch keeps it; with no such control custom mode goes off.
    if (auto* tab = dynamic_cast<SkinUI::CTabLayoutUI*>(control(L"maintab"))) tab->SelectItem(page);
    SkinUI::CControlUI* custom = control(L"userdefinitionBtn");
    setCustomInstallMode(custom ? !custom->IsVisible() : false);
    setLogos(withLogo);
}

// Label priority: the cover-install text whenever coverInstall is set, else the install-now text
// in custom mode, else the fast-install text.
void QmDownloaderMainFrame::setCustomInstallMode(bool custom) {
    setVisible(L"userdefinitionsui", custom);
    setVisible(L"userdefinitionBtn", !custom);
    setVisible(L"backBtn", custom);
    setText(L"installnowbtn", model().coverInstall ? kCoverInstall
                              : custom             ? languageText(L"Button_install_now")
                                                   : languageText(L"Button_install_fast"));
}

// The label set first is overwritten by setCustomInstallMode at the end; it only matters if that
// call finds no controls to change.
void QmDownloaderMainFrame::refreshInstallPage() {
    QmDownloaderModel& m = model();
    setText(L"installnowbtn", m.coverInstall ? kCoverInstall : languageText(L"Button_install_fast"));
    const bool valid = helper::disk::isValidPath(m.getInstallPath());
    SkinUI::CControlUI* edit = control(L"pathedit");
    // The edit is rewritten only when it differs, so a refresh while the user is typing a matching
    // value does not reset it.
    if (edit && edit->GetText() != m.getInstallPath()) edit->SetText(m.getInstallPath());
    // The error notice follows the model's current path, shown only when helper::disk::isValidPath
    // rejects it.
    setVisible(L"errorpathnoticeui", !valid);
    SkinUI::CControlUI* custom = control(L"userdefinitionBtn");
    setCustomInstallMode(custom ? !custom->IsVisible() : false);
}

// Checks in a fixed order and reports only the first problem: licence not accepted (only when the
// option control exists), invalid path, then less than 1024 MB free. An unaccepted licence on a
// full disk shows just the licence message.
bool QmDownloaderMainFrame::validateBeforeInstall() {
    const std::wstring folder = model().getInstallPath();
    const wchar_t* problem = nullptr;
    auto* licence = dynamic_cast<SkinUI::COptionUI*>(control(L"acceptprotocolopt"));
    if (licence && !licence->IsSelected()) problem = L"MsgBox_accept_protocol";
    else if (!helper::disk::isValidPath(folder)) problem = L"MsgBox_error_path";
    else if (helper::disk::getFreeSpaceMB(folder) < 1024) problem = L"MsgBox_disk_notEnough";
    if (!problem) return true;
    msg::showMessageBox1(hwnd_, msg::makeOkButton({}), languageText(L"MsgBox_error"), languageText(problem));
    return false;
}

void QmDownloaderMainFrame::onInstallBtnClicked(SkinUI::NotifyMsg&) {
    app::timeline(L"click");
    // Nothing changes page or starts downloading until validation passes.
    if (!validateBeforeInstall()) return;
    switchPage(kPageProgress, true);
    auto* cache = dynamic_cast<SkinUI::COptionUI*>(control(L"cacheDataOpt"));
    // With no cache option in the layout the player cache is kept.
    const bool keep = cache ? cache->IsSelected() : true;
    writeLog("QmDownloaderMainFrame::onInstallBtnClicked", __LINE__, L"downoad player cache %d", keep ? 1 : 0);
    model().startDownloadPlayerEx(hwnd_, keep);
    track(L"download_installBtnClick");
    const BuildType type = BuildVariant::instance().buildType;
    // Only these three build types show rotating tips: the timer fires every kTipMs and the first
    // tip is shown at once rather than after the first interval.
    if (type == BuildType::Zavenor9 || type == BuildType::Zavenor5 || type == BuildType::Zavenor5x64) {
        tipTimer_.start(kTipMs, utility::makeRunable([this] { showNextTip(); }));
        showNextTip();
    }
}

void QmDownloaderMainFrame::showNextTip() {
    // A null tip leaves the label showing its previous text.
    if (const wchar_t* tip = ui::nextInstallTip(BuildVariant::instance().buildType, tipIndex)) {
        setText(L"tipInstallLabel", tip);
    }
}

void QmDownloaderMainFrame::onCustomBtnClicked(SkinUI::NotifyMsg&) { setCustomInstallMode(true); }
void QmDownloaderMainFrame::onBackBtnClicked(SkinUI::NotifyMsg&) { setCustomInstallMode(false); }
void QmDownloaderMainFrame::onLicenceOptionChanged(SkinUI::NotifyMsg&) { refreshInstallPage(); }
void QmDownloaderMainFrame::onConfirmLicenceClicked(SkinUI::NotifyMsg&) { switchPage(kPageInstall, true); }

void QmDownloaderMainFrame::onPathKillFocus(SkinUI::NotifyMsg& msg) {
    // A notification with no sender passes an empty path.
    changePathClac(true, msg.pSender ? msg.pSender->GetText() : std::wstring());
}

// ---- the install folder and its advice ----

void QmDownloaderMainFrame::setInstallFolder(const std::wstring& path) {
    QmDownloaderModel& m = model();
    // Compared before adjustment, so a path equal to the model's current one changes nothing.
    if (path == m.getInstallPath()) return;
    // The stored folder is the adjusted one, with the build's install subfolder applied by
    // ui::adjustInstallFolder.
    std::wstring folder = ui::adjustInstallFolder(path, BuildVariant::instance().installSubFolder());
    m.setInstallPath(folder);
    setText(L"pathedit", folder);
    refreshInstallPage();
}

// Applies the new path first, then asks ui::choosePathAdvice whether to suggest another folder.
// The advice uses the raw path, not the adjusted folder, and its first two characters as the
// drive: "D:\Games" gives "D:".
void QmDownloaderMainFrame::changePathClac(bool advise, const std::wstring& path) {
    QmDownloaderModel& m = model();
    if (path == m.getInstallPath()) return;
    // Kept for the free-space case, which offers it back when there is no recommended path.
    const std::wstring previous = m.getInstallPath();
    setInstallFolder(path);
    const std::wstring drive = path.substr(0, 2);
    ui::PathAdvice advice =
        ui::choosePathAdvice(advise, path, m.recommendedPath, m.recommendedIsSSD, helper::disk::isSSD(drive),
                             helper::disk::getUsableFreeSpaceMB(path));
    // Owner and openid are copied now because the box's button actions run later on a click.
    HWND owner = hwnd_;
    const std::wstring openid = m.getOpenid();
    switch (advice) {
    case ui::PathAdvice::SameDrive:
        writeLog("QmDownloaderMainFrame::changePathClac", __LINE__, L"same best path");
        return;
    case ui::PathAdvice::Ssd: {
        // Re-runs changePathClac with advise off; it returns at once if the model already holds
        // exactly this path. Also passed as the close action, so closing the box counts as
        // declining.
        auto noThanks = [this, path, openid] {
            changePathClac(false, path);
            model().trackUiEvent(L"download_ssd_notSelect", openid);
        };
        const std::wstring recommended = m.recommendedPath;
        // Captures the recommended path as it was when the box opened.
        auto ok = [this, recommended, openid] {
            setInstallFolder(recommended);
            model().trackUiEvent(L"download_ssd_selected", openid);
        };
        // OK is the left, secondary button and no-thanks the right, primary one; the empty icon
        // gives the layout without an icon. Empty paths pass L'\0' as the drive letter.
        msg::showMessageBox2Ex(owner, msg::makeButton(languageText(L"ok"), ok, msg::kSecondary),
                               msg::makeButton(languageText(L"no_thanks"), noThanks, msg::kPrimary), noThanks, L"",
                               languageText(L"advice_title"),
                               ui::ssdAdviceText(languageText(L"advice_ssd"), path.empty() ? L'\0' : path[0],
                                                 recommended.empty() ? L'\0' : recommended[0]));
        track(L"download_ssd_tip");
        return;
    }
    case ui::PathAdvice::FreeSpace: {
        writeLog("QmDownloaderMainFrame::changePathClac", __LINE__, L"left 17G");
        // With no recommendation the user is offered the folder that was set before this change.
        const std::wstring alternative = m.recommendedPath.empty() ? previous : m.recommendedPath;
        // Declining only records the event; the newly chosen folder stays.
        auto noThanks = [openid] { model().trackUiEvent(L"download_sdNotEnough_not", openid); };
        auto ok = [this, alternative, openid] {
            setInstallFolder(alternative);
            model().trackUiEvent(L"download_sdNotEnough_ok", openid);
        };
        msg::showMessageBox2Ex(owner, msg::makeButton(languageText(L"ok"), ok, msg::kSecondary),
                               msg::makeButton(languageText(L"no_thanks"), noThanks, msg::kPrimary), noThanks, L"",
                               languageText(L"advice_title"),
                               ui::freeSpaceAdviceText(languageText(L"advice_space"),
                                                       alternative.empty() ? L'\0' : alternative[0]));
        track(L"download_sdNotEnough_tip");
        return;
    }
    case ui::PathAdvice::None:
        return;
    }
}

// Goes straight to the folder picker unless an installed path is known and equals the current one;
// then a warning box asks first, and only its sure button opens the picker.
void QmDownloaderMainFrame::onBrowseBtnClicked(SkinUI::NotifyMsg&) {
    QmDownloaderModel& m = model();
    if (m.installedPath.empty() || m.installedPath != m.getInstallPath()) {
        browseForFolder();
        return;
    }
    const std::wstring openid = m.getOpenid();
    msg::showMessageBox2(hwnd_,
                         msg::makeButton(languageText(L"sure"),
                                         [this, openid] {
                                             browseForFolder();
                                             model().trackUiEvent(L"download_cover_sure", openid);
                                         },
                                         msg::kPrimary),
                         msg::makeButton(
                             languageText(L"cancel"),
                             [openid] { model().trackUiEvent(L"download_cover_cancel", openid); }, msg::kSecondary),
                         L"", languageText(L"MSGBox_noice"), languageText(L"change_path_warning"));
    track(L"download_cover_tip");
}

namespace {

int CALLBACK browseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
    // Open on drive C:.
    if (msg == BFFM_INITIALIZED) ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

// The MAX_PATH buffer receives the display name and then the full path. The start string is a
// local array; the dialog is modal inside this call, so it outlives the callback's use.
void QmDownloaderMainFrame::browseForFolder() {
    wchar_t path[MAX_PATH] = {};
    wchar_t start[] = L"C:";
    const std::wstring title = languageText(L"Label_choice_path");
    BROWSEINFOW info{};
    info.hwndOwner = hwnd_;
    info.pszDisplayName = path;
    info.lpszTitle = title.c_str();
    // Only file-system folders can be picked; an edit box and the newer dialog style are enabled.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    info.lpfn = browseCallback;
    info.lParam = reinterpret_cast<LPARAM>(start);
    PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&info);
    // Cancelling the dialog returns a null item and nothing changes.
    if (!item) return;
    const bool picked = ::SHGetPathFromIDListW(item, path) != FALSE;
    ::CoTaskMemFree(item);
    // A picked folder goes through the same advice path as a typed one.
    if (picked) changePathClac(true, path);
}

// ---- links ----

void QmDownloaderMainFrame::onLicenceLinkClicked(SkinUI::NotifyMsg&) {
    openUrl(BuildVariant::instance().licenceUrl());
}

void QmDownloaderMainFrame::onSupportChatClicked(SkinUI::NotifyMsg&) { openUrl(supportChatUrl()); }

void QmDownloaderMainFrame::onHomepageBtnClicked(SkinUI::NotifyMsg&) {
    openUrl(BuildVariant::instance().homepageUrl());
    // This event is tagged with a fixed page name rather than the openid.
    model().trackUiEvent(L"Download_googleDriver", L"downloadingPage");
}

void QmDownloaderMainFrame::onDownloadByBrowserClicked(SkinUI::NotifyMsg&) {
    track(L"downloadbybrowser");
    openUrl(model().getBrowserDownloadUrl());
}

void QmDownloaderMainFrame::onRestartBtnClicked(SkinUI::NotifyMsg&) { utility::usystem::restartSystem(); }

// ---- closing ----

void QmDownloaderMainFrame::onCloseBtnClicked(SkinUI::NotifyMsg&) { closeRequest(); }

// Escape behaves like the close button; any other key returns false so default handling continues.
bool QmDownloaderMainFrame::OnDefaultKey(WPARAM key) {
    if (key != VK_ESCAPE) return false;
    closeRequest();
    return true;
}

// Three outcomes: during an install a notice box and the window stays; before the install ended
// and with no failure page, the exit box chosen by the model's state; otherwise the window hides,
// the cancel is reported and the window closes with its own marker.
void QmDownloaderMainFrame::closeRequest() {
    QmDownloaderModel& m = model();
    if (m.installState == InstallState::Installing) {
        msg::showMessageBox1(hwnd_, msg::makeButton(languageText(L"ok"), {}, msg::kSecondary),
                             languageText(L"MSGBox_noice"), languageText(L"installing_no_close"));
        return;
    }
    if (!installEnded_ && !failurePageShown_) {
        DownloaderBox::showExitBox(hwnd_, m.installState);
        return;
    }
    ShowWindow(false);
    // After a failure the user leaves because of it: the reason says which.
    const std::wstring reason = m.installFailure.empty() ? L"installed" : m.installFailure;
    ZvReporter::instance().report(L"user_cancel", telemetry::stringProperty("cancel_reason", reason));
    // The marker lets HandleMessage pass this WM_CLOSE on instead of routing it back here.
    Close(ownCloseMarker());
}

// ---- the model's events ----

void QmDownloaderMainFrame::showDownloadProgress(int percent, std::uint64_t downloaded, std::uint64_t total) {
    // A total of 0: the server sent no length. The bytes received show, and
    // the bar follows the percent the model estimated.
    if (downloaded == 0) return;
    // Bytes already shown (a resumed download reports the whole file's
    // count; a server that sent the file again starts below it) change
    // nothing until the download passes them.
    if (downloaded <= shownBytes_ && (reconnecting_ || downloaded < shownBytes_)) return;
    // Example: 500 MB shown while reconnecting, a resumed report of 500 MB is dropped and the
    // reconnecting label stays; 501 MB passes, is shown and clears reconnecting. Without
    // reconnecting an equal count is shown again.
    shownBytes_ = downloaded;
    reconnecting_ = false;
    setText(L"downloadProgressLabel", ui::downloadSizeText(downloaded, total));
    // A zero total passes -1 so the status text carries no percent.
    setText(L"loadingprogresslabel", downloadStatusText(total ? percent : -1));
    setBar(L"installprogressbar", ui::downloadBarValue(percent));
}

void QmDownloaderMainFrame::showReconnecting() {
    // Ignored unless the download is still pending; the flag keeps the label until bytes pass
    // shownBytes_.
    if (!downloadPending()) return;
    reconnecting_ = true;
    setText(L"loadingprogresslabel", languageText(L"Label_reconnecting"));
}

// Picks between the plain and the percent template; -1 selects no percent.
std::wstring QmDownloaderMainFrame::downloadStatusText(int percent) {
    return ui::downloadStatusText(languageText(L"downloading_files"), languageText(L"downloading_files_percent"), percent);
}

void QmDownloaderMainFrame::startInstallProgress() {
    setText(L"loadingprogresslabel", languageText(L"Label_installing_waiting"));
    // The byte-count label hides for the install stage; onRetryBtnClicked shows it again.
    setVisible(L"downloadProgressLabel", false);
    installProgressTimer_.start(kInstallCreepMs,
                                utility::makeRunable([this] { setBar(L"installprogressbar", ui::creepTick(creepStep_)); }));
    // Each install stage starts its creep count from 0.
    creepStep_ = 0;
}

// True only while the model is downloading and no failure page is shown; late events from either
// download path are checked against it.
bool QmDownloaderMainFrame::downloadPending() const { return model().installState == InstallState::Downloading && !failurePageShown_; }

void QmDownloaderMainFrame::onInstallStarted() {
    // Only the download in progress may start the install, and only once.
    if (!downloadPending()) {
        writeLog("QmDownloaderMainFrame::onInstallStarted", __LINE__, L"late install start ignored");
        return;
    }
    startInstallProgress();
    // The install display is set up before the model starts the install.
    model().startInstall();
}

void QmDownloaderMainFrame::onDownloadFailed() {
    switchPage(kPageDownloadFailed, false);
    // With this flag set, closeRequest closes without the exit box and onRetryBtnClicked accepts a
    // retry.
    failurePageShown_ = true;
}

void QmDownloaderMainFrame::onRetryBtnClicked(SkinUI::NotifyMsg&) {
    if (!failurePageShown_) return;
    // Every per-attempt flag is cleared, and the byte count so a fresh download from zero is not
    // dropped: after 300 MB shown, a restart would otherwise stay hidden until it passed 300 MB.
    failurePageShown_ = installEnded_ = reconnecting_ = false;
    shownBytes_ = 0;
    switchPage(kPageProgress, true);
    setBar(L"installprogressbar", 0);
    setVisible(L"downloadProgressLabel", true);
    setText(L"downloadProgressLabel", L"");
    setText(L"loadingprogresslabel", downloadStatusText(-1));
    model().retryInstall();
}

void QmDownloaderMainFrame::onBackgroundPicture(const std::wstring& path) {
    if (SkinUI::CControlUI* picture = control(L"bgImageControl")) {
        SkinUI::DrawInfo previous;
        // The old background string is parsed to get its image name.
        previous.SetImageString(picture->GetBkImage());
        previous.Parse();
        picture->SetBkImage(path);
        // The artwork it replaces is a full-window image nothing else shows.
        if (!previous.name.empty() && previous.name != path) GetManager().RemoveImage(previous.name.c_str());
    }
    // These coordinates put logoControl outside the window.
    if (SkinUI::CControlUI* logo = control(L"logoControl")) logo->SetAttribute(L"pos", L"-1000,20,-1020,40");
}

// Runs the launch first, hides, records the click with trackUiEventNow instead of the usual
// tracking call, then ends the message loop.
void QmDownloaderMainFrame::launchAndQuit(const std::function<void()>& launch) {
    launch();
    ShowWindow(false);
    model().trackUiEventNow(L"runMainClicked", model().getOpenid());
    ::PostQuitMessage(0);
}

void QmDownloaderMainFrame::onInstallFinished(bool success) {
    // Both timers stop whatever the outcome, so no tip or creep tick lands on a later page.
    installProgressTimer_.stop();
    tipTimer_.stop();
    // A failed install starts nothing: no emulator, no game package.
    if (!success) {
        switchPage(kPageInstallFailed, false);
        failurePageShown_ = true;
        installEnded_ = true;
        return;
    }
    setBar(L"installprogressbar", 100);
    // Copied so the list handed to the package install below stays fixed.
    std::vector<GamePackageEntry> packages = model().gamePackages;
    // With no packages: a known package name launches the player with it and quits; otherwise the
    // finished page shows and installEnded_ lets the window close without the exit box.
    if (packages.empty()) {
        if (!model().packageName.empty()) {
            launchAndQuit([] { model().runPlayerWithPackage(); });
        } else {
            switchPage(kPageFinished, true);
            installEnded_ = true;
        }
        return;
    }
    const GamePackageEntry& first = packages.front();
    // Only the first entry decides: if it is not downloaded here the player runs with its
    // parameter and the installer quits.
    app::FirstEntryLaunch launch = app::firstEntryLaunch(first);
    if (!launch.downloadHere) {
        launchAndQuit([parameter = launch.parameter] { model().runPlayer(parameter); });
        return;
    }
    switchPage(kPageGamePackage, true);
    setText(L"apkinstallprogresslabel", languageText(L"progress_downloading_label") + L" " + first.gameName);
    // Kept for the package progress and installing labels.
    currentGameName_ = first.gameName;
    gamePackageInstall_.start(packages, model().getInstallPath());
}

void QmDownloaderMainFrame::onStartBtnClicked(SkinUI::NotifyMsg&) {
    launchAndQuit([] { model().runPlayerWithPackage(); });
}

// ---- game packages ----

void QmDownloaderMainFrame::packageDownloadProgress(int started, int count, std::uint64_t downloaded,
                                                    std::uint64_t total) {
    // The label shows the current game, how many downloads have started out of the count, and the
    // byte sizes.
    setText(L"apkinstallprogresslabel",
            ui::apkProgressText(languageText(L"progress_downloading_label2"), languageText(L"progress_colon"),
                                currentGameName_, started, count, downloaded, total));
    setBar(L"apkinstallprogressbar", ui::apkBarValue(ui::downloadPercent(downloaded, total)));
}

void QmDownloaderMainFrame::packageFallbackProgress(int percent) {
    // The bar never shows below 3: 1 shows as 3, 40 stays 40.
    setBar(L"apkinstallprogressbar", percent > 3 ? percent : 3);
}

void QmDownloaderMainFrame::packagesInstalling() {
    setText(L"apkinstallprogresslabel", languageText(L"Label_installingapp_waiting") + L" " + currentGameName_);
    // A raw window timer: its ticks arrive as WM_TIMER in HandleMessage, and the id is kept so
    // apkInstallStep and OnDestroy can kill it.
    apkInstallTimerId_ = ::SetTimer(hwnd_, APK_INSTALL_TIMER_ID, kApkInstallStepMs, nullptr);
}

void QmDownloaderMainFrame::emulatorStarted() {
    // Hides and quits without recording an event.
    ShowWindow(false);
    ::PostQuitMessage(0);
}

void QmDownloaderMainFrame::apkInstallStep() {
    bool finished = false;
    const int value = ui::apkInstallTick(apkInstallStepValue, finished);
    // The timer is killed once the tick reports finished, and the bar still gets that final value.
    if (finished && apkInstallTimerId_) {
        ::KillTimer(hwnd_, APK_INSTALL_TIMER_ID);
        apkInstallTimerId_ = 0;
    }
    setBar(L"apkinstallprogressbar", value);
}

// ---- the external download tool ----

void QmDownloaderMainFrame::onToolDownloadError() {
    writeLog("QmDownloaderMainFrame::onToolDownloadError", __LINE__, L"download error");
    // Late (the download ended, failed or the install runs): nothing to fall back from.
    if (downloadPending()) model().realDownloadPlayer(hwnd_);
}

bool QmDownloaderMainFrame::onToolDownloadProgress(std::int32_t downloaded, std::int32_t total) {
    const char* const function = "QmDownloaderMainFrame::onToolDownloadProgress";
    // Picture downloads report no progress; false makes HandleMessage return 0 without the base
    // handler.
    if (total == kCurlPictureTag) {
        writeLog(function, __LINE__, L"download pic");
        return false;
    }
    // Reports with either count at zero are dropped, which also keeps the division below from a
    // zero total.
    if (downloaded == 0 || total == 0) {
        writeLog(function, __LINE__, L"download no size");
        return false;
    }
    // Computed in double: 30000000 of 120000000 gives 25.
    const int percent = static_cast<int>(static_cast<double>(downloaded) / static_cast<double>(total) * 100);
    writeLog(function, __LINE__, L"download progress %d", percent);
    showDownloadProgress(percent, static_cast<std::uint64_t>(static_cast<std::int64_t>(downloaded)),
                         static_cast<std::uint64_t>(static_cast<std::int64_t>(total)));
    return true;
}

void QmDownloaderMainFrame::onToolDownloadDone(std::int32_t tag) {
    const char* const function = "QmDownloaderMainFrame::onToolDownloadDone";
    writeLog(function, __LINE__, L"download end");
    QmDownloaderModel& m = model();
    if (tag == kCurlPictureTag) {
        writeLog(function, __LINE__, L"download end 1");
        // The background path is the install path, the openid and "_bg.jpg" joined with no
        // separator added.
        onBackgroundPicture(m.getInstallPath() + m.getOpenid() + L"_bg.jpg");
    } else if (!downloadPending()) {
        writeLog(function, __LINE__, L"download end 2 late, ignored");
    } else {
        writeLog(function, __LINE__, L"download end 2");
        // Only when the model accepts the tool's download does the install display start, with the
        // bar at 63.
        if (m.installToolDownload()) {
            startInstallProgress();
            setBar(L"installprogressbar", 63);
        }
    }
}

// ---- messages ----

LRESULT QmDownloaderMainFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A WM_CLOSE without the marker goes through closeRequest and returns 0, so the window stays
    // unless closeRequest closes it itself.
    if (msg == WM_CLOSE && wParam != ownCloseMarker()) {
        // Alt+F4, the taskbar's Close (both through SC_CLOSE) and another
        // program's WM_CLOSE ask as the close button does.
        closeRequest();
        return 0;
    }
    // The tool's values are 32-bit numbers in either parameter.
    const auto w = static_cast<std::int32_t>(wParam);
    const auto l = static_cast<std::int32_t>(lParam);
    // The tool's messages are handled before the base handler; the APK timer tick passes on
    // afterwards as well.
    if (msg == WM_TIMER && wParam == APK_INSTALL_TIMER_ID) {
        apkInstallStep();
    } else if (msg == WM_CURL_ERROR) {
        onToolDownloadError();
    } else if (msg == WM_CURL_PROGRESS) {
        if (!onToolDownloadProgress(w, l)) return 0;
    } else if (msg == WM_CURL_DONE) {
        onToolDownloadDone(l);
    }
    const LRESULT result = WindowImplBase::HandleMessage(msg, wParam, lParam);
    // A layered window's first frame is pushed as it is shown, later ones on
    // its timer; others' frames reach the screen on WM_PAINT.
    const bool shown = msg == WM_WINDOWPOSCHANGED && GetManager().IsLayered() &&
                       (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW);
    const bool painted = msg == WM_PAINT || (msg == WM_TIMER && wParam == SkinUI::kLayeredTimerId);
    // The first-paint mark is recorded once, and only for a visible window or a layered window
    // being shown.
    if (!firstPaintSeen_ && (shown || (painted && ::IsWindowVisible(hwnd_)))) {
        firstPaintSeen_ = true;
        app::timeline(L"first paint");
    }
    return result;
}

LRESULT QmDownloaderMainFrame::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
    // The APK timer is killed here because window timers end with the window.
    if (apkInstallTimerId_) ::KillTimer(hwnd_, APK_INSTALL_TIMER_ID);
    apkInstallTimerId_ = 0;
    installProgressTimer_.stop();
    tipTimer_.stop();
    QmDownloaderModel::teardown();
    gamePackageInstall_.cancel();
    // Left unhandled so the base class also processes the destroy.
    handled = FALSE;
    return 0;
}

void QmDownloaderMainFrame::OnFinalMessage(HWND hwnd) {
    tipTimer_.stop();
    WindowImplBase::OnFinalMessage(hwnd);
    ::PostQuitMessage(0);
    // The game-package thread is not waited for (the process is ending); it
    // still uses this object, so the object stays until the process ends.
    if (gamePackageInstall_.isRunning()) return;
    delete this;
}
