// Real windows under the test display: creation from a layout, hit testing,
// input through window messages, message maps, default keys, layered mode.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"
#include "tests/toolkit/paint_recorder.h"
#include "tests/toolkit/toolkit_test_util.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Edit.h"
#include "toolkit/draw/Language.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/ScrollBar.h"
#include "toolkit/window/WindowBase.h"
#include "utility/unique_any.h"

using namespace SkinUI;
using toolkit_test::make;
using Lines = std::vector<std::wstring>;

namespace {

// windowAttributes are set on the manager before build is called, in the order listed.
struct TestLayout {
    std::vector<std::pair<std::wstring, std::wstring>> windowAttributes;
    std::function<CControlUI*()> build;
};

// 300 x 200; a 40-high caption row with a label, a button, an option, a text
// and an empty stretch; below it the close button and an edit.
CControlUI* captionLayout() {
    // The widths in the caption row add up to 280, not counting the hidden restore button, so
    // "blank" takes the remaining 20 pixels of the 300. Below the 40-pixel row, closebtn covers
    // rows 40 to 70 and the edit rows 70 to 100; TypingAndFocusReachTheWindowInOrder relies on
    // that edit position.
    auto* root = make<CVerticalLayoutUI>(L"name=\"root\"");
    auto* caption = make<CHorizontalLayoutUI>(L"name=\"captionrow\" height=\"40\"");
    caption->Add(make<CLabelUI>(L"name=\"title\" width=\"100\""));
    caption->Add(make<CButtonUI>(L"name=\"ok\" width=\"60\" tooltip=\"@ok_tip\""));
    caption->Add(make<COptionUI>(L"name=\"opt\" width=\"60\""));
    caption->Add(make<CTextUI>(L"name=\"txt\" width=\"40\""));
    caption->Add(make<CButtonUI>(L"name=\"maxbtn\" width=\"20\""));
    caption->Add(make<CButtonUI>(L"name=\"restorebtn\" width=\"20\" visible=\"false\""));
    caption->Add(make<CControlUI>(L"name=\"blank\" mouse=\"false\""));
    root->Add(caption);
    root->Add(make<CButtonUI>(L"name=\"closebtn\" height=\"30\""));
    root->Add(make<CEditUI>(L"name=\"edit\" height=\"30\""));
    root->Add(make<CButtonUI>(L"name=\"fader\" height=\"20\" fadedelta=\"85\" hotimage=\"h.png\""));
    root->Add(make<CControlUI>(L"name=\"rest\""));
    return root;
}

// The table is made on first use and maps a file name to its window attributes and a function that
// builds a new tree on every call.
std::map<std::wstring, TestLayout>& layouts() {
    static std::map<std::wstring, TestLayout> all = {
        {L"caption.xml",
         {{{L"size", L"300,200"}, {L"caption", L"0,0,0,40"}, {L"sizebox", L"4,4,4,4"}, {L"mininfo", L"200,100"}},
          captionLayout}},
        {L"richedit.xml",
         {{{L"size", L"300,200"}},
          [] {
              auto* root = make<CVerticalLayoutUI>(L"name=\"root\"");
              auto* rich = make<CRichEditUI>(L"name=\"rich\" height=\"80\" wantreturn=\"true\"");
              rich->SetText(L"licence");
              root->Add(rich);
              auto* locked = make<CRichEditUI>(L"name=\"locked\" height=\"80\" readonly=\"true\"");
              locked->SetText(L"fixed");
              root->Add(locked);
              auto* tall = make<CRichEditUI>(L"name=\"tall\" height=\"40\" vscrollbar=\"true\" readonly=\"true\"");
              std::wstring lines;
              // The lines are separated by "\r", the paragraph break the rich edit's text uses, as
              // "licence!\r?" shows in its test.
              for (int i = 0; i < 30; ++i) lines += L"line " + std::to_wstring(i) + L"\r";
              tall->SetText(lines);
              root->Add(tall);
              return root;
          }}},
        {L"layered.xml",
         {{{L"size", L"300,200"}, {L"layeredimage", L"root_back.png"}}, captionLayout}},
    };
    return all;
}

}  // namespace

