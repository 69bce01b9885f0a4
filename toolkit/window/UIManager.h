#pragma once
// The per-window manager: owns the control tree, lays it out, routes input
// to controls as events, keeps focus, option groups and default attribute
// lists, and delivers notifications to the window's notifiers. Painting
// (through an off-screen buffer, or composed for a layered window) is in
// UIManagerPaint.cpp.
#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/controls/Control.h"
#include "toolkit/window/Notify.h"
#include "toolkit/draw/UIResources.h"
#include "utility/dispatcher.h"

namespace SkinUI {

struct AccessibleLink;

// Posted to the window to deliver queued asynchronous notifications.
constexpr UINT kAsyncNotifyMessage = WM_APP + 1;
// Posted by a screen reader's default action: wParam is the control's
// accessible id; the control then acts as on a click.
constexpr UINT kAccessibleActionMessage = WM_APP + 2;
// Messages of native child windows come back to them at this offset
// (WM_COMMAND, WM_CTLCOLOREDIT, ...), so a child handles its own.
constexpr UINT kReflectBase = WM_USER + 0x1c00;
// Timer that pushes a layered window's collected updates to the screen.
constexpr UINT_PTR kLayeredTimerId = 0x2000;
// Window timer ids handed to control timers; below the toolkit's own and
// above the ids windows use for their own timers.
constexpr UINT_PTR kControlTimerFirst = 0x1000;
constexpr UINT_PTR kControlTimerLast = kLayeredTimerId - 1;
constexpr UINT kLayeredIntervalMs = 10;

// The image and font tables, default text colours and the last mouse
// position come from CUIResources, which the drawing code reads.
class CUIManager : public CUIResources {
public:
    CUIManager();
    ~CUIManager() override;
    CUIManager(const CUIManager&) = delete;
    CUIManager& operator=(const CUIManager&) = delete;

    // Attaches the manager to its window (may stay null in tests).
    void Init(HWND hwnd);
    HWND GetPaintWindow() const { return hwnd_; }

    // Takes ownership of the tree; the previous root is destroyed.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return root_.get(); }
    CControlUI* FindControl(std::wstring_view name) const;
    CControlUI* FindControl(POINT pt) const;
    // The control of the tree with that accessible id, or null.
    CControlUI* FindControlByAccessibleId(UINT id) const;

    // Layout: the tree is laid out into the client rectangle when needed.
    void NeedUpdate() { updateNeeded_ = true; }
    bool IsUpdateNeeded() const { return updateNeeded_; }
    void SetClientSize(SIZE size) { clientSize_ = size; updateNeeded_ = true; }
    SIZE GetClientSize() const;
    // Lays the tree out now if anything asked for it; true when it did.
    bool LayoutIfNeeded();
    void Invalidate(const RECT& rc);

    // ---- notifications ----
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    void DispatchNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam = 0,
                        LPARAM lParam = 0, bool async = false, bool allowRepeat = true);
    void DispatchNotify(NotifyMsg& msg, bool async = false, bool allowRepeat = true);
    // Delivers the queued asynchronous notifications (on the posted wake-up).
    void FlushAsyncNotify();
    void UsedVirtualWnd(bool used) { usedVirtualWnd_ = used; }
    // Forgets `control` wherever the manager still points at it.
    void ReapControl(CControlUI* control);

    // ---- option groups ----
    void AddOptionGroup(const std::wstring& group, CControlUI* option);
    void RemoveOptionGroup(const std::wstring& group, CControlUI* option);
    const std::vector<CControlUI*>* GetOptionGroup(const std::wstring& group) const;

    // ---- focus and input (client coordinates) ----
    CControlUI* GetFocus() const { return focus_; }
    void SetFocus(CControlUI* control);
    // Moves the focus to the next (or previous) keyboard-enabled control.
    bool SetNextTabControl(bool forward = true);
    // The focus mark shows once the keyboard moved the focus, until the
    // next mouse press (as Windows shows focus rectangles).
    bool ShowsFocusCues() const { return focusCues_; }
    void SetFocusCues(bool on);
    // Tells assistive tools (WinEvents) that `control` changed; nothing for
    // controls a reader does not see or while the window is hidden.
    void RaiseAccessibleEvent(DWORD event, CControlUI* control);
    POINT GetMousePos() const { return mousePoint; }
    CControlUI* GetHot() const { return hot_; }
    CControlUI* GetCaptured() const { return captured_; }
    void OnMouseMove(POINT pt);
    void OnMouseLeave();
    void OnButtonDown(POINT pt, bool doubleClick = false);
    void OnButtonUp(POINT pt);
    void OnRButtonDown(POINT pt);
    void OnContextMenu(POINT pt);
    void OnMouseWheel(POINT pt, int delta);
    // True when a control consumed the key.
    bool OnKeyDown(UINT vk);
    bool OnChar(wchar_t ch);
    // WM_CLOSE: hot and captured controls let go, focus is cleared.
    void OnClose();

    // Control timers: `id` is the control's own; false without a window.
    bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
    bool KillTimer(CControlUI* control, UINT id);
    void KillTimers(CControlUI* control);
    // WM_TIMER of the window: the internal id goes to its control.
    bool OnTimer(UINT_PTR internalId);

