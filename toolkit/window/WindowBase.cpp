/*
 * Binds native windows to C++ objects and builds frameless, skinned windows on top of that
 * binding. CWindowWnd::Create registers either its own class or a superclass of an existing one
 * and passes the object as creation data. Bound attaches the object on WM_NCCREATE, and Dispatch
 * sends each later message to HandleMessage until WM_NCDESTROY, when the binding is dropped and
 * OnFinalMessage runs. WindowImplBase::HandleMessage tries its On* handlers, then
 * HandleCustomMessage, then the manager, then the old procedure, moving on only while nothing has
 * handled the message. OwnerHold counts holds per owner in one shared map, so an owner is enabled
 * again only when its last hold goes.
 */
#include "toolkit/window/WindowBase.h"

#include <algorithm>
#include <cwctype>
#include <map>

#include "toolkit/controls/Control.h"
#include "toolkit/draw/Mirror.h"
#include "utility/log.h"

namespace SkinUI {

namespace {

// Property name under which a superclassed window keeps its object; Bound sets it and Dispatch
// removes it on WM_NCDESTROY.
const wchar_t kWindowProperty[] = L"WndX";

// Sizes are compared first, then each character after towlower, so "BUTTON" and "button" are
// equal.
bool equalsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

// The work area leaves out taskbars; `monitorRect`, when given, receives the whole monitor's
// bounds.
RECT monitorWorkArea(HMONITOR monitor, RECT* monitorRect = nullptr) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(monitor, &info);
    if (monitorRect) *monitorRect = info.rcMonitor;
    return info.rcWork;
}

// Nearest monitor, so a window lying off every screen still gets a work area.
RECT monitorWorkArea(HWND hwnd, RECT* monitorRect = nullptr) {
    return monitorWorkArea(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), monitorRect);
}

}  // namespace

// ---- CWindowWnd ----

HWND CWindowWnd::Create(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y,
                        int cx, int cy, HMENU menu) {
    // A non-null SuperClassName selects superclassing. Registration is tried on every Create; a
    // class that already exists counts as success.
    bool registered = SuperClassName() ? RegisterSuperclass() : RegisterWindowClass();
    if (!registered) return nullptr;
    // `this` travels as lpCreateParams for Bound to pick up on WM_NCCREATE. Any message before
    // that finds no object and goes to DefWindowProcW.
    hwnd_ = ::CreateWindowExW(exStyle, WindowClassName(), title, style, x, y, cx, cy, parent, menu,
                              ::GetModuleHandleW(nullptr), this);
    if (!hwnd_) {
        writeLog("CWindowWnd::Create", __LINE__, L"CreateWindowExW failed, error %lu", ::GetLastError());
    }
    return hwnd_;
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle) {
    return Create(parent, title, style, exStyle, 0, 0, 0, 0);
}

bool CWindowWnd::RegisterWindowClass() {
    WNDCLASSW wc{};
    wc.style = ClassStyle();
    wc.lpfnWndProc = WndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WindowClassName();
    if (::RegisterClassW(&wc) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;
    writeLog("CWindowWnd::RegisterWindowClass", __LINE__, L"RegisterClassW failed, error %lu",
             ::GetLastError());
    return false;
}

bool CWindowWnd::RegisterSuperclass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Looks first among system classes (null instance), then among this module's classes.
    if (!::GetClassInfoExW(nullptr, SuperClassName(), &wc) &&
        !::GetClassInfoExW(::GetModuleHandleW(nullptr), SuperClassName(), &wc)) {
        writeLog("CWindowWnd::RegisterSuperclass", __LINE__, L"no class %s", SuperClassName());
        return false;
    }
    // The base class's procedure is kept, so default handling and WM_NCDESTROY reach it; for own
    // classes oldWndProc_ stays DefWindowProcW.
    oldWndProc_ = wc.lpfnWndProc;
    wc.lpfnWndProc = ControlProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = WindowClassName();
    if (::RegisterClassExW(&wc) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;
    writeLog("CWindowWnd::RegisterSuperclass", __LINE__, L"RegisterClassExW failed, error %lu",
             ::GetLastError());
    return false;
}

CWindowWnd* CWindowWnd::FromHandle(HWND hwnd) {
    // Only windows whose current procedure is WndProc are recognised. Superclassed windows
    // (ControlProc) or windows subclassed by someone else give null.
    if (!::IsWindow(hwnd) || ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&WndProc)) {
        return nullptr;
    }
    return reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK CWindowWnd::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch(Bound(hwnd, msg, lParam, false), hwnd, msg, wParam, lParam, false);
}

