/*
 * Keeps one window's control tree and the state around it: focus, hot and captured controls,
 * receivers and filters, queued notifications, option groups, timers, default lists, window
 * attributes and the tooltip. MessageHandler is the entry for window messages: filters see each
 * message first, then mouse and key messages become control events through SendEvent, and paint,
 * size and timer messages drive layout and the layered frame. Notifications go straight to
 * receivers or through asyncNotify_, which FlushAsyncNotify drains when the posted wake-up
 * arrives. ReapControl clears every stored pointer to a control that leaves the tree.
 */
#include "toolkit/window/UIManager.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

#include "toolkit/controls/Accessible.h"
#include "toolkit/draw/AttributeValues.h"
#include "toolkit/controls/Container.h"
#include "toolkit/window/LayeredFrame.h"
#include "utility/log.h"
#include "utility/runable.h"
#include "utility/text.h"

namespace SkinUI {

namespace {

// Default attribute lists shared by every window of the process.
std::map<std::wstring, std::wstring>& sharedDefaultAttributes() {
    // A function-local static, created on first use, so the shared lists exist before any window
    // asks for them.
    static std::map<std::wstring, std::wstring> lists;
    return lists;
}

}  // namespace

CUIManager::CUIManager() = default;

CUIManager::~CUIManager() {
    asyncPoster_.cancel();
    for (const Timer& timer : timers_) {
        // System timers are killed only while a window handle is known; the records are cleared
        // either way.
        if (hwnd_) ::KillTimer(hwnd_, timer.internalId);
    }
    timers_.clear();
    if (tooltip_ && ::IsWindow(tooltip_)) ::DestroyWindow(tooltip_);
    DisconnectAccessible(accessible_);
    // The tree goes first while the manager can still forget its controls.
    root_.reset();
}

void CUIManager::Init(HWND hwnd) {
    hwnd_ = hwnd;
    SetDpi(WindowDpi(hwnd));
}

bool CUIManager::AttachDialog(CControlUI* root) {
    // Stored pointers into the old tree are cleared before reset destroys it.
    focus_ = hot_ = captured_ = nullptr;
    // Without a tree the objects readers hold have nothing left to describe.
    if (!root) DisconnectAccessible(accessible_);
    root_.reset(root);
    if (root_) root_->SetManager(this, nullptr, true);
    updateNeeded_ = true;
    windowInitPending_ = root_ != nullptr;
    // FALSE leaves the background unerased; WM_ERASEBKGND is answered as done anyway.
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
    return root_ != nullptr;
}

CControlUI* CUIManager::FindControl(std::wstring_view name) const {
    return root_ ? root_->FindControl(name) : nullptr;
}

CControlUI* CUIManager::FindControl(POINT pt) const {
    CControlUI* hit = root_ ? root_->FindControlAt(pt) : nullptr;
    // A control that ignores the mouse leaves it to its parent.
    while (hit && !hit->IsMouseEnabled()) hit = hit->GetParent();
    return hit;
}

CControlUI* CUIManager::FindControlByAccessibleId(UINT id) const {
    CControlUI* found = nullptr;
    // Id 0 never matches, so a control without an accessible id cannot be found this way; the
    // first match in ForEach order wins.
    if (root_ && id != 0) {
        root_->ForEach([&](CControlUI* c) {
            if (!found && c->GetAccessibleId() == id) found = c;
        });
    }
    return found;
}

SIZE CUIManager::GetClientSize() const {
    // Before Init, the size set through the "size" window attribute is returned.
    if (!hwnd_) return clientSize_;
    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

bool CUIManager::LayoutIfNeeded() {
    // Layout runs only after updateNeeded_ was set (a tree attached, the size attribute, WM_SIZE);
    // the result says whether it ran.
    if (!root_ || !updateNeeded_) return false;
    SIZE size = GetClientSize();
    root_->SetPos(RECT{0, 0, size.cx, size.cy});
    updateNeeded_ = false;
    return true;
}

void CUIManager::Invalidate(const RECT& rc) {
    if (!hwnd_) return;
    // A layered window collects the area for its next timed push.
    if (layered_) ::UnionRect(&layeredDirty_, &layeredDirty_, &rc);
    else ::InvalidateRect(hwnd_, &rc, FALSE);
}

// ---- notifications ----

bool CUIManager::AddNotifier(INotifyUI* notifier) {
    // Null and duplicate receivers are refused, so each one is called once per notification.
    if (!notifier || std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
        return false;
    }
    notifiers_.push_back(notifier);
    return true;
}

bool CUIManager::RemoveNotifier(INotifyUI* notifier) {
    auto it = std::find(notifiers_.begin(), notifiers_.end(), notifier);
    if (it == notifiers_.end()) return false;
    notifiers_.erase(it);
    return true;
}

bool CUIManager::AddMessageFilter(IMessageFilterUI* filter) {
    if (!filter || std::find(messageFilters_.begin(), messageFilters_.end(), filter) !=
                       messageFilters_.end()) {
        return false;
    }
    messageFilters_.push_back(filter);
    return true;
}

bool CUIManager::RemoveMessageFilter(IMessageFilterUI* filter) {
    auto it = std::find(messageFilters_.begin(), messageFilters_.end(), filter);
    if (it == messageFilters_.end()) return false;
    messageFilters_.erase(it);
    return true;
}

void CUIManager::DispatchNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam,
                                LPARAM lParam, bool async, bool allowRepeat) {
    NotifyMsg msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.wParam = wParam;
    msg.lParam = lParam;
    DispatchNotify(msg, async, allowRepeat);
}

void CUIManager::DispatchNotify(NotifyMsg& msg, bool async, bool allowRepeat) {
    // The time and mouse point are taken at dispatch, so an async record delivered later still
    // carries the moment it was raised.
    msg.dwTimestamp = ::GetTickCount();
    msg.ptMouse = mousePoint;
    // sVirtualWnd is filled only when usedVirtualWnd_ is set; otherwise it stays empty and
    // NotifyPump skips the virtual-window lookup.
    if (usedVirtualWnd_ && msg.pSender) msg.sVirtualWnd = msg.pSender->GetVirtualWnd();
    if (!async) {
        DeliverNotify(msg);
        return;
    }
    // With allowRepeat false, a queued record from the same sender and type is updated in place:
    // three such posts before a flush deliver once, at the first one's place in the queue, with
    // the last one's parameters.
    if (!allowRepeat) {
        for (NotifyMsg& queued : asyncNotify_) {
            if (queued.pSender == msg.pSender && queued.sType == msg.sType) {
                queued.wParam = msg.wParam;
                queued.lParam = msg.lParam;
                queued.ptMouse = msg.ptMouse;
                queued.dwTimestamp = msg.dwTimestamp;
                return;
            }
        }
    }
    asyncNotify_.push_back(msg);
    PostAsyncWakeUp();
}

void CUIManager::DeliverNotify(NotifyMsg& msg) {
    if (msg.pSender) {
        // Copies: a receiver may add or remove receivers.
        auto listeners = msg.pSender->NotifyListeners();
        for (auto& listener : listeners) listener(msg);
    }
    // Walks a copy, but calls a receiver only while it is still registered, so one removed by an
    // earlier receiver is skipped.
    std::vector<INotifyUI*> notifiers = notifiers_;
    for (INotifyUI* notifier : notifiers) {
        if (std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
            notifier->Notify(msg);
        }
    }
}

void CUIManager::PostAsyncWakeUp() {
    // At most one wake-up is outstanding. The flush clears the flag before draining, so records
    // queued by receivers during the flush are delivered by the same loop, and the extra wake-up
    // they post finds an empty queue.
    if (asyncWakeUpPending_) return;
    asyncWakeUpPending_ = true;
    bool posted;
    if (hwnd_) {
        posted = ::PostMessageW(hwnd_, kAsyncNotifyMessage, 0, 0) != FALSE;
    } else {
        // No window yet: the support library's dispatcher wakes us instead.
        posted = asyncPoster_.post(utility::makeRunable([this] { FlushAsyncNotify(); }));
    }
    // On failure the flag is cleared so the next async dispatch tries again; the record stays
    // queued until then.
    if (!posted) {
        asyncWakeUpPending_ = false;
        writeLog("CUIManager::PostAsyncWakeUp", __LINE__, L"post failed, error %lu", ::GetLastError());
    }
}

void CUIManager::FlushAsyncNotify() {
    asyncWakeUpPending_ = false;
    while (!asyncNotify_.empty()) {
        // Each record leaves the queue before delivery, so a receiver that dispatches or reaps
        // controls works on a queue without it.
        NotifyMsg msg = std::move(asyncNotify_.front());
        asyncNotify_.pop_front();
        DeliverNotify(msg);
    }
}

// For a control that is going away: clears every stored pointer to it, its option-group
// memberships, its queued notifications and its timers. Groups emptied here stay in the map,
// unlike in RemoveOptionGroup.
void CUIManager::ReapControl(CControlUI* control) {
    if (focus_ == control) focus_ = nullptr;
    if (hot_ == control) hot_ = nullptr;
    if (captured_ == control) captured_ = nullptr;
    if (tooltipOwner_ == control) tooltipOwner_ = nullptr;
    for (auto& group : optionGroups_) {
        auto& members = group.second;
        members.erase(std::remove(members.begin(), members.end(), control), members.end());
    }
    asyncNotify_.erase(std::remove_if(asyncNotify_.begin(), asyncNotify_.end(),
                                      [&](const NotifyMsg& m) { return m.pSender == control; }),
                       asyncNotify_.end());
    KillTimers(control);
}

// ---- option groups ----

void CUIManager::AddOptionGroup(const std::wstring& group, CControlUI* option) {
    auto& members = optionGroups_[group];
    // Adding the same option twice keeps one entry.
    if (std::find(members.begin(), members.end(), option) == members.end()) members.push_back(option);
}

void CUIManager::RemoveOptionGroup(const std::wstring& group, CControlUI* option) {
    auto it = optionGroups_.find(group);
    if (it == optionGroups_.end()) return;
    auto& members = it->second;
    members.erase(std::remove(members.begin(), members.end(), option), members.end());
    // An emptied group is removed, so GetOptionGroup then returns null for it.
    if (members.empty()) optionGroups_.erase(it);
}

const std::vector<CControlUI*>* CUIManager::GetOptionGroup(const std::wstring& group) const {
    auto it = optionGroups_.find(group);
    // The pointer refers to the stored vector, so a later add or remove on the groups can change
    // or invalidate it.
    return it == optionGroups_.end() ? nullptr : &it->second;
}

// ---- focus and input ----

void CUIManager::SetFocus(CControlUI* control) {
    // Setting the control that already has focus sends no notifications.
    if (control == focus_) return;
    // The window takes keyboard focus first, so key messages reach this manager.
    if (hwnd_ && control && ::GetFocus() != hwnd_) ::SetFocus(hwnd_);
    if (CControlUI* old = focus_) {
        // focus_ is cleared before the old control hears killfocus, so its handlers see no focused
        // control; focus marks are repainted only while cues show.
        if (focusCues_) Invalidate(old->FocusMarkArea());
        focus_ = nullptr;
        SendEvent(old, UIEVENT_KILLFOCUS, mousePoint);
        DispatchNotify(old, L"killfocus");
    }
    // A control of another manager, or one hidden or disabled, is not focused, and focus stays
    // empty.
    if (control && control->GetManager() == this && control->IsShownInTree() && control->IsEnabled()) {
        focus_ = control;
        if (focusCues_) Invalidate(control->FocusMarkArea());
        SendEvent(control, UIEVENT_SETFOCUS, mousePoint);
        DispatchNotify(control, L"setfocus");
        // Raised only if no setfocus handler moved focus elsewhere.
        if (focus_ == control) RaiseAccessibleEvent(EVENT_OBJECT_FOCUS, control);
    }
}

void CUIManager::SetFocusCues(bool on) {
    if (focusCues_ == on) return;
    focusCues_ = on;
    if (focus_) Invalidate(focus_->FocusMarkArea());
}

void CUIManager::RaiseAccessibleEvent(DWORD event, CControlUI* control) {
    // Nothing is announced while the window is hidden, or for a control outside this manager's
    // tree.
    if (!hwnd_ || !control || control->GetManager() != this || !::IsWindowVisible(hwnd_)) return;
    if (control == root_.get()) {
        ::NotifyWinEvent(event, hwnd_, OBJID_CLIENT, CHILDID_SELF);
        return;
    }
    // A hidden control is still announced as hidden while its parent shows.
    const CControlUI* shownFrom = event == EVENT_OBJECT_HIDE ? control->GetParent() : control;
    if ((shownFrom && !shownFrom->IsShownInTree()) || AccessibleRoleOf(control) == 0) return;
    ::NotifyWinEvent(event, hwnd_, OBJID_CLIENT, -static_cast<LONG>(control->GetAccessibleId()));
}

bool CUIManager::SetNextTabControl(bool forward) {
    if (!root_) return false;
    std::vector<CControlUI*> stops;
    // Stops are gathered anew on each call, in the order ForEach visits them.
    root_->ForEach([&](CControlUI* c) {
        if (c->IsTabStop() && c->IsEnabled() && c->IsKeyboardEnabled() && c->IsShownInTree()) {
            stops.push_back(c);
        }
    });
    if (stops.empty()) return false;
    auto it = std::find(stops.begin(), stops.end(), focus_);
    size_t index;
    if (it == stops.end()) {
        // With no focused stop, forward starts at the first stop and backward at the last.
        index = forward ? 0 : stops.size() - 1;
    } else {
        size_t current = static_cast<size_t>(it - stops.begin());
        // Wraps around: with 4 stops and focus on index 3, forward gives 0; with focus on 0,
        // backward gives (0 + 4 - 1) % 4 = 3.
        index = forward ? (current + 1) % stops.size() : (current + stops.size() - 1) % stops.size();
    }
    SetFocus(stops[index]);
    return true;
}

void CUIManager::SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam, LPARAM lParam) {
    TEventUI event;
    event.Type = type;
    event.pSender = control;
    event.dwTimestamp = ::GetTickCount();
    event.ptMouse = pt;
    event.wParam = wParam;
    event.lParam = lParam;
    // Only key and char events carry the character in chKey, taken from wParam as a wchar_t.
    if (type == UIEVENT_KEYDOWN || type == UIEVENT_CHAR) event.chKey = static_cast<wchar_t>(wParam);
    control->DoEvent(event);
}

