#pragma once
// Buttons with state images and colours, options (exclusive within a group
// of one window) and check boxes.
#include <map>

#include "toolkit/controls/Label.h"

namespace SkinUI {

// Timer id of the hot fade and its interval.
constexpr UINT kFadeTimerId = 11;
constexpr UINT kFadeIntervalMs = 30;

class CButtonUI : public CLabelUI {
public:
    std::wstring_view GetClass() const override { return L"Button"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoEvent(TEventUI& event) override;
    // Sends "click" when visible and enabled.
    bool Activate() override;
    bool IsTabStop() const override { return true; }
    // After keyboard use: a frame round the button, outside its edge, in
    // "focusbordercolor" when set, else a light line round a dark one, which
    // shows on any picture or page and never crosses the text.
    void PaintFocusMark(HDC hdc) override;

    UINT GetButtonState() const { return buttonState_; }
    int GetFadeValue() const { return fade_; }
    // Turns on "btnmouseenter" / "btnmouseleave" (no attribute does).
    void SetMouseHoverNotify(bool on) { hoverNotify_ = on; }

protected:
    void PaintStatusColor(HDC hdc) override;
    void PaintStatusImage(HDC hdc) override;
    void PaintBorder(HDC hdc) override;
    void PaintText(HDC hdc) override;
    DWORD CurrentTextColor() const override;
    // The state image; true when the hot fore image was drawn (then the
    // plain fore image is skipped).
    virtual bool PaintStateImage(HDC hdc);
    bool DrawHotFore(HDC hdc);
    // "normalimage", else frame 0 of "standardimage".
    bool DrawNormal(HDC hdc);
    void RefreshState();

    UINT buttonState_ = 0;
    ImageAttr normalImage_, hotImage_, pushedImage_, focusedImage_, disabledImage_;
    ImageAttr foreImage_, hotForeImage_, standardImage_, redImage_;
    std::map<std::wstring, std::wstring> enlargedImages_;  // kept; the mode is never on
    bool showRed_ = false;
    DWORD hotBkColor_ = 0, pushedBkColor_ = 0, disabledBkColor_ = 0;
    DWORD hotTextColor_ = 0, pushedTextColor_ = 0, focusedTextColor_ = 0;
    DWORD hotBorderColor_ = 0;
    int fadeDelta_ = 0;
    int fade_ = 0;
    bool showCursor_ = false;
    bool drawMultiLine_ = false;
    bool hoverNotify_ = false;
};

class COptionUI : public CButtonUI {
public:
    ~COptionUI() override;
    std::wstring_view GetClass() const override { return L"Option"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void SetManager(CUIManager* manager, CControlUI* parent, bool init = true) override;
    bool Activate() override;
    // Arrow keys move to the group's previous or next option and select it.
    void DoEvent(TEventUI& event) override;

    const std::wstring& GetGroup() const { return group_; }
    void SetGroup(const std::wstring& group);
    bool IsSelected() const { return selected_; }
    // With a group, selecting unselects the group's other options (without
    // notifications); with `notify`, "selectchanged" is sent.
    void Selected(bool selected, bool notify = true);

protected:
    void PaintStatusColor(HDC hdc) override;
    bool PaintStateImage(HDC hdc) override;
    DWORD CurrentTextColor() const override;

private:
    std::wstring group_;
    bool selected_ = false;
    ImageAttr selectedImage_, selectedHotImage_, selectedDisabledImage_;
    DWORD selectedBkColor_ = 0;
    DWORD selectedTextColor_ = 0;
};

class CCheckBoxUI : public COptionUI {
public:
    std::wstring_view GetClass() const override { return L"CheckBox"; }
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool check) { Selected(check); }
};

}  // namespace SkinUI
