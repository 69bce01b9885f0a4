#pragma once
// The application object: one running copy, the main window, and the IPC
// listener that lets a second copy raise it.
#include "utility/window_ipc.h"

class QmDownloaderMainFrame;

class QmDownloaderImpl : public utility::IWindowIPCHandle {
public:
    // False when another copy is already running.
    bool entrance();
    void showMainFrame();
    LRESULT onHandleWindowIPC(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool hasMainFrame() const { return mainFrame_ != nullptr; }

private:
    // Created by the first showMainFrame; the window object deletes itself.
    QmDownloaderMainFrame* mainFrame_ = nullptr;
    utility::WindowIPC ipc_;
};
