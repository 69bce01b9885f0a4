/*
 * Parses label attributes into a DrawText format (textStyle_), colours, padding and the effects_
 * settings, and paints the text as plain or marked-up text. Each marked-up paint refreshes links_,
 * linkTexts_ and linkCount_. CTextUI hit-tests the mouse against those rectangles from the last
 * paint to set the hand cursor, track the hovered link and send "link" with the link's index.
 * EstimateSize measures single-line text only when a minimum or maximum width is given and no
 * fixed width is.
 */
#include "toolkit/controls/Label.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/draw/AttributeValues.h"
#include "toolkit/window/UIManager.h"
#include "utility/unique_any.h"

namespace SkinUI {

void CLabelUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"align") {
        // The words are looked for in this order; the last one found wins.
        if (Contains(value, L"left")) textStyle_ = (textStyle_ & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
        // Each step clears the other two flags, so "left right" leaves only DT_RIGHT.
        if (Contains(value, L"center")) textStyle_ = (textStyle_ & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER;
        if (Contains(value, L"right")) textStyle_ = (textStyle_ & ~(DT_LEFT | DT_CENTER)) | DT_RIGHT;
    } else if (name == L"valign") {
        if (Contains(value, L"top")) textStyle_ = (textStyle_ & ~(DT_BOTTOM | DT_VCENTER)) | DT_TOP;
        if (Contains(value, L"vcenter")) textStyle_ = (textStyle_ & ~(DT_TOP | DT_BOTTOM)) | DT_VCENTER;
        if (Contains(value, L"bottom")) textStyle_ = (textStyle_ & ~(DT_TOP | DT_VCENTER)) | DT_BOTTOM;
    } else if (name == L"endellipsis") {
        if (ParseFlag(value)) textStyle_ |= DT_END_ELLIPSIS;
        else textStyle_ &= ~DT_END_ELLIPSIS;
    } else if (name == L"font") {
        font_ = ParseInt(value);
    } else if (name == L"textcolor") {
        textColor_ = ParseColor(value);
    } else if (name == L"disabledtextcolor") {
        disabledTextColor_ = ParseColor(value);
    } else if (name == L"textpadding") {
        textPadding_ = ParseRect(value);
    } else if (name == L"multiline") {
        // Word break and single line are kept exclusive: multi-line text wraps, while single-line
        // text can use vertical alignment.
        if (ParseFlag(value)) textStyle_ = (textStyle_ & ~DT_SINGLELINE) | DT_WORDBREAK;
        else textStyle_ = (textStyle_ & ~DT_WORDBREAK) | DT_SINGLELINE;
    } else if (name == L"showhtml") {
        showHtml_ = ParseFlag(value);
    } else if (name == L"enabledeffect") {
        effects_.enabled = ParseFlag(value);
    } else if (name == L"enabledluminous") {
        effects_.luminous = ParseFlag(value);
    } else if (name == L"enabledstroke") {
        effects_.stroke = ParseFlag(value);
    } else if (name == L"enabledshadow") {
        effects_.shadow = ParseFlag(value);
    } else if (name == L"luminousfuzzy") {
        // ParseDecimal starts reading at pos, which here is the beginning of the value.
        size_t pos = 0;
        effects_.luminousFuzzy = ParseDecimal(value, pos);
    } else if (name == L"gradientangle") {
        effects_.gradientAngle = ParseInt(value);
    } else if (name == L"gradientlength") {
        effects_.gradientLength = ParseInt(value);
    } else if (name == L"minwidthex") {
        minWidthEx_ = ParseInt(value);
    } else if (name == L"maxwidthex") {
        maxWidthEx_ = ParseInt(value);
    } else if (name == L"shadowoffset") {
        SIZE offset = ParseSize(value);
        effects_.shadowOffset = POINT{offset.cx, offset.cy};
    } else if (name == L"textcolor1") {
        effects_.textColor1 = ParseColor(value);
    } else if (name == L"textshadowcolora") {
        effects_.shadowColorA = ParseColor(value);
    } else if (name == L"textshadowcolorb") {
        effects_.shadowColorB = ParseColor(value);
    } else if (name == L"strokecolor") {
        effects_.strokeColor = ParseColor(value);
    } else {
        // Unknown names go to the base class and return without the repaint below.
        CControlUI::SetAttribute(name, value);
        return;
    }
    Invalidate();
}

SIZE CLabelUI::EstimateSize(SIZE available) {
    // A fixed width, or neither width bound set, leaves sizing to the base control.
    if (cxyFixed_.cx > 0 || (minWidthEx_ <= 0 && maxWidthEx_ <= 0)) {
        return CControlUI::EstimateSize(available);
    }
    // The text's own width (single line) or the space offered, within the
    // label's bounds.
    LONG width = available.cx;
    if ((textStyle_ & DT_SINGLELINE) && !text_.empty() && manager_) {
        // Layouts also run from hit testing before the first paint: measure
        // with a memory DC then, not with whatever the space offered is.
        HDC dc = manager_->GetPaintDC();
        // If a memory DC is made, measuring owns it only until the end of this block.
        utility::UniqueMemDC measuring;
        if (!dc) {
            measuring.reset(::CreateCompatibleDC(nullptr));
            dc = measuring.get();
        }
        if (dc) {
            // A large box keeps the measure from being cut short; with DT_CALCRECT the rectangle
            // comes back as the text's extent.
            RECT rc{0, 0, 9999, 9999};
            if (showHtml_) {
                int links = 0;
                DrawHtmlText(dc, manager_, rc, text_, 0, nullptr, nullptr, links, font_,
                             DT_CALCRECT | DT_SINGLELINE);
            } else {
                DrawPlainText(dc, manager_, rc, text_, 0, font_, DT_CALCRECT | DT_SINGLELINE);
            }
            // Example at unit scale: text 80 wide with padding of 4 on each side gives 88.
            width = rc.right - rc.left + Scaled(textPadding_.left + textPadding_.right);
        }
    }
    // The minimum applies first and the maximum last, so the maximum wins when they conflict.
    // Example: minwidthex 100 turns 88 into 100, while maxwidthex 60 would make it 60. Multi-line
    // text keeps the offered width before these bounds.
    width = std::max(width, Scaled(minWidthEx_));
    if (maxWidthEx_ > 0) width = std::min(width, Scaled(maxWidthEx_));
    return SIZE{width, GetFixedHeight()};
}

DWORD CLabelUI::CurrentTextColor() const {
    if (!IsEnabled()) {
        // A colour of zero counts as unset and falls back to the manager's default, or to 0
        // without a manager.
        if (disabledTextColor_) return disabledTextColor_;
        return manager_ ? manager_->GetDefaultDisabledColor() : 0;
    }
    if (textColor_) return textColor_;
    return manager_ ? manager_->GetDefaultFontColor() : 0;
}

void CLabelUI::DrawLabelText(HDC hdc, RECT rc, const std::wstring& text, DWORD color) {
    if (showHtml_) {
        // linkCount_ goes in as the capacity of links_ and comes back as the number of links
        // found.
        linkCount_ = kMaxLinks;
        DrawHtmlText(hdc, manager_, rc, text, color, links_, linkTexts_, linkCount_, font_, textStyle_);
    } else {
        // A label's text is the edition's language: right to left in a
        // mirrored window. An edit's (a folder) is not.
        DrawPlainText(hdc, manager_, rc, text, color, font_, ReadingOrder(textStyle_, RightToLeft()));
    }
}

void CLabelUI::PaintText(HDC hdc) {
    if (text_.empty()) return;
    DrawLabelText(hdc, DeflateRect(rcItem_, GetTextPadding()), text_, CurrentTextColor());
}

const std::wstring& CTextUI::GetLinkContent(int index) const {
    static const std::wstring empty;
    // An index outside the links of the last paint returns a shared empty string.
    return index >= 0 && index < linkCount_ ? linkTexts_[index] : empty;
}

void CTextUI::DoEvent(TEventUI& event) {
    auto linkAt = [&](POINT pt) {
        // Uses the rectangles from the last paint; the first link containing the point wins.
        for (int i = 0; i < linkCount_; ++i) {
            if (PointIn(links_[i], pt)) return i;
        }
        return -1;
    };
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        if (linkAt(event.ptMouse) >= 0) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return;
        }
        break;
    case UIEVENT_BUTTONUP:
        // Sends "link" with the link's index as wParam, but only while enabled. Button up never
        // reaches the label, even when no link is hit.
        if (IsEnabled()) {
            int link = linkAt(event.ptMouse);
            if (link >= 0) Notify(L"link", static_cast<WPARAM>(link));
        }
        return;
    case UIEVENT_MOUSEMOVE: {
        int link = linkAt(event.ptMouse);
        // Repaints only when the hovered link changes, not on every move.
        if (link != hoverLink_) {
            hoverLink_ = link;
            Invalidate();
        }
        return;
    }
    case UIEVENT_MOUSELEAVE:
        if (hoverLink_ >= 0) {
            hoverLink_ = -1;
            Invalidate();
        }
        return;
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

}  // namespace SkinUI
