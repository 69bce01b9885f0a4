#include "ui/DownloaderBox.h"

#include "app/QmDownloaderModel.h"
#include "telemetry/ZvReporter.h"
#include "ui/main_window_close.h"
#include "utility/log.h"
#include "utility/text.h"

namespace {

DownloaderBox* currentBox = nullptr;

}  // namespace

std::wstring cancelReason(InstallState state) {
    switch (state) {
    case InstallState::Downloading: return L"downloading";
    case InstallState::Finished: return L"installed";
    default: return L"normal";
    }
}

SKINUI_BEGIN_MESSAGE_MAP(DownloaderBox, SkinUI::WindowImplBase)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"btnLeft", &DownloaderBox::onConfirmBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"btnRight", &DownloaderBox::onDeclineBtnClicked)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"btnSure", &DownloaderBox::onDeclineBtnClicked)
SKINUI_END_MESSAGE_MAP()

DownloaderBox* DownloaderBox::current() { return currentBox; }

void DownloaderBox::showExitBox(HWND mainWindow, InstallState state) {
    if (currentBox) {
        currentBox->Close(1);
        currentBox = nullptr;
    }
    auto* box = new DownloaderBox();
    currentBox = box;
    box->onClose_ = [box] {
        // A box replaced by a newer one leaves the main window to that one.
        if (currentBox == box) currentBox = nullptr;
        else if (currentBox) return;
        box->raiseMainWindow();
    };
    if (!box->Create(mainWindow, L"", 0, 0)) {
        writeLog("DownloaderBox::showExitBox", __LINE__, L"exit box not created");
        if (currentBox == box) currentBox = nullptr;
        // A window destroyed during its creation has deleted its object already.
        if (!box->finalMessageSeen_) delete box;
        return;
    }
    box->state_ = state;
    QmDownloaderModel& model = QmDownloaderModel::instance();
    SkinUI::CUIManager& manager = box->GetManager();
    // The edition's language: the layout's own texts are Chinese.
    if (SkinUI::CControlUI* title = manager.FindControl(L"titlelabel")) title->SetText(model.getText(L"MSGBox_noice"));
    if (SkinUI::CControlUI* text = manager.FindControl(L"descriptlabel")) text->SetText(model.getText(L"MsgBox_exit"));
    if (SkinUI::CControlUI* button = manager.FindControl(L"btnLeft")) button->SetText(model.getText(L"Yes"));
    if (SkinUI::CControlUI* button = manager.FindControl(L"btnRight")) button->SetText(model.getText(L"No"));
    if (SkinUI::CControlUI* button = manager.FindControl(L"btnSure")) button->SetText(model.getText(L"Yes"));
    box->mainWindow_ = mainWindow;
    // Held before the box is shown, so the main window is never active and
    // usable with the box already up.
    box->mainHold_.Hold(mainWindow);
    box->CenterWindow(false);
    box->ShowWindow(true, true);
}

void DownloaderBox::raiseMainWindow() const {
    if (!mainWindow_ || confirmed_) return;
    ::BringWindowToTop(mainWindow_);
    ::ShowWindow(mainWindow_, SW_SHOW);
}

LRESULT DownloaderBox::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
    mainHold_.Release();
    handled = FALSE;
    return 0;
}

void DownloaderBox::onConfirmBtnClicked(SkinUI::NotifyMsg&) {
    writeLog("DownloaderBox::onConfirmBtnClicked", __LINE__, L"start closing");
    confirmed_ = true;  // the main window is closing: never shown again
    if (mainWindow_) ::ShowWindow(mainWindow_, SW_HIDE);
    ShowWindow(false);
    ZvReporter::instance().report(L"user_cancel", telemetry::stringProperty("cancel_reason", cancelReason(state_)));
    ZvReporter::instance().flush();
    writeLog("DownloaderBox::onConfirmBtnClicked", __LINE__, L"start closing google report start");
    QmDownloaderModel& model = QmDownloaderModel::instance();
    model.trackUiEventNow(L"userCancel", model.getOpenid() + L"_" + utility::text::decimal(static_cast<int>(state_)));
    writeLog("DownloaderBox::onConfirmBtnClicked", __LINE__, L"start closing google report end");
    Close(1);
    if (mainWindow_) ::PostMessageW(mainWindow_, WM_CLOSE, ownCloseMarker(), 0);
}

// The box's final message gives the main window back.
void DownloaderBox::onDeclineBtnClicked(SkinUI::NotifyMsg&) { Close(1); }

void DownloaderBox::OnFinalMessage(HWND hwnd) {
    finalMessageSeen_ = true;
    mainHold_.Release();  // destroyed without a WM_CLOSE
    WindowImplBase::OnFinalMessage(hwnd);
    if (onClose_) onClose_();
    delete this;
}
