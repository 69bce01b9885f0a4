/*
 * Implements the two text controls. CEditUI paints its own state image, border and text. When it
 * gets the focus it opens a CEditWnd, a system edit window laid over its text area, whose change
 * notifications then feed OnNativeTextChanged. Losing the focus posts WM_CLOSE, and the window
 * deletes itself and clears native_ in OnFinalMessage. CRichEditUI creates its CTextHost the first
 * time HasTextServices finds a paint window, forwards input to it, and keeps its scroll bars in
 * step through SyncScrollBars. Without a window or host, both controls edit text_ directly with
 * applyChar.
 */
#include "toolkit/controls/Edit.h"

#include <algorithm>

#include "toolkit/draw/AttributeValues.h"
#include "toolkit/controls/RichEditHost.h"
#include "toolkit/controls/ScrollBar.h"
#include "toolkit/window/UIManager.h"
#include "toolkit/window/WindowBase.h"

namespace SkinUI {

namespace {

// Applies one typed character to `text`; false when it changes nothing.
bool applyChar(std::wstring& text, wchar_t ch, bool multiLine) {
    // Backspace drops only the last wchar_t. An empty text reports no change, so no "textchanged"
    // follows.
    if (ch == L'\b') {
        if (text.empty()) return false;
        text.pop_back();
        return true;
    }
    // Enter in a multi-line text appends the CR LF pair. In a single line it falls through to the
    // control-character check below and is refused.
    if (ch == L'\r' && multiLine) {
        text += L"\r\n";
        return true;
    }
    // Every other character below space is ignored, so tab or escape never enters the text.
    if (ch < 32) return false;
    text += ch;
    return true;
}

}  // namespace

// The system's edit window shown over a focused CEditUI.
class CEditWnd : public CWindowWnd {
public:
    // owner_ is the control this window serves; Detach clears it when the control is destroyed
    // first.
    explicit CEditWnd(CEditUI* owner) : owner_(owner) {}
    bool Open();
    void Detach() { owner_ = nullptr; }
    void SetTextQuietly(const std::wstring& text);
    // Takes the control's font and place at the window's current DPI.
    void Fit();
    RECT NativeRect() const;
    // Where the native window goes: client coordinates of a child, screen
    // coordinates of a pop-up.
    RECT ScreenRect() const;

protected:
    const wchar_t* WindowClassName() const override { return L"ZvSkinEdit"; }
    const wchar_t* SuperClassName() const override { return L"EDIT"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND) override;

private:
    CEditUI* owner_;
    // True only while SetTextQuietly runs, so the change notification raised by setting the text
    // is ignored.
    bool quiet_ = false;
    // Brush returned for the colour messages; it is created on first need and deleted in
    // OnFinalMessage.
    HBRUSH background_ = nullptr;
};

RECT CEditWnd::NativeRect() const {
    // The text padding is taken off the control's rectangle before the line is centred.
    RECT rc = DeflateRect(owner_->GetPos(), owner_->GetTextPadding());
    // A single line sits in the vertical middle, one font height tall.
    TEXTMETRICW metrics{};
    {
        // The DC and the font selection live only in this block, so both are released before the
        // rectangle is computed.
        utility::WindowDc dc(owner_->GetManager()->GetPaintWindow());
        HFONT font = owner_->GetManager()->GetFont(owner_->GetFont());
        utility::SelectGuard select(dc.get(), font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
        ::GetTextMetricsW(dc.get(), &metrics);
    }
    // Example: an inner rectangle 30 high with a font 16 high moves top down by 7 and sets bottom
    // to top + 16. A font as tall as the rectangle or taller, or zero metrics, leaves the whole
    // rectangle.
    LONG height = metrics.tmHeight;
    if (height > 0 && height < rc.bottom - rc.top) {
        rc.top += (rc.bottom - rc.top - height) / 2;
        rc.bottom = rc.top + height;
    }
    return rc;
}

bool CEditWnd::Open() {
    CUIManager* manager = owner_->GetManager();
    UINT style = owner_->GetTextStyle();
    // Windows draws no child window of a per-pixel-alpha window: there the
    // edit is a small pop-up owned by it, lying over the control.
    DWORD editStyle = (manager->IsLayered() ? WS_POPUP : WS_CHILD) | ES_AUTOHSCROLL;
    // DT_CENTER wins over DT_RIGHT when both are set; left alignment needs no edit style.
    if (style & DT_CENTER) editStyle |= ES_CENTER;
    else if (style & DT_RIGHT) editStyle |= ES_RIGHT;
    if (owner_->IsPasswordMode()) editStyle |= ES_PASSWORD;
    if (owner_->IsReadOnly()) editStyle |= ES_READONLY;
    if (owner_->IsNumberOnly()) editStyle |= ES_NUMBER;
    // The paint window is the parent of a child edit or the owner of a pop-up one. The tool-window
    // style keeps the pop-up off the taskbar.
    if (!Create(manager->GetPaintWindow(), nullptr, editStyle, manager->IsLayered() ? WS_EX_TOOLWINDOW : 0)) {
        return false;
    }
    // Font and position come first, so the text and selection below are laid out at the final
    // size.
    Fit();
    ::SendMessageW(hwnd_, EM_LIMITTEXT, owner_->GetMaxChar(), 0);
    // Set quietly, so loading the control's own text is not reported back as a change.
    SetTextQuietly(owner_->GetText());
    int length = static_cast<int>(owner_->GetText().size());
    // With autoselall the whole text is selected (0 to -1). Otherwise the caret goes to the end,
    // e.g. 5 and 5 for a five-character text. The window is then shown without taking activation
    // from the paint window and given the keyboard focus.
    if (owner_->IsAutoSelAll()) ::SendMessageW(hwnd_, EM_SETSEL, 0, -1);
    else ::SendMessageW(hwnd_, EM_SETSEL, length, length);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::SetFocus(hwnd_);
    return true;
}

void CEditWnd::Fit() {
    // A DPI change makes every font anew and frees the old ones, so the
    // handle the edit holds is compared with the one made for now.
    HFONT font = owner_->GetManager()->GetFont(owner_->GetFont());
    // Only a different handle sends WM_SETFONT, so repeated layouts at the same DPI leave the
    // edit's font and caret alone.
    if (reinterpret_cast<HFONT>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0)) != font) {
        // The edit makes its caret anew for the new font's height.
        ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // The window is moved on every call, so it follows the control after each layout.
    RECT rc = ScreenRect();
    ::SetWindowPos(hwnd_, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT CEditWnd::ScreenRect() const {
    RECT rc = NativeRect();
    CUIManager* manager = owner_->GetManager();
    // A child edit uses the paint window's client coordinates directly. A pop-up needs screen
    // coordinates, so both corners of the rectangle are mapped from the paint window.
    if (manager->IsLayered()) {
        ::MapWindowPoints(manager->GetPaintWindow(), nullptr, reinterpret_cast<POINT*>(&rc), 2);
    }
    return rc;
}

void CEditWnd::SetTextQuietly(const std::wstring& text) {
    // The flag covers only the SetWindowTextW call; a change notification that arrives during it
    // is skipped in HandleMessage.
    quiet_ = true;
    ::SetWindowTextW(hwnd_, text.c_str());
    quiet_ = false;
}

LRESULT CEditWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // After Detach there is no control to serve, so every message gets only the default handling.
    if (!owner_) return CWindowWnd::HandleMessage(msg, wParam, lParam);
    switch (msg) {
    // Notifications and colour requests reach this window with kReflectBase added to their message
    // number.
    case kReflectBase + WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE && !quiet_) {
            // The buffer has room for the terminating null. It is then cut to the count
            // GetWindowTextW returns, so no trailing nulls stay in the text.
            int length = ::GetWindowTextLengthW(hwnd_);
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            text.resize(static_cast<size_t>(::GetWindowTextW(hwnd_, text.data(), length + 1)));
            owner_->OnNativeTextChanged(text);
        }
        return 0;
    case kReflectBase + WM_CTLCOLOREDIT:
    case kReflectBase + WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Colours are ARGB. A text colour of zero counts as unset, and the manager's default is
        // used instead.
        DWORD back = owner_->GetNativeBkColor();
        DWORD text = owner_->GetTextColor() ? owner_->GetTextColor()
                                            : owner_->GetManager()->GetDefaultFontColor();
        // ARGB to GDI: the alpha byte goes, red and blue swap.
        auto gdi = [](DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); };
        ::SetTextColor(dc, gdi(text));
        ::SetBkColor(dc, gdi(back));
        // The brush is made from the background colour of the first request and reused after that.
        if (!background_) background_ = ::CreateSolidBrush(gdi(back));
        return reinterpret_cast<LRESULT>(background_);
    }
    case WM_KEYDOWN:
        // Enter stays with the control: it raises "return" through the manager instead of reaching
        // the edit.
        if (wParam == VK_RETURN) {
            owner_->GetManager()->DispatchNotify(owner_, L"return");
            return 0;
        }
        if (wParam == VK_TAB || wParam == VK_ESCAPE) {
            // The window's keys, not the edit's.
            return ::SendMessageW(::GetParent(hwnd_), msg, wParam, lParam);
        }
        break;
    case WM_CHAR:
        if (wParam == VK_RETURN || wParam == VK_TAB || wParam == VK_ESCAPE) return 0;  // no beep
        break;
    default:
        break;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

// The window owns itself. The final message frees the brush and the object, and clearing native_
// lets the next focus open a new window.
void CEditWnd::OnFinalMessage(HWND) {
    if (background_) ::DeleteObject(background_);
    if (owner_) owner_->native_ = nullptr;
    delete this;
}

// Detach comes first, so the destroyed window's final message does not write into this control's
// native_.
CEditUI::~CEditUI() {
    if (native_) {
        native_->Detach();
        ::DestroyWindow(native_->GetHWND());
    }
}

HWND CEditUI::GetNativeWindow() const { return native_ ? native_->GetHWND() : nullptr; }

void CEditUI::SetText(const std::wstring& text) {
    // The label text is set first, then passed to an open window quietly, so the change is not
    // reported back as typed.
    CLabelUI::SetText(text);
    if (native_) native_->SetTextQuietly(text);
}

void CEditUI::SetPos(RECT rc) {
    CLabelUI::SetPos(rc);
    // Laid out again after a DPI change too: the edit follows the new scale.
    if (native_) native_->Fit();
}

void CEditUI::OnNativeTextChanged(const std::wstring& text) {
    // The window already holds this text, so text_ is set directly; SetText would write it back to
    // the window.
    text_ = text;
    Invalidate();  // the frame under a pop-up edit shows the text once it closes
    Notify(L"textchanged");
}

void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    // Each recognised name sets its field and repaints. Unknown names go to CLabelUI and return
    // without the repaint here.
    if (name == L"readonly") readOnly_ = ParseFlag(value);
    else if (name == L"numberonly") numberOnly_ = ParseFlag(value);
    else if (name == L"password") password_ = ParseFlag(value);
    else if (name == L"autoselall") autoSelAll_ = ParseFlag(value);
    else if (name == L"maxchar") maxChar_ = ParseInt(value);
    else if (name == L"normalimage") normalImage_.Set(value);
    else if (name == L"hotimage") hotImage_.Set(value);
    else if (name == L"focusedimage") focusedImage_.Set(value);
    else if (name == L"disabledimage") disabledImage_.Set(value);
    else if (name == L"standardimage") standardImage_.Set(value);
    else if (Contains(name, L"EnlargeImage")) enlargedImages_[name] = value;
    else if (name == L"nativebkcolor") nativeBkColor_ = ParseColor(value);
    else if (name == L"caretcolor") caretColor_ = ParseColor(value);
    else if (name == L"hotbordercolor") hotBorderColor_ = ParseColor(value);
    else {
        CLabelUI::SetAttribute(name, value);
        return;
    }
    Invalidate();
}

