/*
 * Lays out the children of the line, tab and tile containers. The line layout uses an Axis to read
 * sizes along the stacking direction and across it, so one code path serves vertical and
 * horizontal stacks. It makes two passes: measureLine first counts the stretchable children and
 * totals the space the others take, then LayoutChildren places each child through PlaceChildren
 * and passes the extents it needed to ProcessScrollBar. The tab layout keeps curSel_ pointing at
 * the same child as children are added and removed, and lays out only that page. The tile layout
 * fills rows of equal-width cells, left to right.
 */
#include "toolkit/controls/Layouts.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "toolkit/draw/AttributeValues.h"
#include "toolkit/window/UIManager.h"

namespace SkinUI {

namespace {

// Reads rectangles and sizes along a main axis (the stacking direction) and
// the cross axis, so one algorithm serves both line layouts.
struct Axis {
    // True makes y the main axis (heights, top and bottom); false makes it x.
    bool vertical;

    // Returns a reference, so callers can write one axis of a SIZE without knowing which field it
    // is.
    LONG& main(SIZE& s) const { return vertical ? s.cy : s.cx; }
    LONG& cross(SIZE& s) const { return vertical ? s.cx : s.cy; }
    LONG mainOf(SIZE s) const { return vertical ? s.cy : s.cx; }
    LONG crossOf(SIZE s) const { return vertical ? s.cx : s.cy; }
    LONG mainStart(const RECT& r) const { return vertical ? r.top : r.left; }
    LONG mainEnd(const RECT& r) const { return vertical ? r.bottom : r.right; }
    LONG crossStart(const RECT& r) const { return vertical ? r.left : r.top; }
    LONG crossEnd(const RECT& r) const { return vertical ? r.right : r.bottom; }

    LONG fixedMain(const CControlUI* c) const { return vertical ? c->GetFixedHeight() : c->GetFixedWidth(); }
    LONG fixedCross(const CControlUI* c) const { return vertical ? c->GetFixedWidth() : c->GetFixedHeight(); }
    LONG minMain(const CControlUI* c) const { return vertical ? c->GetMinHeight() : c->GetMinWidth(); }
    LONG maxMain(const CControlUI* c) const { return vertical ? c->GetMaxHeight() : c->GetMaxWidth(); }
    LONG minCross(const CControlUI* c) const { return vertical ? c->GetMinWidth() : c->GetMinHeight(); }
    LONG maxCross(const CControlUI* c) const { return vertical ? c->GetMaxWidth() : c->GetMaxHeight(); }

    // A child's padding along each axis, both sides or one.
    LONG padMain(const RECT& p) const { return vertical ? p.top + p.bottom : p.left + p.right; }
    LONG padCross(const RECT& p) const { return vertical ? p.left + p.right : p.top + p.bottom; }
    LONG padMainBefore(const RECT& p) const { return vertical ? p.top : p.left; }
    LONG padMainAfter(const RECT& p) const { return vertical ? p.bottom : p.right; }
    LONG padCrossBefore(const RECT& p) const { return vertical ? p.left : p.top; }
    LONG padCrossAfter(const RECT& p) const { return vertical ? p.right : p.bottom; }