LRESULT CALLBACK CWindowWnd::ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch(Bound(hwnd, msg, lParam, true), hwnd, msg, wParam, lParam, true);
}

CWindowWnd* CWindowWnd::Bound(HWND hwnd, UINT msg, LPARAM lParam, bool superclassed) {
    if (msg != WM_NCCREATE) {
        if (superclassed) return static_cast<CWindowWnd*>(::GetPropW(hwnd, kWindowProperty));
        return reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Own classes keep the object in the user data; superclassed system
    // classes may use that themselves, so a property holds it.
    auto* window = static_cast<CWindowWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    // hwnd_ is set before the object sees any message, so HandleMessage can use it during
    // creation, before CreateWindowExW has returned.
    window->hwnd_ = hwnd;
    if (superclassed) ::SetPropW(hwnd, kWindowProperty, window);
    else ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    return window;
}

LRESULT CWindowWnd::Dispatch(CWindowWnd* window, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                             bool superclassed) {
    if (!window) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    // WM_NCDESTROY skips HandleMessage and goes straight to the old procedure.
    if (msg != WM_NCDESTROY) return window->HandleMessage(msg, wParam, lParam);
    LRESULT result = ::CallWindowProcW(window->oldWndProc_, hwnd, msg, wParam, lParam);
    // The binding is removed only after the old procedure has run. Any message that arrives later
    // for this handle finds no object and goes to DefWindowProcW.
    if (superclassed) ::RemovePropW(hwnd, kWindowProperty);
    else ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    window->hwnd_ = nullptr;
    // Called last, once hwnd_ is null and the window no longer reaches the object.
    window->OnFinalMessage(hwnd);
    return result;
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(oldWndProc_, hwnd_, msg, wParam, lParam);
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!::IsWindow(hwnd_)) return;
    ::ShowWindow(hwnd_, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowWnd::Close(UINT result) {
    if (!::IsWindow(hwnd_)) return;
    ::PostMessageW(hwnd_, WM_CLOSE, static_cast<WPARAM>(result), 0);
}

void CWindowWnd::CenterWindow(bool onOwner) {
    if (!::IsWindow(hwnd_)) return;
    RECT self{};
    ::GetWindowRect(hwnd_, &self);
    RECT work = monitorWorkArea(hwnd_);
    RECT around = work;
    HWND owner = ::GetWindow(hwnd_, GW_OWNER);
    // A minimised owner is ignored, so the window centres on the work area instead.
    if (onOwner && owner && !::IsIconic(owner)) ::GetWindowRect(owner, &around);
    LONG width = self.right - self.left;
    LONG height = self.bottom - self.top;
    // Centre of `around` minus half the size, e.g. around 0..1920 and width 800 gives x = (0 +
    // 1920 - 800) / 2 = 560.
    LONG x = (around.left + around.right - width) / 2;
    LONG y = (around.top + around.bottom - height) / 2;
    // Keep it inside the work area.
    if (x + width > work.right) x = work.right - width;
    // The right edge is clamped before the left, so a window wider than the work area ends flush
    // left: work 0..1000 and width 1200 give x -100, then -200, then 0.
    if (x < work.left) x = work.left;
    if (y + height > work.bottom) y = work.bottom - height;
    if (y < work.top) y = work.top;
    ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT resourceId) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    auto load = [&](int sizeMetricX, int sizeMetricY) {
        return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                               ::GetSystemMetrics(sizeMetricX),
                                               ::GetSystemMetrics(sizeMetricY), LR_DEFAULTCOLOR));
    };
    // Big and small icons are loaded at the system's sizes for each; each is sent only if it
    // loaded.
    if (HICON big = load(SM_CXICON, SM_CYICON)) {
        ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    }
    if (HICON small = load(SM_CXSMICON, SM_CYSMICON)) {
        ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }
}

// ---- hit testing ----

