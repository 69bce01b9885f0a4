#pragma once
// The installer's own skin package, embedded in the test executable, loaded
// once as the installer loads it (zh_CN texts), and the windows built from it.
#include <windows.h>

#include "app/app_constants.h"
#include "toolkit/Language.h"
#include "toolkit/SkinStore.h"

namespace ui_test {

inline void loadInstallerSkin() {
    static bool loaded = [] {
        SkinUI::SetInstance(::GetModuleHandleW(nullptr));
        SkinUI::SetCurrentLanguage(app::kToolkitLanguage, app::kToolkitLanguage);
        SkinUI::LoadSkinPackage(app::kSkinResourceId, app::kLanguageTable);
        return true;
    }();
    (void)loaded;
}

// This process's shown top-level window of that class, or null.
inline HWND visibleWindowOf(const wchar_t* className) {
    for (HWND w = ::FindWindowW(className, nullptr); w; w = ::FindWindowExW(nullptr, w, className, nullptr)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(w)) return w;
    }
    return nullptr;
}

}  // namespace ui_test
