#pragma once
// Small builders for control trees in tests.
#include <windows.h>

#include <string>

#include "toolkit/Container.h"

namespace toolkit_test {

// A new control of type T with the attribute list applied.
template <typename T>
T* make(const std::wstring& attributes = L"") {
    T* control = new T();
    control->ApplyAttributes(attributes);
    return control;
}

inline std::wstring str(const RECT& rc) {
    return std::to_wstring(rc.left) + L"," + std::to_wstring(rc.top) + L"," +
           std::to_wstring(rc.right) + L"," + std::to_wstring(rc.bottom);
}

}  // namespace toolkit_test

#include <vector>

#include "toolkit/Notify.h"
#include "toolkit/UIManager.h"

namespace toolkit_test {

// Records notifications as "type name" (plus " wParam,lParam" when asked).
class NotifyLog : public SkinUI::INotifyUI {
public:
    explicit NotifyLog(bool withParams = false) : withParams_(withParams) {}
    void Notify(SkinUI::NotifyMsg& msg) override {
        std::wstring line = msg.sType + L" " + (msg.pSender ? msg.pSender->GetName() : L"-");
        if (withParams_) {
            line += L" " + std::to_wstring(msg.wParam) + L"," + std::to_wstring(msg.lParam);
        }
        lines.push_back(line);
    }
    std::vector<std::wstring> lines;

private:
    bool withParams_;
};

// A manager without a window holding `root`, laid out at `size`.
struct Window {
    explicit Window(SkinUI::CControlUI* root, SIZE size = SIZE{400, 300}) {
        manager.AttachDialog(root);
        manager.SetClientSize(size);
        manager.LayoutIfNeeded();
        manager.AddNotifier(&log);
    }
    void click(POINT pt) {
        manager.OnMouseMove(pt);
        manager.OnButtonDown(pt);
        manager.OnButtonUp(pt);
    }
    void click(const wchar_t* name) {
        const RECT& rc = manager.FindControl(name)->GetPos();
        click(POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    }
    SkinUI::CUIManager manager;
    NotifyLog log;
};

}  // namespace toolkit_test