std::wstring CEditUI::FilterInput(const std::wstring& current, wchar_t ch) const {
    // With "numberonly", printable non-digits are refused. Control characters such as backspace
    // still pass to applyChar.
    if (numberOnly_ && ch >= 32 && (ch < L'0' || ch > L'9')) return current;
    std::wstring text = current;
    if (!applyChar(text, ch, false)) return current;
    // A maxChar_ of zero or less sets no limit. Example: with a limit of 3, "abc" plus 'd' gives
    // four characters, so the old text is returned.
    if (maxChar_ > 0 && text.size() > static_cast<size_t>(maxChar_)) return current;
    return text;
}

void CEditUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_MOUSEENTER:
        // The control becomes hot only while enabled; leaving always clears it.
        if (IsEnabled()) editState_ |= UISTATE_HOT;
        Invalidate();
        return;
    case UIEVENT_MOUSELEAVE:
        editState_ &= ~UISTATE_HOT;
        Invalidate();
        return;
    case UIEVENT_SETFOCUS:
        editState_ |= UISTATE_FOCUSED;
        // A window opens only when none exists, the control has a manager with a paint window, and
        // it is enabled.
        if (!native_ && manager_ && manager_->GetPaintWindow() && IsEnabled()) {
            native_ = new CEditWnd(this);
            // A failed Open leaves no window, so the object is freed here and the control keeps
            // drawing its text itself.
            if (!native_->Open()) {
                delete native_;
                native_ = nullptr;
            }
        }
        break;
    case UIEVENT_KILLFOCUS:
        editState_ &= ~UISTATE_FOCUSED;
        // Posted rather than sent, so the window closes after the current handling. native_ stays
        // set until OnFinalMessage clears it.
        if (native_) ::PostMessageW(native_->GetHWND(), WM_CLOSE, 0, 0);
        break;
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
        return;
    case UIEVENT_KEYDOWN:
        if (event.chKey == VK_RETURN) Notify(L"return");
        return;
    case UIEVENT_CHAR:
        if (native_) {
            // Typed while the window had the keyboard: the edit window takes it.
            ::SendMessageW(native_->GetHWND(), WM_CHAR, event.wParam, 0);
        } else if (IsEnabled() && !readOnly_) {
            // FilterInput returns the old text for refused input, so comparing the two texts
            // decides whether to notify.
            std::wstring text = FilterInput(text_, event.chKey);
            if (text != text_) {
                SetText(text);
                Notify(L"textchanged");
            }
        }
        return;
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