namespace SkinUI {

// The builder's part for these tests: layouts made in code.
CControlUI* BuildSkinLayout(const std::wstring& skinFile, IDialogBuilderCallback*, CUIManager* manager,
                            std::wstring& errorLocation, std::wstring& errorMessage) {
    // Every window in this program gets its tree from the table; a name that is not in it reports
    // "<Window" and "Expected start tag", the words the failure box test expects for broken.xml.
    auto it = layouts().find(skinFile);
    if (it == layouts().end()) {
        errorLocation = L"<Window";
        errorMessage = L"Expected start tag";
        return nullptr;
    }
    // The window attributes are set before the tree is built, so the size and the caption are in
    // place when the window takes the tree.
    for (const auto& [name, value] : it->second.windowAttributes) manager->SetWindowAttribute(name, value);
    return it->second.build();
}

}  // namespace SkinUI

namespace {

// Records what reaches the window; binds nothing itself.
class TestWindow : public WindowImplBase {
public:
    explicit TestWindow(std::wstring file) : file_(std::move(file)) {}
    ~TestWindow() override = default;

    // Every record is logged as its type and sender name, with "-" when there is no sender, and
    // then passed on, so the base class's handling still runs.
    void Notify(NotifyMsg& msg) override {
        seen.push_back(msg.sType + L" " + (msg.pSender ? msg.pSender->GetName() : L"-"));
        WindowImplBase::Notify(msg);
    }
    // The window is asked for at 10 by 10 with a caption; WindowTest's first test shows the
    // layout's size giving a 300 by 200 client area and WS_CAPTION cleared.
    bool create() {
        // Wine waits 2 s for the (absent) window manager when an activated
        // window goes away; that is the time each of these tests takes.
        HWND hwnd = Create(nullptr, L"test", WS_POPUP | WS_CAPTION, 0, 100, 100, 10, 10);
        if (!hwnd) return false;
        ShowWindow(true, true);
        ::UpdateWindow(hwnd);
        return true;
    }
    bool alive() const { return !finished; }
    // Centre of the control's laid-out rectangle, converted from client to screen coordinates as
    // WM_NCHITTEST and real input need.
    POINT screen(const wchar_t* control) {
        const RECT& rc = manager_.FindControl(control)->GetPos();
        POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::ClientToScreen(hwnd_, &pt);
        return pt;
    }
    // The three messages are posted, not sent, and the 50 ms pump then delivers them in order, so
    // the click has been handled when this returns.
    void click(const wchar_t* control) {
        const RECT& rc = manager_.FindControl(control)->GetPos();
        LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        ::PostMessageW(hwnd_, WM_MOUSEMOVE, 0, at);
        ::PostMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageW(hwnd_, WM_LBUTTONUP, 0, at);
        testing_support::pumpFor(50);
    }

    Lines seen;
    Lines handled;
    Lines lifecycle;
    // closeResult holds the WM_CLOSE wParam, and bHandled stays FALSE so the base close still
    // runs; finished is set only in OnFinalMessage, after the base has handled it.
    WPARAM closeResult = 0;
    bool finished = false;

protected:
    const wchar_t* WindowClassName() const override { return L"ZvToolkitTestWindow"; }
    std::wstring SkinFolder() override { return L""; }
    std::wstring SkinFile() override { return file_; }
    void InitWindow() override { lifecycle.push_back(L"init"); }
    LRESULT OnClose(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) override {
        closeResult = wParam;
        bHandled = FALSE;
        return 0;
    }
    // The base runs first, so "final" is recorded, and alive() turns false, only after the base
    // class has handled the window's last message.
    void OnFinalMessage(HWND hwnd) override {
        WindowImplBase::OnFinalMessage(hwnd);
        lifecycle.push_back(L"final");
        finished = true;
    }

private:
    std::wstring file_;
};

// Binds clicks on any control and, by name, on "ok".
class MappedWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    // The type-only "click" entry takes every click, including closebtn and maxbtn, so the base
    // class's handling of those buttons never runs for this window.
    SKINUI_DECLARE_MESSAGE_MAP()
    void OnAnyClick(NotifyMsg& msg) { handled.push_back(L"any " + msg.pSender->GetName()); }
    void OnOkClick(NotifyMsg&) { handled.push_back(L"ok"); }
};

