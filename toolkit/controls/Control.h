#pragma once
// The base of every control: attributes from the layout, geometry, state
// flags, painting steps and input events. Geometry is plain arithmetic on
// rectangles; painting goes through toolkit/controls/ControlDrawing.h.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/controls/ControlDrawing.h"
#include "toolkit/draw/DpiScale.h"

namespace SkinUI {

class CUIManager;
class CContainerUI;
class CControlUI;
struct NotifyMsg;

// Input and state events the manager routes to controls.
enum EventType {
    UIEVENT_MOUSEMOVE = 1,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEENTER,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_DBLCLICK,
    UIEVENT_RBUTTONDOWN,
    UIEVENT_CONTEXTMENU,
    UIEVENT_SCROLLWHEEL,
    UIEVENT_KEYDOWN,
    UIEVENT_CHAR,
    UIEVENT_SETFOCUS,
    UIEVENT_KILLFOCUS,
    UIEVENT_TIMER,
    UIEVENT_SETCURSOR,
};

struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{};
    wchar_t chKey = 0;
    WORD wKeyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Button state bits.
enum : UINT {
    UISTATE_FOCUSED = 0x01,
    UISTATE_SELECTED = 0x02,
    UISTATE_DISABLED = 0x04,
    UISTATE_HOT = 0x08,
    UISTATE_PUSHED = 0x10,
    UISTATE_CAPTURED = 0x40,
};

// Size limits a control has until the layout sets others.
constexpr LONG kMaxControlSize = 9999;
// How far the focus mark stands out from the control's edge: a light line
// outside, a dark one inside it, clear of the control's text and picture.
constexpr LONG kFocusMarkOutset = 2;
constexpr DWORD kFocusMarkLight = 0xFFFFFFFF;
constexpr DWORD kFocusMarkDark = 0xFF000000;

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Class name as the caption rule and default attribute lists know it.
    virtual std::wstring_view GetClass() const { return L"Control"; }

    // ---- attributes ----
    virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
    // name="value" pairs, applied in order.
    void ApplyAttributes(std::wstring_view list);
    // Attributes no class recognised.
    std::wstring GetCustomAttribute(const std::wstring& name) const;

    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }
    virtual const std::wstring& GetText() const { return text_; }
    virtual void SetText(const std::wstring& text);
    const std::wstring& GetToolTip() const { return tooltip_; }
    void SetToolTip(const std::wstring& text) { tooltip_ = text; }
    const std::wstring& GetUserData() const { return userData_; }
    int GetTag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    wchar_t GetShortcut() const { return shortcut_; }
    // Unique in the process and never reused: assistive tools name the
    // control by it (negated as the child id of WinEvents).
    UINT GetAccessibleId() const { return accessibleId_; }
    // The nearest virtual window name up the parent chain.
    std::wstring GetVirtualWnd() const;

    // ---- tree ----
    CUIManager* GetManager() const { return manager_; }
    CControlUI* GetParent() const { return parent_; }
    // Attaches the control (and its children) to a manager; with `init` the
    // control joins manager-wide state (option groups, ...).
    virtual void SetManager(CUIManager* manager, CControlUI* parent, bool init = true);
    CControlUI* GetCover() const { return cover_.get(); }
    // Takes ownership of `cover`, a control drawn over this one.
    void SetCover(CControlUI* cover);

    // Depth-first search by exact name (this control first).
    virtual CControlUI* FindControl(std::wstring_view name);
    // The top-most visible control under `pt`, or null.
    virtual CControlUI* FindControlAt(POINT pt);
    // Calls `visit` for this control and everything below it.
    virtual void ForEach(const std::function<void(CControlUI*)>& visit);

    // ---- geometry ----
    const RECT& GetPos() const { return rcItem_; }
    virtual void SetPos(RECT rc);
    // The layout's numbers are kept as the skin gives them (96 DPI); these
    // return them in the window's pixels. Setters take skin numbers.
    RECT GetPadding() const { return Scaled(rcPadding_); }
    void SetPadding(RECT rc) { rcPadding_ = rc; NeedParentUpdate(); }
    POINT GetFixedXY() const { return POINT{Scaled(xyFixed_.x), Scaled(xyFixed_.y)}; }
    LONG GetFixedWidth() const { return Scaled(cxyFixed_.cx); }
    LONG GetFixedHeight() const { return Scaled(cxyFixed_.cy); }
    void SetFixedWidth(LONG cx);
    void SetFixedHeight(LONG cy);
    LONG GetMinWidth() const { return Scaled(cxyMin_.cx); }
    LONG GetMinHeight() const { return Scaled(cxyMin_.cy); }
    LONG GetMaxWidth() const { return cxyMax_.cx == kMaxControlSize ? kMaxControlSize : Scaled(cxyMax_.cx); }
    LONG GetMaxHeight() const { return cxyMax_.cy == kMaxControlSize ? kMaxControlSize : Scaled(cxyMax_.cy); }
    // The window's DPI (96 without a manager) and a skin number scaled to it.
    int Dpi() const;
    LONG Scaled(LONG value) const;
    RECT Scaled(const RECT& rc) const;
    // Size the control wants for the given available size; 0 in a dimension
    // means "whatever the layout gives". The base wants its fixed size.
    virtual SIZE EstimateSize(SIZE available);
    bool IsFloat() const { return float_; }
    void SetFloat(bool on) { float_ = on; NeedParentUpdate(); }
    // Float percentages l, t, r, b.
    const double* GetFloatPercent() const { return floatPercent_; }

    // ---- state ----
    bool IsVisible() const { return visible_; }
    // Visible itself and through every parent.
    bool IsShownInTree() const;
    virtual void SetVisible(bool visible);
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    bool IsMouseEnabled() const { return mouseEnabled_; }
    bool IsKeyboardEnabled() const { return keyboardEnabled_; }
    bool IsFocused() const { return focused_; }
    bool IsContextMenuUsed() const { return menu_; }
    void SetFocus();
    // Sends "click" when visible and enabled; false otherwise.
    virtual bool Activate();
    // Whether the Tab key stops here (controls that take input).
    virtual bool IsTabStop() const { return false; }

    DWORD GetBkColor() const { return bkColor_[0]; }
    DWORD GetBkColor2() const { return bkColor_[1]; }
    DWORD GetBkColor3() const { return bkColor_[2]; }
    void SetBkColor(DWORD color) { bkColor_[0] = color; Invalidate(); }
    const std::wstring& GetBkImage() const { return bkImage_.Text(); }
    void SetBkImage(const std::wstring& image) { bkImage_.Set(image); Invalidate(); }
    DWORD GetBorderColor() const { return borderColor_; }
    const RECT& GetBorderSize() const { return borderSize_; }

    // Listeners that see this control's notifications before the window.
    void AddNotifyListener(std::function<void(NotifyMsg&)> listener) {
        notifyListeners_.push_back(std::move(listener));
    }
    const std::vector<std::function<void(NotifyMsg&)>>& NotifyListeners() const {
        return notifyListeners_;
    }

    // ---- painting and events ----
    void Invalidate();
    // Asks for a new layout of the parent (size or visibility changed).
    void NeedParentUpdate();
    virtual void DoPaint(HDC hdc, const RECT& rcPaint);
    virtual void DoEvent(TEventUI& event);
    // The keyboard focus mark, which the manager paints over the whole tree
    // (so no container clips it); nothing unless the control draws one.
    virtual void PaintFocusMark(HDC) {}
    // Where the mark may reach: round the control, outside it.
    RECT FocusMarkArea() const;
    // Whether its painting sets every pixel of `area` whatever lay beneath.
    virtual bool CoversOpaquely(const RECT& area);

