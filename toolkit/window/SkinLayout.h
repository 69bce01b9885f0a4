#pragma once
// What the window base needs from the layout builder: building a window's
// layout file into controls. SkinBuilder.cpp implements it.
#include <string>
#include <string_view>

namespace SkinUI {

class CControlUI;
class CUIManager;

class IDialogBuilderCallback {
public:
    // A control for a tag the builder does not know, or null to skip it.
    virtual CControlUI* CreateCustomControl(std::wstring_view tagName) = 0;

protected:
    ~IDialogBuilderCallback() = default;
};

// Builds `skinFile` for `manager` (registering its images, fonts, default
// lists and window attributes); the caller owns the returned tree. On
// failure: null, with the reader's error location and message (both empty
// when the file was not found).
CControlUI* BuildSkinLayout(const std::wstring& skinFile, IDialogBuilderCallback* callback,
                            CUIManager* manager, std::wstring& errorLocation,
                            std::wstring& errorMessage);

}  // namespace SkinUI