void CUIManager::OnMouseMove(POINT pt) {
    mousePoint = pt;
    CControlUI* hit = FindControl(pt);
    // Leave comes before enter: the tooltip is hidden and the old hot control told before the new
    // one hears of the mouse.
    if (hit != hot_) {
        HideToolTip();
        if (hot_) SendEvent(hot_, UIEVENT_MOUSELEAVE, pt);
        hot_ = hit;
        if (hot_) SendEvent(hot_, UIEVENT_MOUSEENTER, pt);
    }
    // While a button holds capture, moves go to the captured control rather than the one under the
    // mouse.
    if (captured_) SendEvent(captured_, UIEVENT_MOUSEMOVE, pt);
    else if (hot_) SendEvent(hot_, UIEVENT_MOUSEMOVE, pt);
}

void CUIManager::OnMouseLeave() {
    if (hot_) {
        CControlUI* old = hot_;
        hot_ = nullptr;
        SendEvent(old, UIEVENT_MOUSELEAVE, mousePoint);
    }
    // (-1, -1) is the mouse point while the mouse is outside the window.
    mousePoint = POINT{-1, -1};
}

void CUIManager::OnButtonDown(POINT pt, bool doubleClick) {
    mousePoint = pt;
    // A mouse press hides keyboard focus marks.
    SetFocusCues(false);
    CControlUI* hit = FindControl(pt);
    if (!hit) return;
    // Only enabled controls that take the keyboard get focus on a click; others still receive the
    // press.
    if (hit->IsKeyboardEnabled() && hit->IsEnabled()) SetFocus(hit);
    // Focus notifications may have rebuilt the tree.
    hit = FindControl(pt);
    if (!hit) return;
    // Capturing the mouse keeps the button-up coming here even when it is released outside the
    // window.
    captured_ = hit;
    if (hwnd_) ::SetCapture(hwnd_);
    SendEvent(hit, doubleClick ? UIEVENT_DBLCLICK : UIEVENT_BUTTONDOWN, pt);
}

