#pragma once
// The scroll bars containers create: two arrow buttons, a rail and a thumb.
// Range and position are in pixels of content.
#include <map>

#include "toolkit/controls/Control.h"

namespace SkinUI {

class CContainerUI;

class CScrollBarUI : public CControlUI {
public:
    std::wstring_view GetClass() const override { return L"ScrollBar"; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

    void SetOwner(CContainerUI* owner) { owner_ = owner; }
    bool IsHorizontal() const { return horizontal_; }
    void SetHorizontal(bool horizontal);
    int GetScrollRange() const { return range_; }
    // A smaller range pulls the position back into it.
    void SetScrollRange(int range);
    int GetScrollPos() const { return pos_; }
    // Clamped to 0..range; moves the owner's content.
    void SetScrollPos(int pos);
    int GetLineSize() const { return Scaled(lineSize_ * scrollUnit_); }
    // Thickness across the bar: the fixed width (or height) or the default.
    LONG GetThickness() const;

    // Parts of the bar for its current rectangle.
    RECT GetButton1Rect() const;
    RECT GetButton2Rect() const;
    RECT GetThumbRect() const;

    void DoEvent(TEventUI& event) override;

protected:
    void PaintBkImage(HDC hdc) override;
    // Its background is its parts' images, not the bkimage attribute.
    bool CoversOpaquely(const RECT&) override { return false; }
    void PaintStatusImage(HDC hdc) override;

private:
    enum Part { kNone, kButton1, kButton2, kThumb, kRail };
    Part PartAt(POINT pt) const;
    // The image of part `prefix` ("button1", "thumb", ...) for its state.
    void PaintPart(HDC hdc, const wchar_t* prefix, DWORD color, const RECT& rc, UINT state);

    CContainerUI* owner_ = nullptr;
    bool horizontal_ = false;
    int range_ = 100;
    int pos_ = 0;
    int lineSize_ = 8;
    int scrollUnit_ = 1;
    bool showButton1_ = true;
    bool showButton2_ = true;
    DWORD button1Color_ = 0;
    DWORD button2Color_ = 0;
    DWORD thumbColor_ = 0;
    std::map<std::wstring, ImageAttr> images_;  // by attribute name
    Part pressed_ = kNone;
    Part hot_ = kNone;
    POINT dragStart_{};
    int dragStartPos_ = 0;
};

}  // namespace SkinUI