protected:
    // Children and scroll bars of containers, painted over the control.
    virtual void PaintContent(HDC, const RECT&) {}
    // Whether something painted over the control hides its background
    // within `area`.
    virtual bool BackgroundHidden(const RECT&) { return false; }
    virtual void PaintBkColor(HDC hdc);
    virtual void PaintStatusColor(HDC) {}
    virtual void PaintBkImage(HDC hdc);
    virtual void PaintStatusImage(HDC) {}
    virtual void PaintText(HDC) {}
    virtual void PaintBorder(HDC hdc);
    // Draws `image` over the control; false when nothing was drawn.
    bool DrawImageAttr(HDC hdc, const ImageAttr& image, BYTE alpha = 255);
    bool DrawImageAttrFrame(HDC hdc, const ImageAttr& image, int frame);
    // A hidden or disabled control gives up the focus it or a child holds.
    void DropFocusWithin();
    // Sends a notification from this control through its manager.
    void Notify(const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0, bool async = false);

    const UINT accessibleId_;
    std::wstring name_;
    std::wstring text_;
    std::wstring tooltip_;
    std::wstring userData_;
    int tag_ = 0;
    std::wstring virtualWnd_;
    wchar_t shortcut_ = 0;

    CUIManager* manager_ = nullptr;
    CControlUI* parent_ = nullptr;
    std::unique_ptr<CControlUI> cover_;

    RECT rcItem_{};
    RECT rcPaint_{};
    RECT rcPadding_{};
    POINT xyFixed_{};
    SIZE cxyFixed_{};
    SIZE cxyMin_{};
    SIZE cxyMax_{kMaxControlSize, kMaxControlSize};
    bool float_ = false;
    double floatPercent_[4] = {0, 0, 0, 0};

    bool visible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool keyboardEnabled_ = true;
    bool focused_ = false;
    bool menu_ = false;
    bool colorHsl_ = false;

    DWORD bkColor_[3] = {0, 0, 0};
    DWORD borderColor_ = 0;
    DWORD focusBorderColor_ = 0;
    RECT borderSize_{};
    int borderStyle_ = PS_SOLID;
    SIZE borderRound_{};
    ImageAttr bkImage_;
    std::wstring bkEnlargeImage_;  // kept; enlarged mode is never on

    std::map<std::wstring, std::wstring> customAttributes_;
    std::vector<std::function<void(NotifyMsg&)>> notifyListeners_;
};

// Offsets `rc` inwards by the four values of `inset`.
inline RECT DeflateRect(RECT rc, const RECT& inset) {
    rc.left += inset.left;
    rc.top += inset.top;
    rc.right -= inset.right;
    rc.bottom -= inset.bottom;
    return rc;
}

inline bool PointIn(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

}  // namespace SkinUI
