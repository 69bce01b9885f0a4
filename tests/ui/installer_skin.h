#pragma once
// The installer's own skin package, embedded in the test executable, loaded
// once as the installer loads it (zh_CN texts).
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

}  // namespace ui_test