void CEditUI::PaintStatusImage(HDC hdc) {
    // Disabled beats focused, which beats hot. Frames 0 to 3 pick the matching strip of
    // standardImage_.
    int frame = 0;
    const ImageAttr* image = &normalImage_;
    if (!IsEnabled()) {
        image = &disabledImage_;
        frame = 3;
    } else if (editState_ & UISTATE_FOCUSED) {
        image = &focusedImage_;
        frame = 2;
    } else if (editState_ & UISTATE_HOT) {
        image = &hotImage_;
        frame = 1;
    }
    // First the state image, then the standard strip's frame. Only if neither drew does the normal
    // image stand in, and it is not drawn again when it was the state image.
    if (DrawImageAttr(hdc, *image) || DrawImageAttrFrame(hdc, standardImage_, frame)) return;
    if (image != &normalImage_) DrawImageAttr(hdc, normalImage_);
}

void CEditUI::PaintText(HDC hdc) {
    if (text_.empty()) return;
    // Password mode paints one asterisk per character, so the length still shows.
    std::wstring shown = password_ ? std::wstring(text_.size(), L'*') : text_;
    RECT rc = DeflateRect(rcItem_, GetTextPadding());
    DrawPlainText(hdc, manager_, rc, shown, CurrentTextColor(), font_, textStyle_);
}