SKINUI_BEGIN_MESSAGE_MAP(MappedWindow, TestWindow)
    SKINUI_ON_NOTIFY(L"click", &MappedWindow::OnAnyClick)
    SKINUI_ON_CONTROL_NOTIFY(L"click", L"ok", &MappedWindow::OnOkClick)
SKINUI_END_MESSAGE_MAP()

// A map without "click": the base's system buttons apply.
class PlainWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    // Only "selectchanged" is bound here, so clicks go on to the base class, where the system
    // buttons act.
    SKINUI_DECLARE_MESSAGE_MAP()
    void OnSelect(NotifyMsg&) { handled.push_back(L"select"); }
};

SKINUI_BEGIN_MESSAGE_MAP(PlainWindow, TestWindow)
    SKINUI_ON_NOTIFY(L"selectchanged", &PlainWindow::OnSelect)
SKINUI_END_MESSAGE_MAP()

class WindowTest : public testing::Test {
protected:
    // Closes any fixture window a test left open; windows that already went away have no handle
    // and are skipped.
    void TearDown() override {
        for (TestWindow* window : std::initializer_list<TestWindow*>{&main_, &plain_}) {
            if (window->GetHWND()) ::DestroyWindow(window->GetHWND());
        }
    }
    MappedWindow main_{L"caption.xml"};
    PlainWindow plain_{L"caption.xml"};
};

// windowinit arrives once, from the root, after InitWindow; the title label sits at the top left
// of the 40-pixel caption row.
TEST_F(WindowTest, BuildsFromItsLayoutWithoutFrameAndAnnouncesWindowInit) {
    ASSERT_TRUE(main_.create());
    RECT client{};
    ::GetClientRect(main_.GetHWND(), &client);
    EXPECT_EQ(300, client.right);
    EXPECT_EQ(200, client.bottom);
    EXPECT_EQ(0, ::GetWindowLongW(main_.GetHWND(), GWL_STYLE) & WS_CAPTION);
    testing_support::pumpFor(50);
    EXPECT_EQ((Lines{L"init"}), main_.lifecycle);
    EXPECT_EQ((Lines{L"windowinit root"}), main_.seen);
    EXPECT_EQ(L"0,0,100,40", toolkit_test::str(main_.GetManager().FindControl(L"title")->GetPos()));
}

