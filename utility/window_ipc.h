#pragma once
// Sends a bare window message (id, wParam, lParam) to another copy of the
// program through a hidden top-level window whose class name both know.
#include <windows.h>

#include <string>

namespace utility {

class IWindowIPCHandle {
public:
    virtual LRESULT onHandleWindowIPC(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~IWindowIPCHandle() = default;
};

class WindowIPC {
public:
    WindowIPC() = default;
    WindowIPC(const WindowIPC&) = delete;
    WindowIPC& operator=(const WindowIPC&) = delete;

    // Listening side: registers the class and creates the hidden window. The
    // window lives until the process ends.
    bool create(const std::wstring& className, IWindowIPCHandle* handler);
    // Sending side: finds the other copy's window (not owned).
    bool open(const std::wstring& className, const std::wstring& windowName = L"");
    bool postMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd() const { return hwnd_; }

private:
    static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);

    HWND hwnd_ = nullptr;
    IWindowIPCHandle* handler_ = nullptr;
};

}  // namespace utility
