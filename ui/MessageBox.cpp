/*
 * Builds the installer's message boxes: a window from one of two layouts, with a bottom bar into
 * which each button is inserted. Every show call goes through openBox, which refuses a description
 * already on screen by keeping it in a static set. The window removes its text from that set when
 * it is destroyed. A box holds its owner from construction until WM_CLOSE or a failed creation. A
 * button click hides the box, runs the button's action, then closes the box, and the box deletes
 * itself in its final message.
 */
#include "ui/MessageBox.h"

#include <set>

#include "toolkit/controls/Container.h"
#include "toolkit/draw/UIResources.h"
#include "ui/language_text.h"
#include "utility/log.h"
#include "utility/text.h"

namespace msg {

namespace {

// The icon layout is used when an icon path is given, the no-icon layout when it is empty.
constexpr wchar_t kIconLayout[] = L"common/xml_messagebox.xml";
constexpr wchar_t kNoIconLayout[] = L"common/xml_messagebox_noicon.xml";
constexpr DWORD kBoxStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD kBoxExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
// This face is used for the default font and for fonts 0 to 3.
constexpr wchar_t kFontFace[] = L"微软雅黑";

// Descriptions of the open boxes.
std::set<std::wstring>& openBoxes() {
    // A function-local static, so the set exists before the first box registers its text.
    static std::set<std::wstring> texts;
    return texts;
}

// Normal, hot and pushed frames side by side in one image, drawn as nine-grids.
CSelectionUI::StateImages frames(const wchar_t* file, int firstX, int width, int height) {
    // Index 0 is normal, 1 hot and 2 pushed, matching the attributes set in CSelectionUI.
    CSelectionUI::StateImages images;
    for (int i = 0; i < 3; ++i) {
        // With firstX 16 and width 16 the sources start at x 16, 32 and 48, for example
        // "16,0,32,32" for the first. With 0 and 20 they are "0,0,20,28", "20,0,40,28" and
        // "40,0,60,28".
        const int x = firstX + i * width;
        images[i] = std::wstring(L"file='") + file + L"' source='" + utility::text::decimal(x) + L",0," +
                    utility::text::decimal(x + width) + L"," + utility::text::decimal(height) + L"' corner='6,6,6,6'";
    }
    return images;
}

// Steps 1 and 2 of every show call: nothing when the text is on screen.
IMessageBox* openBox(HWND owner, const std::wstring& icon, const std::wstring& title,
                     const std::wstring& text) {
    // A second call with the same text returns null, so the show functions do nothing while that
    // text is on screen.
    if (!openBoxes().insert(text).second) return nullptr;
    IMessageBox* box = createMessageBox(owner, icon.empty() ? kNoIconLayout : kIconLayout);
    if (!box) {
        // The text is removed again so that a later call with it can try once more.
        openBoxes().erase(text);
        return nullptr;
    }
    box->setIcon(icon);
    box->setTitle(title);
    box->setDescription(text);
    return box;
}

}  // namespace

MessageBoxButton makeButton(const std::wstring& text, Action action, int style) {
    return MessageBoxButton{text, std::move(action), style};
}

// The OK button uses the language's "sure" text and the secondary style.
MessageBoxButton makeOkButton(Action action) { return makeButton(ui::languageText(L"sure"), std::move(action), kSecondary); }

std::wstring iconPath(int kind) {
    // Kinds 0 to 2 share the notice icon and kind 3 gets the OK icon. Any other kind gives an
    // empty path, which selects the no-icon layout.
    if (kind >= 0 && kind <= 2) return L"common/msg_noice48.png";
    if (kind == 3) return L"common/msg_ok48.png";
    return L"";
}

// ---- buttons ----

CSelectionUI::CSelectionUI(const MessageBoxButton& button)
    : CSelectionUI(button, frames(L"common\\btn_bg.png", 0, 20, 28), frames(L"common\\btn_bg_default.png", 0, 20, 28)) {}

CSelectionUI::CSelectionUI(const MessageBoxButton& button, const StateImages& primary, const StateImages& secondary)
    : button_(button) {
    // Only kSecondary picks the second image set; every other style gets the primary images.
    const StateImages& images = button.style == kSecondary ? secondary : primary;
    SetText(button.text);
    SetAttribute(L"height", L"30");
    SetAttribute(L"valign", L"vcenter");
    // Centred: a short text in a button stretched to its minimum width.
    SetAttribute(L"align", L"center");
    SetAttribute(L"textpadding", L"20,0,20,0");
    SetAttribute(L"padding", L"10,0,10,0");
    SetAttribute(L"minwidth", L"90");
    SetAttribute(L"showcursor", L"true");
    SetAttribute(L"minwidthex", L"100");
    // Font 1 is the 14-point face that InitWindow adds (12 + 2 × 1).
    SetAttribute(L"font", L"1");
    SetAttribute(L"showhtml", L"true");
    SetAttribute(L"normalimage", images[0]);
    SetAttribute(L"hotimage", images[1]);
    SetAttribute(L"pushedimage", images[2]);
    // Secondary buttons get black text; all others get the near-black 0xFF17171A.
    SetTextColor(button.style == kSecondary ? 0xFF000000 : 0xFF17171A);
}

// Remote buttons draw their secondary frames as 16-pixel-wide slices starting at x 16 of a
// 32-pixel-high image.
CSelectionUIRemote::CSelectionUIRemote(const MessageBoxButton& button)
    : CSelectionUI(button, frames(L"remote\\btn_cancel.png", 0, 20, 28), frames(L"remote\\btn_32.png", 16, 16, 32)) {}

// ---- the window ----

MessageBoxWindow::MessageBoxWindow(HWND owner, std::wstring layout) : owner_(owner), layout_(std::move(layout)) {
    // The owner is held from construction, so it is held even before the window exists.
    ownerHold_.Hold(owner_);
}

MessageBoxWindow::~MessageBoxWindow() {
    // Removing the text lets the same message be shown again once this box is gone.
    if (!description_.empty()) openBoxes().erase(description_);
}

bool MessageBoxWindow::Open() {
    // On failure the owner is released and the object deleted here, unless its final message has
    // already deleted it. createMessageBox then returns null, and openBox drops the text.
    if (!Create(owner_, L"", kBoxStyle, kBoxExStyle)) {
        writeLog("msg::MessageBoxWindow::Open", __LINE__, L"box %s not created", layout_.c_str());
        ownerHold_.Release();
        // A window destroyed during its creation has deleted its object already.
        if (!finalMessageSeen_) delete this;
        return false;
    }
    CenterWindow(false);
    ShowWindow(true, true);
    return true;
}

void MessageBoxWindow::InitWindow() {
    manager_.SetDefaultFont(kFontFace, 12, false, false, false);
    // Fonts 0 to 3 get sizes 12, 14, 16 and 18.
    for (int id = 0; id < 4; ++id) manager_.AddFont(id, kFontFace, 12 + 2 * id, false, false, false, false);
}

void MessageBoxWindow::OnFinalMessage(HWND hwnd) {
    finalMessageSeen_ = true;
    WindowImplBase::OnFinalMessage(hwnd);
    // The box owns itself: it is deleted once the base has finished with the window.
    delete this;
}

LRESULT MessageBoxWindow::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
    // Before the box goes: the owner (when nothing else holds it) is then
    // enabled in time to be activated in its place.
    ownerHold_.Release();
    handled = FALSE;
    return 0;
}

