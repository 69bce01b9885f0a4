/*
 * Implements the base control: attributes parsed from the layout, the optional cover control drawn
 * over this one, geometry, state flags, focus, painting and default event handling. Most setters
 * end in Invalidate or NeedParentUpdate, and these reach the manager only after SetManager has
 * attached the control; before that, setters just store values. SetManager, SetPos, FindControl,
 * FindControlAt, ForEach and DoPaint each pass on to the cover, so the cover follows this control.
 * The manager is told through ReapControl both when the control is destroyed and when it moves to
 * another manager.
 */
#include "toolkit/controls/Control.h"

#include <oleacc.h>

#include <cwchar>

#include "toolkit/controls/Accessible.h"
#include "toolkit/draw/AttributeValues.h"
#include "toolkit/window/UIManager.h"

namespace SkinUI {

namespace {
// Shared counter behind accessibleId_, raised atomically so controls made on different threads
// still get distinct ids.
LONG lastAccessibleId = 0;
}  // namespace

// InterlockedIncrement returns the new value, so ids run 1, 2, 3 and so on, starting from the
// counter's 0.
CControlUI::CControlUI() : accessibleId_(static_cast<UINT>(::InterlockedIncrement(&lastAccessibleId))) {}

// ReapControl is called so that the manager no longer points at this control once it is destroyed.
CControlUI::~CControlUI() {
    if (manager_) manager_->ReapControl(this);
}

// Names no branch knows are stored in customAttributes_, and a later value for the same name
// replaces the earlier one. Geometry attributes ask for a parent layout, while the colour
// attributes only store their values.
void CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"pos") {
        // "pos" gives left, top, right and bottom in skin numbers: "10,20,110,50" stores xyFixed_
        // as (10,20) and cxyFixed_ as 100 by 30.
        RECT rc = ParseRect(value);
        xyFixed_ = POINT{rc.left, rc.top};
        cxyFixed_ = SIZE{rc.right - rc.left, rc.bottom - rc.top};
        NeedParentUpdate();
    } else if (name == L"padding") {
        SetPadding(ParseRect(value));
    } else if (name == L"bkcolor" || name == L"bkcolor1") {
        // "bkcolor" and "bkcolor1" both set the first colour, which PaintBkColor and PaintBkImage
        // test against 0.
        bkColor_[0] = ParseColor(value);
    } else if (name == L"bkcolor2") {
        bkColor_[1] = ParseColor(value);
    } else if (name == L"bkcolor3") {
        bkColor_[2] = ParseColor(value);
    } else if (name == L"bkcolorIndex") {
        bkColor_[0] = GetTableColor(ParseInt(value));
    } else if (name == L"bordercolor") {
        borderColor_ = ParseColor(value);
    } else if (name == L"focusbordercolor") {
        focusBorderColor_ = ParseColor(value);
    } else if (name == L"colorhsl") {
        colorHsl_ = ParseFlag(value);
    } else if (name == L"bordersize") {
        // A single number applies to all four sides, so "2" becomes {2,2,2,2}; a comma-separated
        // value sets each side.
        if (Contains(value, L",")) {
            borderSize_ = ParseRect(value);
        } else {
            LONG width = ParseInt(value);
            borderSize_ = RECT{width, width, width, width};
        }
    } else if (name == L"borderstyle") {
        borderStyle_ = ParseInt(value);
    } else if (name == L"borderround") {
        borderRound_ = ParseSize(value);
    } else if (name == L"bkimage") {
        bkImage_.Set(value);
    } else if (name == L"bkEnlargeimage") {
        bkEnlargeImage_ = value;
    } else if (name == L"width") {
        SetFixedWidth(ParseInt(value));
    } else if (name == L"height") {
        SetFixedHeight(ParseInt(value));
    } else if (name == L"minwidth") {
        cxyMin_.cx = ParseInt(value);
    } else if (name == L"minheight") {
        cxyMin_.cy = ParseInt(value);
    } else if (name == L"maxwidth") {
        cxyMax_.cx = ParseInt(value);
    } else if (name == L"maxheight") {
        cxyMax_.cy = ParseInt(value);
    } else if (name == L"name") {
        name_ = value;
    } else if (name == L"text") {
        SetText(value);
    } else if (name == L"tooltip") {
        tooltip_ = value;
    } else if (name == L"userdata") {
        userData_ = value;
    } else if (name == L"tag") {
        tag_ = ParseInt(value);
    } else if (name == L"enabled") {
        SetEnabled(ParseFlag(value));
    } else if (name == L"mouse") {
        mouseEnabled_ = ParseFlag(value);
    } else if (name == L"keyboard") {
        keyboardEnabled_ = ParseFlag(value);
    } else if (name == L"visible") {
        SetVisible(ParseFlag(value));
    } else if (name == L"float") {
        // "float" is either a flag or four comma-separated percentages l, t, r, b, and giving
        // percentages also turns float on. For "0.5,0,0.5,0", each ParseDecimal reads at pos and
        // the step skips the separator after it.
        if (Contains(value, L",")) {
            size_t pos = 0;
            for (double& percent : floatPercent_) {
                percent = ParseDecimal(value, pos);
                if (pos < value.size()) ++pos;  // the one separator character
            }
            float_ = true;
        } else {
            float_ = ParseFlag(value);
        }
        NeedParentUpdate();
    } else if (name == L"shortcut") {
        // Only the first character counts; an empty value clears the shortcut to 0.
        shortcut_ = value.empty() ? 0 : value[0];
    } else if (name == L"menu") {
        menu_ = ParseFlag(value);
    } else if (name == L"virtualwnd") {
        virtualWnd_ = value;
        // When the control is not yet attached, SetManager reports the virtual window once it is.
        if (manager_) manager_->UsedVirtualWnd(true);
    } else {
        customAttributes_[name] = value;
    }
}