    // Builds a rectangle from main and cross bounds in x/y order; for a vertical axis make(10, 30,
    // 0, 50) gives {0, 10, 50, 30}.
    RECT make(LONG mainA, LONG mainB, LONG crossA, LONG crossB) const {
        return vertical ? RECT{crossA, mainA, crossB, mainB} : RECT{mainA, crossA, mainB, crossB};
    }
};

// The high bound is applied before the low one, so when low exceeds high the low bound wins:
// clampTo(5, 10, 8) gives 10.
LONG clampTo(LONG value, LONG low, LONG high) { return std::max(std::min(value, high), low); }

// What a child asks for when offered its fixed size (or maximum) but not
// more than the space given. `flexible` tells whether it left its main size
// to the layout; the size returned is kept inside the space.
SIZE estimateWithin(CControlUI* child, const Axis& axis, LONG mainSpace, LONG crossSpace,
                    bool& flexible) {
    // The bound is the fixed size if one is set, otherwise the maximum, cut to the space and never
    // below 0.
    SIZE bound;
    axis.main(bound) = axis.fixedMain(child) ? axis.fixedMain(child) : axis.maxMain(child);
    axis.main(bound) = std::max<LONG>(0, std::min(axis.main(bound), mainSpace));
    axis.cross(bound) = axis.fixedCross(child) ? axis.fixedCross(child) : axis.maxCross(child);
    axis.cross(bound) = std::max<LONG>(0, std::min(axis.cross(bound), crossSpace));
    SIZE sz = child->EstimateSize(bound);
    // The test runs before clamping, so a child that answers 0 along the main axis is treated as
    // stretchable even when its bound was 0.
    flexible = axis.mainOf(sz) == 0;
    // A child that asks for more than the bound is cut to it; for example a bound of 150 turns an
    // estimate of 180 into 150.
    sz.cx = clampTo(sz.cx, 0, bound.cx);
    sz.cy = clampTo(sz.cy, 0, bound.cy);
    return sz;
}

// What the first pass over a line's children learns before any is placed.
struct LineMeasure {
    int stretchables = 0;  // children that share the free space
    LONG fixedTotal = 0;   // the others' main sizes with padding, and the gaps
    LONG crossNeeded = 0;  // the widest child across the line: shows scroll bars
};

// Hidden and floating children are skipped, so they take no space and count toward neither the
// gaps nor the stretchables.
LineMeasure measureLine(const std::vector<std::unique_ptr<CControlUI>>& items, const Axis& axis, LONG availMain,
                        LONG availCross, int childPadding) {
    LineMeasure m;
    int children = 0;
    for (auto& item : items) {
        CControlUI* child = item.get();
        if (!child->IsVisible() || child->IsFloat()) continue;
        const RECT& pad = child->GetPadding();
        bool flexible = false;
        // The space offered excludes the child's own padding on both sides of each axis.
        SIZE sz = estimateWithin(child, axis, availMain - axis.padMain(pad), availCross - axis.padCross(pad), flexible);
        if (flexible) {
            ++m.stretchables;
        } else {
            // A child that is not stretchable adds its main size, clamped to its minimum and
            // maximum, plus its padding.
            m.fixedTotal += clampTo(axis.mainOf(sz), axis.minMain(child), axis.maxMain(child)) + axis.padMain(pad);
        }
        // What the child wants, before the space limits it: shows scroll bars.
        LONG wantedCross = axis.fixedCross(child) ? axis.fixedCross(child) : axis.crossOf(sz);
        wantedCross = clampTo(wantedCross, axis.minCross(child), axis.maxCross(child));
        m.crossNeeded = std::max(m.crossNeeded, wantedCross + axis.padCross(pad));
        ++children;
    }
    // Gaps fall only between the children that were counted: three children with a gap of 5 add
    // 10.
    if (children > 1) m.fixedTotal += childPadding * (children - 1);
    return m;
}

// A child's size across the line: its maximum or the space, within its
// fixed size and minimum.
LONG crossSizeOf(const CControlUI* child, const Axis& axis, LONG crossSpace) {
    // A maximum of 0 means the child's size starts from the whole space; the fixed size, or else
    // the maximum, then limits it, and the minimum wins last. For example, with max 0, fixed 40
    // and space 100 the result is 40.
    LONG crossSize = axis.maxCross(child);
    if (crossSize == 0) crossSize = crossSpace;
    LONG crossLimit = axis.fixedCross(child) ? axis.fixedCross(child) : axis.maxCross(child);
    crossSize = std::min(crossSize, std::min(crossLimit, crossSpace));
    return std::max(crossSize, axis.minCross(child));
}

}  // namespace

void CLineLayoutUI::LayoutChildren() {
    const Axis axis{vertical_};
    RECT rc = GetContentRect();
    SIZE scroll = GetScrollPos();
    SIZE range = GetScrollRange();
    // The scroll range is added to the content rectangle, so children are laid out over the full
    // scrollable extent rather than only the visible part.
    SIZE avail{rc.right - rc.left + range.cx, rc.bottom - rc.top + range.cy};
    const LONG availMain = axis.mainOf(avail);
    const LONG availCross = axis.crossOf(avail);

    const LONG gap = Scaled(childPadding_);
    const LineMeasure measure = measureLine(items_, axis, availMain, availCross, gap);
    const int stretchables = measure.stretchables;
    // Each stretchable child gets an equal integer share of what the fixed ones leave, never below
    // 0. The remainder of the division goes to the last stretchable child (see 221): with 301 free
    // and three stretchables, the first two get 100 and the last gets 101.
    LONG stretchSize = stretchables ? std::max<LONG>(0, (availMain - measure.fixedTotal) / stretchables) : 0;

    // Second pass: place them.
    const LONG contentCross = axis.crossEnd(rc) - axis.crossStart(rc);
    const LONG scrollMain = axis.mainOf(scroll);
    const LONG scrollCross = axis.crossOf(scroll);
    // Across a vertical stack the horizontal alignment applies; across a horizontal stack the
    // vertical alignment applies.
    const UINT align = vertical_ ? childAlign_ : childVAlign_;
    const bool alignCenter = vertical_ ? align == DT_CENTER : align == DT_VCENTER;
    const bool alignEnd = vertical_ ? align == DT_RIGHT : align == DT_BOTTOM;
    // Positions start at the content edge shifted back by the scroll offset.
    LONG pos = axis.mainStart(rc) - scrollMain;
    // remaining is the main space not yet used. fixedToCome is the fixed sizes and gaps of the
    // children still to be placed, so the last stretchable child leaves room for them.
    LONG remaining = availMain;
    LONG fixedToCome = measure.fixedTotal;
    LONG mainNeeded = 0;
    int stretched = 0;
    int placed = 0;
    PlaceChildren([&](CControlUI* child) {
        // Each child after the first drops one gap from fixedToCome, matching the gaps counted in
        // measureLine.
        if (placed > 0) fixedToCome -= gap;
        const RECT& pad = child->GetPadding();
        remaining -= axis.padMainBefore(pad);
        LONG crossSpace = availCross - axis.padCross(pad);
        bool flexible = false;
        // The child is estimated again against the space still left, so a child that comes late
        // can come out smaller than in the first pass.
        SIZE sz = estimateWithin(child, axis, remaining - axis.padMainAfter(pad), crossSpace, flexible);
        LONG size;
        LONG needed;
        if (flexible) {
            ++stretched;
            size = stretchSize;
            // The last stretchable child takes what the fixed ones leave.
            if (stretched == stretchables) {
                // Only its own after-padding and the fixed children still to come are held back;
                // everything else left in the line goes to this child.
                size = std::max<LONG>(0, remaining - axis.padMainAfter(pad) - fixedToCome);
            }
            size = clampTo(size, axis.minMain(child), axis.maxMain(child));
            // For the scroll extent a stretchable child needs only its minimum. A fixed child
            // needs its clamped fixed size, or the size it was given.
            needed = axis.minMain(child);
        } else {
            size = clampTo(axis.mainOf(sz), axis.minMain(child), axis.maxMain(child));
            // fixedToCome shrinks as each fixed child is placed, so after the last one only the
            // gaps still to come remain.
            fixedToCome -= size + axis.padMain(pad);
            needed = axis.fixedMain(child)
                         ? clampTo(axis.fixedMain(child), axis.minMain(child), axis.maxMain(child))
                         : size;
        }

        LONG crossSize = crossSizeOf(child, axis, crossSpace);
        LONG crossPos;
        // Centering uses the whole content width across the line and ignores the child's padding;
        // the start and end cases keep the padding on their side.
        if (alignCenter) crossPos = axis.crossStart(rc) + (contentCross - crossSize) / 2;
        else if (alignEnd) crossPos = axis.crossEnd(rc) - axis.padCrossAfter(pad) - crossSize;
        else crossPos = axis.crossStart(rc) + axis.padCrossBefore(pad);
        crossPos -= scrollCross;

        LONG start = pos + axis.padMainBefore(pad);
        PlaceChild(child, axis.make(start, start + size, crossPos, crossPos + crossSize));
        // pos advances past the child, both of its paddings and a gap. The before-padding was
        // already taken from remaining at 210, so 243 subtracts only the after-padding.
        pos += size + axis.padMain(pad) + gap;
        remaining -= size + axis.padMainAfter(pad) + gap;
        // The gap counts only between children, matching measureLine.
        mainNeeded += needed + axis.padMain(pad) + (placed > 0 ? gap : 0);
        ++placed;
    });
    // ProcessScrollBar takes the horizontal extent first, so the two extents swap places for a
    // vertical stack.
    if (vertical_) ProcessScrollBar(measure.crossNeeded, mainNeeded);
    else ProcessScrollBar(mainNeeded, measure.crossNeeded);
}

void CTabLayoutUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"selectedid") {
        // Goes through SelectItem with notify at its default, so loading the attribute also sends
        // "tabselect".
        SelectItem(ParseInt(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    // The first visible child added while nothing is selected becomes the page. Any other child is
    // hidden, and inserting at or before the current page moves its index: with page 2, an insert
    // at 1 makes it 3.
    if (curSel_ < 0 && control->IsVisible()) {
        curSel_ = index;
    } else {
        if (curSel_ >= index) ++curSel_;
        control->SetVisible(false);
    }
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
    // The index is taken before removal, because afterwards the child can no longer be found.
    int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control)) return false;
    if (index == curSel_) {
        curSel_ = -1;
        if (GetCount() > 0) {
            // The child that slides into the removed page's index is shown, or the last one if the
            // removed page was last. With three children and page 2 removed, child 1 is shown. No
            // "tabselect" is sent.
            int next = std::min(index, GetCount() - 1);
            curSel_ = next;
            GetItemAt(next)->SetVisible(true);
        }
    } else if (index < curSel_) {
        --curSel_;
    }
    return true;
}

