#pragma once
// Small builders for control trees in tests.
#include <windows.h>

#include <string>

#include "toolkit/controls/Container.h"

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

#include "support/test_support.h"
#include "toolkit/window/Notify.h"
#include "toolkit/window/UIManager.h"
#include "utility/unique_any.h"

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

// Runs `command`, a program whose window cannot build its layout: waits for
// the "SkinUI" box, reads its text, answers it and waits for the exit code.
struct FailureBox {
    bool shown = false;
    std::wstring text;
    DWORD exitCode = STILL_ACTIVE;
};
inline FailureBox runUntilFailureBox(std::wstring command) {
    FailureBox result;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &child)) {
        return result;
    }
    utility::UniqueHandle process(child.hProcess);
    utility::UniqueHandle thread(child.hThread);
    HWND box = nullptr;
    result.shown = testing_support::pumpUntil(
        [&] { return (box = ::FindWindowW(L"#32770", L"SkinUI")) != nullptr; }, 20000);
    if (box) {
        wchar_t text[512] = {};
        ::GetDlgItemTextW(box, 0xFFFF, text, 512);
        result.text = text;
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    if (::WaitForSingleObject(process.get(), 20000) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.get(), &result.exitCode);
    }
    return result;
}

}  // namespace toolkit_test