LRESULT NcHitTest(POINT pt, SIZE client, bool maximized, const RECT& sizeBox, const RECT& caption,
                  const CControlUI* underPoint) {
    // Sizing edges exist only when not maximised. With a sizeBox of 4 on every side and a client
    // of 800x600, (2,300) gives HTLEFT and (798,2) gives HTTOPRIGHT.
    if (!maximized) {
        bool left = pt.x < sizeBox.left;
        bool right = pt.x >= client.cx - sizeBox.right;
        if (pt.y < sizeBox.top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (pt.y >= client.cy - sizeBox.bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
    }
    // caption.right is an inset from the client's right edge, while caption.bottom is an absolute
    // y. Caption {0,0,0,30} therefore covers the full width for y below 30.
    bool inCaption = pt.x >= caption.left && pt.x < client.cx - caption.right &&
                     pt.y >= caption.top && pt.y < caption.bottom;
    if (inCaption && underPoint) {
        std::wstring_view cls = underPoint->GetClass();
        // Buttons, options and text stay clickable inside the caption. A point in the caption with
        // no control under it is also HTCLIENT, since dragging needs a control here.
        if (!equalsNoCase(cls, L"Button") && !equalsNoCase(cls, L"Option") &&
            !equalsNoCase(cls, L"Text")) {
            return HTCAPTION;
        }
    }
    return HTCLIENT;
}

std::wstring BuildFailureText(const std::wstring& location, const std::wstring& message) {
    return L"load resource errr. location:" + location + L" msg:" + message;
}

// ---- WindowImplBase ----

SKINUI_BEGIN_MESSAGE_MAP(WindowImplBase, CNotifyPump)
    SKINUI_ON_NOTIFY(L"click", &WindowImplBase::OnClick)
SKINUI_END_MESSAGE_MAP()

WindowImplBase::~WindowImplBase() = default;

// Goes through the message map, where "click" reaches OnClick.
void WindowImplBase::Notify(NotifyMsg& msg) { NotifyPump(msg); }

LRESULT WindowImplBase::MessageHandler(UINT msg, WPARAM wParam, LPARAM, bool& handled) {
    // Only Return and Escape key-downs are offered to OnDefaultKey; the base class handles only
    // Escape, so Return passes on.
    if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        handled = OnDefaultKey(wParam);
    }
    return 0;
}

bool WindowImplBase::OnDefaultKey(WPARAM key) {
    if (key != VK_ESCAPE) return false;
    Close(1);
    return true;
}

void WindowImplBase::OnClick(NotifyMsg& msg) {
    // A notification with no sender gives an empty name, which matches none of the buttons.
    const std::wstring& name = msg.pSender ? msg.pSender->GetName() : std::wstring();
    if (name == L"closebtn") Close(1);
    else if (name == L"minbtn") ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"maxbtn") ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (name == L"restorebtn") ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
}

LONG WindowImplBase::WindowStyle() const {
    // The current style without WS_CAPTION; OnCreate compares it with the real style to decide
    // whether the frame must change.
    return ::GetWindowLongW(hwnd_, GWL_STYLE) & ~WS_CAPTION;
}

void WindowImplBase::OnFinalMessage(HWND) {
    // Undoes what OnCreate registered with the manager: filter, notifier and root control.
    manager_.RemoveMessageFilter(this);
    manager_.RemoveNotifier(this);
    manager_.AttachDialog(nullptr);
}

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
    // A minimised window gets default handling, so the taskbar button behaves normally.
    if (::IsIconic(hwnd_)) {
        handled = FALSE;
        return 0;
    }
    // handled stays TRUE, so the default frame painting is skipped. Returning TRUE on deactivation
    // lets the deactivation go ahead.
    return wParam == 0 ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM lParam, BOOL&) {
    // Returning 0 with handled still TRUE makes the whole window rectangle the client area, so no
    // frame is drawn.
    if (!::IsZoomed(hwnd_)) return 0;
    // No frame: a maximised window's client area is the work area.
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
    params->rgrc[0] = monitorWorkArea(hwnd_);
    return WVR_HREDRAW | WVR_VREDRAW;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&) {
    // The cast to short keeps negative screen coordinates, such as x = -100 on a monitor left of
    // the primary.
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(hwnd_, &pt);
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // Layout is brought up to date before the caption rectangle and the control under the point
    // are read.
    manager_.LayoutIfNeeded();
    const RECT caption = manager_.GetCaptionRect();
    return NcHitTest(pt, SIZE{client.right, client.bottom}, ::IsZoomed(hwnd_) != FALSE, manager_.GetSizeBox(),
                     RightToLeft() ? SwapSides(caption) : caption, manager_.FindControl(pt));
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& handled) {
    RECT monitor{};
    RECT work = monitorWorkArea(hwnd_, &monitor);
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    // The position is relative to the monitor. For a monitor at x 1920 with a 40-pixel taskbar on
    // top, this gives (0,40).
    info->ptMaxPosition = POINT{work.left - monitor.left, work.top - monitor.top};
    info->ptMaxTrackSize = POINT{work.right - work.left, work.bottom - work.top};
    info->ptMaxSize = info->ptMaxTrackSize;
    SIZE minimum = manager_.GetMinInfo();
    // Only positive layout minimums override the system's; handled is cleared so the rest of the
    // chain still sees the filled structure.
    if (minimum.cx > 0) info->ptMinTrackSize.x = minimum.cx;
    if (minimum.cy > 0) info->ptMinTrackSize.y = minimum.cy;
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& handled) {
    SIZE round = manager_.GetRoundCorner();
    if (!::IsIconic(hwnd_) && (round.cx != 0 || round.cy != 0)) {
        RECT rc{};
        ::GetWindowRect(hwnd_, &rc);
        // Moved to the origin, because a window region is in window coordinates. The +1 keeps the
        // last column and row inside the region.
        OffsetRect(&rc, -rc.left, -rc.top);
        HRGN region = ::CreateRoundRectRgn(rc.left, rc.top, rc.right + 1, rc.bottom + 1, round.cx, round.cy);
        // The window owns the region from here on.
        if (!::SetWindowRgn(hwnd_, region, TRUE)) ::DeleteObject(region);
    }
    handled = FALSE;  // the manager lays out again
    return 0;
}

