/*
 * Containers own their children, hand them the window's manager, lay them out, hit-test them and
 * paint them. Each non-floating child is placed at the top-left of the content rectangle, shifted
 * by the scroll position. Floating children are placed by percentages of the container's size.
 * Layout measures the largest child, shows or hides scroll bars to match, and re-runs once when
 * that changes the content rectangle. The inLayout_ and inScrollRelayout_ flags stop layout from
 * re-entering itself.
 */
#include "toolkit/controls/Container.h"

#include <algorithm>

#include "toolkit/draw/AttributeValues.h"
#include "toolkit/draw/Mirror.h"
#include "toolkit/controls/ScrollBar.h"
#include "toolkit/window/UIManager.h"

namespace SkinUI {

CContainerUI::CContainerUI() = default;
CContainerUI::~CContainerUI() = default;

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"inset") {
        SetInset(ParseRect(value));
    } else if (name == L"mousechild") {
        mouseChild_ = ParseFlag(value);
    } else if (name == L"vscrollbar") {
        // Only the vertical bar changes here. The horizontal bar keeps its current state.
        EnableScrollBar(ParseFlag(value), hScroll_ != nullptr);
    } else if (name == L"hscrollbar") {
        EnableScrollBar(vScroll_ != nullptr, ParseFlag(value));
    } else if (name == L"vscrollbarstyle") {
        // A style value creates the bar if it is missing, then applies the attribute string to it.
        EnableScrollBar(true, hScroll_ != nullptr);
        vScroll_->ApplyAttributes(value);
    } else if (name == L"hscrollbarstyle") {
        EnableScrollBar(vScroll_ != nullptr, true);
        hScroll_->ApplyAttributes(value);
    } else if (name == L"childpadding") {
        SetChildPadding(ParseInt(value));
    } else if (name == L"childalign") {
        // An unrecognised value leaves the alignment unchanged but still asks for a layout.
        if (value == L"left") childAlign_ = DT_LEFT;
        else if (value == L"center") childAlign_ = DT_CENTER;
        else if (value == L"right") childAlign_ = DT_RIGHT;
        NeedParentUpdate();
    } else if (name == L"childvalign") {
        if (value == L"top") childVAlign_ = DT_TOP;
        else if (value == L"vcenter") childVAlign_ = DT_VCENTER;
        else if (value == L"bottom") childVAlign_ = DT_BOTTOM;
        NeedParentUpdate();
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    // An out-of-range index returns null instead of indexing items_.
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

int CContainerUI::GetItemIndex(const CControlUI* control) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == control) return static_cast<int>(i);
    }
    return -1;
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // The index may equal the count, which appends. On failure the caller still owns the control.
    // On success the container owns it, and it is initialised only when the container already has
    // a manager.
    if (!control || index < 0 || index > GetCount()) return false;
    items_.insert(items_.begin() + index, std::unique_ptr<CControlUI>(control));
    if (manager_) control->SetManager(manager_, this, true);
    else control->SetManager(nullptr, this, false);
    NeedParentUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* control) {
    int index = GetItemIndex(control);
    if (index < 0) return false;
    // Erasing the unique_ptr destroys the child, so the caller's pointer is invalid afterwards.
    items_.erase(items_.begin() + index);
    NeedParentUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    // Clearing destroys every child.
    items_.clear();
    NeedParentUpdate();
}

void CContainerUI::SetManager(CUIManager* manager, CControlUI* parent, bool init) {
    CControlUI::SetManager(manager, parent, init);
    // The scroll bars are not in items_, so they get the manager separately.
    for (auto& item : items_) item->SetManager(manager, this, init);
    if (vScroll_) vScroll_->SetManager(manager, this, init);
    if (hScroll_) hScroll_->SetManager(manager, this, init);
}

