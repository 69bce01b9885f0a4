/*
 * Gives two copies of the program a channel of bare window messages: create registers a window
 * class and makes a hidden top-level window that forwards messages to a handler, while open finds
 * that window by class or title and postMessage posts to it. windowProc links each window to its
 * WindowIPC object through the window's user data.
 */
#include "utility/window_ipc.h"

#include "utility/log.h"

namespace utility {

LRESULT CALLBACK WindowIPC::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // WM_NCCREATE carries the this pointer passed to CreateWindowExW; storing it in GWLP_USERDATA
    // lets later messages find the object.
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        auto* self = static_cast<WindowIPC*>(create->lpCreateParams);
        if (self) self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    // Another program's close (taskkill posts WM_CLOSE to every top-level
    // window of the process) must not take the listener away.
    if (msg == WM_CLOSE) return 0;
    // Only messages above WM_USER and WM_COPYDATA reach the handler; its return value is dropped
    // and 0 is always returned. The hwnd_ check skips the handler once the object names another
    // window.
    if (msg > WM_USER || msg == WM_COPYDATA) {
        auto* self = reinterpret_cast<WindowIPC*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && self->hwnd_ == hwnd && self->handler_) self->handler_->onHandleWindowIPC(msg, wp, lp);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

bool WindowIPC::create(const std::wstring& className, IWindowIPCHandle* handler) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &WindowIPC::windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = className.c_str();
    RegisterClassW(&wc);  // an existing class is fine
    // A top-level popup rather than a message-only window, so that FindWindowExW with a null
    // parent can find it.
    HWND hwnd = CreateWindowExW(0, className.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                instance, this);
    if (!hwnd) return false;
    // Set only after creation succeeds, so messages sent during creation reach no handler.
    handler_ = handler;
    return true;
}

bool WindowIPC::open(const std::wstring& className, const std::wstring& windowName) {
    // Cleared first so that "no such window" can be told apart from a real failure.
    SetLastError(0);
    hwnd_ = FindWindowExW(nullptr, nullptr, className.empty() ? nullptr : className.c_str(),
                          windowName.empty() ? nullptr : windowName.c_str());
    if (hwnd_) return true;
    DWORD error = GetLastError();
    if (error != 0 && error != ERROR_FILE_NOT_FOUND) {
        writeLog("utility::WindowIPC::open", __LINE__, L"className:%s, windowName:%s, error:%d",
                 className.c_str(), windowName.c_str(), static_cast<int>(error));
    }
    return false;
}

bool WindowIPC::postMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd_) return false;
    return PostMessageW(hwnd_, message, wParam, lParam) != FALSE;
}

}  // namespace utility