void CControlUI::ApplyAttributes(std::wstring_view list) {
    // Each pair goes through the virtual SetAttribute, so a derived class's own handling applies
    // to it.
    for (const auto& [name, value] : ParseAttributeList(list)) SetAttribute(name, value);
}

// The result is empty both for an unknown name and for one stored as empty.
std::wstring CControlUI::GetCustomAttribute(const std::wstring& name) const {
    auto it = customAttributes_.find(name);
    return it == customAttributes_.end() ? std::wstring() : it->second;
}

void CControlUI::SetText(const std::wstring& text) {
    // Unchanged text returns early, with no repaint and no accessibility event.
    if (text_ == text) return;
    text_ = text;
    Invalidate();
    // An edit's text is what a reader calls its value.
    if (manager_) {
        bool isValue = AccessibleRoleOf(this) == ROLE_SYSTEM_TEXT;
        manager_->RaiseAccessibleEvent(isValue ? EVENT_OBJECT_VALUECHANGE : EVENT_OBJECT_NAMECHANGE, this);
    }
}

std::wstring CControlUI::GetVirtualWnd() const {
    // Walks up parent_ from this control, so the nearest non-empty name wins; the result is empty
    // when no control on the chain sets one.
    for (const CControlUI* control = this; control; control = control->parent_) {
        if (!control->virtualWnd_.empty()) return control->virtualWnd_;
    }
    return std::wstring();
}

void CControlUI::SetManager(CUIManager* manager, CControlUI* parent, bool init) {
    // Leaving a manager: it must not keep pointing here.
    if (manager_ && manager_ != manager) manager_->ReapControl(this);
    manager_ = manager;
    parent_ = parent;
    // Virtual window use is reported again here because the attribute may have been set before the
    // control was attached.
    if (manager_ && !virtualWnd_.empty()) manager_->UsedVirtualWnd(true);
    // The cover shares this control's manager and has this control as its parent.
    if (cover_) cover_->SetManager(manager, this, init);
}

void CControlUI::SetCover(CControlUI* cover) {
    // Replacing the cover destroys the old one, and passing null just removes it.
    cover_.reset(cover);
    if (cover_) {
        // The cover joins without init, so it stays out of manager-wide state; it is sized to this
        // control now and later follows SetPos.
        cover_->SetManager(manager_, this, false);
        cover_->SetPos(rcItem_);
    }
}

CControlUI* CControlUI::FindControl(std::wstring_view name) {
    // The search covers only this control and its cover; containers override it to include their
    // children.
    if (name_ == name) return this;
    return cover_ ? cover_->FindControl(name) : nullptr;
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
    // A hidden control, or a point outside rcItem_, misses; PointIn treats the right and bottom
    // edges as outside. The cover is tried first because it is painted on top.
    if (!visible_ || !PointIn(rcItem_, pt)) return nullptr;
    if (cover_) {
        if (CControlUI* hit = cover_->FindControlAt(pt)) return hit;
    }
    return this;
}