CControlUI* CContainerUI::FindControl(std::wstring_view name) {
    // The search is depth-first: this control, then the children in order, then cover_. The first
    // match wins.
    if (name_ == name) return this;
    for (auto& item : items_) {
        if (CControlUI* found = item->FindControl(name)) return found;
    }
    return cover_ ? cover_->FindControl(name) : nullptr;
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
    // The hit order is cover_, then visible scroll bars, then children. With "mousechild" off, the
    // container takes every hit itself.
    if (!visible_ || !PointIn(rcItem_, pt)) return nullptr;
    if (cover_) {
        if (CControlUI* hit = cover_->FindControlAt(pt)) return hit;
    }
    for (CScrollBarUI* bar : {vScroll_.get(), hScroll_.get()}) {
        if (bar && bar->IsVisible() && PointIn(bar->GetPos(), pt)) return bar;
    }
    if (!mouseChild_) return this;
    // Later children are painted over earlier ones, so they are hit first.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (CControlUI* hit = (*it)->FindControlAt(pt)) return hit;
    }
    return this;
}

void CContainerUI::ForEach(const std::function<void(CControlUI*)>& visit) {
    CControlUI::ForEach(visit);
    for (auto& item : items_) item->ForEach(visit);
}

void CContainerUI::SetPos(RECT rc) {
    CControlUI::SetPos(rc);
    // While the flag is set, a SetScrollPos made during layout does not start a nested layout.
    inLayout_ = true;
    LayoutChildren();
    inLayout_ = false;
}

RECT CContainerUI::GetContentRect() const {
    // For example, with an item 200 wide, an inset of 10 and a vertical bar 12 thick, the content
    // right edge is 190-12 = 178.
    RECT rc = DeflateRect(rcItem_, Scaled(rcInset_));
    if (vScroll_ && vScroll_->IsVisible()) rc.right -= vScroll_->GetThickness();
    if (hScroll_ && hScroll_->IsVisible()) rc.bottom -= hScroll_->GetThickness();
    return rc;
}

void CContainerUI::LayoutChildren() {
    RECT rc = GetContentRect();
    SIZE scroll = GetScrollPos();
    LONG cxNeeded = 0;
    LONG cyNeeded = 0;
    // Children are stacked, not placed in rows: each gets the whole content rectangle minus its
    // padding.
    PlaceChildren([&](CControlUI* child) {
        const RECT& pad = child->GetPadding();
        RECT space = DeflateRect(rc, pad);
        SIZE avail{std::max<LONG>(0, space.right - space.left),
                   std::max<LONG>(0, space.bottom - space.top)};
        SIZE sz = child->EstimateSize(avail);
        // A positive estimate is capped at the space available, and 0 fills it. Max is applied
        // before min, so min wins. For example, 300 available with an estimate of 0, a max of 200
        // and a min of 250 gives 250.
        LONG width = sz.cx > 0 ? std::min(sz.cx, avail.cx) : avail.cx;
        LONG height = sz.cy > 0 ? std::min(sz.cy, avail.cy) : avail.cy;
        width = std::max(std::min(width, child->GetMaxWidth()), child->GetMinWidth());
        height = std::max(std::min(height, child->GetMaxHeight()), child->GetMinHeight());
        PlaceChild(child, RECT{space.left - scroll.cx, space.top - scroll.cy, space.left - scroll.cx + width,
                               space.top - scroll.cy + height});
        // The largest child plus its padding sets the scroll ranges.
        cxNeeded = std::max(cxNeeded, width + pad.left + pad.right);
        cyNeeded = std::max(cyNeeded, height + pad.top + pad.bottom);
    });
    ProcessScrollBar(cxNeeded, cyNeeded);
}

void CContainerUI::PlaceChildren(const std::function<void(CControlUI*)>& place) {
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAt(i);
        // Hidden children get no position. Floating children are placed against rcItem_, not the
        // content rectangle.
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) SetFloatPos(i);
        else place(child);
    }
}

