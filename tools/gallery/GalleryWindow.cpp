/*
 * Shows the gallery layout named by skinFile_ and records what happens in it. Notify logs every
 * notification as "type name" before the base handles it. The message map sends clicks and tab
 * changes to the handlers below, and each click handler notes its entry in clicks_. OnClose keeps
 * the WM_CLOSE wParam, and OnFinalMessage turns it into the quit code when quitOnClose_ is set.
 */
#include "tools/gallery/GalleryWindow.h"

#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/Progress.h"

namespace gallery {

// A click on "countbtn" matches both click entries, and Clicks() shows which one took it;
// "selectchanged" from any sender reaches OnSelectChanged.
SKINUI_BEGIN_MESSAGE_MAP(GalleryWindow, SkinUI::WindowImplBase)
    SKINUI_ON_NOTIFY(L"click", &GalleryWindow::OnAnyClick)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"countbtn", &GalleryWindow::OnCountClick)
    SKINUI_ON_NOTIFY(L"selectchanged", &GalleryWindow::OnSelectChanged)
SKINUI_END_MESSAGE_MAP()

GalleryWindow::GalleryWindow(std::wstring skinFile, bool quitOnClose)
    : skinFile_(std::move(skinFile)), quitOnClose_(quitOnClose) {}

bool GalleryWindow::Open() {
    if (!Create(nullptr, L"Gallery", WS_POPUP | WS_MINIMIZEBOX, 0)) return false;
    CenterWindow();
    return true;
}

void GalleryWindow::Notify(SkinUI::NotifyMsg& msg) {
    events_.push_back(msg.sType + L" " + (msg.pSender ? msg.pSender->GetName() : std::wstring(L"-")));
    WindowImplBase::Notify(msg);
}

void GalleryWindow::OnCountClick(SkinUI::NotifyMsg&) {
    clicks_.push_back(L"count");
    if (auto* bar = dynamic_cast<SkinUI::CProgressUI*>(manager_.FindControl(L"progress"))) {
        // The bar moves up in steps of 10 and goes back to 0 once it reaches its maximum: with a
        // maximum of 100, a value of 90 becomes 100 and the next click makes it 0.
        bar->SetValue(bar->GetValue() >= bar->GetMaxValue() ? 0 : bar->GetValue() + 10);
    }
}

void GalleryWindow::OnAnyClick(SkinUI::NotifyMsg& msg) {
    clicks_.push_back(L"any " + msg.pSender->GetName());
    // This entry hides the base's, so the system buttons are passed on.
    WindowImplBase::OnClick(msg);
}

void GalleryWindow::OnSelectChanged(SkinUI::NotifyMsg& msg) {
    auto* pages = dynamic_cast<SkinUI::CTabLayoutUI*>(manager_.FindControl(L"pages"));
    if (!pages) return;
    const std::wstring& name = msg.pSender->GetName();
    // Only these two sender names change the page; a selection change from any other control
    // leaves "pages" as it is.
    if (name == L"tabcontrols") pages->SelectItem(0);
    else if (name == L"tablicence") pages->SelectItem(1);
}

LRESULT GalleryWindow::OnClose(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
    // handled stays FALSE so the base still closes the window; the stored wParam becomes the exit
    // code later.
    closeResult_ = static_cast<UINT>(wParam);
    handled = FALSE;
    return 0;
}

void GalleryWindow::OnFinalMessage(HWND hwnd) {
    WindowImplBase::OnFinalMessage(hwnd);
    // The quit code is the wParam of the last WM_CLOSE, or 0 if none came.
    if (quitOnClose_) ::PostQuitMessage(static_cast<int>(closeResult_));
}

}  // namespace gallery