// Caption "0,0,0,40" makes the top 40 pixels the drag band across the whole width, and sizebox 4
// makes the outer 4 pixels on each side resize bands.
TEST_F(WindowTest, CaptionDragsOnlyWhereNoButtonOptionOrTextLies) {
    ASSERT_TRUE(main_.create());
    HWND hwnd = main_.GetHWND();
    auto hit = [&](POINT pt) {
        return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    auto at = [&](int x, int y) {
        POINT pt{x, y};
        ::ClientToScreen(hwnd, &pt);
        return pt;
    };
    EXPECT_EQ(HTCAPTION, hit(main_.screen(L"title")));
    EXPECT_EQ(HTCLIENT, hit(main_.screen(L"ok")));
    EXPECT_EQ(HTCLIENT, hit(main_.screen(L"opt")));
    EXPECT_EQ(HTCLIENT, hit(main_.screen(L"txt")));
    // The empty stretch ignores the mouse: its parent row lies under it.
    EXPECT_EQ(HTCAPTION, hit(main_.screen(L"blank")));
    EXPECT_EQ(HTCLIENT, hit(main_.screen(L"rest")));
    // (1,1) lies in both the top and the left 4-pixel bands, so it is a corner; (298,198) is
    // inside the bottom and right bands of the 300 by 200 window.
    EXPECT_EQ(HTTOPLEFT, hit(at(1, 1)));
    EXPECT_EQ(HTTOP, hit(at(150, 2)));
    EXPECT_EQ(HTBOTTOMRIGHT, hit(at(298, 198)));
    EXPECT_EQ(HTLEFT, hit(at(0, 100)));
}

// The rich edit's text and scrolling are handled through the text services, so text, focus and
// scroll values are read back from the control.
TEST_F(WindowTest, RichEditRunsOnTheTextServices) {
    TestWindow window(L"richedit.xml");
    ASSERT_TRUE(window.create());
    testing_support::pumpFor(50);
    auto* rich = static_cast<CRichEditUI*>(window.GetManager().FindControl(L"rich"));
    auto* locked = static_cast<CRichEditUI*>(window.GetManager().FindControl(L"locked"));
    ASSERT_TRUE(rich->HasTextServices());
    window.seen.clear();
    window.click(L"rich");
    // Typed at the end of the text the services hold.
    ::PostMessageW(window.GetHWND(), WM_KEYDOWN, VK_END, 0);
    ::PostMessageW(window.GetHWND(), WM_CHAR, L'!', 0);
    ::PostMessageW(window.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);  // "wantreturn": a new paragraph
    ::PostMessageW(window.GetHWND(), WM_CHAR, L'?', 0);
    testing_support::pumpFor(100);
    // END places the caret after "licence"; with wantreturn the RETURN inserts "\r" between "!"
    // and "?", and each of the three edits yields one textchanged.
    EXPECT_EQ(L"licence!\r?", rich->GetText());
    EXPECT_EQ((Lines{L"setfocus rich", L"textchanged rich", L"textchanged rich", L"textchanged rich"}),
              window.seen);

    window.click(L"locked");
    ::PostMessageW(window.GetHWND(), WM_CHAR, L'x', 0);
    ::PostMessageW(window.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
    testing_support::pumpFor(100);
    // A read-only control keeps its text; RETURN still reaches the window as a "return" record.
    EXPECT_EQ(L"fixed", locked->GetText());
    EXPECT_EQ(L"return locked", window.seen.back());

    // Thirty lines in 40 pixels: the control's scroll bar shows and drives
    // the services.
    auto* tall = static_cast<CRichEditUI*>(window.GetManager().FindControl(L"tall"));
    ASSERT_TRUE(tall->HasTextServices());
    testing_support::pumpFor(50);
    CScrollBarUI* bar = tall->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_GT(bar->GetScrollRange(), 100);
    // After setting the position to 60 the bar reports the same 60, and a downward wheel turn
    // moves it past 60.
    tall->SetScrollPos(SIZE{0, 60});
    EXPECT_EQ(60, bar->GetScrollPos());
    // The wheel scrolls the text further down and the bar follows.
    const RECT& rc = tall->GetPos();
    window.GetManager().OnMouseWheel(POINT{rc.left + 5, rc.top + 5}, -WHEEL_DELTA);
    EXPECT_GT(bar->GetScrollPos(), 60);
    ::DestroyWindow(window.GetHWND());
}

// The caption's right value 200 is measured from the client's right edge, so the drag band is x
// below 640 - 200 = 440 and y below 180.
TEST(NcHitTestTest, CaptionBandAndSizeBoxArithmetic) {
    std::unique_ptr<CLabelUI> label(make<CLabelUI>());
    std::unique_ptr<CButtonUI> button(make<CButtonUI>());
    const RECT sizeBox{4, 4, 4, 4};
    const RECT caption{0, 0, 200, 180};  // x below 640 - 200, y below 180
    const SIZE client{640, 400};
    EXPECT_EQ(HTCAPTION, NcHitTest(POINT{439, 179}, client, false, sizeBox, caption, label.get()));
    // x = 440 is the first column outside the band; y = 180 is the first row below it.
    EXPECT_EQ(HTCLIENT, NcHitTest(POINT{440, 100}, client, false, sizeBox, caption, label.get()));
    EXPECT_EQ(HTCLIENT, NcHitTest(POINT{100, 180}, client, false, sizeBox, caption, label.get()));
    // With the band reached, only a label counts as caption: a button gives HTCLIENT, and so does
    // a null control.
    EXPECT_EQ(HTCLIENT, NcHitTest(POINT{100, 100}, client, false, sizeBox, caption, button.get()));
    EXPECT_EQ(HTCLIENT, NcHitTest(POINT{100, 100}, client, false, sizeBox, caption, nullptr));
    // (637,0) lies within 4 pixels of the right edge (636 to 639) and of the top edge, giving the
    // corner code.
    EXPECT_EQ(HTTOPRIGHT, NcHitTest(POINT{637, 0}, client, false, sizeBox, caption, label.get()));
    // Maximised windows have no resize bands.
    EXPECT_EQ(HTCAPTION, NcHitTest(POINT{1, 1}, client, true, sizeBox, caption, label.get()));
}

// "ok" goes only to its named entry; every other click, closebtn included, reaches the type-only
// entry instead of closing the window.
TEST_F(WindowTest, NamedMapEntryWinsAndTypeOnlyEntryHidesTheSystemButtons) {
    ASSERT_TRUE(main_.create());
    main_.click(L"ok");
    main_.click(L"opt");
    main_.click(L"closebtn");
    EXPECT_EQ((Lines{L"ok", L"any opt", L"any closebtn"}), main_.handled);
    EXPECT_TRUE(main_.alive());
}

// Without a "click" entry the close button closes the window with WM_CLOSE wParam 1. The option's
// click still yields selectchanged for OnSelect, and the lifecycle ends with "final".
TEST_F(WindowTest, WithoutAClickEntryCloseButtonClosesWithResultOne) {
    ASSERT_TRUE(plain_.create());
    plain_.click(L"opt");
    plain_.click(L"closebtn");
    EXPECT_TRUE(testing_support::pumpUntil([&] { return !plain_.alive(); }, 5000));
    EXPECT_EQ(1u, plain_.closeResult);
    EXPECT_EQ((Lines{L"select"}), plain_.handled);
    EXPECT_EQ((Lines{L"init", L"final"}), plain_.lifecycle);
}

// RETURN is not a close key; ESCAPE closes with the same result 1 as the close button.
TEST_F(WindowTest, EscapeClosesEnterDoesNot) {
    ASSERT_TRUE(main_.create());
    ::PostMessageW(main_.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
    testing_support::pumpFor(100);
    EXPECT_TRUE(main_.alive());
    ::PostMessageW(main_.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return !main_.alive(); }, 5000));
    EXPECT_EQ(1u, main_.closeResult);
}

TEST_F(WindowTest, TypingAndFocusReachTheWindowInOrder) {
    ASSERT_TRUE(main_.create());
    testing_support::pumpFor(50);
    main_.seen.clear();
    auto* edit = static_cast<CEditUI*>(main_.GetManager().FindControl(L"edit"));
    main_.click(L"edit");
    // The focused edit shows the system's edit window over itself.
    HWND native = edit->GetNativeWindow();
    ASSERT_TRUE(::IsWindow(native));
    EXPECT_EQ(native, ::GetFocus());
    RECT rc{};
    ::GetWindowRect(native, &rc);
    ::MapWindowPoints(nullptr, main_.GetHWND(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(0, rc.left);
    EXPECT_GE(rc.top, 70);
    EXPECT_LE(rc.bottom, 100);
    // Keys the window got while the edit had the focus, and keys typed
    // into the edit window itself.
    ::PostMessageW(main_.GetHWND(), WM_CHAR, L'a', 0);
    ::PostMessageW(native, WM_CHAR, L'b', 0);
    ::PostMessageW(native, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageW(native, WM_KEYDOWN, VK_TAB, 0);
    testing_support::pumpFor(100);
    EXPECT_EQ((Lines{L"setfocus edit", L"textchanged edit", L"textchanged edit", L"return edit",
                     L"killfocus edit", L"setfocus fader"}),
              main_.seen);
    EXPECT_EQ(L"ab", edit->GetText());
    // Losing the focus closes the edit window.
    EXPECT_EQ(nullptr, edit->GetNativeWindow());
    EXPECT_FALSE(::IsWindow(native));
}

// In a window without per-pixel alpha the edit window is a child, placed in
// client coordinates: after a DPI change it lies over the scaled control
// with the new font and takes a real key.
TEST_F(WindowTest, TheChildEditFollowsADpiChange) {
    ASSERT_TRUE(main_.create());
    HWND hwnd = main_.GetHWND();
    ::SetForegroundWindow(hwnd);
    // As a skin declares it: the default font, made anew for each DPI.
    main_.GetManager().SetDefaultFont(L"Tahoma", 12, false, false, false);
    auto* edit = static_cast<CEditUI*>(main_.GetManager().FindControl(L"edit"));
    LOGFONTW at96{};
    ASSERT_TRUE(::GetObjectW(main_.GetManager().GetFont(edit->GetFont()), sizeof(at96), &at96));
    // A real click rather than posted messages, so the native edit takes the keyboard focus that
    // keyPress needs later.
    testing_support::mouseClickAt(main_.screen(L"edit"), hwnd);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return edit->GetNativeWindow() != nullptr; }, 2000));
    EXPECT_TRUE(::GetWindowLongW(edit->GetNativeWindow(), GWL_STYLE) & WS_CHILD);
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    // The suggested rectangle keeps the top-left corner and doubles the size, the 192/96 ratio
    // that WM_DPICHANGED passes in wParam.
    RECT suggested{rc.left, rc.top, rc.left + ScaleBy(rc.right - rc.left, 192),
                   rc.top + ScaleBy(rc.bottom - rc.top, 192)};
    ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    // Fitted when the message returns, before any paint: nothing may draw
    // with the font the change has freed.
    toolkit_test::expectNativeEditFits(*edit, 0, at96.lfHeight, 192);
    // A 'Q' key press without shift reaches the edit as lower-case "q".
    testing_support::keyPress('Q', hwnd);
    EXPECT_EQ(L"q", edit->GetText());
    // Off the window: the next tests' posted moves stay the only ones.
    testing_support::mouseMoveTo(POINT{10, 10}, hwnd);
}

// With no owner, CenterWindow uses the work area of the nearest monitor: left = (work.left +
// work.right - 300) / 2, and likewise for top with 200.
TEST_F(WindowTest, CentredOnTheWorkAreaWithoutOwner) {
    ASSERT_TRUE(main_.create());
    main_.CenterWindow();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(main_.GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor);
    RECT rc{};
    ::GetWindowRect(main_.GetHWND(), &rc);
    EXPECT_EQ((monitor.rcWork.left + monitor.rcWork.right - 300) / 2, rc.left);
    EXPECT_EQ((monitor.rcWork.top + monitor.rcWork.bottom - 200) / 2, rc.top);
    EXPECT_EQ(300, rc.right - rc.left);
}

// The fader is hovered, then the mouse moves to (5,190), which lies in "rest"; the fade value runs
// up to 255, then down to 0.
TEST_F(WindowTest, HotFadeRunsOnTheButtonTimerBothWays) {
    ASSERT_TRUE(main_.create());
    auto* fader = static_cast<CButtonUI*>(main_.GetManager().FindControl(L"fader"));
    const RECT& rc = fader->GetPos();
    ::PostMessageW(main_.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(rc.left + 5, rc.top + 5));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return fader->GetFadeValue() == 255; }, 5000));
    ::PostMessageW(main_.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 190));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return fader->GetFadeValue() == 0; }, 5000));
}

