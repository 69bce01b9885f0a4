#pragma once
// The exit confirmation box: asks before the main window's close button
// ends an installation that has not finished. Confirming reports the
// cancellation and closes both windows; declining returns to the main
// window. At most one box exists at a time.
#include <windows.h>

#include <functional>
#include <string>

#include "app/install_state.h"
#include "toolkit/window/WindowBase.h"

// "cancel_reason" of the "user_cancel" report for the model's install state.
std::wstring cancelReason(InstallState state);

class DownloaderBox : public SkinUI::WindowImplBase {
public:
    // Closes a box already open, then opens a new one owned by `mainWindow`
    // and holds that window disabled until the box is answered.
    static void showExitBox(HWND mainWindow, InstallState state);
    // The open box, or null.
    static DownloaderBox* current();

    SKINUI_DECLARE_MESSAGE_MAP()

    void onConfirmBtnClicked(SkinUI::NotifyMsg& msg);
    void onDeclineBtnClicked(SkinUI::NotifyMsg& msg);

protected:
    ~DownloaderBox() override = default;
    const wchar_t* WindowClassName() const override { return L"DownloaderBox"; }
    UINT ClassStyle() const override { return CS_VREDRAW | CS_HREDRAW; }
    void OnFinalMessage(HWND hwnd) override;
    std::wstring SkinFolder() override { return L""; }
    std::wstring SkinFile() override { return L"downloaderbox.xml"; }

private:
    DownloaderBox() = default;
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    void raiseMainWindow() const;

    std::function<void()> onClose_;
    HWND mainWindow_ = nullptr;
    InstallState state_ = InstallState::Idle;
    SkinUI::OwnerHold mainHold_;
    bool confirmed_ = false;
    bool finalMessageSeen_ = false;
};