LRESULT WindowImplBase::OnDpiChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
    RECT place = *reinterpret_cast<const RECT*>(lParam);
    // As when the layout was read: scaled only as far as it fits the new
    // screen, from the suggested corner and inside that screen's work area.
    const int dpi = manager_.DpiFittingScreen(place, HIWORD(wParam));
    manager_.SetDpi(dpi);
    manager_.NeedUpdate();
    // When the DPI chosen is not the suggested one, the size comes from the layout and the corner
    // is kept inside the work area. With work 0..1920, place.left 1800 and width 400, left becomes
    // min(1800, 1520) = 1520.
    if (dpi != HIWORD(wParam)) {
        const RECT work = monitorWorkArea(::MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST));
        const SIZE size = manager_.GetInitSize();
        const LONG left = std::max(work.left, std::min(place.left, work.right - size.cx));
        const LONG top = std::max(work.top, std::min(place.top, work.bottom - size.cy));
        place = RECT{left, top, left + size.cx, top + size.cy};
    }
    // The new size arrives as WM_SIZE, which lays out and paints the whole
    // window once, double-buffered; a layered window pushes its new frame at
    // once instead of on its timer, so no old frame shows at the new size.
    ::SetWindowPos(hwnd_, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (manager_.IsLayered() && manager_.ComposeLayeredFrame()) manager_.PushLayeredFrame();
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL&) {
    // Sends WM_CLOSE with wParam 0, so OnClose sees 0, not a result given to Close.
    if ((wParam & 0xFFF0) == SC_CLOSE) {  // the low four bits are the system's own
        ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
        return 0;
    }
    // The zoom state is compared around the default handling; only a change swaps which of the max
    // and restore buttons are visible, including their "xx" variants.
    bool wasZoomed = ::IsZoomed(hwnd_) != FALSE;
    LRESULT result = CWindowWnd::HandleMessage(msg, wParam, lParam);
    bool zoomed = ::IsZoomed(hwnd_) != FALSE;
    if (zoomed != wasZoomed) {
        for (const wchar_t* name : {L"maxbtn", L"maxbtnxx"}) {
            if (CControlUI* button = manager_.FindControl(name)) button->SetVisible(!zoomed);
        }
        for (const wchar_t* name : {L"restorebtn", L"restorebtnxx"}) {
            if (CControlUI* button = manager_.FindControl(name)) button->SetVisible(zoomed);
        }
    }
    return result;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    // A skinned window draws its own frame: a caption it was made with goes,
    // keeping the client size. Not activated here; showing it does that.
    const LONG style = WindowStyle() | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // The style changes only when it differs. SWP_FRAMECHANGED makes Windows recompute the frame,
    // and the old client size becomes the outer size.
    if (style != ::GetWindowLongW(hwnd_, GWL_STYLE)) {
        ::SetWindowLongW(hwnd_, GWL_STYLE, style);
        RECT client{};
        ::GetClientRect(hwnd_, &client);
        ::SetWindowPos(hwnd_, nullptr, client.left, client.top, client.right - client.left,
                       client.bottom - client.top, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Order matters here. The manager is initialised and the filter added before the layout is
    // built, and InitWindow runs last, so subclasses find the controls already attached.
    manager_.Init(hwnd_);
    manager_.AddMessageFilter(this);
    std::wstring location;
    std::wstring message;
    CControlUI* root = BuildSkinLayout(SkinFile(), this, &manager_, location, message);
    if (!root) {
        // Without its layout a window is useless; the user gets the reader's
        // words and the process ends.
        writeLog("WindowImplBase::OnCreate", __LINE__, L"layout %s failed: %s %s", SkinFile().c_str(),
                 location.c_str(), message.c_str());
        ::MessageBoxW(nullptr, BuildFailureText(location.substr(0, 1024), message.substr(0, 1024)).c_str(),
                      L"SkinUI", MB_ICONHAND);
        ::ExitProcess(1);
    }
    manager_.AttachDialog(root);
    manager_.AddNotifier(this);
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Starts as handled; a handler that does not want the message clears it.
    BOOL handled = TRUE;
    switch (msg) {
    case WM_CREATE: result = OnCreate(msg, wParam, lParam, handled); break;
    case WM_CLOSE: result = OnClose(msg, wParam, lParam, handled); break;
    case WM_DESTROY: result = OnDestroy(msg, wParam, lParam, handled); break;
    case WM_NCACTIVATE: result = OnNcActivate(msg, wParam, lParam, handled); break;
    case WM_NCCALCSIZE: result = OnNcCalcSize(msg, wParam, lParam, handled); break;
    case WM_NCPAINT: result = OnNcPaint(msg, wParam, lParam, handled); break;
    case WM_NCHITTEST: result = OnNcHitTest(msg, wParam, lParam, handled); break;
    case WM_GETMINMAXINFO: result = OnGetMinMaxInfo(msg, wParam, lParam, handled); break;
    case WM_MOUSEWHEEL: result = OnMouseWheel(msg, wParam, lParam, handled); break;
    case WM_MOUSEHOVER: result = OnMouseHover(msg, wParam, lParam, handled); break;
    case WM_SIZE: result = OnSize(msg, wParam, lParam, handled); break;
    case WM_DPICHANGED: result = OnDpiChanged(msg, wParam, lParam, handled); break;
    case WM_CHAR: result = OnChar(msg, wParam, lParam, handled); break;
    case WM_SYSCOMMAND: result = OnSysCommand(msg, wParam, lParam, handled); break;
    case WM_KEYDOWN: result = OnKeyDown(msg, wParam, lParam, handled); break;
    case WM_KILLFOCUS: result = OnKillFocus(msg, wParam, lParam, handled); break;
    case WM_SETFOCUS: result = OnSetFocus(msg, wParam, lParam, handled); break;
    case WM_LBUTTONUP: result = OnLButtonUp(msg, wParam, lParam, handled); break;
    case WM_LBUTTONDOWN: result = OnLButtonDown(msg, wParam, lParam, handled); break;
    case WM_MOUSEMOVE: result = OnMouseMove(msg, wParam, lParam, handled); break;
    default: handled = FALSE; break;
    }
    if (handled) return result;
    result = HandleCustomMessage(msg, wParam, lParam, handled);
    if (handled) return result;
    // The manager reports whether it took the message and fills `result` if it did.
    if (manager_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

namespace {

// Main thread only, as every window is.
std::map<HWND, int>& ownerHolds() {
    // Hold count per owner window, shared by every OwnerHold.
    static std::map<HWND, int> holds;
    return holds;
}

}  // namespace

void OwnerHold::Hold(HWND owner) {
    // Any earlier hold is let go first, so one object holds at most one owner; a null owner only
    // releases.
    Release();
    if (!owner) return;
    owner_ = owner;
    ++ownerHolds()[owner];
    ::EnableWindow(owner, FALSE);
}

void OwnerHold::Release() {
    HWND owner = owner_;
    // owner_ is cleared before the lookup, so a second Release finds null and does nothing.
    owner_ = nullptr;
    auto it = ownerHolds().find(owner);
    if (!owner || it == ownerHolds().end()) return;
    // Two boxes holding one owner give a count of 2. The first release leaves it disabled at 1;
    // the second erases the entry and enables it.
    if (--it->second > 0) return;
    ownerHolds().erase(it);
    ::EnableWindow(owner, TRUE);
    // The owner takes the foreground only when no window of this thread is active.
    if (!::GetActiveWindow()) ::SetForegroundWindow(owner);
}

int RunMessageLoop() {
    MSG msg{};
    // GetMessageW returns 0 on WM_QUIT and -1 on error; either ends the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // For WM_QUIT, wParam holds the code passed to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}

}  // namespace SkinUI
