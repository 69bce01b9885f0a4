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

#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.h"
#include "toolkit/controls/Edit.h"
#include "toolkit/draw/DpiScale.h"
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

// The open native edit of `edit` at `dpi`: the font made for that DPI (a
// live one, `fontHeight96` scaled), inside the control's text padding
// (`padding96` each side at 96 DPI), one line tall in the middle, with a
// caret of the font's height.
inline void expectNativeEditFits(SkinUI::CEditUI& edit, LONG padding96, LONG fontHeight96, int dpi) {
    SCOPED_TRACE(dpi);
    HWND native = edit.GetNativeWindow();
    ASSERT_NE(nullptr, native);
    testing_support::pumpFor(50);
    SkinUI::CUIManager& manager = *edit.GetManager();
    auto font = reinterpret_cast<HFONT>(::SendMessageW(native, WM_GETFONT, 0, 0));
    EXPECT_EQ(manager.GetFont(edit.GetFont()), font);
    LOGFONTW lf{};
    ASSERT_TRUE(::GetObjectW(font, sizeof(lf), &lf)) << "the edit holds a freed font";
    EXPECT_EQ(SkinUI::ScaleBy(fontHeight96, dpi), lf.lfHeight);
    TEXTMETRICW metrics{};
    {
        utility::WindowDc dc(native);
        utility::SelectGuard select(dc.get(), font);
        ::GetTextMetricsW(dc.get(), &metrics);
    }
    RECT expected = edit.GetPos();
    expected.left += SkinUI::ScaleBy(padding96, dpi);
    expected.right -= SkinUI::ScaleBy(padding96, dpi);
    expected.top += (expected.bottom - expected.top - metrics.tmHeight) / 2;
    expected.bottom = expected.top + metrics.tmHeight;
    ::MapWindowPoints(manager.GetPaintWindow(), nullptr, reinterpret_cast<POINT*>(&expected), 2);
    RECT placed{};
    ::GetWindowRect(native, &placed);
    EXPECT_TRUE(::EqualRect(&expected, &placed)) << str(placed) << L" for " << str(expected);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    ASSERT_TRUE(::GetGUIThreadInfo(::GetCurrentThreadId(), &gui));
    EXPECT_EQ(native, gui.hwndCaret);
    EXPECT_EQ(metrics.tmHeight, gui.rcCaret.bottom - gui.rcCaret.top);
}

}  // namespace toolkit_test