void CContainerUI::SetFloatPos(int index) {
    CControlUI* child = GetItemAt(index);
    if (!child) return;
    LONG width = rcItem_.right - rcItem_.left;
    LONG height = rcItem_.bottom - rcItem_.top;
    const double* percent = child->GetFloatPercent();
    POINT xy = child->GetFixedXY();
    RECT rc;
    // For example, a container 400 wide with percent[0] and percent[2] both 0.5, x 10 and a fixed
    // width of 80 gives left 210 and right 290. The result is then moved to the container's origin
    // and is not shifted by scrolling.
    rc.left = static_cast<LONG>(width * percent[0]) + xy.x;
    rc.top = static_cast<LONG>(height * percent[1]) + xy.y;
    rc.right = child->GetFixedWidth() + static_cast<LONG>(width * percent[2]) + xy.x;
    rc.bottom = child->GetFixedHeight() + static_cast<LONG>(height * percent[3]) + xy.y;
    OffsetRect(&rc, rcItem_.left, rcItem_.top);
    PlaceChild(child, rc);
}

void CContainerUI::PlaceChild(CControlUI* child, const RECT& rc) {
    // In right-to-left layout, the rectangle is mirrored inside the container.
    child->SetPos(RightToLeft() ? MirrorIn(rc, rcItem_) : rc);
}

void CContainerUI::ProcessScrollBar(LONG cxRequired, LONG cyRequired) {
    SIZE posBefore = GetScrollPos();
    bool changed = false;
    // A bar is shown only when the content exceeds the view, and its range is the excess: 500
    // needed in a 300 view gives 200.
    auto update = [&](CScrollBarUI* bar, LONG required, LONG view) {
        if (!bar) return;
        bool show = required > view;
        if (show != bar->IsVisible()) {
            bar->SetVisible(show);
            changed = true;
        }
        bar->SetScrollRange(show ? required - view : 0);
    };
    RECT content = GetContentRect();
    update(vScroll_.get(), cyRequired, content.bottom - content.top);
    // The rectangle is recomputed so the horizontal check sees the width left after the vertical
    // bar.
    content = GetContentRect();
    update(hScroll_.get(), cxRequired, content.right - content.left);

    PlaceScrollBars();
    SIZE posAfter = GetScrollPos();
    if (posAfter.cx != posBefore.cx || posAfter.cy != posBefore.cy) changed = true;
    // The content rectangle (or the scroll position) moved: one more pass.
    if (changed && !inScrollRelayout_) {
        inScrollRelayout_ = true;
        LayoutChildren();
        inScrollRelayout_ = false;
    }
}

void CContainerUI::PlaceScrollBars() {
    // When both bars show, each is shortened by the other's thickness so they do not overlap in
    // the corner.
    RECT inner = DeflateRect(rcItem_, Scaled(rcInset_));
    bool vShown = vScroll_ && vScroll_->IsVisible();
    bool hShown = hScroll_ && hScroll_->IsVisible();
    if (vShown) {
        LONG bottom = inner.bottom - (hShown ? hScroll_->GetThickness() : 0);
        vScroll_->SetPos(RECT{inner.right - vScroll_->GetThickness(), inner.top, inner.right, bottom});
    }
    if (hShown) {
        LONG right = inner.right - (vShown ? vScroll_->GetThickness() : 0);
        hScroll_->SetPos(RECT{inner.left, inner.bottom - hScroll_->GetThickness(), right, inner.bottom});
    }
}

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
    auto make = [&](bool horizontalBar) {
        auto bar = std::make_unique<CScrollBarUI>();
        bar->SetHorizontal(horizontalBar);
        bar->SetOwner(this);
        // The bar gets the manager without init and, when there is a manager, the window's
        // defaults for "VScrollBar" or "HScrollBar".
        bar->SetManager(manager_, this, false);
        if (manager_) {
            bar->ApplyAttributes(manager_->FindDefaultAttributes(horizontalBar ? L"HScrollBar"
                                                                               : L"VScrollBar"));
        }
        // Shown by the layout once the content needs it.
        bar->SetVisible(false);
        bar->SetScrollRange(0);
        return bar;
    };
    // An existing bar is kept with its settings. A bar that is turned off is destroyed.
    if (vertical && !vScroll_) vScroll_ = make(false);
    else if (!vertical) vScroll_.reset();
    if (horizontal && !hScroll_) hScroll_ = make(true);
    else if (!horizontal) hScroll_.reset();
    NeedParentUpdate();
}

