#pragma once
// The channel executable's windows as another program finds and closes them.
#include <windows.h>

#include "support/screen_input.h"
#include "support/test_support.h"

namespace installer_test {

// The exit box's "是" and "否", in its client area.
constexpr POINT kExitYes{158, 198};
constexpr POINT kExitNo{278, 198};

// The shown window of a class in process `pid` (the main window by default).
inline HWND mainWindowOf(DWORD pid, const wchar_t* className = L"updateMainframe") {
    for (HWND w = ::FindWindowW(className, nullptr); w; w = ::FindWindowExW(nullptr, w, className, nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner == pid && ::IsWindowVisible(w)) return w;
    }
    return nullptr;
}

inline POINT screenPoint(HWND window, POINT client) {
    ::ClientToScreen(window, &client);
    return client;
}

// Closes the main window of process `pid` as another program does (a
// WM_CLOSE), and answers the exit box it asks with yes. False when no box
// came.
inline bool closeAndConfirm(DWORD pid, HWND window) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    HWND box = nullptr;
    if (!testing_support::pumpUntil([&] { return (box = mainWindowOf(pid, L"DownloaderBox")) != nullptr; }, 10000))
        return false;
    testing_support::pumpFor(300);  // shown and laid out
    testing_support::mouseClickAt(screenPoint(box, kExitYes), nullptr);
    return true;
}

}  // namespace installer_test