void CControlUI::ForEach(const std::function<void(CControlUI*)>& visit) {
    // Pre-order: this control is visited first, then its cover.
    visit(this);
    if (cover_) cover_->ForEach(visit);
}

void CControlUI::SetPos(RECT rc) {
    // An inverted rectangle collapses to zero size, so {10,0,5,8} becomes {10,0,10,8}.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    // Invalidating before and after the move repaints both the area the control left and the area
    // it now covers.
    Invalidate();
    rcItem_ = rc;
    Invalidate();
    if (cover_) cover_->SetPos(rc);
}

void CControlUI::SetFixedWidth(LONG cx) {
    // A negative width is ignored, and the previous one is kept.
    if (cx < 0) return;
    cxyFixed_.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(LONG cy) {
    if (cy < 0) return;
    cxyFixed_.cy = cy;
    NeedParentUpdate();
}

// Returns the scaled fixed size, whatever space is available; a fixed dimension of 0 leaves that
// dimension to the layout.
SIZE CControlUI::EstimateSize(SIZE) { return SIZE{GetFixedWidth(), GetFixedHeight()}; }

int CControlUI::Dpi() const { return manager_ ? manager_->GetDpi() : kBaseDpi; }
LONG CControlUI::Scaled(LONG value) const { return ScaleBy(value, Dpi()); }
RECT CControlUI::Scaled(const RECT& rc) const { return ScaleBy(rc, Dpi()); }

void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    // Hiding drops focus held here or by any descendant, so key input does not go to a control
    // that cannot be seen.
    if (!visible) DropFocusWithin();
    NeedParentUpdate();
    if (manager_) manager_->RaiseAccessibleEvent(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, this);
}

bool CControlUI::IsShownInTree() const {
    // The walk stops at the first hidden control on the way up the parent chain.
    for (const CControlUI* c = this; c; c = c->parent_) {
        if (!c->IsVisible()) return false;
    }
    return true;
}

void CControlUI::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) DropFocusWithin();
    Invalidate();
    if (manager_) manager_->RaiseAccessibleEvent(EVENT_OBJECT_STATECHANGE, this);
}

void CControlUI::DropFocusWithin() {
    if (!manager_) return;
    // Walks up from the focused control; if this control is that control or one of its ancestors,
    // the focus is cleared.
    for (CControlUI* c = manager_->GetFocus(); c; c = c->parent_) {
        if (c == this) {
            manager_->SetFocus(nullptr);
            return;
        }
    }
}