void CUIManager::OnButtonUp(POINT pt) {
    mousePoint = pt;
    if (hwnd_ && ::GetCapture() == hwnd_) ::ReleaseCapture();
    CControlUI* control = captured_;
    // Cleared before the event, so a handler that starts a new capture is not undone.
    captured_ = nullptr;
    if (control) SendEvent(control, UIEVENT_BUTTONUP, pt);
}

void CUIManager::OnRButtonDown(POINT pt) {
    mousePoint = pt;
    if (CControlUI* hit = FindControl(pt)) SendEvent(hit, UIEVENT_RBUTTONDOWN, pt);
}

void CUIManager::OnContextMenu(POINT pt) {
    if (CControlUI* hit = FindControl(pt)) SendEvent(hit, UIEVENT_CONTEXTMENU, pt);
}

void CUIManager::OnMouseWheel(POINT pt, int delta) {
    if (CControlUI* hit = FindControl(pt)) {
        // The signed delta is packed into the high word: -120 becomes 0xFF88.
        SendEvent(hit, UIEVENT_SCROLLWHEEL, pt, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))));
    }
}

bool CUIManager::OnKeyDown(UINT vk) {
    if (vk == VK_TAB) {
        SetFocusCues(true);
        // GetKeyState is negative while Shift is down, so Shift+Tab moves backward.
        return SetNextTabControl(::GetKeyState(VK_SHIFT) >= 0);
    }
    if (!focus_) return false;
    // Arrow keys show focus marks as Tab does, then go to the focused control.
    if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) SetFocusCues(true);
    SendEvent(focus_, UIEVENT_KEYDOWN, mousePoint, vk);
    return true;
}