    // ---- window messages ----
    // Messages the window left unhandled: true when handled here, with the
    // result in `result`.
    bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Paints the tree (laid out first) into `hdc`, limited to `rcPaint`.
    void PaintTree(HDC hdc, const RECT& rcPaint);
    // Per-pixel alpha window painted from the layered image and the tree.
    void SetLayered(bool on);
    // The last frame pushed to a layered window (pre-multiplied BGRA, top
    // down); false before the first one.
    bool GetLayeredFrame(const DWORD*& pixels, SIZE& size) const;

    // ---- default attribute lists ----
    void AddDefaultAttributes(const std::wstring& className, const std::wstring& list, bool shared);
    std::wstring FindDefaultAttributes(const std::wstring& className) const;

    // ---- window attributes (names without regard to case unless noted) ----
    void SetWindowAttribute(const std::wstring& name, const std::wstring& value);
    // In the window's pixels; the skin gives them for 96 DPI.
    SIZE GetInitSize() const { return Scale(initSize_); }
    // At most `dpi`: the DPI at which the skin's size fits the work area of
    // the screen nearest `place` (a window scaled past it could not be seen
    // or reached whole).
    int DpiFittingScreen(const RECT& place, int dpi) const;
    RECT GetSizeBox() const { return Scale(sizeBox_); }
    RECT GetCaptionRect() const { return Scale(caption_); }
    SIZE GetRoundCorner() const { return Scale(roundCorner_); }
    SIZE GetMinInfo() const { return Scale(minInfo_); }
    SIZE GetMaxInfo() const { return Scale(maxInfo_); }
    bool IsShowUpdateRect() const { return showDirty_; }
    bool IsNoActivate() const { return noActivate_; }
    int GetOpacity() const { return opacity_; }
    int GetLayeredOpacity() const { return layeredOpacity_; }
    bool IsLayered() const { return layered_; }
    const std::wstring& GetLayeredImage() const { return layeredImage_.Text(); }
    const ImageAttr& GetLayeredImageAttr() const { return layeredImage_; }
    // The two halves of PaintLayered, for measuring: the frame drawn into
    // its buffer, and that buffer pushed with UpdateLayeredWindow.
    bool ComposeLayeredFrame();
    bool PushLayeredFrame();
    DWORD GetDefaultDisabledColor() const { return disabledFontColor; }
    DWORD GetDefaultFontColor() const { return defaultFontColor; }
    DWORD GetDefaultLinkFontColor() const { return linkFontColor; }
    DWORD GetDefaultLinkHoverFontColor() const { return linkHoverFontColor; }
    DWORD GetDefaultSelectedBkColor() const { return selectedBkColor; }
    std::wstring GetWindowCustomAttribute(const std::wstring& name) const;

private:
    void SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0);
    void OnPaintMessage();
    void ShowToolTip();
    void HideToolTip();
    void PaintLayered();
    void ApplyOpacity();
    void PostAsyncWakeUp();
    void DeliverNotify(NotifyMsg& msg);

    HWND hwnd_ = nullptr;
    std::unique_ptr<CControlUI> root_;
    SIZE clientSize_{};
    bool updateNeeded_ = false;
    bool windowInitPending_ = false;
    bool trackingMouse_ = false;
    RECT layeredDirty_{};
    struct LayeredFrame;
    std::unique_ptr<LayeredFrame> layeredFrame_;  // kept between pushes
    HWND tooltip_ = nullptr;
    CControlUI* tooltipOwner_ = nullptr;

    std::vector<INotifyUI*> notifiers_;
    std::vector<IMessageFilterUI*> messageFilters_;
    std::deque<NotifyMsg> asyncNotify_;
    bool asyncWakeUpPending_ = false;
    utility::TaskPoster asyncPoster_;
    bool usedVirtualWnd_ = false;

    std::map<std::wstring, std::vector<CControlUI*>> optionGroups_;
    std::map<std::wstring, std::wstring> defaultAttributes_;

    CControlUI* focus_ = nullptr;
    bool focusCues_ = false;
    std::shared_ptr<AccessibleLink> accessible_;
    CControlUI* hot_ = nullptr;
    CControlUI* captured_ = nullptr;

    struct Timer {
        CControlUI* control;
        UINT id;
        UINT_PTR internalId;
    };
    std::vector<Timer> timers_;

    SIZE initSize_{};
    RECT sizeBox_{};
    RECT caption_{};
    SIZE roundCorner_{};
    SIZE minInfo_{};
    SIZE maxInfo_{};
    bool showDirty_ = false;
    bool noActivate_ = false;
    int opacity_ = 255;
    int layeredOpacity_ = 255;
    bool layered_ = false;
    // "layeredclip": the layered image's outline is the window's shape.
    bool layeredClip_ = false;
    ImageAttr layeredImage_;
    std::wstring layeredEnlargeImage_;
    std::map<std::wstring, std::wstring> windowCustomAttributes_;
};

}  // namespace SkinUI
