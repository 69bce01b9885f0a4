#pragma once
// Text entry: the single-line edit, which shows the system's edit window over
// itself while it has the focus (and takes typed characters as events when
// there is no window), and the rich edit, which keeps its text and settings
// and takes typed characters as events.
#include <map>

#include "toolkit/controls/Container.h"
#include "toolkit/controls/Label.h"
#include "utility/unique_any.h"

namespace SkinUI {

class CEditWnd;

class CEditUI : public CLabelUI {
public:
    ~CEditUI() override;
    std::wstring_view GetClass() const override { return L"Edit"; }
    void SetText(const std::wstring& text) override;
    void SetPos(RECT rc) override;
    // The native edit window while the edit has the focus, else null.
    HWND GetNativeWindow() const;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoEvent(TEventUI& event) override;
    bool IsTabStop() const override { return true; }

    bool IsReadOnly() const { return readOnly_; }
    bool IsNumberOnly() const { return numberOnly_; }
    bool IsPasswordMode() const { return password_; }
    bool IsAutoSelAll() const { return autoSelAll_; }
    int GetMaxChar() const { return maxChar_; }
    DWORD GetNativeBkColor() const { return nativeBkColor_; }
    UINT GetEditState() const { return editState_; }
    // Typed text after the edit's rules: digits only when "numberonly",
    // cut at "maxchar".
    std::wstring FilterInput(const std::wstring& current, wchar_t ch) const;

protected:
    void PaintStatusImage(HDC hdc) override;
    void PaintText(HDC hdc) override;
    void PaintBorder(HDC hdc) override;

private:
    friend class CEditWnd;
    // From the native window: its text changed.
    void OnNativeTextChanged(const std::wstring& text);

    CEditWnd* native_ = nullptr;
    bool readOnly_ = false;
    bool numberOnly_ = false;
    bool password_ = false;
    bool autoSelAll_ = false;
    int maxChar_ = 255;
    UINT editState_ = 0;
    ImageAttr normalImage_, hotImage_, focusedImage_, disabledImage_, standardImage_;
    std::map<std::wstring, std::wstring> enlargedImages_;
    DWORD nativeBkColor_ = 0xFFFFFFFF;
    DWORD caretColor_ = 0;
    DWORD hotBorderColor_ = 0;
};

class CTextHost;

// Text on the system's windowless rich-edit text services once the control
// has a window to live in; before that (and without the library) it keeps
// its text and paints it as plain text.
class CRichEditUI : public CContainerUI {
public:
    // Out of line: only Edit.cpp knows the text host it releases.
    CRichEditUI();
    ~CRichEditUI() override;
    std::wstring_view GetClass() const override { return L"RichEdit"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void SetText(const std::wstring& text) override;
    void SetPos(RECT rc) override;
    void DoEvent(TEventUI& event) override;
    bool IsTabStop() const override { return true; }
    // With text services the scroll position is theirs.
    void SetScrollPos(SIZE pos) override;
    // True when the text services serve this control.
    bool HasTextServices();
    // Where the text goes: inside the scroll bars and the text padding.
    RECT GetTextRect() const { return DeflateRect(GetContentRect(), GetTextPadding()); }

    bool IsReadOnly() const { return readOnly_; }
    bool IsMultiLine() const { return multiLine_; }
    bool IsWantReturn() const { return wantReturn_; }
    bool IsWantTab() const { return wantTab_; }
    bool IsRich() const { return rich_; }
    bool IsTransparent() const { return transparent_; }
    bool IsPasswordMode() const { return password_; }
    bool IsAutoVScroll() const { return autoVScroll_; }
    bool IsAutoHScroll() const { return autoHScroll_; }
    UINT GetTextAlign() const { return align_; }
    int GetFont() const { return font_; }
    DWORD GetTextColor() const { return textColor_; }
    RECT GetTextPadding() const { return Scaled(textPadding_); }

protected:
    void PaintText(HDC hdc) override;
    // No children: the services decide about the scroll bars.
    void LayoutChildren() override { PlaceScrollBars(); }

private:
    friend class CTextHost;
    void OnServicesTextChanged();
    // The scroll bars follow the services' range and position.
    void SyncScrollBars();

    utility::UniqueCom<CTextHost> host_;
    bool hostTried_ = false;
    bool autoVScroll_ = false, autoHScroll_ = false;
    bool wantTab_ = false, wantReturn_ = false, wantCtrlReturn_ = false;
    bool transparent_ = true, rich_ = true, multiLine_ = true, readOnly_ = false, password_ = false;
    UINT align_ = DT_LEFT;
    int font_ = -1;
    DWORD textColor_ = 0;
    RECT textPadding_{};
};

}  // namespace SkinUI
