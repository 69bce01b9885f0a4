#include "installer/QmDownloaderImpl.h"

#include <objbase.h>

#include "app/QmDownloaderModel.h"
#include "app/timeline.h"
#include "config/build_constants.h"
#include "ui/MessageBox.h"
#include "ui/QmDownloaderMainFrame.h"
#include "ui/language_text.h"
#include "ui/main_window_close.h"
#include "utility/log.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

namespace {

// The machine identifier and the reporter wait until the thread is idle
// after the window's first frame: Wine puts a shown window on the screen only
// when its thread next waits for messages. A thread timer's procedure runs
// from whichever message loop is running then, a box's included.
void CALLBACK startReporterWhenIdle(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    // Not for a model the closed window has already torn down.
    if (QmDownloaderModel::exists()) QmDownloaderModel::instance().startReporter();
}

}  // namespace

bool QmDownloaderImpl::entrance() {
    QmDownloaderModel& model = QmDownloaderModel::instance();
    if (model.popupExistPwnd()) {
        writeLog("QmDownloaderImpl::entrance", __LINE__, L"It's exist");
        return false;
    }
    writeLog("QmDownloaderImpl::entrance", __LINE__, L"player path is %s",
             utility::ufile::getExeDir().c_str());
    showMainFrame();
    if (mainWindow_) {
        model.startConfiguration();
        if (!::SetTimer(nullptr, 0, 0, &startReporterWhenIdle)) model.startReporter();
    }
    ipc_.create(config::kInstanceName, this);
    model.trackUiEvent(L"download_run", model.getOpenid());
    return true;
}

void QmDownloaderImpl::showMainFrame() {
    writeLog("QmDownloaderImpl::showMainFrame", __LINE__, L"player, create main window...");
    const bool firstShow = !mainWindow_;
    if (firstShow) {
        auto* frame = new QmDownloaderMainFrame();
        if (!frame->Open()) return;  // a failed window has deleted its object
        mainWindow_ = frame->GetHWND();
        app::timeline(L"window created");
    }
    // Looked up by its handle: the object deletes itself with its window, and
    // a wake from a second copy may arrive after that, while the process ends.
    auto* frame = dynamic_cast<QmDownloaderMainFrame*>(SkinUI::CWindowWnd::FromHandle(mainWindow_));
    if (!frame) {
        writeLog("QmDownloaderImpl::showMainFrame", __LINE__, L"main window is gone");
        return;
    }
    HWND hwnd = mainWindow_;
    if (firstShow) {
        // The first frame goes out before the rest of the window's start:
        // shown without activation it is pushed at once; activating it
        // (focus, the input method, the window manager, about 8 ms under
        // Wine), its icons (5-7 ms at 200 %) and COM (6-9 ms) follow. All
        // come before the message loop runs, so the taskbar asking for the
        // icons and a screen reader asking for the window find them.
        // COM on this thread serves only what the user sets off: the folder
        // dialog, screen readers, opening a link.
        frame->ShowWindow(true, false);
        frame->SetIcon(config::kMainIconId);
        comStarted_ = SUCCEEDED(::CoInitialize(nullptr));
        if (!comStarted_) {
            ::MessageBoxW(nullptr, L"error", L"error1", MB_OK);
            ::PostMessageW(hwnd, WM_CLOSE, ownCloseMarker(), 0);
            return;
        }
    }
    frame->ShowWindow(true, true);
    app::timeline(L"window shown");
    // The first frame is up: whatever it did not take is not needed.
    SkinUI::DropPrefetchedImages();
    ::BringWindowToTop(hwnd);
    utility::usystem::bringToFront(hwnd);
    if (!utility::usystem::isVistaOrLater()) {
        msg::showMessageBox1(hwnd, msg::makeOkButton([hwnd] { ::PostMessageW(hwnd, WM_CLOSE, ownCloseMarker(), 0); }),
                             ui::languageText(L"MSGBox_noice"),
                             ui::languageText(L"os_unsupported") + L"\r\n" + ui::languageText(L"os_unsupported_hint"));
    }
}

LRESULT QmDownloaderImpl::onHandleWindowIPC(UINT message, WPARAM, LPARAM) {
    writeLog("QmDownloaderImpl::onHandleWindowIPC", __LINE__, L"onHandleWindowIPC, msg = %d",
             static_cast<int>(message));
    if (message == config::WM_IPC_ACTIVATE) showMainFrame();
    return 0;
}
