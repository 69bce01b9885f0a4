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

    bool hasMainFrame() const { return mainFrame_ != nullptr; }

private:
    void* mainFrame_ = nullptr;  // the main window arrives with the window toolkit
    utility::WindowIPC ipc_;
};