// After 5000 set-and-kill pairs the hover fade, which runs on its own button timer, must still run
// to 255.
TEST_F(WindowTest, ControlTimerIdsAreReusedAndStayBelowTheToolkitsOwn) {
    ASSERT_TRUE(main_.create());
    CUIManager& manager = main_.GetManager();
    auto* fader = static_cast<CButtonUI*>(manager.FindControl(L"fader"));
    // Far more timers than the id range holds, one after the other.
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(manager.SetTimer(fader, 99, 1000)) << i;
        ASSERT_TRUE(manager.KillTimer(fader, 99));
    }
    const RECT& rc = fader->GetPos();
    ::PostMessageW(main_.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(rc.left + 5, rc.top + 5));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return fader->GetFadeValue() == 255; }, 5000));
}

TEST_F(WindowTest, AnOwnedWindowCentresOnItsOwnerOrOnTheWorkArea) {
    ASSERT_TRUE(main_.create());
    ::SetWindowPos(main_.GetHWND(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The owned window shows the same caption.xml layout; CenterWindow centres it on its owner,
    // while CenterWindow(false) centres it on the work area instead.
    ASSERT_TRUE(plain_.Create(main_.GetHWND(), L"owned", WS_POPUP, 0, 500, 500, 10, 10));
    RECT owner{}, rc{};
    ::GetWindowRect(main_.GetHWND(), &owner);
    plain_.CenterWindow();
    ::GetWindowRect(plain_.GetHWND(), &rc);
    EXPECT_EQ((owner.left + owner.right) / 2, (rc.left + rc.right) / 2 + ((owner.right - owner.left - (rc.right - rc.left)) % 2));
    plain_.CenterWindow(false);
    ::GetWindowRect(plain_.GetHWND(), &rc);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(plain_.GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor);
    EXPECT_EQ((monitor.rcWork.left + monitor.rcWork.right - (rc.right - rc.left)) / 2, rc.left);
    EXPECT_EQ((monitor.rcWork.top + monitor.rcWork.bottom - (rc.bottom - rc.top)) / 2, rc.top);
}

TEST_F(WindowTest, MaximisedFramelessWindowFillsTheWorkArea) {
    ASSERT_TRUE(plain_.create());
    // A click on maxbtn maximises the frameless window, so maxbtn hides and restorebtn shows; the
    // window rectangle then equals the work area exactly.
    plain_.click(L"maxbtn");
    testing_support::pumpFor(100);
    EXPECT_TRUE(::IsZoomed(plain_.GetHWND()));
    EXPECT_FALSE(plain_.GetManager().FindControl(L"maxbtn")->IsVisible());
    EXPECT_TRUE(plain_.GetManager().FindControl(L"restorebtn")->IsVisible());
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(plain_.GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor);
    RECT window{};
    ::GetWindowRect(plain_.GetHWND(), &window);
    EXPECT_EQ(toolkit_test::str(monitor.rcWork), toolkit_test::str(window));
    RECT client{};
    ::GetClientRect(plain_.GetHWND(), &client);
    EXPECT_EQ(monitor.rcWork.right - monitor.rcWork.left, client.right);
    // The tree follows the new size.
    testing_support::pumpFor(50);
    // "rest" stretches, so after the next layout its right edge equals the new client width.
    EXPECT_EQ(client.right, plain_.GetManager().FindControl(L"rest")->GetPos().right);

    plain_.click(L"restorebtn");
    testing_support::pumpFor(100);
    EXPECT_FALSE(::IsZoomed(plain_.GetHWND()));
    EXPECT_TRUE(plain_.GetManager().FindControl(L"maxbtn")->IsVisible());
    ::GetClientRect(plain_.GetHWND(), &client);
    // restorebtn gives back the 300-pixel client width.
    EXPECT_EQ(300, client.right);
}

// The callback returns TRUE for every window, so enumeration runs to the end and the last tooltip
// window of the thread is kept.
BOOL CALLBACK findToolTip(HWND hwnd, LPARAM found) {
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    if (std::wstring(cls) == TOOLTIPS_CLASSW) *reinterpret_cast<HWND*>(found) = hwnd;
    return TRUE;
}

TEST_F(WindowTest, HoverShowsTheTranslatedToolTip) {
    // The ok button's tooltip is "@ok_tip", a language key; the tooltip shows the text set for
    // that key here.
    SetLanguageText(L"ok_tip", L"Confirms");
    ASSERT_TRUE(main_.create());
    const RECT& rc = main_.GetManager().FindControl(L"ok")->GetPos();
    ::SendMessageW(main_.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(rc.left + 5, rc.top + 5));
    ::SendMessageW(main_.GetHWND(), WM_MOUSEHOVER, 0, MAKELPARAM(rc.left + 5, rc.top + 5));
    HWND tip = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), findToolTip, reinterpret_cast<LPARAM>(&tip));
    ASSERT_NE(nullptr, tip);
    wchar_t text[80] = {};
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = main_.GetHWND();
    // The text is read for the tool with id 1 on the main window.
    info.uId = 1;
    info.lpszText = text;
    ::SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(L"Confirms", std::wstring(text));
    EXPECT_TRUE(::IsWindowVisible(tip));
    // Leaving the button hides it.
    ::SendMessageW(main_.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 190));
    EXPECT_FALSE(::IsWindowVisible(tip));
}

