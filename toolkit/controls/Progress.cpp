/*
 * Implements the progress bar, which maps its value onto a filled part of the control, and the
 * slider, which maps mouse points back to values. The range setters and the "value" attribute do
 * no checking. NormalizeRange repairs the range lazily and is called before each use in
 * GetFillRect and ValueAt. A slider press captures the mouse and sets the value; moves update it
 * while captured, and the release ends capture and always sends "valuechanged".
 */
#include "toolkit/controls/Progress.h"

#include <algorithm>

#include "toolkit/draw/AttributeValues.h"
#include "toolkit/draw/Mirror.h"
#include "toolkit/window/UIManager.h"

namespace SkinUI {

void CProgressUI::SetValue(int value) {
    // An unchanged value causes no repaint and no accessibility event. The value is not clamped
    // here; NormalizeRange clamps it later.
    if (value == value_) return;
    value_ = value;
    Invalidate();
    // A reader speaks the progress as it moves.
    if (manager_) manager_->RaiseAccessibleEvent(EVENT_OBJECT_VALUECHANGE, this);
}

void CProgressUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"foreimage") foreImage_.Set(value);
    else if (name == L"forecolor") foreColor_ = ParseColor(value);
    else if (name == L"hor") horizontal_ = ParseFlag(value);
    else if (name == L"min") min_ = ParseInt(value);
    else if (name == L"max") max_ = ParseInt(value);
    else if (name == L"value") value_ = ParseInt(value);
    else {
        // Attributes the progress bar does not know go to the label, and the return skips the
        // repaint below.
        CLabelUI::SetAttribute(name, value);
        return;
    }
    Invalidate();
}

void CProgressUI::NormalizeRange() {
    // A min of 5 with a max of 5 becomes 5..6, so span is never 0 in the divisions that follow.
    if (min_ >= max_) max_ = min_ + 1;
    value_ = std::clamp(value_, min_, max_);
}

RECT CProgressUI::GetFillRect() {
    NormalizeRange();
    RECT rc = rcItem_;
    LONG span = max_ - min_;
    if (horizontal_) {
        // The multiply is done in 64 bits to avoid overflow. Width 200, range 0..100 and value 25
        // give a fill 50 wide.
        rc.right = rc.left + static_cast<LONG>(static_cast<long long>(rcItem_.right - rcItem_.left) *
                                               (value_ - min_) / span);
        if (RightToLeft()) rc = MirrorIn(rc, rcItem_);  // fills from the right
    } else {
        // A vertical bar fills from the bottom, so the top moves down by the unfilled share:
        // height 100 and value 25 put the top 75 down.
        rc.top = rc.top + static_cast<LONG>(static_cast<long long>(rcItem_.bottom - rcItem_.top) *
                                            (max_ - value_) / span);
    }
    return rc;
}

void CProgressUI::PaintStatusImage(HDC hdc) {
    RECT fill = GetFillRect();
    // An empty fill draws nothing. A fore colour of 0 draws no colour, only the image if one is
    // set.
    if (fill.right <= fill.left || fill.bottom <= fill.top) return;
    if (foreColor_ != 0) DrawColor(hdc, fill, foreColor_);
    if (!foreImage_.Empty()) DrawImage(hdc, manager_, fill, rcPaint_, *foreImage_.Info());
}

void CSliderUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"thumbsize") thumbSize_ = ParseSize(value);
    else if (name == L"step") step_ = std::max(1, ParseInt(value));
    else if (name == L"sendmove") sendMove_ = ParseFlag(value);
    else if (name == L"thumbimage") thumbImage_.Set(value);
    else if (name == L"thumbhotimage") thumbHotImage_.Set(value);
    else if (name == L"thumbpushedimage") thumbPushedImage_.Set(value);
    else {
        CProgressUI::SetAttribute(name, value);
        return;
    }
    Invalidate();
}

RECT CSliderUI::GetThumbRect() {
    RECT fill = GetFillRect();
    const SIZE thumb{Scaled(thumbSize_.cx), Scaled(thumbSize_.cy)};
    if (horizontal_) {
        // The thumb is centred on the end of the fill but kept fully inside the control. At value
        // 0 on a control starting at x 0 with a 10-wide thumb, the centre is 5 and the thumb spans
        // 0..10.
        LONG x = std::min(fill.right, rcItem_.right - thumb.cx / 2);
        x = std::max(x, rcItem_.left + thumb.cx / 2);
        LONG top = (rcItem_.top + rcItem_.bottom - thumb.cy) / 2;
        return RECT{x - thumb.cx / 2, top, x - thumb.cx / 2 + thumb.cx, top + thumb.cy};
    }
    // A vertical slider follows the top of the fill, which rises as the value grows.
    LONG y = std::max(fill.top, rcItem_.top + thumb.cy / 2);
    y = std::min(y, rcItem_.bottom - thumb.cy / 2);
    LONG left = (rcItem_.left + rcItem_.right - thumb.cx) / 2;
    return RECT{left, y - thumb.cy / 2, left + thumb.cx, y - thumb.cy / 2 + thumb.cy};
}

int CSliderUI::ValueAt(POINT pt) {
    NormalizeRange();
    LONG length = horizontal_ ? rcItem_.right - rcItem_.left : rcItem_.bottom - rcItem_.top;
    // A control with no length keeps the current value.
    if (length <= 0) return value_;
    // The vertical offset is measured up from the bottom, matching the fill direction.
    LONG offset = horizontal_ ? pt.x - rcItem_.left : rcItem_.bottom - pt.y;
    int value = min_ + MulDiv(std::clamp<LONG>(offset, 0, length), max_ - min_, length);
    // MulDiv rounds, then the value snaps down to a step counted from min. With length 200, range
    // 0..100 and step 10, x 57 gives 29, which snaps to 20.
    value = min_ + (value - min_) / step_ * step_;
    return std::clamp(value, min_, max_);
}

void CSliderUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        if (IsEnabled()) {
            captured_ = true;
            SetValue(ValueAt(event.ptMouse));
        }
        return;
    case UIEVENT_MOUSEMOVE:
        if (captured_) {
            int value = ValueAt(event.ptMouse);
            if (value != value_) {
                SetValue(value);
                // Drag changes are reported only when "sendmove" is set; the release always
                // reports one.
                if (sendMove_) Notify(L"valuechanged");
            }
        }
        return;
    case UIEVENT_BUTTONUP:
        if (captured_) {
            captured_ = false;
            SetValue(ValueAt(event.ptMouse));
            Notify(L"valuechanged");
        }
        return;
    case UIEVENT_SCROLLWHEEL:
        if (IsEnabled()) {
            // The wheel delta is the signed high word. A positive delta moves one step up, without
            // snapping to the step grid.
            bool up = static_cast<short>(HIWORD(event.wParam)) > 0;
            SetValue(std::clamp(value_ + (up ? step_ : -step_), min_, max_));
            Notify(L"valuechanged");
        }
        return;
    default:
        CProgressUI::DoEvent(event);
    }
}

void CSliderUI::PaintStatusImage(HDC hdc) {
    CProgressUI::PaintStatusImage(hdc);
    RECT thumb = GetThumbRect();
    // The pushed image is used while dragging if one is set; otherwise the normal thumb image is
    // used.
    const ImageAttr& image = captured_ && !thumbPushedImage_.Empty() ? thumbPushedImage_ : thumbImage_;
    if (!image.Empty()) DrawImage(hdc, manager_, thumb, rcPaint_, *image.Info());
}

}  // namespace SkinUI
