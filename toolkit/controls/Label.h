#pragma once
// Text controls: the label (single or multi-line, plain or marked-up text)
// and the text control, which also reports clicks on its links.
#include "toolkit/controls/Control.h"
#include "toolkit/draw/Mirror.h"

namespace SkinUI {

class CLabelUI : public CControlUI {
public:
    std::wstring_view GetClass() const override { return L"Label"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    SIZE EstimateSize(SIZE available) override;

    UINT GetTextStyle() const { return textStyle_; }
    int GetFont() const { return font_; }
    DWORD GetTextColor() const { return textColor_; }
    void SetTextColor(DWORD color) { textColor_ = color; Invalidate(); }
    DWORD GetDisabledTextColor() const { return disabledTextColor_; }
    // The text's side paddings change places in a mirrored window.
    RECT GetTextPadding() const { return RightToLeft() ? SwapSides(Scaled(textPadding_)) : Scaled(textPadding_); }
    bool IsShowHtml() const { return showHtml_; }
    void SetShowHtml(bool on) { showHtml_ = on; Invalidate(); }

protected:
    void PaintText(HDC hdc) override;
    // Colour of the text in the current state (0 = the window's default).
    virtual DWORD CurrentTextColor() const;
    // Draws `text` into `rc` with the label's font and style.
    void DrawLabelText(HDC hdc, RECT rc, const std::wstring& text, DWORD color);
    // Link rectangles of the last marked-up paint, for CTextUI.
    static constexpr int kMaxLinks = 8;
    RECT links_[kMaxLinks]{};
    std::wstring linkTexts_[kMaxLinks];
    int linkCount_ = 0;

    UINT textStyle_ = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    int font_ = -1;
    DWORD textColor_ = 0;
    DWORD disabledTextColor_ = 0;
    RECT textPadding_{};
    bool showHtml_ = false;
    LONG minWidthEx_ = 0;
    LONG maxWidthEx_ = 0;

    // GDI+ effect settings; the effects themselves are drawn as plain text.
    struct Effects {
        bool enabled = false, luminous = false, stroke = false, shadow = false;
        double luminousFuzzy = 3.0;
        int gradientAngle = 0, gradientLength = 0;
        POINT shadowOffset{};
        DWORD textColor1 = 0, shadowColorA = 0, shadowColorB = 0, strokeColor = 0;
    } effects_;
};

class CTextUI : public CLabelUI {
public:
    std::wstring_view GetClass() const override { return L"Text"; }
    void DoEvent(TEventUI& event) override;
    int GetLinkCount() const { return linkCount_; }
    const std::wstring& GetLinkContent(int index) const;

private:
    int hoverLink_ = -1;
};

}  // namespace SkinUI