bool CTabLayoutUI::SelectItem(int index, bool notify) {
    if (index < 0 || index >= GetCount()) return false;
    // Re-selecting the current page returns true with no notification and no re-layout.
    if (index == curSel_) return true;
    int previous = curSel_;
    curSel_ = index;
    // Every child's visibility is set, not only the two that changed.
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
    if (manager_) {
        GetItemAt(index)->SetFocus();
        manager_->NeedUpdate();
    }
    // Lay out now so the page has its place before anyone looks at it.
    SetPos(rcItem_);
    if (notify) Notify(L"tabselect", static_cast<WPARAM>(index), static_cast<LPARAM>(previous));
    return true;
}

void CTabLayoutUI::LayoutChildren() {
    RECT rc = DeflateRect(rcItem_, Scaled(rcInset_));
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAt(i);
        // Visible floating children are placed on every page; non-floating children other than the
        // current page are left where they are.
        if (child->IsFloat()) {
            if (child->IsVisible()) SetFloatPos(i);
            continue;
        }
        if (i != curSel_) continue;
        RECT space = DeflateRect(rc, child->GetPadding());
        SIZE avail{space.right - space.left, space.bottom - space.top};
        SIZE sz = child->EstimateSize(avail);
        // A size of 0 from the estimate means fill the padded space. The result is then clamped
        // and anchored at its top-left corner.
        if (sz.cx == 0) sz.cx = avail.cx;
        if (sz.cy == 0) sz.cy = avail.cy;
        sz.cx = clampTo(sz.cx, child->GetMinWidth(), child->GetMaxWidth());
        sz.cy = clampTo(sz.cy, child->GetMinHeight(), child->GetMaxHeight());
        PlaceChild(child, RECT{space.left, space.top, space.left + sz.cx, space.top + sz.cy});
    }
}

void CTileLayoutUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"columns") {
        // The column count is at least 1, which keeps the division at 342 safe.
        columns_ = std::max(1, ParseInt(value));
        NeedParentUpdate();
    } else if (name == L"itemsize") {
        itemSize_ = ParseSize(value);
        NeedParentUpdate();
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CTileLayoutUI::LayoutChildren() {
    RECT rc = GetContentRect();
    SIZE scroll = GetScrollPos();
    const SIZE itemSize{Scaled(itemSize_.cx), Scaled(itemSize_.cy)};
    const LONG gap = Scaled(childPadding_);
    LONG width = rc.right - rc.left;
    int columns = columns_;
    // An item width overrides "columns" with as many cells as fit, at least one: a width of 350
    // and an item width of 100 give 3 columns of 100.
    if (itemSize.cx > 0) columns = std::max<LONG>(1, width / itemSize.cx);
    LONG cellWidth = itemSize.cx > 0 ? itemSize.cx : width / columns;
    LONG top = rc.top - scroll.cy;
    LONG rowHeight = 0;
    LONG needed = 0;
    int column = 0;
    PlaceChildren([&](CControlUI* child) {
        SIZE sz = child->EstimateSize(SIZE{cellWidth, 0});
        // The height comes from the child's own estimate, else the item height, else the cell
        // width, which makes square cells.
        LONG height = sz.cy > 0 ? sz.cy : (itemSize.cy > 0 ? itemSize.cy : cellWidth);
        // Cells sit side by side with no gap; the child padding only separates rows.
        RECT space{rc.left + column * cellWidth - scroll.cx, top, 0, 0};
        space.right = space.left + cellWidth;
        space.bottom = top + height;
        PlaceChild(child, DeflateRect(space, child->GetPadding()));
        rowHeight = std::max(rowHeight, height);
        if (++column == columns) {
            column = 0;
            top += rowHeight + gap;
            needed += rowHeight + gap;
            rowHeight = 0;
        }
    });
    // The last, possibly partial row adds its height without a gap. The horizontal extent is given
    // as 0.
    ProcessScrollBar(0, needed + rowHeight);
}

void CChildLayoutUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    // Only the path is stored.
    if (name == L"xmlfile") xmlFile_ = value;
    else CContainerUI::SetAttribute(name, value);
}

}  // namespace SkinUI