void CControlUI::SetFocus() {
    if (manager_) manager_->SetFocus(this);
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

void CControlUI::Invalidate() {
    // A hidden control adds nothing to the manager's repaint area.
    if (manager_ && visible_) manager_->Invalidate(rcItem_);
}

void CControlUI::NeedParentUpdate() {
    if (!manager_) return;
    // The manager schedules a new layout; Invalidate also marks the current rectangle for
    // repainting.
    manager_->NeedUpdate();
    Invalidate();
}

void CControlUI::Notify(const wchar_t* type, WPARAM wParam, LPARAM lParam, bool async) {
    if (manager_) manager_->DispatchNotify(this, type, wParam, lParam, async);
}

// Nothing is painted when rcPaint misses the item. rcPaint_ keeps the overlap, so DrawImageAttr
// limits its drawing to it.
void CControlUI::DoPaint(HDC hdc, const RECT& rcPaint) {
    RECT overlap;
    if (!IntersectRect(&overlap, &rcPaint, &rcItem_)) return;
    rcPaint_ = overlap;

    // A rounded border also clips the painting to its shape.
    int savedDC = 0;
    // The clip applies only when there is an HDC and some rounding. Restoring the saved state
    // after the border lets the content and cover paint without the rounded clip.
    if (hdc && (borderRound_.cx > 0 || borderRound_.cy > 0)) {
        savedDC = SaveDC(hdc);
        HRGN region = CreateRoundRectRgn(rcItem_.left, rcItem_.top, rcItem_.right + 1,
                                         rcItem_.bottom + 1, Scaled(borderRound_.cx), Scaled(borderRound_.cy));
        ExtSelectClipRgn(hdc, region, RGN_AND);
        DeleteObject(region);
    }
    // A background a child paints over wholly is not drawn: a window-size
    // backdrop under the game's picture need not even stay decoded.
    if (!BackgroundHidden(overlap)) {
        PaintBkColor(hdc);
        PaintStatusColor(hdc);
        PaintBkImage(hdc);
        PaintStatusImage(hdc);
    }
    PaintText(hdc);
    PaintBorder(hdc);
    if (savedDC) RestoreDC(hdc, savedDC);

    // The content gets the overlap, while the cover gets the whole rcPaint and does its own
    // intersection.
    PaintContent(hdc, overlap);
    if (cover_ && cover_->IsVisible()) cover_->DoPaint(hdc, rcPaint);
}

RECT CControlUI::FocusMarkArea() const {
    // Where Scaled gives an outset of 2, the rectangle {10,10,50,30} becomes {8,8,52,32}.
    const LONG outset = Scaled(kFocusMarkOutset);
    return RECT{rcItem_.left - outset, rcItem_.top - outset, rcItem_.right + outset, rcItem_.bottom + outset};
}

// Every condition must hold: visible, no first colour, square corners, an image, the area lying
// wholly inside rcItem_, and an image the drawing code reports as opaque.
bool CControlUI::CoversOpaquely(const RECT& area) {
    RECT inside;
    // PaintBkImage draws the image only without a colour; a rounded border
    // clips it.
    return IsVisible() && bkColor_[0] == 0 && borderRound_.cx <= 0 && borderRound_.cy <= 0 &&
           !bkImage_.Empty() && IntersectRect(&inside, &area, &rcItem_) && EqualRect(&inside, &area) &&
           DrawsOpaquely(manager_, *bkImage_.Info());
}

void CControlUI::PaintBkColor(HDC hdc) {
    // A first colour of 0 means no colour; DrawBackColors gets all three colours.
    if (bkColor_[0] != 0) DrawBackColors(hdc, rcItem_, bkColor_[0], bkColor_[1], bkColor_[2]);
}

void CControlUI::PaintBkImage(HDC hdc) {
    // The background image is only a fallback for a missing colour.
    if (bkColor_[0] == 0) DrawImageAttr(hdc, bkImage_);
}

void CControlUI::PaintBorder(HDC hdc) {
    // A border is drawn only with a nonzero colour and at least one positive side. While focused,
    // focusBorderColor_ replaces the colour when it is set.
    bool anySide = borderSize_.left > 0 || borderSize_.top > 0 || borderSize_.right > 0 ||
                   borderSize_.bottom > 0;
    if (!anySide || borderColor_ == 0) return;
    DWORD color = (focused_ && focusBorderColor_ != 0) ? focusBorderColor_ : borderColor_;
    DrawBorder(hdc, rcItem_, Scaled(borderSize_), color, borderStyle_,
               SIZE{Scaled(borderRound_.cx), Scaled(borderRound_.cy)});
}

bool CControlUI::DrawImageAttr(HDC hdc, const ImageAttr& image, BYTE alpha) {
    if (image.Empty()) return false;
    // Draws within rcItem_, limited to the rcPaint_ stored by the current DoPaint.
    return DrawImage(hdc, manager_, rcItem_, rcPaint_, *image.Info(), alpha);
}

bool CControlUI::DrawImageAttrFrame(HDC hdc, const ImageAttr& image, int frame) {
    if (image.Empty()) return false;
    return DrawImageFrame(hdc, manager_, rcItem_, rcPaint_, *image.Info(), frame);
}

void CControlUI::DoEvent(TEventUI& event) {
    // Focus changes only flip the flag and repaint. A context menu accepted by menu_ while enabled
    // becomes a "menu" notification, with the mouse point packed into lParam; otherwise it breaks
    // out and goes to the parent.
    switch (event.Type) {
    case UIEVENT_SETFOCUS:
        focused_ = true;
        Invalidate();
        return;
    case UIEVENT_KILLFOCUS:
        focused_ = false;
        Invalidate();
        return;
    case UIEVENT_TIMER:
        Notify(L"timer", event.wParam, event.lParam);
        return;
    case UIEVENT_CONTEXTMENU:
        if (menu_ && IsEnabled()) {
            Notify(L"menu", event.wParam, MAKELPARAM(event.ptMouse.x, event.ptMouse.y));
            return;
        }
        break;
    default:
        break;
    }
    // Wheel and context requests travel up to a parent that can use them.
    if ((event.Type == UIEVENT_SCROLLWHEEL || event.Type == UIEVENT_CONTEXTMENU) && parent_) {
        parent_->DoEvent(event);
    }
}

}  // namespace SkinUI
