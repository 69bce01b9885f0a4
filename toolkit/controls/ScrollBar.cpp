/*
 * Scroll bar control that reads its attributes, splits its rectangle into two end buttons, a track
 * and a thumb, turns mouse and wheel input into a clamped position, and paints each part from
 * per-state images. All geometry is recomputed from rcItem_, range_ and pos_ on each call, so
 * nothing cached goes stale after layout. pos_ is assigned only in SetScrollPos, which clamps it,
 * repaints, and then either moves the owner container's scroll position on this bar's axis or,
 * with no owner, sends a "scroll" notification.
 */
#include "toolkit/controls/ScrollBar.h"

#include <algorithm>

#include "toolkit/draw/AttributeValues.h"
#include "toolkit/controls/Container.h"

namespace SkinUI {

namespace {

// Image attributes of a scroll bar: part prefix + state.
bool isScrollImageName(const std::wstring& name) {
    // Five part prefixes times four state suffixes give the twenty accepted image attribute names,
    // such as "thumbhotimage"; PaintPart builds its lookup keys the same way.
    static const wchar_t* const kParts[] = {L"button1", L"button2", L"thumb", L"rail", L"bk"};
    static const wchar_t* const kStates[] = {L"normalimage", L"hotimage", L"pushedimage",
                                             L"disabledimage"};
    for (const wchar_t* part : kParts) {
        for (const wchar_t* state : kStates) {
            if (name == std::wstring(part) + state) return true;
        }
    }
    return false;
}

}  // namespace

void CScrollBarUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    // Image attributes are stored in images_ under their full attribute name, which is the key
    // PaintPart looks up.
    if (isScrollImageName(name)) {
        images_[name].Set(value);
    } else if (name == L"button1color") {
        button1Color_ = ParseColor(value);
    } else if (name == L"button2color") {
        button2Color_ = ParseColor(value);
    } else if (name == L"thumbcolor") {
        thumbColor_ = ParseColor(value);
    } else if (name == L"hor") {
        SetHorizontal(ParseFlag(value));
    } else if (name == L"linesize") {
        lineSize_ = ParseInt(value);
    } else if (name == L"range") {
        SetScrollRange(ParseInt(value));
    } else if (name == L"value") {
        SetScrollPos(ParseInt(value));
    } else if (name == L"scrollunit") {
        // Kept at least 1, so this factor of GetLineSize (lineSize_ times scrollUnit_, then
        // scaled) never makes the line step zero or negative.
        scrollUnit_ = std::max(1, ParseInt(value));
    } else if (name == L"showbutton1") {
        showButton1_ = ParseFlag(value);
    } else if (name == L"showbutton2") {
        showButton2_ = ParseFlag(value);
    } else {
        // Any other name goes to the base control.
        CControlUI::SetAttribute(name, value);
    }
}

void CScrollBarUI::SetHorizontal(bool horizontal) {
    horizontal_ = horizontal;
    // Orientation decides whether the fixed width or the fixed height is the bar's thickness, so
    // the parent must lay it out again.
    NeedParentUpdate();
}

void CScrollBarUI::SetScrollRange(int range) {
    // Negative ranges become 0. A position past a shrunken range is pulled back first, which also
    // moves the owner.
    range_ = std::max(0, range);
    if (pos_ > range_) SetScrollPos(range_);
    Invalidate();
}

void CScrollBarUI::SetScrollPos(int pos) {
    pos = std::clamp(pos, 0, range_);
    // An unchanged position returns early, so repeated calls neither repaint nor touch the owner
    // nor notify.
    if (pos == pos_) return;
    pos_ = pos;
    Invalidate();
    if (owner_) {
        SIZE ownerPos = owner_->GetScrollPos();
        (horizontal_ ? ownerPos.cx : ownerPos.cy) = pos_;
        owner_->SetScrollPos(ownerPos);
    } else {
        Notify(L"scroll", static_cast<WPARAM>(pos_));
    }
}

LONG CScrollBarUI::GetThickness() const {
    // Thickness is measured across the bar: a horizontal bar's fixed height, a vertical bar's
    // fixed width. A value of 0 or less falls back to the default, and DPI scaling applies either
    // way.
    LONG fixed = horizontal_ ? cxyFixed_.cy : cxyFixed_.cx;
    return Scaled(fixed > 0 ? fixed : kDefaultScrollBarSize);
}