SIZE CContainerUI::GetScrollPos() const {
    // A missing or hidden bar reports position 0.
    SIZE pos{0, 0};
    if (hScroll_ && hScroll_->IsVisible()) pos.cx = hScroll_->GetScrollPos();
    if (vScroll_ && vScroll_->IsVisible()) pos.cy = vScroll_->GetScrollPos();
    return pos;
}

SIZE CContainerUI::GetScrollRange() const {
    SIZE range{0, 0};
    if (hScroll_ && hScroll_->IsVisible()) range.cx = hScroll_->GetScrollRange();
    if (vScroll_ && vScroll_->IsVisible()) range.cy = vScroll_->GetScrollRange();
    return range;
}

void CContainerUI::SetScrollPos(SIZE pos) {
    SIZE before = GetScrollPos();
    // Only visible bars take the new position. When the position really changed, a layout runs
    // unless one is already running, and the container is repainted.
    if (hScroll_ && hScroll_->IsVisible()) hScroll_->SetScrollPos(pos.cx);
    if (vScroll_ && vScroll_->IsVisible()) vScroll_->SetScrollPos(pos.cy);
    SIZE after = GetScrollPos();
    if (after.cx == before.cx && after.cy == before.cy) return;
    if (!inLayout_) {
        inLayout_ = true;
        LayoutChildren();
        inLayout_ = false;
    }
    Invalidate();
}

void CContainerUI::LineUp() {
    // Only the vertical position moves, and the horizontal position is passed through unchanged.
    if (vScroll_) SetScrollPos(SIZE{GetScrollPos().cx, GetScrollPos().cy - vScroll_->GetLineSize()});
}

void CContainerUI::LineDown() {
    if (vScroll_) SetScrollPos(SIZE{GetScrollPos().cx, GetScrollPos().cy + vScroll_->GetLineSize()});
}

void CContainerUI::DoEvent(TEventUI& event) {
    // A positive wheel delta in the high word scrolls up one line, and anything else scrolls down.
    // Without a visible vertical bar, the wheel goes to the base control.
    if (event.Type == UIEVENT_SCROLLWHEEL && vScroll_ && vScroll_->IsVisible()) {
        if (static_cast<short>(HIWORD(event.wParam)) > 0) LineUp();
        else LineDown();
        return;
    }
    CControlUI::DoEvent(event);
}

bool CContainerUI::BackgroundHidden(const RECT& area) {
    // This is true when any single child opaquely covers the whole area.
    return std::any_of(items_.begin(), items_.end(),
                       [&area](const std::unique_ptr<CControlUI>& item) { return item->CoversOpaquely(area); });
}

void CContainerUI::PaintContent(HDC hdc, const RECT& rcPaint) {
    // Clipping to rcItem_ keeps children from painting outside the container. A null DC is painted
    // without clipping.
    int saved = 0;
    if (hdc) {
        saved = SaveDC(hdc);
        IntersectClipRect(hdc, rcItem_.left, rcItem_.top, rcItem_.right, rcItem_.bottom);
    }
    RECT overlap;
    for (auto& item : items_) {
        // Children outside the paint rectangle are skipped.
        if (item->IsVisible() && IntersectRect(&overlap, &rcPaint, &item->GetPos())) {
            item->DoPaint(hdc, rcPaint);
        }
    }
    // Bars are painted after the children, so they appear on top.
    for (CScrollBarUI* bar : {vScroll_.get(), hScroll_.get()}) {
        if (bar && bar->IsVisible()) bar->DoPaint(hdc, rcPaint);
    }
    if (saved) RestoreDC(hdc, saved);
}

}  // namespace SkinUI
