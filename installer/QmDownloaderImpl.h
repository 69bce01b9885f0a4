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
    // COM on this thread, brought up by the first showMainFrame.
    bool comStarted() const { return comStarted_; }

private:
    // Created by the first showMainFrame, never again; its object deletes
    // itself with the window, so only the handle is kept.
    HWND mainWindow_ = nullptr;
    bool comStarted_ = false;
    utility::WindowIPC ipc_;
};