RECT CScrollBarUI::GetButton1Rect() const {
    RECT rc = rcItem_;
    // A hidden button collapses to zero length at the start edge, so the track begins there. A
    // shown button is a square as long as the bar is thick, capped at the bar's length; a 100x16
    // horizontal bar gets a 16x16 button at its left.
    if (!showButton1_) {
        (horizontal_ ? rc.right : rc.bottom) = horizontal_ ? rc.left : rc.top;
    } else if (horizontal_) {
        rc.right = std::min(rc.right, rc.left + (rc.bottom - rc.top));
    } else {
        rc.bottom = std::min(rc.bottom, rc.top + (rc.right - rc.left));
    }
    return rc;
}

RECT CScrollBarUI::GetButton2Rect() const {
    RECT rc = rcItem_;
    // Mirror of GetButton1Rect at the end edge: a hidden button has zero length at the right or
    // bottom.
    if (!showButton2_) {
        (horizontal_ ? rc.left : rc.top) = horizontal_ ? rc.right : rc.bottom;
    } else if (horizontal_) {
        rc.left = std::max(rc.left, rc.right - (rc.bottom - rc.top));
    } else {
        rc.top = std::max(rc.top, rc.bottom - (rc.right - rc.left));
    }
    return rc;
}

RECT CScrollBarUI::GetThumbRect() const {
    RECT b1 = GetButton1Rect();
    RECT b2 = GetButton2Rect();
    LONG trackStart = horizontal_ ? b1.right : b1.bottom;
    LONG trackEnd = horizontal_ ? b2.left : b2.top;
    LONG track = std::max<LONG>(0, trackEnd - trackStart);
    LONG thickness = horizontal_ ? rcItem_.bottom - rcItem_.top : rcItem_.right - rcItem_.left;
    // The thumb shows the visible share of view + range, never thinner
    // than the bar is thick (and never longer than the track).
    LONG view = horizontal_ ? rcItem_.right - rcItem_.left : rcItem_.bottom - rcItem_.top;
    // Example for a vertical bar 16 wide and 200 tall with both buttons: the track is 200-32=168,
    // view is 200 and range is 100, so the thumb is 168*200/300=112. At pos 50 the offset is
    // (168-112)*50/100=28, so the thumb spans 44..156.
    LONG thumb = (view + range_) > 0 ? MulDiv(track, view, view + range_) : track;
    thumb = std::min(track, std::max(thumb, thickness));
    // A range of 0 pins the thumb to the track start. MulDiv rounds the result and avoids
    // overflowing the intermediate product.
    LONG offset = range_ > 0 ? MulDiv(track - thumb, pos_, range_) : 0;
    RECT rc = rcItem_;
    if (horizontal_) {
        rc.left = trackStart + offset;
        rc.right = rc.left + thumb;
    } else {
        rc.top = trackStart + offset;
        rc.bottom = rc.top + thumb;
    }
    return rc;
}

CScrollBarUI::Part CScrollBarUI::PartAt(POINT pt) const {
    // Buttons are tested before the thumb, so where they overlap on a very short bar the button
    // wins. Any other point inside the bar is rail.
    if (!PointIn(rcItem_, pt)) return kNone;
    if (PointIn(GetButton1Rect(), pt)) return kButton1;
    if (PointIn(GetButton2Rect(), pt)) return kButton2;
    if (PointIn(GetThumbRect(), pt)) return kThumb;
    return kRail;
}

void CScrollBarUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
        if (!IsEnabled()) return;
        // The pressed part is kept until button up; mouse moves drag only when that part is the
        // thumb.
        pressed_ = PartAt(event.ptMouse);
        // A page is the bar's length along its axis, but never less than one line.
        int page = std::max<LONG>(GetLineSize(), horizontal_ ? rcItem_.right - rcItem_.left
                                                             : rcItem_.bottom - rcItem_.top);
        RECT thumb = GetThumbRect();
        bool beforeThumb = horizontal_ ? event.ptMouse.x < thumb.left : event.ptMouse.y < thumb.top;
        if (pressed_ == kButton1) SetScrollPos(pos_ - GetLineSize());
        else if (pressed_ == kButton2) SetScrollPos(pos_ + GetLineSize());
        else if (pressed_ == kRail) SetScrollPos(beforeThumb ? pos_ - page : pos_ + page);
        // The drag origin is recorded after any step above, so a thumb drag starts from the
        // current position.
        dragStart_ = event.ptMouse;
        dragStartPos_ = pos_;
        Invalidate();
        return;
    }
    case UIEVENT_MOUSEMOVE:
        if (pressed_ == kThumb) {
            RECT b1 = GetButton1Rect();
            RECT b2 = GetButton2Rect();
            RECT thumb = GetThumbRect();
            LONG track = horizontal_ ? b2.left - b1.right : b2.top - b1.bottom;
            LONG free = track - (horizontal_ ? thumb.right - thumb.left : thumb.bottom - thumb.top);
            LONG moved = horizontal_ ? event.ptMouse.x - dragStart_.x : event.ptMouse.y - dragStart_.y;
            // Mouse travel maps to position through the free track: with 56 px free and range 100,
            // a 28 px drag adds 50. When the thumb fills the track there is no free length and
            // dragging does nothing.
            if (free > 0) SetScrollPos(dragStartPos_ + MulDiv(moved, range_, free));
        } else {
            Part part = PartAt(event.ptMouse);
            // Hover repaints only when the part under the mouse changes.
            if (part != hot_) {
                hot_ = part;
                Invalidate();
            }
        }
        return;
    case UIEVENT_BUTTONUP:
        pressed_ = kNone;
        Invalidate();
        return;
    case UIEVENT_MOUSELEAVE:
        hot_ = kNone;
        Invalidate();
        return;
    case UIEVENT_SCROLLWHEEL:
        // The wheel delta is the signed high word. A positive delta scrolls back one line; zero or
        // negative scrolls forward.
        SetScrollPos(static_cast<short>(HIWORD(event.wParam)) > 0 ? pos_ - GetLineSize()
                                                                  : pos_ + GetLineSize());
        return;
    default:
        CControlUI::DoEvent(event);
    }
}

void CScrollBarUI::PaintPart(HDC hdc, const wchar_t* prefix, DWORD color, const RECT& rc,
                             UINT state) {
    // Empty rectangles, such as a hidden button's, paint nothing.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    // Colour 0 means no fill; any fill is drawn under the image.
    if (color != 0) DrawColor(hdc, rc, color);
    // Disabled outranks pushed, and pushed outranks hot.
    const wchar_t* stateName = (state & UISTATE_DISABLED) ? L"disabledimage"
                               : (state & UISTATE_PUSHED) ? L"pushedimage"
                               : (state & UISTATE_HOT)    ? L"hotimage"
                                                          : L"normalimage";
    auto it = images_.find(std::wstring(prefix) + stateName);
    if (it != images_.end() && !it->second.Empty() &&
        DrawImage(hdc, manager_, rc, rcPaint_, *it->second.Info())) {
        return;
    }
    // If the state image is absent, empty or fails to draw, the normal image is tried instead.
    it = images_.find(std::wstring(prefix) + L"normalimage");
    if (it != images_.end() && !it->second.Empty()) {
        DrawImage(hdc, manager_, rc, rcPaint_, *it->second.Info());
    }
}

void CScrollBarUI::PaintBkImage(HDC hdc) {
    UINT state = IsEnabled() ? 0u : static_cast<UINT>(UISTATE_DISABLED);
    // The background shows hot while the mouse is over any part of the bar.
    if (hot_ != kNone) state |= UISTATE_HOT;
    PaintPart(hdc, L"bk", 0, rcItem_, state);
}

void CScrollBarUI::PaintStatusImage(HDC hdc) {
    auto stateOf = [&](Part part) {
        if (!IsEnabled()) return static_cast<UINT>(UISTATE_DISABLED);
        if (pressed_ == part) return static_cast<UINT>(UISTATE_PUSHED);
        return hot_ == part ? static_cast<UINT>(UISTATE_HOT) : 0u;
    };
    if (showButton1_) PaintPart(hdc, L"button1", button1Color_, GetButton1Rect(), stateOf(kButton1));
    if (showButton2_) PaintPart(hdc, L"button2", button2Color_, GetButton2Rect(), stateOf(kButton2));
    // With nothing to scroll, neither the thumb nor the rail is drawn, though the buttons still
    // are.
    if (range_ <= 0) return;
    RECT thumb = GetThumbRect();
    PaintPart(hdc, L"thumb", thumbColor_, thumb, stateOf(kThumb));
    PaintPart(hdc, L"rail", 0, thumb, stateOf(kThumb));
}

}  // namespace SkinUI
