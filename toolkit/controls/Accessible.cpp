/*
 * Exposes a window's control tree to screen readers through Active Accessibility. On its first
 * use, AnswerGetObject builds one shared AccessibleLink holding the manager, the window and the
 * system's standard client object. For each client-area request it then hands out a new
 * AccessibleObject with id 0. Every AccessibleObject keeps only that link and an accessible id,
 * resolves its control through the manager on each call, and makes further objects for parents,
 * children and hits the same way. The free functions decide what a reader sees: controls of role 0
 * are left out, and names, values, states and default actions follow from a control's type and
 * text. DisconnectAccessible clears the shared link, so objects a reader still holds then answer
 * lookups with CO_E_OBJNOTCONNECTED.
 */
#include "toolkit/controls/Accessible.h"

#include <oleacc.h>

#include <cwctype>

#include "toolkit/controls/Button.h"
#include "toolkit/controls/Container.h"
#include "toolkit/controls/Edit.h"
#include "toolkit/draw/Language.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/UnusedControls.h"
#include "toolkit/controls/Progress.h"
#include "toolkit/window/UIManager.h"
#include "utility/log.h"
#include "utility/text.h"
#include "utility/unique_any.h"

namespace SkinUI {

// Shared by every object made for one window; DisconnectAccessible clears manager and hwnd in
// place, and that is how objects see that the tree is gone.
struct AccessibleLink {
    CUIManager* manager = nullptr;
    HWND hwnd = nullptr;
    // The system's object for the window's client area: name, location and
    // parent of the window come from it.
    utility::UniqueCom<IAccessible> frame;
};

namespace {

// A control counts as enabled only when it and every ancestor are enabled, so a disabled container
// makes all its descendants unavailable.
bool enabledInTree(const CControlUI* control) {
    for (; control; control = control->GetParent()) {
        if (!control->IsEnabled()) return false;
    }
    return true;
}

// An option group is a row of page tabs when a tab layout carries its name.
bool isPageTab(const COptionUI* option) {
    // Without a manager or a group name the option is never a page tab.
    CUIManager* manager = option->GetManager();
    if (!manager || option->GetGroup().empty()) return false;
    return dynamic_cast<CTabLayoutUI*>(manager->FindControl(option->GetGroup())) != nullptr;
}

// Removes leading and trailing whitespace; text made only of spaces becomes empty.
std::wstring trimmed(const std::wstring& text) {
    size_t first = 0;
    while (first < text.size() && std::iswspace(text[first])) ++first;
    size_t last = text.size();
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

bool hasImage(const CControlUI* control) { return !control->GetBkImage().empty(); }

}  // namespace

// Drops every <...> and {...} tag, turning <n>, <p> and <p ...> into a space, then collapses
// whitespace runs and trims. An opener with no closing bracket after it stays as text. Example:
// "Hello<n> {b}world{/b}" becomes "Hello  world" and then "Hello world".
std::wstring StripMarkup(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t ch = text[i];
        // Only '<' and '{' open a tag, and each is matched with the next closing bracket of its
        // own kind.
        wchar_t close = ch == L'<' ? L'>' : ch == L'{' ? L'}' : 0;
        size_t end = close ? text.find(close, i + 1) : std::wstring::npos;
        if (end == std::wstring::npos) {
            out += ch;
            continue;
        }
        std::wstring tag = text.substr(i + 1, end - i - 1);
        // A line break or paragraph reads as a space between words.
        if (tag == L"n" || tag == L"p" || tag.rfind(L"p ", 0) == 0) out += L' ';
        i = end;
    }
    // One space between words, as the reader would pause anyway.
    std::wstring collapsed;
    for (wchar_t ch : out) {
        if (std::iswspace(ch)) {
            // A space is added only after a non-space, so leading whitespace and runs vanish; one
            // trailing space may remain, which the final trim removes.
            if (!collapsed.empty() && collapsed.back() != L' ') collapsed += L' ';
        } else {
            collapsed += ch;
        }
    }
    return trimmed(collapsed);
}

// Lists the direct children that are visible and have a non-zero role, in container order.
// Target's 1-based indexes and the child count both use this order. A child of role 0 is left out
// together with everything under it.
std::vector<CControlUI*> AccessibleChildrenOf(const CControlUI* control) {
    std::vector<CControlUI*> out;
    auto* container = dynamic_cast<const CContainerUI*>(control);
    // Rich edits and combo boxes are leaves to a reader.
    if (!container || dynamic_cast<const CRichEditUI*>(control) || dynamic_cast<const CComboUI*>(control)) {
        return out;
    }
    for (int i = 0; i < container->GetCount(); ++i) {
        CControlUI* child = container->GetItemAt(i);
        if (child && child->IsVisible() && AccessibleRoleOf(child) != 0) out.push_back(child);
    }
    return out;
}

// The first matching test decides the role, so the option test comes before the button test and
// the edit tests come before the container test.
LONG AccessibleRoleOf(const CControlUI* control) {
    if (!control) return 0;
    if (auto* option = dynamic_cast<const COptionUI*>(control)) {
        // A check box, or an option with no group, is a check button; a grouped option is a page
        // tab when a tab layout carries the group name, and a radio button otherwise.
        if (dynamic_cast<const CCheckBoxUI*>(control) || option->GetGroup().empty()) return ROLE_SYSTEM_CHECKBUTTON;
        return isPageTab(option) ? ROLE_SYSTEM_PAGETAB : ROLE_SYSTEM_RADIOBUTTON;
    }
    if (dynamic_cast<const CButtonUI*>(control)) return ROLE_SYSTEM_PUSHBUTTON;
    if (dynamic_cast<const CSliderUI*>(control)) return ROLE_SYSTEM_SLIDER;
    if (dynamic_cast<const CProgressUI*>(control)) return ROLE_SYSTEM_PROGRESSBAR;
    if (dynamic_cast<const CEditUI*>(control) || dynamic_cast<const CRichEditUI*>(control)) return ROLE_SYSTEM_TEXT;
    if (dynamic_cast<const CComboUI*>(control)) return ROLE_SYSTEM_COMBOBOX;
    // Role depends on the subtree through AccessibleChildrenOf: no listed children gives 0 and
    // hides the container itself. All page tabs give a tab list, and anything else a grouping;
    // three tab options give PAGETABLIST, while two tabs and a button give GROUPING.
    if (dynamic_cast<const CContainerUI*>(control)) {
        std::vector<CControlUI*> children = AccessibleChildrenOf(control);
        if (children.empty()) return 0;
        for (CControlUI* child : children) {
            if (AccessibleRoleOf(child) != ROLE_SYSTEM_PAGETAB) return ROLE_SYSTEM_GROUPING;
        }
        return ROLE_SYSTEM_PAGETABLIST;
    }
    // A label is static text only when it has a name and its shown text is non-empty once markup
    // is stripped; other labels fall through to the picture test.
    if (dynamic_cast<const CLabelUI*>(control)) {
        if (!AccessibleNameOf(control).empty() && !StripMarkup(ResolveText(control->GetText())).empty()) {
            return ROLE_SYSTEM_STATICTEXT;
        }
    }
    // A picture counts when it says something (a tooltip); else it decorates.
    if (hasImage(control) && !trimmed(ResolveText(control->GetToolTip())).empty()) return ROLE_SYSTEM_GRAPHIC;
    return 0;
}

// Tries the text, then the tooltip, then the "accname" custom attribute, each translated from
// "@id" and trimmed; the first non-empty one wins, and HTML labels lose their markup first.
std::wstring AccessibleNameOf(const CControlUI* control) {
    if (!control) return std::wstring();
    // An edit's text is its value; its name can only come from the tooltip.
    bool textIsValue = dynamic_cast<const CEditUI*>(control) || dynamic_cast<const CRichEditUI*>(control);
    if (!textIsValue) {
        std::wstring text = ResolveText(control->GetText());
        auto* label = dynamic_cast<const CLabelUI*>(control);
        text = label && label->IsShowHtml() ? StripMarkup(text) : trimmed(text);
        if (!text.empty()) return text;
    }
    std::wstring tip = trimmed(ResolveText(control->GetToolTip()));
    if (!tip.empty()) return tip;
    // A layout may name a control that shows no words of its own (an edit
    // whose text is its value) without a tooltip changing how it behaves.
    return trimmed(ResolveText(control->GetCustomAttribute(L"accname")));
}

// Returns true when the control's type has a value at all, even when value stays empty.
bool AccessibleValueOf(const CControlUI* control, std::wstring& value) {
    value.clear();
    if (auto* slider = dynamic_cast<const CSliderUI*>(control)) {
        value = utility::text::decimal(slider->GetValue());
        return true;
    }
    if (auto* bar = dynamic_cast<const CProgressUI*>(control)) {
        // Computed in 64 bits so the differences and the multiplication by 100 stay in range, then
        // clamped to 0-100. With min 10, max 60 and value 35 this gives 25 * 100 / 50 = 50%; an
        // empty or inverted range gives 0%.
        long long range = static_cast<long long>(bar->GetMaxValue()) - bar->GetMinValue();
        long long done = static_cast<long long>(bar->GetValue()) - bar->GetMinValue();
        long long percent = range > 0 ? done * 100 / range : 0;
        if (percent < 0) percent = 0;
        if (percent > 100) percent = 100;
        value = utility::text::decimal(percent) + L"%";
        return true;
    }
    if (auto* edit = dynamic_cast<const CEditUI*>(control)) {
        // A password is never read out.
        if (!edit->IsPasswordMode()) value = edit->GetText();
        return true;
    }
    if (auto* rich = dynamic_cast<const CRichEditUI*>(control)) {
        if (!rich->IsPasswordMode()) value = rich->GetText();
        return true;
    }
    return false;
}

LONG AccessibleStateOf(const CControlUI* control) {
    // A null control is reported only as unavailable.
    if (!control) return STATE_SYSTEM_UNAVAILABLE;
    LONG state = 0;
    CUIManager* manager = control->GetManager();
    if (!control->IsShownInTree()) state |= STATE_SYSTEM_INVISIBLE;
    // Focusable needs the control enabled up the tree, a tab stop and keyboard-enabled; accSelect
    // reads this bit before moving focus.
    if (!enabledInTree(control)) {
        state |= STATE_SYSTEM_UNAVAILABLE;
    } else if (control->IsTabStop() && control->IsKeyboardEnabled()) {
        state |= STATE_SYSTEM_FOCUSABLE;
    }
    if (manager && manager->GetFocus() == control) state |= STATE_SYSTEM_FOCUSED;
    LONG role = AccessibleRoleOf(control);
    if (auto* option = dynamic_cast<const COptionUI*>(control)) {
        // Page tabs report selectable and selected, while other options report checked.
        if (role == ROLE_SYSTEM_PAGETAB) {
            state |= STATE_SYSTEM_SELECTABLE;
            if (option->IsSelected()) state |= STATE_SYSTEM_SELECTED;
        } else if (option->IsSelected()) {
            state |= STATE_SYSTEM_CHECKED;
        }
    }
    if (auto* button = dynamic_cast<const CButtonUI*>(control)) {
        if (button->GetButtonState() & UISTATE_PUSHED) state |= STATE_SYSTEM_PRESSED;
        if (button->GetButtonState() & UISTATE_HOT) state |= STATE_SYSTEM_HOTTRACKED;
    }
    if (role == ROLE_SYSTEM_STATICTEXT || role == ROLE_SYSTEM_PROGRESSBAR) state |= STATE_SYSTEM_READONLY;
    if (auto* edit = dynamic_cast<const CEditUI*>(control)) {
        if (edit->IsReadOnly()) state |= STATE_SYSTEM_READONLY;
        if (edit->IsPasswordMode()) state |= STATE_SYSTEM_PROTECTED;
    }
    if (auto* rich = dynamic_cast<const CRichEditUI*>(control)) {
        if (rich->IsReadOnly()) state |= STATE_SYSTEM_READONLY;
    }
    // Off screen: nothing of it lies inside every parent and the client area.
    RECT shown = control->GetPos();
    // Clips the control's rectangle by each ancestor and then by the client area; a control at y
    // 500-520 inside a parent spanning 0-400 ends up empty and is marked off screen.
    for (const CControlUI* parent = control->GetParent(); parent; parent = parent->GetParent()) {
        ::IntersectRect(&shown, &shown, &parent->GetPos());
    }
    if (manager) {
        SIZE client = manager->GetClientSize();
        RECT area{0, 0, client.cx, client.cy};
        ::IntersectRect(&shown, &shown, &area);
    }
    if (::IsRectEmpty(&shown)) state |= STATE_SYSTEM_OFFSCREEN;
    return state;
}

// Gives the verb for accDefaultAction; an empty result means no action, which accDoDefaultAction
// reports as not supported.
std::wstring AccessibleActionOf(const CControlUI* control) {
    switch (AccessibleRoleOf(control)) {
    case ROLE_SYSTEM_PUSHBUTTON: return L"Press";
    case ROLE_SYSTEM_CHECKBUTTON:
        // ROLE_SYSTEM_CHECKBUTTON is returned only for options, so this cast holds.
        return static_cast<const COptionUI*>(control)->IsSelected() ? L"Uncheck" : L"Check";
    case ROLE_SYSTEM_RADIOBUTTON: return L"Select";
    case ROLE_SYSTEM_PAGETAB: return L"Switch";
    default: return std::wstring();
    }
}

namespace {

// Counts live AccessibleObject instances; it changes only through interlocked calls in the
// constructor and destructor.
LONG liveObjects = 0;

// Length-counted, so the text is copied exactly; a null result on allocation failure becomes
// E_OUTOFMEMORY in the callers.
BSTR toBstr(const std::wstring& text) {
    return ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// One object per request: the window's client area (id 0) or one control,
// found again by its id on every call so that a control that went away is
// never touched.
class AccessibleObject final : public IAccessible {
public:
    // Starts with one reference owned by its creator, Make or AnswerGetObject.
    AccessibleObject(std::shared_ptr<AccessibleLink> link, UINT id) : link_(std::move(link)), id_(id) {
        ::InterlockedIncrement(&liveObjects);
    }

    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        // IAccessible derives from IDispatch, so one pointer answers all three interfaces.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = ::InterlockedDecrement(&refs_);
        // Deletes itself at zero; the destructor is private, so only Release ends an object.
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // ---- IDispatch: readers use the vtable ----
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        // Reporting no type info leaves clients to call through the vtable rather than Invoke.
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // ---- IAccessible ----
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        CControlUI* self = nullptr;
        HRESULT hr = Self(self);
        if (FAILED(hr)) return hr;
        // The client area's parent is whatever the system's standard object reports, or S_FALSE
        // without it.
        if (!self) return link_->frame ? link_->frame->get_accParent(parent) : S_FALSE;
        CControlUI* root = link_->manager->GetRoot();
        CControlUI* up = self->GetParent();
        while (up && up != root && AccessibleRoleOf(up) == 0) up = up->GetParent();
        *parent = Make(up && up != root ? up->GetAccessibleId() : 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        CControlUI* self = nullptr;
        HRESULT hr = Self(self);
        if (FAILED(hr)) return hr;
        *count = static_cast<LONG>(Children(self).size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        CControlUI* target = nullptr;
        bool self = false;
        HRESULT hr = Target(child, target, self);
        if (FAILED(hr)) return hr;
        // A child object is fetched by index or negated id; asking for self here is invalid.
        if (self) return E_INVALIDARG;
        *out = Make(target->GetAccessibleId());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return Text(child, name, [](CControlUI* c) { return AccessibleNameOf(c); },
                    [](IAccessible* frame, BSTR* out) { return frame->get_accName(SelfId(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        CControlUI* target = nullptr;
        bool self = false;
        HRESULT hr = Target(child, target, self);
        if (FAILED(hr)) return hr;
        std::wstring text;
        // S_FALSE for the client area and for types without a value.
        if (!target || !AccessibleValueOf(target, text)) return S_FALSE;
        *value = toBstr(text);
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return Text(child, description,
                    [](CControlUI* c) {
                        // The tooltip adds to a name that came from the text.
                        std::wstring tip = ResolveText(c->GetToolTip());
                        // Empty when the tooltip already served as the name, so it is not read
                        // twice.
                        return tip == AccessibleNameOf(c) ? std::wstring() : tip;
                    },
                    [](IAccessible* frame, BSTR* out) { return frame->get_accDescription(SelfId(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        ::VariantInit(role);
        CControlUI* target = nullptr;
        bool self = false;
        HRESULT hr = Target(child, target, self);
        if (FAILED(hr)) return hr;
        role->vt = VT_I4;
        // The client area itself reports ROLE_SYSTEM_CLIENT.
        role->lVal = target ? AccessibleRoleOf(target) : ROLE_SYSTEM_CLIENT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        ::VariantInit(state);
        CControlUI* target = nullptr;
        bool self = false;
        HRESULT hr = Target(child, target, self);
        if (FAILED(hr)) return hr;
        // The client area's state comes from the system object when present, and is 0 otherwise.
        if (!target && link_->frame) return link_->frame->get_accState(SelfId(), state);
        state->vt = VT_I4;
        state->lVal = target ? AccessibleStateOf(target) : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
        if (!help) return E_POINTER;
        *help = nullptr;
        // No help is ever offered; the result only tells a live link from a disconnected one.
        return link_->manager ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return link_->manager ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return Text(child, shortcut,
                    [](CControlUI* c) {
                        // The shortcut character follows "Alt+"; a zero character means there is
                        // none.
                        return c->GetShortcut() ? std::wstring(L"Alt+") + c->GetShortcut() : std::wstring();
                    },
                    [](IAccessible* frame, BSTR* out) { return frame->get_accKeyboardShortcut(SelfId(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) return E_POINTER;
        ::VariantInit(focus);
        CControlUI* self = nullptr;
        HRESULT hr = Self(self);
        if (FAILED(hr)) return hr;
        // The manager is non-null here because Self succeeded.
        CControlUI* focused = link_->manager->GetFocus();
        // A focused page or layout is announced as the nearest object in the tree.
        while (focused && AccessibleRoleOf(focused) == 0) focused = focused->GetParent();
        if (focused == link_->manager->GetRoot()) focused = nullptr;
        // A focused descendant comes back as a new object; with a null self (the client area),
        // Contains accepts any control.
        if (focused && focused != self && Contains(self, focused)) {
            focus->vt = VT_DISPATCH;
            focus->pdispVal = Make(focused->GetAccessibleId());
            return S_OK;
        }
        // Otherwise a control object is focused when it is the focused control, and the client
        // area when no listed control has focus and the window holds the system focus.
        bool selfFocused = self ? focused == self : (!focused && ::GetFocus() == link_->hwnd);
        if (!selfFocused) return S_FALSE;
        focus->vt = VT_I4;
        focus->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (!selection) return E_POINTER;
        ::VariantInit(selection);
        return link_->manager ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return Text(child, action, [](CControlUI* c) { return AccessibleActionOf(c); },
                    [](IAccessible*, BSTR*) { return S_FALSE; });
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        CControlUI* target = nullptr;
        bool self = false;
        HRESULT hr = Target(child, target, self);
        if (FAILED(hr)) return hr;
        // Only taking focus is supported; other selection flags are refused before anything
        // changes.
        if (!(flags & SELFLAG_TAKEFOCUS)) return DISP_E_MEMBERNOTFOUND;
        if (!target) {
            ::SetFocus(link_->hwnd);
            return S_OK;
        }
        // A control that is not focusable is left alone and S_FALSE is returned.
        if (!(AccessibleStateOf(target) & STATE_SYSTEM_FOCUSABLE)) return S_FALSE;
        link_->manager->SetFocus(target);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        *left = *top = *width = *height = 0;
        CControlUI* target = nullptr;
        bool self = false;
        HRESULT hr = Target(child, target, self);
        if (FAILED(hr)) return hr;
        RECT rc{};
        if (target) rc = target->GetPos();
        else ::GetClientRect(link_->hwnd, &rc);
        ::MapWindowPoints(link_->hwnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
        *left = rc.left;
        *top = rc.top;
        *width = rc.right - rc.left;
        *height = rc.bottom - rc.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        ::VariantInit(end);
        CControlUI* from = nullptr;
        bool self = false;
        HRESULT hr = Target(start, from, self);
        if (FAILED(hr)) return hr;
        CControlUI* found = nullptr;
        if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
            // First and last child are defined only from the object itself, not from a child id.
            if (!self) return E_INVALIDARG;
            std::vector<CControlUI*> children = Children(from);
            if (!children.empty()) found = direction == NAVDIR_FIRSTCHILD ? children.front() : children.back();
        } else if ((direction == NAVDIR_NEXT || direction == NAVDIR_PREVIOUS) && from) {
            CControlUI* root = link_->manager->GetRoot();
            CControlUI* up = from->GetParent();
            while (up && up != root && AccessibleRoleOf(up) == 0) up = up->GetParent();
            // Siblings come from the nearest listed ancestor, or from the root's list when that is
            // the root; a start missing from that list yields S_FALSE.
            std::vector<CControlUI*> siblings = Children(up && up != root ? up : nullptr);
            for (size_t i = 0; i < siblings.size(); ++i) {
                if (siblings[i] != from) continue;
                if (direction == NAVDIR_NEXT && i + 1 < siblings.size()) found = siblings[i + 1];
                if (direction == NAVDIR_PREVIOUS && i > 0) found = siblings[i - 1];
            }
        } else if (!from && link_->frame) {
            return link_->frame->accNavigate(direction, start, end);
        }
        if (!found) return S_FALSE;
        end->vt = VT_DISPATCH;
        end->pdispVal = Make(found->GetAccessibleId());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        if (!child) return E_POINTER;
        ::VariantInit(child);
        CControlUI* self = nullptr;
        HRESULT hr = Self(self);
        if (FAILED(hr)) return hr;
        POINT pt{x, y};
        ::ScreenToClient(link_->hwnd, &pt);
        RECT area{};
        if (self) area = self->GetPos();
        else ::GetClientRect(link_->hwnd, &area);
        if (!PointIn(area, pt)) return S_FALSE;
        CControlUI* root = link_->manager->GetRoot();
        CControlUI* hit = root ? root->FindControlAt(pt) : nullptr;
        while (hit && hit != root && hit != self && AccessibleRoleOf(hit) == 0) hit = hit->GetParent();
        if (hit && hit != root && hit != self && Contains(self, hit)) {
            child->vt = VT_DISPATCH;
            child->pdispVal = Make(hit->GetAccessibleId());
            return S_OK;
        }
        child->vt = VT_I4;
        child->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        CControlUI* target = nullptr;
        bool self = false;
        HRESULT hr = Target(child, target, self);
        if (FAILED(hr)) return hr;
        // Only roles with a verb can act, and the client area has none.
        if (!target || AccessibleActionOf(target).empty()) return DISP_E_MEMBERNOTFOUND;
        // As with a click: nothing happens on a disabled control or while a
        // box has disabled the window.
        if (!enabledInTree(target) || !target->IsShownInTree() || !::IsWindowEnabled(link_->hwnd)) return E_FAIL;
        // Posted: the reader's call returns before handlers open boxes.
        if (!::PostMessageW(link_->hwnd, kAccessibleActionMessage, target->GetAccessibleId(), 0)) {
            // wParam carries the accessible id rather than a pointer, so the control is found
            // again when the message is handled.
            writeLog("AccessibleObject::accDoDefaultAction", __LINE__, L"post failed, error %lu", ::GetLastError());
            return E_FAIL;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~AccessibleObject() { ::InterlockedDecrement(&liveObjects); }

    // A CHILDID_SELF variant, used to ask the system's client object about itself.
    static VARIANT SelfId() {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = CHILDID_SELF;
        return v;
    }

    // The new object shares link_, so the same disconnect cuts it off; the caller receives its
    // single reference.
    IDispatch* Make(UINT id) const { return new AccessibleObject(link_, id); }

    // The object's own control (null for the client area); CO_E_OBJNOTCONNECTED
    // once the tree or the control is gone.
    HRESULT Self(CControlUI*& self) const {
        self = nullptr;
        // Fails once DisconnectAccessible cleared the manager or the window is destroyed, before
        // any control is looked up.
        if (!link_->manager || !::IsWindow(link_->hwnd)) return CO_E_OBJNOTCONNECTED;
        if (id_ == 0) return S_OK;
        self = link_->manager->FindControlByAccessibleId(id_);
        return self ? S_OK : CO_E_OBJNOTCONNECTED;
    }

    std::vector<CControlUI*> Children(CControlUI* self) const {
        // A null self is the client area, whose children are those of the root.
        return AccessibleChildrenOf(self ? self : link_->manager->GetRoot());
    }

    static bool Contains(const CControlUI* ancestor, const CControlUI* control) {
        // A null ancestor is the client area, which contains every control.
        if (!ancestor) return true;
        for (; control; control = control->GetParent()) {
            if (control == ancestor) return true;
        }
        return false;
    }

    // CHILDID_SELF, a child by its 1-based index, or (as in the window's
    // events) any control in the tree by its negated id.
    HRESULT Target(const VARIANT& child, CControlUI*& target, bool& self) const {
        target = nullptr;
        self = false;
        CControlUI* mine = nullptr;
        HRESULT hr = Self(mine);
        if (FAILED(hr)) return hr;
        // Only VT_I4 ids are accepted.
        if (child.vt != VT_I4) return E_INVALIDARG;
        if (child.lVal == CHILDID_SELF) {
            target = mine;
            self = true;
            return S_OK;
        }
        if (child.lVal > 0) {
            std::vector<CControlUI*> children = Children(mine);
            // With three listed children, indexes 1-3 are valid and 4 is E_INVALIDARG; index 2
            // gives children[1].
            if (static_cast<size_t>(child.lVal) > children.size()) return E_INVALIDARG;
            target = children[static_cast<size_t>(child.lVal) - 1];
            return S_OK;
        }
        // Negated in 64 bits so the most negative LONG still converts; -17 looks up id 17, which
        // must have a role and lie under this object.
        CControlUI* found = link_->manager->FindControlByAccessibleId(static_cast<UINT>(-static_cast<long long>(child.lVal)));
        if (!found || AccessibleRoleOf(found) == 0 || !Contains(mine, found)) return E_INVALIDARG;
        target = found;
        return S_OK;
    }

    template <typename OfControl, typename OfFrame>
    HRESULT Text(const VARIANT& child, BSTR* out, OfControl ofControl, OfFrame ofFrame) const {
        if (!out) return E_POINTER;
        *out = nullptr;
        CControlUI* target = nullptr;
        bool self = false;
        HRESULT hr = Target(child, target, self);
        if (FAILED(hr)) return hr;
        if (!target) return link_->frame ? ofFrame(link_->frame.get(), out) : S_FALSE;
        std::wstring text = ofControl(target);
        if (text.empty()) return S_FALSE;
        *out = toBstr(text);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    LONG refs_ = 1;
    std::shared_ptr<AccessibleLink> link_;
    UINT id_;
};

}  // namespace

// Answers only client-area requests that come with a manager and a window, and returns false with
// result 0 otherwise. The link is built on the first request and reused afterwards.
bool AnswerGetObject(std::shared_ptr<AccessibleLink>& link, CUIManager* manager, HWND hwnd, WPARAM wParam,
                     LPARAM lParam, LRESULT& result) {
    result = 0;
    if (static_cast<LONG>(lParam) != OBJID_CLIENT || !manager || !hwnd) return false;
    if (!link) {
        link = std::make_shared<AccessibleLink>();
        link->manager = manager;
        link->hwnd = hwnd;
        HRESULT hr = ::CreateStdAccessibleObject(hwnd, OBJID_CLIENT, IID_IAccessible,
                                                 link->frame.putVoid());
        if (FAILED(hr)) {
            link->frame.release();  // a failed call hands out no reference
            writeLog("AnswerGetObject", __LINE__, L"CreateStdAccessibleObject failed, 0x%08lx", hr);
        }
    }
    // LresultFromObject takes its own reference; ours goes at the end.
    utility::UniqueCom<AccessibleObject> object(new AccessibleObject(link, 0));
    result = ::LresultFromObject(IID_IAccessible, wParam, object.get());
    // A negative result is a failure HRESULT; it is logged, and the call reports false with result
    // 0.
    if (FAILED(static_cast<HRESULT>(result))) {
        writeLog("AnswerGetObject", __LINE__, L"LresultFromObject failed, 0x%08lx", static_cast<HRESULT>(result));
        result = 0;
        return false;
    }
    return true;
}

// Compare-exchange with equal values reads the counter atomically without changing it.
LONG LiveAccessibleObjects() { return ::InterlockedCompareExchange(&liveObjects, 0, 0); }

// Clearing the fields inside the shared link reaches every object still holding it; resetting
// frame releases the system object, and dropping the caller's pointer makes the next request build
// a new link.
void DisconnectAccessible(std::shared_ptr<AccessibleLink>& link) {
    if (!link) return;
    link->manager = nullptr;
    link->hwnd = nullptr;
    link->frame.reset();
    link.reset();
}

}  // namespace SkinUI
