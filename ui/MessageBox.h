#pragma once
// The installer's skinned message boxes. A box is modeless: the show calls
// return at once, the owner stays disabled while the box is open, and each
// button's action runs on the main thread when it is clicked. A box showing
// a text that is already on screen is not opened a second time.
#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "toolkit/controls/Button.h"
#include "toolkit/window/WindowBase.h"

namespace msg {

using Action = std::function<void()>;

enum ButtonStyle { kPrimary = 0, kSecondary = 1 };

struct MessageBoxButton {
    std::wstring text;
    Action action;  // may be empty
    int style = kPrimary;
};

MessageBoxButton makeButton(const std::wstring& text, Action action, int style);
// "确定" in the secondary look.
MessageBoxButton makeOkButton(Action action);

// Icon kinds: 0 to 2 the notice, 3 the tick; others none.
std::wstring iconPath(int kind);

class IMessageBox {
public:
    virtual void setIcon(const std::wstring& image) = 0;
    virtual void setTitle(const std::wstring& title) = 0;
    virtual void setDescription(const std::wstring& text) = 0;
    virtual void setCloseAction(Action action) = 0;
    virtual void addButton(const MessageBoxButton& button) = 0;
    virtual void addRemoteButton(const MessageBoxButton& button) = 0;

protected:
    ~IMessageBox() = default;
};

// A box button: keeps its action; the look follows its style.
class CSelectionUI : public SkinUI::CButtonUI {
public:
    // The three image strings (normal, hot, pushed) of one style.
    using StateImages = std::array<std::wstring, 3>;

    explicit CSelectionUI(const MessageBoxButton& button);
    const MessageBoxButton& Button() const { return button_; }

protected:
    CSelectionUI(const MessageBoxButton& button, const StateImages& primary, const StateImages& secondary);

private:
    MessageBoxButton button_;
};

// The same with the look of the remote pages; no box of the installer uses it.
class CSelectionUIRemote : public CSelectionUI {
public:
    explicit CSelectionUIRemote(const MessageBoxButton& button);
};

class MessageBoxWindow : public SkinUI::WindowImplBase, public IMessageBox {
public:
    // Holds the owner disabled until the box closes; the window itself comes with Open. Made with new:
    // the box deletes itself when its window is gone, or when Open fails.
    MessageBoxWindow(HWND owner, std::wstring layout);
    bool Open();

    void setIcon(const std::wstring& image) override;
    void setTitle(const std::wstring& title) override;
    void setDescription(const std::wstring& text) override;
    void setCloseAction(Action action) override;
    void addButton(const MessageBoxButton& button) override;
    void addRemoteButton(const MessageBoxButton& button) override;

    void Notify(SkinUI::NotifyMsg& msg) override;

protected:
    ~MessageBoxWindow() override;
    const wchar_t* WindowClassName() const override { return L"MessageBoxWindow"; }
    UINT ClassStyle() const override { return CS_VREDRAW | CS_HREDRAW; }
    void OnFinalMessage(HWND hwnd) override;
    void InitWindow() override;
    std::wstring SkinFolder() override { return L""; }
    std::wstring SkinFile() override { return layout_; }
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

private:
    void insertButton(CSelectionUI* button);

    HWND owner_;
    SkinUI::OwnerHold ownerHold_;  // also let go when a box is destroyed without WM_CLOSE
    std::wstring layout_;
    Action closeAction_;
    std::wstring description_;
    bool finalMessageSeen_ = false;
};

// Creates, centres on the monitor's work area and shows a box built from
// `layout`; null when the window could not be created. The box deletes itself.
IMessageBox* createMessageBox(HWND owner, const std::wstring& layout);

// One button under the notice icon.
void showMessageBox1(HWND owner, const MessageBoxButton& button, const std::wstring& title,
                     const std::wstring& text);
// Two buttons, left and right; no icon layout when `icon` is empty.
void showMessageBox2(HWND owner, const MessageBoxButton& left, const MessageBoxButton& right,
                     const std::wstring& icon, const std::wstring& title, const std::wstring& text);
// The same, and the box's own close button runs `closeAction`.
void showMessageBox2Ex(HWND owner, const MessageBoxButton& left, const MessageBoxButton& right,
                       Action closeAction, const std::wstring& icon, const std::wstring& title,
                       const std::wstring& text);

// True while a box showing `text` is open.
bool isMessageBoxOpen(const std::wstring& text);

}  // namespace msg
