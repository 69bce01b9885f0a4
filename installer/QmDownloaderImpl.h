#pragma once
// The application object: one running copy, the main window, and the IPC
// listener that lets a second copy raise it.
#include "utility/window_ipc.h"

class QmDownloaderImpl : public utility::IWindowIPCHandle {
public:
    // False when another copy is already running.
    bool entrance();
    void showMainFrame();
    LRESULT onHandleWindowIPC(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool hasMainFrame() const { return mainWindow_ != nullptr; }

private:
    // Created by the first showMainFrame, never again; its object deletes
    // itself with the window, so only the handle is kept.
    HWND mainWindow_ = nullptr;
    utility::WindowIPC ipc_;
};