void CEditUI::PaintBorder(HDC hdc) {
    // The hot border needs the hot state, a non-zero colour and a left border width above zero.
    // Otherwise the label's border is drawn.
    if ((editState_ & UISTATE_HOT) && hotBorderColor_ != 0 && borderSize_.left > 0) {
        DrawBorder(hdc, rcItem_, borderSize_, hotBorderColor_, borderStyle_, borderRound_);
        return;
    }
    CLabelUI::PaintBorder(hdc);
}

CRichEditUI::CRichEditUI() = default;

CRichEditUI::~CRichEditUI() {
    if (host_) {
        host_->Detach();
        host_.reset();
    }
}

bool CRichEditUI::HasTextServices() {
    // hostTried_ makes creation a single attempt: a failed Create leaves host_ empty and the
    // control on plain text from then on. Nothing is tried before a paint window exists, so a
    // later call can still succeed.
    if (!host_ && !hostTried_ && manager_ && manager_->GetPaintWindow()) {
        hostTried_ = true;
        host_ = CTextHost::Create(this);
        // The services sized their text before the control knew them.
        SyncScrollBars();
    }
    return static_cast<bool>(host_);
}

void CRichEditUI::SetText(const std::wstring& text) {
    CContainerUI::SetText(text);
    if (host_) host_->SetText(text);
}

