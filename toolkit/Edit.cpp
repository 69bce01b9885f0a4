/*
 * Implements two text-entry controls on top of the label and container bases. Each reads its
 * settings from layout attributes and turns typed-character events into edits of its own text
 * through the shared applyChar helper. After an edit it calls SetText and sends a "textchanged"
 * notification. CEditUI also keeps hot and focused bits in editState_, which choose its status
 * image and border colour. CRichEditUI handles Enter, tab, alignment, colour and scroll offset
 * itself. Any attribute or event a control does not handle goes to its base class.
 */
#include "toolkit/Edit.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/UIManager.h"

namespace SkinUI {

namespace {

// Applies one typed character to `text`; false when it changes nothing.
bool applyChar(std::wstring& text, wchar_t ch, bool multiLine) {
    // Backspace removes only the last character; on empty text it reports no change, so callers
    // raise no notification.
    if (ch == L'\b') {
        if (text.empty()) return false;
        text.pop_back();
        return true;
    }
    // Enter becomes a CRLF pair only for multi-line text; in single-line text '\r' falls through
    // to the control-character test below and is dropped.
    if (ch == L'\r' && multiLine) {
        text += L"\r\n";
        return true;
    }
    // Any other character below 32, such as tab or escape, is ignored.
    if (ch < 32) return false;
    text += ch;
    return true;
}

}  // namespace

// Names handled here update their field and then repaint; image attributes parse their string at
// once, and any name containing "EnlargeImage" is stored verbatim under its full name.
void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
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
        // Returns early, so the Invalidate below runs only for names handled in this method.
        CLabelUI::SetAttribute(name, value);
        return;
    }
    Invalidate();
}

// Returns the text after typing ch, or current unchanged when the key is refused; callers detect a
// refusal by comparing the result with the old text.
std::wstring CEditUI::FilterInput(const std::wstring& current, wchar_t ch) const {
    // With numberonly, printable non-digits are refused, while control keys such as backspace
    // still reach applyChar.
    if (numberOnly_ && ch >= 32 && (ch < L'0' || ch > L'9')) return current;
    std::wstring text = current;
    // Single-line mode, so Enter is never inserted here.
    if (!applyChar(text, ch, false)) return current;
    // A limit of 0 or less means unlimited; with maxchar 3, "abc" plus 'd' builds "abcd", length 4
    // exceeds 3, so "abc" comes back.
    if (maxChar_ > 0 && text.size() > static_cast<size_t>(maxChar_)) return current;
    return text;
}

// Hover changes are handled here alone and return, while focus changes update editState_ and then
// also reach the label base.
void CEditUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_MOUSEENTER:
        // Hot is set only while enabled, but leaving always clears it, so a control disabled while
        // hovered still loses the highlight on exit.
        if (IsEnabled()) editState_ |= UISTATE_HOT;
        Invalidate();
        return;
    case UIEVENT_MOUSELEAVE:
        editState_ &= ~UISTATE_HOT;
        Invalidate();
        return;
    case UIEVENT_SETFOCUS:
        editState_ |= UISTATE_FOCUSED;
        break;
    case UIEVENT_KILLFOCUS:
        editState_ &= ~UISTATE_FOCUSED;
        break;
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
        return;
    case UIEVENT_KEYDOWN:
        // Enter is reported as a "return" notification on key-down; the character event that
        // follows is refused by FilterInput.
        if (event.chKey == VK_RETURN) Notify(L"return");
        return;
    case UIEVENT_CHAR:
        if (IsEnabled() && !readOnly_) {
            std::wstring text = FilterInput(text_, event.chKey);
            // Comparing with the old text keeps refused or no-op keys from raising "textchanged".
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

// Picks image and frame by priority: disabled (frame 3), focused (2), hot (1), normal (0). The
// frame selects a strip of standardimage when the state's own image does not draw. If neither
// draws, the normal image is tried last; for example, a hot control with no hotimage and no
// standardimage shows normalimage.
void CEditUI::PaintStatusImage(HDC hdc) {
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
    if (DrawImageAttr(hdc, *image) || DrawImageAttrFrame(hdc, standardImage_, frame)) return;
    // Skipped when the normal image was already the one tried first.
    if (image != &normalImage_) DrawImageAttr(hdc, normalImage_);
}

void CEditUI::PaintText(HDC hdc) {
    if (text_.empty()) return;
    // Password mode draws one '*' per stored character; text_ itself is not changed.
    std::wstring shown = password_ ? std::wstring(text_.size(), L'*') : text_;
    RECT rc = DeflateRect(rcItem_, textPadding_);
    DrawPlainText(hdc, manager_, rc, shown, CurrentTextColor(), font_, textStyle_);
}

void CEditUI::PaintBorder(HDC hdc) {
    // The hot colour is used only while hovered, with a non-zero colour and a left border width
    // above 0; any other case draws the base border.
    if ((editState_ & UISTATE_HOT) && hotBorderColor_ != 0 && borderSize_.left > 0) {
        DrawBorder(hdc, rcItem_, borderSize_, hotBorderColor_, borderStyle_, borderRound_);
        return;
    }
    CLabelUI::PaintBorder(hdc);
}

// Same pattern as CEditUI::SetAttribute, but unknown names go to the container base.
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
        // The three tests are not exclusive, so the last match wins: "left center" gives
        // DT_CENTER.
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
    Invalidate();
}

void CRichEditUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
        return;
    case UIEVENT_KEYDOWN:
        // Enter raises "return" only when the control does not take Enter as text.
        if (event.chKey == VK_RETURN && !wantReturn_) Notify(L"return");
        return;
    case UIEVENT_CHAR:
        // Typing is refused when disabled or read-only, and Enter or tab is refused unless its
        // want flag is set.
        if (IsEnabled() && !readOnly_ && !(event.chKey == L'\r' && !wantReturn_) &&
            !(event.chKey == L'\t' && !wantTab_)) {
            std::wstring text = text_;
            // Enter inserts CRLF only in multi-line mode.
            if (applyChar(text, event.chKey, multiLine_)) {
                SetText(text);
                Notify(L"textchanged");
            }
        }
        return;
    default:
        // Focus, hover and all other events go to the container base; this class keeps no hot or
        // focused bits of its own.
        CContainerUI::DoEvent(event);
    }
}

void CRichEditUI::PaintText(HDC hdc) {
    if (text_.empty()) return;
    std::wstring shown = password_ ? std::wstring(text_.size(), L'*') : text_;
    RECT rc = DeflateRect(rcItem_, textPadding_);
    // Raising the top by the vertical scroll offset scrolls the text; with a padded top of 10 and
    // a scroll of 20, drawing starts at -10.
    rc.top -= GetScrollPos().cy;
    // Multi-line text wraps at words; single-line text stays on one line, centred vertically, with
    // align_ giving the horizontal placement.
    UINT format = align_ | (multiLine_ ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
    // A zero textcolor counts as unset: the manager's default font colour is used, or 0 without a
    // manager.
    DWORD color = textColor_ ? textColor_ : (manager_ ? manager_->GetDefaultFontColor() : 0);
    DrawPlainText(hdc, manager_, rc, shown, color, font_, format);
}

}  // namespace SkinUI