// A queued record does not arrive during DispatchNotify; it comes later through the window's
// message queue and reaches Notify.
TEST_F(WindowTest, AsynchronousNotificationsArriveThroughTheWindow) {
    ASSERT_TRUE(main_.create());
    testing_support::pumpFor(50);
    main_.seen.clear();
    CUIManager& manager = main_.GetManager();
    manager.DispatchNotify(manager.FindControl(L"rest"), L"timer", 0, 0, true);
    EXPECT_TRUE(main_.seen.empty());
    EXPECT_TRUE(testing_support::pumpUntil([&] { return !main_.seen.empty(); }, 5000));
    EXPECT_EQ((Lines{L"timer rest"}), main_.seen);
}

TEST_F(WindowTest, LayeredImageMakesALayeredWindowPaintedByTimer) {
    TestWindow window(L"layered.xml");
    paint_recorder::clear();
    ASSERT_TRUE(window.create());
    EXPECT_TRUE(window.GetManager().IsLayered());
    // The layeredimage attribute makes the manager layered and gives the window WS_EX_LAYERED;
    // SetLayered(false) removes the style again.
    EXPECT_NE(0, ::GetWindowLongW(window.GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED);
    // Waits for the recorder to log the background image drawn over the whole 300 by 200 window.
    auto painted = [&] {
        for (const auto& line : paint_recorder::calls()) {
            if (line == L"image root_back.png 0,0,300,200") return true;
        }
        return false;
    };
    EXPECT_TRUE(testing_support::pumpUntil(painted, 5000));
    window.GetManager().SetLayered(false);
    EXPECT_EQ(0, ::GetWindowLongW(window.GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED);
    ::DestroyWindow(window.GetHWND());
}

// Runs in a child copy of this program (see the test below): a window whose
// layout cannot be built.
TEST(BuildFailureChild, WindowWithABrokenLayout) {
    // Skips itself unless the parent test set the environment variable, so an ordinary run never
    // builds the broken layout.
    if (!::GetEnvironmentVariableW(L"ZV_TOOLKIT_BUILD_FAILURE_CHILD", nullptr, 0)) {
        GTEST_SKIP() << "runs only as the child of BuildFailureTest";
    }
    // broken.xml is not in the layout table, so the build fails inside create(); reaching
    // ADD_FAILURE means the process went on running.
    TestWindow window(L"broken.xml");
    window.create();
    ADD_FAILURE() << "the process should have ended";
}

TEST(BuildFailureTest, BrokenLayoutShowsTheReaderErrorAndEndsWithOne) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Runs this same program filtered to the child test; the variable set next is inherited by the
    // child and removed again once it has ended.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=BuildFailureChild.*";
    ::SetEnvironmentVariableW(L"ZV_TOOLKIT_BUILD_FAILURE_CHILD", L"1");
    toolkit_test::FailureBox box = toolkit_test::runUntilFailureBox(command);
    ::SetEnvironmentVariableW(L"ZV_TOOLKIT_BUILD_FAILURE_CHILD", nullptr);
    // The box the user sees: caption "SkinUI", the reader's words.
    EXPECT_TRUE(box.shown);
    // The box text joins the location and the message that BuildSkinLayout reported for a name
    // missing from the table; the process exit code is 1.
    EXPECT_EQ(L"load resource errr. location:<Window msg:Expected start tag", box.text);
    EXPECT_EQ(1u, box.exitCode);
}

TEST(BuildFailureTest, MessageNamesLocationAndReaderMessage) {
    // The location follows "location:" and the message follows " msg:" with nothing between; empty
    // inputs leave just that frame.
    EXPECT_EQ(L"load resource errr. location:<Window msg:Expected start tag",
              BuildFailureText(L"<Window", L"Expected start tag"));
    EXPECT_EQ(L"load resource errr. location: msg:", BuildFailureText(L"", L""));
}

}  // namespace