void CRichEditUI::SetPos(RECT rc) {
    CContainerUI::SetPos(rc);
    if (host_) host_->SettingsChanged();
}

void CRichEditUI::SetScrollPos(SIZE pos) {
    if (!host_) {
        CContainerUI::SetScrollPos(pos);
        return;
    }
    // Each axis is sent only when its bar is visible and the position differs, with negative
    // positions clamped to 0. The sync that follows reads back where the services actually
    // stopped.
    if (vScroll_ && vScroll_->IsVisible() && pos.cy != GetScrollPos().cy) {
        host_->Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::max<LONG>(0, pos.cy)), 0);
    }
    if (hScroll_ && hScroll_->IsVisible() && pos.cx != GetScrollPos().cx) {
        host_->Send(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::max<LONG>(0, pos.cx)), 0);
    }
    SyncScrollBars();
}

void CRichEditUI::SyncScrollBars() {
    if (!host_) return;
    bool shownBefore[2] = {vScroll_ && vScroll_->IsVisible(), hScroll_ && hScroll_->IsVisible()};
    auto sync = [&](CScrollBarUI* bar, bool vertical) {
        if (!bar) return;
        LONG min = 0, max = 0, pos = 0, page = 0;
        BOOL enabled = FALSE;
        if (vertical) host_->Services()->TxGetVScroll(&min, &max, &pos, &page, &enabled);
        else host_->Services()->TxGetHScroll(&min, &max, &pos, &page, &enabled);
        // The excess of the content over the page is the bar's range.
        LONG range = std::max<LONG>(0, max - min - page + 1);
        // Example: min 0, max 499 and page 200 give a range of 300, so the bar shows. Content of
        // 200 or less in a page of 200 gives 0 and hides the bar. The position is made relative to
        // min.
        bar->SetVisible(range > 0);
        bar->SetOwner(nullptr);  // moving the bar here must not scroll again
        bar->SetScrollRange(range);
        bar->SetScrollPos(pos - min);
        bar->SetOwner(this);
    };
    sync(vScroll_.get(), true);
    sync(hScroll_.get(), false);
    bool shownAfter[2] = {vScroll_ && vScroll_->IsVisible(), hScroll_ && hScroll_->IsVisible()};
    // A bar that appeared or vanished changes the room left for text. The bars are therefore
    // placed again and the services are told of the new rectangle.
    if (shownBefore[0] != shownAfter[0] || shownBefore[1] != shownAfter[1]) {
        PlaceScrollBars();
        host_->SettingsChanged();
    }
    Invalidate();
}

void CRichEditUI::OnServicesTextChanged() {
    // The services hold the text; text_ copies it so the control's text matches what they show.
    text_ = host_->GetText();
    Notify(L"textchanged");
}

void CRichEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"autovscroll") autoVScroll_ = ParseFlag(value);
    else if (name == L"autohscroll") autoHScroll_ = ParseFlag(value);
    else if (name == L"wanttab") wantTab_ = ParseFlag(value);
    else if (name == L"wantreturn") wantReturn_ = ParseFlag(value);
    else if (name == L"wantctrlreturn") wantCtrlReturn_ = ParseFlag(value);
    else if (name == L"transparent") transparent_ = ParseFlag(value);
    else if (name == L"rich") rich_ = ParseFlag(value);
    else if (name == L"multiline") multiLine_ = ParseFlag(value);
    else if (name == L"readonly") readOnly_ = ParseFlag(value);
    else if (name == L"password") password_ = ParseFlag(value);
    else if (name == L"align") {
        // Tested in order and assigned outright, so "left center" ends as DT_CENTER.
        if (Contains(value, L"left")) align_ = DT_LEFT;
        if (Contains(value, L"center")) align_ = DT_CENTER;
        if (Contains(value, L"right")) align_ = DT_RIGHT;
    } else if (name == L"font") font_ = ParseInt(value);
    else if (name == L"textcolor") textColor_ = ParseColor(value);
    else if (name == L"textpadding") textPadding_ = ParseRect(value);
    else {
        CContainerUI::SetAttribute(name, value);
        return;
    }
    // Every recognised setting is passed on to a live host, so it reads the settings again.
    if (host_) host_->SettingsChanged();
    Invalidate();
}

