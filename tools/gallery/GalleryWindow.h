#pragma once
// The gallery: one window showing every control the installer's layouts use.
// It records the notifications it receives and which handler took each
// click, so tests (and a curious developer) can follow what happened.
#include <string>
#include <vector>

#include "toolkit/window/WindowBase.h"

namespace gallery {

class GalleryWindow : public SkinUI::WindowImplBase {
public:
    explicit GalleryWindow(std::wstring skinFile = L"gallery.xml", bool quitOnClose = false);

    // Creates the window (hidden) from its layout and centres it.
    bool Open();

    // "type name" of every notification, in order.
    const std::vector<std::wstring>& Events() const { return events_; }
    // "count" or "any <name>": which map entry handled each click.
    const std::vector<std::wstring>& Clicks() const { return clicks_; }
    void ClearRecords() { events_.clear(); clicks_.clear(); }
    UINT CloseResult() const { return closeResult_; }

    void Notify(SkinUI::NotifyMsg& msg) override;

    SKINUI_DECLARE_MESSAGE_MAP()

protected:
    const wchar_t* WindowClassName() const override { return L"ZvGalleryWindow"; }
    std::wstring SkinFolder() override { return L""; }
    std::wstring SkinFile() override { return skinFile_; }
    LRESULT OnClose(UINT, WPARAM wParam, LPARAM, BOOL& handled) override;
    void OnFinalMessage(HWND hwnd) override;

private:
    void OnCountClick(SkinUI::NotifyMsg& msg);
    void OnAnyClick(SkinUI::NotifyMsg& msg);
    void OnSelectChanged(SkinUI::NotifyMsg& msg);

    std::wstring skinFile_;
    bool quitOnClose_;
    std::vector<std::wstring> events_;
    std::vector<std::wstring> clicks_;
    UINT closeResult_ = 0;
};

}  // namespace gallery
