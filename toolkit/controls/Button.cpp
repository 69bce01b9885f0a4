/*
 * Buttons, options and check boxes keep their visual state as bits in buttonState_. Mouse and key
 * events set or clear the PUSHED, CAPTURED and HOT bits, and a release over the button calls
 * Activate. Painting reads those bits to pick a background colour, a state image, a text colour
 * and a border. RefreshState syncs the FOCUSED and DISABLED bits at the start of each image paint.
 * Options register by group name with the manager: selecting one unselects the rest of its group,
 * and arrow keys move the selection around the group.
 */
#include "toolkit/controls/Button.h"

#include <algorithm>

#include "toolkit/draw/AttributeValues.h"
#include "toolkit/window/UIManager.h"

namespace SkinUI {

// Each recognised name stores its value and reaches the Invalidate at the end. Unknown names are
// handed to the label and return before that Invalidate.
void CButtonUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"normalimage") normalImage_.Set(value);
    else if (name == L"hotimage") hotImage_.Set(value);
    else if (name == L"pushedimage") pushedImage_.Set(value);
    else if (name == L"focusedimage") focusedImage_.Set(value);
    else if (name == L"disabledimage") disabledImage_.Set(value);
    else if (name == L"foreimage") foreImage_.Set(value);
    else if (name == L"hotforeimage") hotForeImage_.Set(value);
    else if (name == L"standardimage") standardImage_.Set(value);
    else if (name == L"redFilePath") redImage_.Set(value);
    else if (name == L"showred") showRed_ = ParseFlag(value);
    else if (name == L"hotbkcolor") hotBkColor_ = ParseColor(value);
    else if (name == L"pushbkcolor") pushedBkColor_ = ParseColor(value);
    else if (name == L"disabledbkcolor") disabledBkColor_ = ParseColor(value);
    else if (name == L"hottextcolor") hotTextColor_ = ParseColor(value);
    else if (name == L"pushedtextcolor") pushedTextColor_ = ParseColor(value);
    else if (name == L"focusedtextcolor") focusedTextColor_ = ParseColor(value);
    else if (name == L"hotbordercolor") hotBorderColor_ = ParseColor(value);
    else if (name == L"fadedelta") fadeDelta_ = std::clamp(ParseInt(value), 0, 255);
    else if (name == L"showcursor") showCursor_ = ParseFlag(value);
    else if (name == L"drawmulline") drawMultiLine_ = ParseFlag(value);
    else if (Contains(name, L"EnlargeImage") || name == L"redFilePathEnlarge") enlargedImages_[name] = value;
    else {
        CLabelUI::SetAttribute(name, value);
        return;
    }
    Invalidate();
}