void CRichEditUI::DoEvent(TEventUI& event) {
    if (HasTextServices()) {
        // The mouse point is packed as an lParam, with x in the low word and y in the high word.
        auto at = [&] { return MAKELPARAM(event.ptMouse.x, event.ptMouse.y); };
        switch (event.Type) {
        // Activation comes before the focus message, and the order is reversed on leaving. Both
        // cases then go on to the container's handling.
        case UIEVENT_SETFOCUS:
            host_->Services()->OnTxUIActivate();
            host_->Send(WM_SETFOCUS, 0, 0);
            break;
        case UIEVENT_KILLFOCUS:
            host_->Send(WM_KILLFOCUS, 0, 0);
            host_->Services()->OnTxUIDeactivate();
            break;
        case UIEVENT_BUTTONDOWN: host_->Send(WM_LBUTTONDOWN, MK_LBUTTON, at()); return;
        case UIEVENT_DBLCLICK: host_->Send(WM_LBUTTONDBLCLK, MK_LBUTTON, at()); return;
        case UIEVENT_BUTTONUP: host_->Send(WM_LBUTTONUP, 0, at()); return;
        case UIEVENT_MOUSEMOVE: host_->Send(WM_MOUSEMOVE, 0, at()); return;
        case UIEVENT_SCROLLWHEEL: host_->Send(WM_MOUSEWHEEL, event.wParam, at()); return;
        case UIEVENT_TIMER:
            host_->Send(WM_TIMER, event.wParam - 0x100, 0);
            return;
        case UIEVENT_KEYDOWN:
            // Enter without "wantreturn" becomes a "return" notification and never reaches the
            // services.
            if (event.chKey == VK_RETURN && !wantReturn_) {
                Notify(L"return");
                return;
            }
            host_->Send(WM_KEYDOWN, event.wParam, 0);
            return;
        case UIEVENT_CHAR:
            // A refused Enter or Tab is dropped here, so its character never gets into the text.
            if ((event.chKey == L'\r' && !wantReturn_) || (event.chKey == L'\t' && !wantTab_)) return;
            host_->Send(WM_CHAR, event.wParam, 0);
            return;
        case UIEVENT_SETCURSOR: {
            // The services decide the cursor from the text rectangle inside the padding and the
            // mouse point.
            RECT client = DeflateRect(rcItem_, GetTextPadding());
            utility::WindowDc dc(manager_->GetPaintWindow());
            host_->Services()->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, dc.get(), nullptr, &client,
                                             event.ptMouse.x, event.ptMouse.y);
            return;
        }
        default:
            break;
        }
        CContainerUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
        return;
    case UIEVENT_KEYDOWN:
        if (event.chKey == VK_RETURN && !wantReturn_) Notify(L"return");
        return;
    case UIEVENT_CHAR:
        // A CR gets this far only with wantreturn, and applyChar then adds CR LF only for a
        // multi-line control.
        if (IsEnabled() && !readOnly_ && !(event.chKey == L'\r' && !wantReturn_) &&
            !(event.chKey == L'\t' && !wantTab_)) {
            std::wstring text = text_;
            if (applyChar(text, event.chKey, multiLine_)) {
                SetText(text);
                Notify(L"textchanged");
            }
        }
        return;
    default:
        CContainerUI::DoEvent(event);
    }
}

void CRichEditUI::PaintText(HDC hdc) {
    if (HasTextServices()) {
        // The services draw the text themselves, limited to rcPaint_.
        host_->Draw(hdc, rcPaint_);
        return;
    }
    if (text_.empty()) return;
    std::wstring shown = password_ ? std::wstring(text_.size(), L'*') : text_;
    RECT rc = DeflateRect(rcItem_, GetTextPadding());
    // The text moves up by the vertical scroll position.
    rc.top -= GetScrollPos().cy;
    // Multi-line text wraps at words; a single line is centred vertically.
    UINT format = align_ | (multiLine_ ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
    // A text colour of zero counts as unset: the manager's default is used, or 0 without a
    // manager.
    DWORD color = textColor_ ? textColor_ : (manager_ ? manager_->GetDefaultFontColor() : 0);
    DrawPlainText(hdc, manager_, rc, shown, color, font_, format);
}

}  // namespace SkinUI
