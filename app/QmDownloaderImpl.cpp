/*
 * Application entry point: entrance stops when the model reports another running copy; otherwise
 * it shows the main frame, opens the IPC listener under the instance name so a later copy can
 * raise this one, and records the run event.
 */
#include "app/QmDownloaderImpl.h"

#include "app/QmDownloaderModel.h"
#include "app/app_constants.h"
#include "utility/log.h"
#include "utility/ufile.h"

bool QmDownloaderImpl::entrance() {
    QmDownloaderModel& model = QmDownloaderModel::instance();
    // popupExistPwnd has already posted the activate message to the running copy.
    if (model.popupExistPwnd()) {
        writeLog("QmDownloaderImpl::entrance", __LINE__, L"It's exist");
        return false;
    }
    writeLog("QmDownloaderImpl::entrance", __LINE__, L"player path is %s",
             utility::ufile::getExeDir().c_str());
    showMainFrame();
    ipc_.create(app::kInstanceName, this);
    model.trackUiEvent(L"download_run", model.getOpenid());
    return true;
}

void QmDownloaderImpl::showMainFrame() {
    writeLog("QmDownloaderImpl::showMainFrame", __LINE__, L"player, create main window...");
}

LRESULT QmDownloaderImpl::onHandleWindowIPC(UINT message, WPARAM, LPARAM) {
    writeLog("QmDownloaderImpl::onHandleWindowIPC", __LINE__, L"onHandleWindowIPC, msg = %d",
             static_cast<int>(message));
    // Only the activate message acts; every other message is logged and answered with 0.
    if (message == app::WM_IPC_ACTIVATE) showMainFrame();
    return 0;
}
