#pragma once
// Controls that hold children: the child list, inset, child padding and
// alignment, float placement and the optional scroll bars.
#include <memory>
#include <vector>

#include "toolkit/controls/Control.h"

namespace SkinUI {

class CScrollBarUI;

// Width of a scroll bar that its attributes leave unsized.
constexpr LONG kDefaultScrollBarSize = 16;

class CContainerUI : public CControlUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    std::wstring_view GetClass() const override { return L"Container"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

    int GetCount() const { return static_cast<int>(items_.size()); }
    CControlUI* GetItemAt(int index) const;
    int GetItemIndex(const CControlUI* control) const;
    // Takes ownership; false (and the caller keeps it) for a null control.
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    // Destroys the control; false when it is not a child.
    virtual bool Remove(CControlUI* control);
    void RemoveAll();

    const RECT& GetInset() const { return rcInset_; }
    void SetInset(RECT rc) { rcInset_ = rc; NeedParentUpdate(); }
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int padding) { childPadding_ = padding; NeedParentUpdate(); }
    bool IsMouseChildEnabled() const { return mouseChild_; }

    void SetManager(CUIManager* manager, CControlUI* parent, bool init = true) override;
    CControlUI* FindControl(std::wstring_view name) override;
    CControlUI* FindControlAt(POINT pt) override;
    void ForEach(const std::function<void(CControlUI*)>& visit) override;
    void SetPos(RECT rc) override;
    void DoEvent(TEventUI& event) override;

    // Creates or removes the scroll bars.
    void EnableScrollBar(bool vertical, bool horizontal);
    CScrollBarUI* GetVerticalScrollBar() const { return vScroll_.get(); }
    CScrollBarUI* GetHorizontalScrollBar() const { return hScroll_.get(); }
    SIZE GetScrollPos() const;
    SIZE GetScrollRange() const;
    // Clamped to the ranges; lays the children out again when it moves.
    virtual void SetScrollPos(SIZE pos);
    void LineUp();
    void LineDown();

protected:
    void PaintContent(HDC hdc, const RECT& rcPaint) override;
    bool BackgroundHidden(const RECT& area) override;
    // Item rectangle less inset and shown scroll bars.
    RECT GetContentRect() const;
    // Places the float child `index` relative to this control.
    void SetFloatPos(int index);
    // Every child's place goes through here: mirrored inside this
    // container in a right-to-left window.
    void PlaceChild(CControlUI* child, const RECT& rc);
    // Places the visible float children and calls `place` for the other
    // visible ones, in order.
    void PlaceChildren(const std::function<void(CControlUI*)>& place);
    // Shows, hides and sizes the scroll bars for the needed content size;
    // lays out again once when a bar appears or disappears.
    void ProcessScrollBar(LONG cxRequired, LONG cyRequired);
    // Puts the shown scroll bars along the right and bottom edges.
    void PlaceScrollBars();
    // Places the children inside the item rectangle; layouts override it
    // and end with ProcessScrollBar.
    virtual void LayoutChildren();

    std::vector<std::unique_ptr<CControlUI>> items_;
    RECT rcInset_{};
    int childPadding_ = 0;
    UINT childAlign_ = DT_LEFT;
    UINT childVAlign_ = DT_TOP;
    bool mouseChild_ = true;
    std::unique_ptr<CScrollBarUI> vScroll_;
    std::unique_ptr<CScrollBarUI> hScroll_;
    bool inLayout_ = false;
    bool inScrollRelayout_ = false;
};

}  // namespace SkinUI
