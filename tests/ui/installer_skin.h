#pragma once
// The installer's own skin package, embedded in the test executable, loaded
// once as the installer loads it (zh_CN texts), and the windows built from it.
#include <windows.h>

#include <cwchar>
#include <string>

#include "config/build_constants.h"
#include "toolkit/draw/DpiScale.h"
#include "toolkit/draw/Language.h"
#include "toolkit/draw/SkinStore.h"
#include "toolkit/window/WindowBase.h"

namespace ui_test {

inline void loadInstallerSkin() {
    static bool loaded = [] {
        SkinUI::SetInstance(::GetModuleHandleW(nullptr));
        SkinUI::SetCurrentLanguage(config::kToolkitLanguage, config::kToolkitLanguage);
        SkinUI::LoadSkinPackage(config::kSkinResourceId, config::kLanguageTable);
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

// A window showing one of the skin's layouts, deleted with its window.
class LayoutWindow : public SkinUI::WindowImplBase {
public:
    LayoutWindow(const wchar_t* className, const wchar_t* layout) : className_(className), layout_(layout) {}

protected:
    const wchar_t* WindowClassName() const override { return className_; }
    std::wstring SkinFolder() override { return L""; }
    std::wstring SkinFile() override { return layout_; }
    void OnFinalMessage(HWND hwnd) override {
        WindowImplBase::OnFinalMessage(hwnd);
        delete this;
    }

private:
    const wchar_t* className_;
    const wchar_t* layout_;
};

// The DPI the parent run set for this copy of the program, else 96.
inline int screenDpi() {
    wchar_t value[8] = {};
    return ::GetEnvironmentVariableW(L"ZV_SCREEN_DPI", value, 8) ? std::wcstol(value, nullptr, 10) : SkinUI::kBaseDpi;
}

}  // namespace ui_test