bool CUIManager::OnChar(wchar_t ch) {
    if (!focus_) return false;
    SendEvent(focus_, UIEVENT_CHAR, mousePoint, ch);
    return true;
}

void CUIManager::OnClose() {
    // Each pointer is cleared before its event, so handlers no longer see the control as hot or
    // captured.
    if (CControlUI* hot = hot_) {
        hot_ = nullptr;
        SendEvent(hot, UIEVENT_MOUSELEAVE, mousePoint);
    }
    if (CControlUI* captured = captured_) {
        captured_ = nullptr;
        if (hwnd_ && ::GetCapture() == hwnd_) ::ReleaseCapture();
        SendEvent(captured, UIEVENT_BUTTONUP, mousePoint);
    }
    SetFocus(nullptr);
}

// ---- timers ----

bool CUIManager::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
    if (!hwnd_) return false;
    for (const Timer& timer : timers_) {
        if (timer.control == control && timer.id == id) {
            // The same control and id again: the existing system timer is reset to the new
            // interval and keeps its internal id.
            return ::SetTimer(hwnd_, timer.internalId, elapseMs, nullptr) != 0;
        }
    }
    // The lowest id no control holds: ids are reused, so a long-lived window
    // never runs into the toolkit's own timers above the range.
    UINT_PTR internalId = kControlTimerFirst;
    // With kControlTimerFirst, +1 and +3 in use, the search stops at kControlTimerFirst + 2.
    while (std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.internalId == internalId; })) {
        ++internalId;
    }
    if (internalId > kControlTimerLast) {
        writeLog("CUIManager::SetTimer", __LINE__, L"no free timer id");
        return false;
    }
    // The record is kept only when the system timer was created.
    if (!::SetTimer(hwnd_, internalId, elapseMs, nullptr)) return false;
    timers_.push_back(Timer{control, id, internalId});
    return true;
}