// The base check runs first, and "click" is sent only when it passes. The true result lets
// COptionUI chain its selection change after the click.
bool CButtonUI::Activate() {
    if (!CControlUI::Activate()) return false;
    Notify(L"click");
    return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
        CLabelUI::DoEvent(event);
        return;
    // Every key-down returns here, so no key reaches the label. Space and Return activate the
    // button only when it is enabled and accepts the keyboard.
    case UIEVENT_KEYDOWN:
        if (IsEnabled() && IsKeyboardEnabled() &&
            (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
            Activate();
        }
        return;
    // A press inside the item sets PUSHED for drawing and CAPTURED, so that later moves and the
    // release are tracked even outside the button. A double-click counts as another press.
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        if (PointIn(rcItem_, event.ptMouse) && IsEnabled()) {
            buttonState_ |= UISTATE_PUSHED | UISTATE_CAPTURED;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSEMOVE:
        // While captured, moving outside drops PUSHED so the button looks raised, and moving back
        // in restores it. Without capture, moves are ignored.
        if (buttonState_ & UISTATE_CAPTURED) {
            if (PointIn(rcItem_, event.ptMouse)) buttonState_ |= UISTATE_PUSHED;
            else buttonState_ &= ~UISTATE_PUSHED;
            Invalidate();
        }
        return;
    // Both bits are cleared first. Dragging off the button before release cancels the click,
    // because Activate also needs the pointer inside.
    case UIEVENT_BUTTONUP:
        if (buttonState_ & UISTATE_CAPTURED) {
            buttonState_ &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
            Invalidate();
            // A press that opened a modal box (the focus it took from an edit
            // did) must not act when released over the now disabled window.
            HWND window = manager_ ? manager_->GetPaintWindow() : nullptr;
            if (PointIn(rcItem_, event.ptMouse) && IsEnabled() && (!window || ::IsWindowEnabled(window))) Activate();
        }
        return;
    // Entering starts the fade timer so that fade_ climbs toward 255. A disabled button ignores
    // entry.
    case UIEVENT_MOUSEENTER:
        if (IsEnabled()) {
            buttonState_ |= UISTATE_HOT;
            if (fadeDelta_ > 0 && manager_) manager_->SetTimer(this, kFadeTimerId, kFadeIntervalMs);
            if (hoverNotify_) Notify(L"btnmouseenter");
            Invalidate();
        }
        return;
    case UIEVENT_MOUSELEAVE:
        // HOT is cleared even when the button is disabled, so a button disabled while hovered does
        // not stay hot. The timer then walks fade_ back toward 0.
        buttonState_ &= ~UISTATE_HOT;
        if (fadeDelta_ > 0 && manager_) manager_->SetTimer(this, kFadeTimerId, kFadeIntervalMs);
        if (hoverNotify_) Notify(L"btnmouseleave");
        Invalidate();
        return;
    case UIEVENT_RBUTTONDOWN:
        if (IsEnabled()) Notify(L"rightbuttondown");
        return;
    case UIEVENT_SETCURSOR:
        // The hand cursor is set only with "showcursor" on an enabled button. Otherwise the event
        // breaks out to the label.
        if (showCursor_ && IsEnabled()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return;
        }
        break;
    case UIEVENT_TIMER:
        // Each tick moves fade_ by fadeDelta_, toward 255 while hot and toward 0 otherwise. With a
        // delta of 60 while hot, fade_ goes 60, 120, 180, 240, then 255, and the timer is killed.
        // Timers with other ids go to the label.
        if (event.wParam == kFadeTimerId) {
            bool hot = (buttonState_ & UISTATE_HOT) != 0;
            fade_ = std::clamp(fade_ + (hot ? fadeDelta_ : -fadeDelta_), 0, 255);
            if (fade_ == 0 || fade_ == 255) {
                if (manager_) manager_->KillTimer(this, kFadeTimerId);
            }
            Invalidate();
            return;
        }
        break;
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::RefreshState() {
    // Only FOCUSED and DISABLED are recomputed from the control here. PUSHED, HOT and CAPTURED
    // come from events.
    if (IsFocused()) buttonState_ |= UISTATE_FOCUSED;
    else buttonState_ &= ~UISTATE_FOCUSED;
    if (!IsEnabled()) buttonState_ |= UISTATE_DISABLED;
    else buttonState_ &= ~UISTATE_DISABLED;
}

void CButtonUI::PaintStatusColor(HDC hdc) {
    // The order of priority is disabled, then pushed, then hot. A colour of 0 counts as unset, so
    // nothing is filled.
    DWORD color = 0;
    if (!IsEnabled()) color = disabledBkColor_;
    else if (buttonState_ & UISTATE_PUSHED) color = pushedBkColor_;
    else if (buttonState_ & UISTATE_HOT) color = hotBkColor_;
    if (color) DrawColor(hdc, rcItem_, color);
}

bool CButtonUI::DrawNormal(HDC hdc) {
    // In "standardimage", the frames used in this file are 0 for normal, 1 for hot, 2 for pushed
    // and 3 for disabled.
    return DrawImageAttr(hdc, normalImage_) || DrawImageAttrFrame(hdc, standardImage_, 0);
}

bool CButtonUI::DrawHotFore(HDC hdc) { return DrawImageAttr(hdc, hotForeImage_); }

bool CButtonUI::PaintStateImage(HDC hdc) {
    // Each state tries its own image, then its "standardimage" frame, then the normal image. The
    // disabled state returns false, so the plain fore image is still drawn.
    if (buttonState_ & UISTATE_DISABLED) {
        if (!DrawImageAttr(hdc, disabledImage_) && !DrawImageAttrFrame(hdc, standardImage_, 3)) {
            DrawNormal(hdc);
        }
        return false;
    }
    if (buttonState_ & UISTATE_PUSHED) {
        if (!DrawImageAttr(hdc, pushedImage_) && !DrawImageAttrFrame(hdc, standardImage_, 2)) {
            DrawNormal(hdc);
        }
        return DrawHotFore(hdc);
    }
    bool hot = (buttonState_ & UISTATE_HOT) != 0;
    // The fade path runs while hot, and also after leaving until fade_ reaches 0, so the fade-out
    // is drawn too. The hot image is laid over the normal one at alpha fade_; for example, 128 is
    // about half opaque. The hot fore image is drawn only while still hot.
    if (fadeDelta_ > 0 && (hot || fade_ > 0) && !hotImage_.Empty()) {
        // Fading: the hot image over the normal one at the fade value.
        DrawNormal(hdc);
        DrawImageAttr(hdc, hotImage_, static_cast<BYTE>(fade_));
        return hot && DrawHotFore(hdc);
    }
    if (hot) {
        if (!DrawImageAttr(hdc, hotImage_) && !DrawImageAttrFrame(hdc, standardImage_, 1)) {
            DrawNormal(hdc);
        }
        return DrawHotFore(hdc);
    }
    // The focused image is used only when the button is neither pushed nor hot. If it cannot be
    // drawn, the normal image is used.
    if ((buttonState_ & UISTATE_FOCUSED) && DrawImageAttr(hdc, focusedImage_)) return false;
    DrawNormal(hdc);
    return false;
}

void CButtonUI::PaintStatusImage(HDC hdc) {
    // RefreshState must run first, because PaintStateImage reads the DISABLED and FOCUSED bits.
    // The fore image is skipped when the hot fore image was drawn, and the red image goes last, on
    // top.
    RefreshState();
    if (!PaintStateImage(hdc)) DrawImageAttr(hdc, foreImage_);
    if (showRed_) DrawImageAttr(hdc, redImage_);
}

void CButtonUI::PaintBorder(HDC hdc) {
    // The hot border needs a non-zero colour and a left border width above 0. Otherwise the label
    // draws its usual border.
    if ((buttonState_ & UISTATE_HOT) && hotBorderColor_ != 0 && borderSize_.left > 0) {
        DrawBorder(hdc, rcItem_, borderSize_, hotBorderColor_, borderStyle_, borderRound_);
    } else {
        CLabelUI::PaintBorder(hdc);
    }
}

void CButtonUI::PaintFocusMark(HDC hdc) {
    // The mark is drawn only when the button is focused and the manager shows focus cues. The
    // 1-pixel lines are scaled, and a custom colour gets a full alpha byte so it is drawn opaque.
    if (!IsFocused() || !manager_ || !manager_->ShowsFocusCues()) return;
    const RECT mark = FocusMarkArea();
    const RECT line = Scaled(RECT{1, 1, 1, 1});
    if (focusBorderColor_) {
        DrawBorder(hdc, mark, line, focusBorderColor_ | 0xFF000000, PS_SOLID, SIZE{});
        return;
    }
    DrawBorder(hdc, mark, line, kFocusMarkLight, PS_SOLID, SIZE{});
    // The dark line sits one line width inside the light one.
    DrawBorder(hdc, DeflateRect(mark, line), line, kFocusMarkDark, PS_SOLID, SIZE{});
}

DWORD CButtonUI::CurrentTextColor() const {
    // Pushed, then hot, then focused colours apply only to an enabled button, and each only when
    // it is non-zero. Otherwise the label's colour is used.
    if (IsEnabled()) {
        if ((buttonState_ & UISTATE_PUSHED) && pushedTextColor_) return pushedTextColor_;
        if ((buttonState_ & UISTATE_HOT) && hotTextColor_) return hotTextColor_;
        if (IsFocused() && focusedTextColor_) return focusedTextColor_;
    }
    return CLabelUI::CurrentTextColor();
}

void CButtonUI::PaintText(HDC hdc) {
    // Split lines are drawn only with both "drawmulline" and showHtml_. Otherwise the label draws
    // the text.
    if (!(drawMultiLine_ && showHtml_)) {
        CLabelUI::PaintText(hdc);
        return;
    }
    // Each "<n>"-separated line gets an equal band of the text rectangle.
    std::vector<std::wstring> lines;
    // For "A<n>B", at is 1, so "A" is pushed and start becomes 4. The next find returns npos,
    // which is passed as the length, so "B" takes the rest. A trailing "<n>" gives an empty last
    // line.
    for (size_t start = 0;;) {
        size_t at = text_.find(L"<n>", start);
        lines.push_back(text_.substr(start, at == std::wstring::npos ? at : at - start));
        if (at == std::wstring::npos) break;
        start = at + 3;
    }
    RECT rc = DeflateRect(rcItem_, GetTextPadding());
    // Integer division decides the band height: 100 pixels and 3 lines give 33 each, and the last
    // pixel row is unused.
    LONG band = (rc.bottom - rc.top) / static_cast<LONG>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        RECT line{rc.left, rc.top + band * static_cast<LONG>(i), rc.right,
                  rc.top + band * static_cast<LONG>(i + 1)};
        DrawLabelText(hdc, line, lines[i], CurrentTextColor());
    }
}

COptionUI::~COptionUI() {
    // The option is taken out of the manager's group list so that the list holds no pointer to a
    // destroyed option.
    if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
}

void COptionUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    // The group goes through SetGroup so that registration with the manager follows the change.
    if (name == L"group") SetGroup(value);
    else if (name == L"selected") Selected(ParseFlag(value));
    else if (name == L"selectedimage") selectedImage_.Set(value);
    else if (name == L"selectedhotimage") selectedHotImage_.Set(value);
    else if (name == L"selecteddisabledimage") selectedDisabledImage_.Set(value);
    else if (name == L"selectedbkcolor") selectedBkColor_ = ParseColor(value);
    else if (name == L"selectedtextcolor") selectedTextColor_ = ParseColor(value);
    else {
        CButtonUI::SetAttribute(name, value);
        return;
    }
    Invalidate();
}

void COptionUI::SetManager(CUIManager* manager, CControlUI* parent, bool init) {
    // The base call sets manager_ first. Registration happens only on init, with a manager and a
    // non-empty group.
    CButtonUI::SetManager(manager, parent, init);
    if (init && manager_ && !group_.empty()) manager_->AddOptionGroup(group_, this);
}

void COptionUI::SetGroup(const std::wstring& group) {
    // An unchanged group does nothing. Otherwise the option leaves the old list and joins the new
    // one, and an empty name means it is registered nowhere.
    if (group == group_) return;
    if (manager_ && !group_.empty()) manager_->RemoveOptionGroup(group_, this);
    group_ = group;
    if (manager_ && !group_.empty()) manager_->AddOptionGroup(group_, this);
}

void COptionUI::Selected(bool selected, bool notify) {
    // An unchanged value returns early, so unselecting an option that is already unselected raises
    // no events.
    if (selected_ == selected) return;
    selected_ = selected;
    if (selected_) buttonState_ |= UISTATE_SELECTED;
    else buttonState_ &= ~UISTATE_SELECTED;

    if (manager_) {
        if (!group_.empty()) {
            // Unselecting within a group never sends "selectchanged". Only the state-change event
            // for screen readers is raised.
            if (!selected_) {
                Invalidate();
                manager_->RaiseAccessibleEvent(EVENT_OBJECT_STATECHANGE, this);
                return;
            }
            // Every other group member that is a COptionUI is unselected. Members of other types
            // are skipped by the dynamic_cast.
            if (const std::vector<CControlUI*>* members = manager_->GetOptionGroup(group_)) {
                // A copy: unselecting may not change the group, but stay safe.
                std::vector<CControlUI*> others = *members;
                for (CControlUI* other : others) {
                    if (other == this) continue;
                    if (auto* option = dynamic_cast<COptionUI*>(other)) option->Selected(false, notify);
                }
            }
        }
        // Without a manager, none of this runs and only the Invalidate below happens.
        if (notify) Notify(L"selectchanged");
        manager_->RaiseAccessibleEvent(EVENT_OBJECT_STATECHANGE, this);
    }
    Invalidate();
}

namespace {

// Selecting a page tab hands the focus to the page; a keyboard user stays on
// the tab row. The option is looked up again: its handlers may have
// rebuilt the tree.
void keepKeyboardFocus(CUIManager* manager, UINT optionId) {
    // When the lookup finds nothing, focus is left alone. An existing focused tab stop also keeps
    // the focus.
    CControlUI* option = manager->FindControlByAccessibleId(optionId);
    if (option && (!manager->GetFocus() || !manager->GetFocus()->IsTabStop())) option->SetFocus();
}

}  // namespace

void COptionUI::DoEvent(TEventUI& event) {
    bool arrow = event.chKey == VK_LEFT || event.chKey == VK_RIGHT || event.chKey == VK_UP || event.chKey == VK_DOWN;
    bool press = event.chKey == VK_SPACE || event.chKey == VK_RETURN;
    // Only key-downs of arrows, Space or Return, on a grouped option with a manager, are handled
    // here.
    if (event.Type != UIEVENT_KEYDOWN || !(arrow || press) || group_.empty() || !manager_) {
        CButtonUI::DoEvent(event);
        return;
    }
    if (press) {
        // The manager and id are copied into locals before Activate, so no member of this option
        // is read after its handlers run.
        CUIManager* manager = manager_;
        UINT id = GetAccessibleId();
        if (IsEnabled() && IsKeyboardEnabled()) Activate();
        keepKeyboardFocus(manager, id);
        return;
    }
    const std::vector<CControlUI*>* members = manager_->GetOptionGroup(group_);
    if (!members) return;
    std::vector<CControlUI*> reachable;
    // A member counts as reachable when every control up its parent chain is visible and it is
    // enabled and accepts the keyboard. This option is kept even if it fails those checks, so its
    // index can be found.
    for (CControlUI* member : *members) {
        bool shown = true;
        for (CControlUI* c = member; c; c = c->GetParent()) shown = shown && c->IsVisible();
        if (member == this || (shown && member->IsEnabled() && member->IsKeyboardEnabled())) reachable.push_back(member);
    }
    auto at = std::find(reachable.begin(), reachable.end(), this);
    if (reachable.size() < 2 || at == reachable.end()) return;
    size_t index = static_cast<size_t>(at - reachable.begin());
    bool forward = event.chKey == VK_RIGHT || event.chKey == VK_DOWN;
    // The index wraps around the list. With 3 reachable options, going back from index 0 gives
    // (0+3-1)%3 = 2, and going forward from index 2 gives 0.
    size_t next = forward ? (index + 1) % reachable.size() : (index + reachable.size() - 1) % reachable.size();
    CUIManager* manager = manager_;
    UINT nextId = reachable[next]->GetAccessibleId();
    // Focus moves first, then Activate selects the target, because a grouped option only selects.
    reachable[next]->SetFocus();
    reachable[next]->Activate();
    keepKeyboardFocus(manager, nextId);
}

bool COptionUI::Activate() {
    // The base sends "click" before the selection changes, so click handlers still see the old
    // state.
    if (!CButtonUI::Activate()) return false;
    // In a group a click only ever selects; alone it toggles.
    Selected(!group_.empty() || !selected_);
    return true;
}

void COptionUI::PaintStatusColor(HDC hdc) {
    // A non-zero selected background wins over every button state colour.
    if (selected_ && selectedBkColor_ != 0) {
        DrawColor(hdc, rcItem_, selectedBkColor_);
        return;
    }
    CButtonUI::PaintStatusColor(hdc);
}

bool COptionUI::PaintStateImage(HDC hdc) {
    // The selected images are tried in order: disabled, then hot, then plain. Returning false lets
    // the fore image draw. If none can be drawn, the button's own state images are used.
    if (selected_) {
        if ((buttonState_ & UISTATE_DISABLED) && DrawImageAttr(hdc, selectedDisabledImage_)) return false;
        if ((buttonState_ & UISTATE_HOT) && DrawImageAttr(hdc, selectedHotImage_)) return false;
        if (DrawImageAttr(hdc, selectedImage_)) return false;
    }
    return CButtonUI::PaintStateImage(hdc);
}

DWORD COptionUI::CurrentTextColor() const {
    // The selected text colour applies only when it is non-zero and the option is enabled.
    if (selected_ && selectedTextColor_ != 0 && IsEnabled()) return selectedTextColor_;
    return CButtonUI::CurrentTextColor();
}

}  // namespace SkinUI
