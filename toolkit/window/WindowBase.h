#pragma once
// Native windows bound to objects (CWindowWnd) and the base of every skinned
// window (WindowImplBase): frameless window built from a layout file, with
// hit testing, system buttons, default keys and message-map routing.
#include <windows.h>

// Sent from Windows 8.1 on, to the windows of a program that scales itself;
// the headers name it only when built for that system.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

#include <string>

#include "toolkit/window/SkinLayout.h"
#include "toolkit/window/MessageMap.h"
#include "toolkit/window/Notify.h"
#include "toolkit/window/UIManager.h"

namespace SkinUI {

class CWindowWnd {
public:
    CWindowWnd() = default;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return hwnd_; }
    // The object bound to a window of one of our own classes, or null.
    static CWindowWnd* FromHandle(HWND hwnd);
    operator HWND() const { return hwnd_; }

    // Registers the class, then CreateWindowExW with this object bound.
    HWND Create(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y,
                int cx, int cy, HMENU menu = nullptr);
    // At 0,0 with size 0: the layout sets the size.
    HWND Create(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle);
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Posts WM_CLOSE with `result` as wParam.
    void Close(UINT result = IDOK);
    // Centres on the owner window (when there is one and `onOwner`), else on
    // the work area of the window's monitor; always inside the work area.
    void CenterWindow(bool onOwner = true);
    void SetIcon(UINT resourceId);

protected:
    virtual ~CWindowWnd() = default;
    // Slot 0 onwards of the window table.
    virtual const wchar_t* WindowClassName() const = 0;
    virtual const wchar_t* SuperClassName() const { return nullptr; }
    virtual UINT ClassStyle() const { return 0; }
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND) {}

    HWND hwnd_ = nullptr;
    WNDPROC oldWndProc_ = ::DefWindowProcW;

private:
    bool RegisterWindowClass();
    bool RegisterSuperclass();
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The object of `hwnd`, bound to it on WM_NCCREATE.
    static CWindowWnd* Bound(HWND hwnd, UINT msg, LPARAM lParam, bool superclassed);
    // The common tail of both procedures.
    static LRESULT Dispatch(CWindowWnd* window, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            bool superclassed);
};

// The non-client hit test of a frameless window, in client coordinates.
// `underPoint` is the control under the point (or null).
LRESULT NcHitTest(POINT pt, SIZE client, bool maximized, const RECT& sizeBox, const RECT& caption,
                  const CControlUI* underPoint);

// Text of the box shown when a window's layout cannot be built.
std::wstring BuildFailureText(const std::wstring& location, const std::wstring& message);

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase() = default;
    CUIManager& GetManager() { return manager_; }

    SKINUI_DECLARE_MESSAGE_MAP()

    void Notify(NotifyMsg& msg) override;
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    CControlUI* CreateCustomControl(std::wstring_view) override { return nullptr; }

protected:
    UINT ClassStyle() const override { return CS_DBLCLKS; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;
    ~WindowImplBase() override;

    virtual void InitWindow() {}
    virtual void OnClick(NotifyMsg& msg);
    virtual std::wstring SkinFolder() = 0;
    virtual std::wstring SkinFile() = 0;
    // Escape closes with result 1; true when the key was handled.
    virtual bool OnDefaultKey(WPARAM key);
    virtual LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    virtual LRESULT OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    virtual LRESULT OnNcHitTest(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnGetMinMaxInfo(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT OnMouseHover(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT OnSize(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // Moved to a screen of another DPI: fonts for it, laid out again at the
    // rectangle Windows suggests.
    LRESULT OnDpiChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnChar(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnCreate(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnKeyDown(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LRESULT HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& handled) { handled = FALSE; return 0; }
    virtual LONG WindowStyle() const;

    CUIManager manager_;
};

// One box's hold on its owner window, which stays disabled while any box
// holds it: a box whose action opens another box (or a system dialog that
// disables its owner itself) leaves the owner disabled until the last one
// lets go. Taken once, let go once (at the latest when destroyed); the
// owner that nothing holds any more is enabled and, when nothing else is
// active (a box hidden before it closed), takes the keyboard back.
class OwnerHold {
public:
    OwnerHold() = default;
    OwnerHold(const OwnerHold&) = delete;
    OwnerHold& operator=(const OwnerHold&) = delete;
    ~OwnerHold() { Release(); }

    void Hold(HWND owner);
    void Release();

private:
    HWND owner_ = nullptr;
};

// Runs the thread's message loop until WM_QUIT; returns its exit code.
int RunMessageLoop();

}  // namespace SkinUI