bool CUIManager::KillTimer(CControlUI* control, UINT id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->control == control && it->id == id) {
            if (hwnd_) ::KillTimer(hwnd_, it->internalId);
            timers_.erase(it);
            return true;
        }
    }
    return false;
}

void CUIManager::KillTimers(CControlUI* control) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->control == control) {
            if (hwnd_) ::KillTimer(hwnd_, it->internalId);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

bool CUIManager::OnTimer(UINT_PTR internalId) {
    for (const Timer& timer : timers_) {
        if (timer.internalId == internalId) {
            // The control receives its own id in wParam, not the internal one.
            SendEvent(timer.control, UIEVENT_TIMER, mousePoint, timer.id);
            return true;
        }
    }
    return false;
}

// ---- default attribute lists ----

void CUIManager::AddDefaultAttributes(const std::wstring& className, const std::wstring& list,
                                      bool shared) {
    (shared ? sharedDefaultAttributes() : defaultAttributes_)[className] = list;
}

// A window's list hides a shared list of the same class name; with neither, the text is empty.
std::wstring CUIManager::FindDefaultAttributes(const std::wstring& className) const {
    auto it = defaultAttributes_.find(className);
    if (it != defaultAttributes_.end()) return it->second;
    auto shared = sharedDefaultAttributes().find(className);
    return shared == sharedDefaultAttributes().end() ? std::wstring() : shared->second;
}

// ---- window attributes ----

int CUIManager::DpiFittingScreen(const RECT& place, int dpi) const {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // When the monitor cannot be queried, the given dpi is kept.
    if (!::GetMonitorInfoW(::MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &monitor)) return dpi;
    const RECT& work = monitor.rcWork;
    return FittingDpi(initSize_, SIZE{work.right - work.left, work.bottom - work.top}, dpi);
}

void CUIManager::SetWindowAttribute(const std::wstring& name, const std::wstring& value) {
    const std::wstring lower = utility::text::toLower(name);
    // Default colours: the first character is skipped, the rest is hex.
    auto colour = [&] {
        // "#FF0000" gives 0xFF0000; an empty value gives 0, and parsing stops at the first
        // character that is not hex.
        return value.empty() ? 0 : static_cast<DWORD>(std::wcstoul(value.c_str() + 1, nullptr, 16));
    };
    if (lower == L"size") {
        // The DPI is chosen anew for the monitor under the window before GetInitSize is read, and
        // the window is resized to that size.
        initSize_ = ParseSize(value);
        if (hwnd_) {
            RECT place{};
            ::GetWindowRect(hwnd_, &place);
            SetDpi(DpiFittingScreen(place, GetDpi()));
        }
        clientSize_ = GetInitSize();
        if (hwnd_) {
            ::SetWindowPos(hwnd_, nullptr, 0, 0, clientSize_.cx, clientSize_.cy,
                           SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        }
        updateNeeded_ = true;
    } else if (lower == L"sizebox") {
        sizeBox_ = ParseRect(value);
    } else if (lower == L"caption") {
        caption_ = ParseRect(value);
    } else if (lower == L"roundcorner") {
        roundCorner_ = ParseSize(value);
    } else if (lower == L"mininfo") {
        minInfo_ = ParseSize(value);
    } else if (lower == L"maxinfo") {
        maxInfo_ = ParseSize(value);
    } else if (lower == L"showdirty") {
        showDirty_ = value == L"true";
    } else if (name == L"noactivate") {
        noActivate_ = value == L"true";
    } else if (lower == L"opacity") {
        // Clamped: 300 becomes 255 and -5 becomes 0.
        opacity_ = std::clamp(ParseInt(value), 0, 255);
        ApplyOpacity();
    } else if (name == L"layeredopacity") {
        layeredOpacity_ = std::clamp(ParseInt(value), 0, 255);
    } else if (name == L"layeredimage") {
        layeredImage_.Set(value);
        SetLayered(true);
    } else if (lower == L"layeredclip") {
        layeredClip_ = value == L"true";
    } else if (name == L"layeredEnlargeimage") {
        layeredEnlargeImage_ = value;
        SetLayered(true);
    } else if (lower == L"disabledfontcolor") {
        disabledFontColor = colour();
    } else if (lower == L"defaultfontcolor") {
        defaultFontColor = colour();
    } else if (lower == L"linkfontcolor") {
        linkFontColor = colour();
    } else if (lower == L"linkhoverfontcolor") {
        linkHoverFontColor = colour();
    } else if (lower == L"selectedcolor") {
        selectedBkColor = colour();
    } else {
        // Any other name is kept with its case as written, for GetWindowCustomAttribute.
        windowCustomAttributes_[name] = value;
    }
}

std::wstring CUIManager::GetWindowCustomAttribute(const std::wstring& name) const {
    auto it = windowCustomAttributes_.find(name);
    return it == windowCustomAttributes_.end() ? std::wstring() : it->second;
}

// ---- window messages ----

namespace {

POINT clientPoint(LPARAM lParam) {
    // Each half is sign-extended through short, so points left of or above the client area come
    // out negative.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

TOOLINFOW toolInfo(HWND owner, wchar_t* text) {
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    info.hwnd = owner;
    // Every call names tool 1 of the owner window, so the one tool added is the one updated and
    // activated.
    info.uId = 1;
    info.lpszText = text;
    return info;
}

}  // namespace

void CUIManager::ShowToolTip() {
    std::wstring text = hot_ ? ResolveText(hot_->GetToolTip()) : std::wstring();
    if (text.empty()) {
        HideToolTip();
        return;
    }
    if (!tooltip_) {
        tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                     nullptr, nullptr);
        // If the tooltip window cannot be created, nothing is shown and tooltipOwner_ is left as
        // it was.
        if (!tooltip_) return;
        TOOLINFOW info = toolInfo(hwnd_, const_cast<wchar_t*>(L""));
        ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    TOOLINFOW info = toolInfo(hwnd_, text.data());
    ::SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    POINT pt{};
    ::GetCursorPos(&pt);
    ::SendMessageW(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(pt.x + Scale(12), pt.y + Scale(20)));
    ::SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
    tooltipOwner_ = hot_;
}

void CUIManager::HideToolTip() {
    // Nothing to hide unless a tooltip is showing for a control.
    if (!tooltip_ || !tooltipOwner_) return;
    TOOLINFOW info = toolInfo(hwnd_, const_cast<wchar_t*>(L""));
    ::SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
    tooltipOwner_ = nullptr;
}

bool CUIManager::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    if (!hwnd_) return false;
    // Walks a copy, so a filter may add or remove filters; the first filter that sets handled ends
    // processing with its result.
    std::vector<IMessageFilterUI*> filters = messageFilters_;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        LRESULT filtered = filter->MessageHandler(msg, wParam, lParam, handled);
        if (handled) {
            result = filtered;
            return true;
        }
    }
    switch (msg) {
    case kAsyncNotifyMessage:
        FlushAsyncNotify();
        return true;
    case kAccessibleActionMessage:
        if (CControlUI* control = FindControlByAccessibleId(static_cast<UINT>(wParam))) control->Activate();
        return true;
    case WM_GETOBJECT:
        return AnswerGetObject(accessible_, this, hwnd_, wParam, lParam, result);
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // The message is reflected to the child window in lParam as kReflectBase plus the message;
        // lParam 0, as for a menu command, gets default handling.
        if (lParam == 0) return false;
        result = ::SendMessageW(reinterpret_cast<HWND>(lParam), kReflectBase + msg, wParam, lParam);
        return true;
    case WM_PAINT:
        OnPaintMessage();
        return true;
    case WM_ERASEBKGND:
        // Answered as erased so the system does not fill the background.
        result = 1;
        return true;
    case WM_SIZE:
        // Minimizing reports a zero size; it neither requests layout nor invalidates.
        if (wParam != SIZE_MINIMIZED) {
            updateNeeded_ = true;
            Invalidate(RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
        }
        return true;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        // For a layered window, non-client sizing and painting are answered here without default
        // handling, so the client area is the whole window.
        if (!layered_) return false;
        return true;
    case WM_WINDOWPOSCHANGED:
        // A layered window's first frame goes out as soon as the window is
        // shown, not on the timer. Not earlier, on WM_SHOWWINDOW: on Windows
        // the window stays invisible until it has a frame either way, but
        // under Wine a frame pushed before the window is mapped reaches the
        // screen only once the thread next reads its X events (the map's
        // exposure), after the rest of start-up.
        if (layered_ && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)) PaintLayered();
        // false lets default handling go on.
        return false;
    case WM_TIMER:
        // The layered timer id is the manager's own; any other id is looked up among the control
        // timers.
        if (wParam == kLayeredTimerId) {
            if (layered_) PaintLayered();
            return true;
        }
        return OnTimer(wParam);
    case WM_MOUSEMOVE:
        // Tracking is armed again on the next move after each leave or hover, since both end it.
        if (!trackingMouse_) {
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_HOVER, hwnd_, HOVER_DEFAULT};
            trackingMouse_ = ::TrackMouseEvent(&track) != FALSE;
        }
        OnMouseMove(clientPoint(lParam));
        return true;
    case WM_MOUSELEAVE:
        trackingMouse_ = false;
        HideToolTip();
        OnMouseLeave();
        return true;
    case WM_MOUSEHOVER:
        trackingMouse_ = false;
        ShowToolTip();
        return true;
    case WM_LBUTTONDOWN:
        OnButtonDown(clientPoint(lParam));
        return true;
    case WM_LBUTTONDBLCLK:
        OnButtonDown(clientPoint(lParam), true);
        return true;
    case WM_LBUTTONUP:
        OnButtonUp(clientPoint(lParam));
        return true;
    case WM_RBUTTONDOWN:
        OnRButtonDown(clientPoint(lParam));
        return true;
    case WM_CONTEXTMENU: {
        POINT pt = clientPoint(lParam);
        ::ScreenToClient(hwnd_, &pt);
        OnContextMenu(pt);
        return true;
    }
    case WM_MOUSEWHEEL: {
        POINT pt = clientPoint(lParam);
        ::ScreenToClient(hwnd_, &pt);
        OnMouseWheel(pt, GET_WHEEL_DELTA_WPARAM(wParam));
        return true;
    }
    case WM_KEYDOWN:
        return OnKeyDown(static_cast<UINT>(wParam));
    case WM_CHAR:
        return OnChar(static_cast<wchar_t>(wParam));
    case WM_SETCURSOR: {
        // Only over the client area: the arrow is set first, and a control under the mouse may
        // replace it in its SETCURSOR event.
        if (LOWORD(lParam) != HTCLIENT) return false;
        POINT pt{};
        ::GetCursorPos(&pt);
        ::ScreenToClient(hwnd_, &pt);
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        if (CControlUI* control = FindControl(pt)) SendEvent(control, UIEVENT_SETCURSOR, pt, wParam, lParam);
        result = TRUE;
        return true;
    }
    case WM_CLOSE: {
        OnClose();
        // Hand the activation back before this window goes.
        if (::GetActiveWindow() == hwnd_) {
            HWND owner = ::GetWindow(hwnd_, GW_OWNER);
            if (!owner) owner = ::GetParent(hwnd_);
            if (owner) ::SetFocus(owner);
        }
        if (tooltip_) {
            ::DestroyWindow(tooltip_);
            tooltip_ = nullptr;
            tooltipOwner_ = nullptr;
        }
        // false so default handling still closes the window.
        return false;
    }
    default:
        return false;
    }
}

}  // namespace SkinUI