void MessageBoxWindow::setIcon(const std::wstring& image) {
    SkinUI::CControlUI* icon = manager_.FindControl(L"msgiconimage");
    // With no image the icon is hidden and the description is widened to 340 to fill its place.
    if (!image.empty()) {
        if (icon) icon->SetBkImage(image);
        return;
    }
    if (icon) icon->SetVisible(false);
    if (SkinUI::CControlUI* text = manager_.FindControl(L"descriptlabel")) text->SetAttribute(L"width", L"340");
}

void MessageBoxWindow::setTitle(const std::wstring& title) {
    if (SkinUI::CControlUI* label = manager_.FindControl(L"titlelabel")) label->SetText(title);
}

void MessageBoxWindow::setDescription(const std::wstring& text) {
    if (SkinUI::CControlUI* label = manager_.FindControl(L"descriptlabel")) {
        label->SetAttribute(L"align", L"center");
        label->SetAttribute(L"valign", L"vcenter");
        label->SetAttribute(L"multiline", L"true");
        label->SetText(text);
    }
    // Stored even when the layout has no label, because the destructor uses this text to leave the
    // open-box set.
    description_ = text;
}

void MessageBoxWindow::setCloseAction(Action action) { closeAction_ = std::move(action); }

void MessageBoxWindow::addButton(const MessageBoxButton& button) { insertButton(new CSelectionUI(button)); }

void MessageBoxWindow::addRemoteButton(const MessageBoxButton& button) {
    insertButton(new CSelectionUIRemote(button));
}

void MessageBoxWindow::insertButton(CSelectionUI* button) {
    auto* bar = dynamic_cast<SkinUI::CContainerUI*>(manager_.FindControl(L"bottombar"));
    if (!bar) {
        writeLog("msg::MessageBoxWindow::insertButton", __LINE__, L"no bottombar in %s", layout_.c_str());
        delete button;
        return;
    }
    // Before the last spacer, so the buttons stand between the two.
    bar->AddAt(button, bar->GetCount() > 0 ? bar->GetCount() - 1 : 0);
}

void MessageBoxWindow::Notify(SkinUI::NotifyMsg& msg) {
    if (msg.sType == L"click" && msg.pSender) {
        // The owner stays held while an action runs: it may open another box.
        if (msg.pSender->GetName() == L"closebtn") {
            // The close button only runs its action here and then falls through to the base, which
            // handles the closing.
            if (closeAction_) closeAction_();
        } else if (auto* selection = dynamic_cast<CSelectionUI*>(msg.pSender)) {
            // The box is hidden before the action runs, so anything the action opens is not
            // covered by it.
            ShowWindow(false);
            // A copy: the action may open another box or close this one.
            Action action = selection->Button().action;
            if (action) action();
            // Closing after the action releases the owner in OnClose. The early return keeps this
            // click from the base.
            Close(1);
            return;
        }
    }
    WindowImplBase::Notify(msg);
}

IMessageBox* createMessageBox(HWND owner, const std::wstring& layout) {
    auto* box = new MessageBoxWindow(owner, layout);
    // Open deletes the box when it fails, so the caller gets either a shown box or null.
    return box->Open() ? box : nullptr;
}

void showMessageBox1(HWND owner, const MessageBoxButton& button, const std::wstring& title,
                     const std::wstring& text) {
    // A single-button box always uses the notice icon.
    if (IMessageBox* box = openBox(owner, iconPath(2), title, text)) box->addButton(button);
}

void showMessageBox2(HWND owner, const MessageBoxButton& left, const MessageBoxButton& right,
                     const std::wstring& icon, const std::wstring& title, const std::wstring& text) {
    if (IMessageBox* box = openBox(owner, icon, title, text)) {
        box->addButton(left);
        box->addButton(right);
    }
}

void showMessageBox2Ex(HWND owner, const MessageBoxButton& left, const MessageBoxButton& right,
                       Action closeAction, const std::wstring& icon, const std::wstring& title,
                       const std::wstring& text) {
    if (IMessageBox* box = openBox(owner, icon, title, text)) {
        box->setCloseAction(std::move(closeAction));
        box->addButton(left);
        box->addButton(right);
    }
}

// True from openBox's insertion until the box's destructor, including while its buttons are being
// added.
bool isMessageBoxOpen(const std::wstring& text) { return openBoxes().count(text) != 0; }

}  // namespace msg
