// The gallery window as a user meets it: real input through SendInput, the
// pixels of the frame the layered window pushed to the screen, the
// notifications in order, hit testing and the build-failure box.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/screen_input.h"
#include "support/test_support.h"
#include "tests/toolkit/toolkit_test_util.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Edit.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/Progress.h"
#include "toolkit/draw/DpiScale.h"
#include "toolkit/draw/SkinStore.h"
#include "tools/gallery/GalleryWindow.h"
#include "utility/text.h"
#include "utility/unique_any.h"

using namespace SkinUI;
using gallery::GalleryWindow;
using Lines = std::vector<std::wstring>;
using testing_support::pumpFor;
using testing_support::pumpUntil;

namespace {

// Colours are read from the screen, as the user sees them. PrintWindow gives
// an empty bitmap for a layered window under Wine, and the screen of a bare
// X server keeps no alpha, so the shadow's transparency is read from the
// frame the window last pushed with UpdateLayeredWindow.
class GalleryTest : public ::testing::Test {
protected:
    // One window for all cases, used like one session of a user.
    static void SetUpTestSuite() {
        SetResourcePath(testing_support::binPath(L"gallery_skin"));
        window_ = new GalleryWindow();
        ASSERT_TRUE(window_->Open());
        window_->ShowWindow(true, true);
        frameAtShow_ = frame() != nullptr;
        // On the screen without the thread reading a single message: under
        // Wine a frame pushed before the window was mapped waits for the
        // map's exposure, which only the message loop handles.
        for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 1000;) {
            if ((screenAtShow_ = pixel(240, 320)) == 0xFF1E2A44) break;
            ::Sleep(5);
        }
        // Before any timer has run: every message but the timer's, for a moment.
        for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 300;) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
                   ::PeekMessageW(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE))
                ::DispatchMessageW(&msg);
            ::Sleep(5);
        }
        panelAtShow_ = pixel(240, 320);
        ::SetForegroundWindow(window_->GetHWND());
    }
    static void TearDownTestSuite() {
        if (window_ && ::IsWindow(window_->GetHWND())) ::DestroyWindow(window_->GetHWND());
        delete window_;
        window_ = nullptr;
        GetSkinStore().resourcePath.clear();
    }
    void SetUp() override {
        ASSERT_TRUE(window_ && ::IsWindow(hwnd()));
        ASSERT_TRUE(pumpUntil([] { return frame() != nullptr; }, 5000)) << "no layered frame";
        // Start from a quiet state: pointer away from every control.
        moveTo(POINT{window().right + 40, window().bottom + 40});
        pumpFor(50);
        window_->ClearRecords();
    }

    static HWND hwnd() { return window_->GetHWND(); }
    static CUIManager& manager() { return window_->GetManager(); }
    static RECT window() {
        RECT rc{};
        ::GetWindowRect(hwnd(), &rc);
        return rc;
    }
    static CControlUI* control(const wchar_t* name) {
        CControlUI* c = manager().FindControl(name);
        EXPECT_NE(nullptr, c) << name;
        return c;
    }
    static const DWORD* frame() {
        const DWORD* pixels = nullptr;
        SIZE size{};
        return manager().GetLayeredFrame(pixels, size) ? pixels : nullptr;
    }
    // A client pixel of the last pushed frame (pre-multiplied, alpha on top).
    static DWORD framePixel(int x, int y) {
        const DWORD* pixels = nullptr;
        SIZE size{};
        if (!manager().GetLayeredFrame(pixels, size) || x < 0 || y < 0 || x >= size.cx || y >= size.cy) return 0;
        return pixels[y * size.cx + x];
    }
    // The window's area of the screen, top down, 0x00RRGGBB.
    static std::vector<DWORD> screenCapture() { return testing_support::captureScreen(window()); }
    // A client pixel as the screen shows it, 0xFFRRGGBB.
    static DWORD pixel(int x, int y) {
        RECT rc = window();
        LONG width = rc.right - rc.left;
        if (x < 0 || y < 0 || x >= width || y >= rc.bottom - rc.top) return 0;
        return 0xFF000000 | screenCapture()[static_cast<size_t>(y * width + x)];
    }
    static DWORD pixelIn(const wchar_t* name, int dx, int dy) {
        const RECT& rc = control(name)->GetPos();
        return pixel(rc.left + dx, rc.top + dy);
    }
    // Waits until the pushed frame shows `argb` at the point.
    static bool shows(const wchar_t* name, int dx, int dy, DWORD argb) {
        return pumpUntil([&] { return pixelIn(name, dx, dy) == argb; }, 3000);
    }
    static POINT screenPoint(const wchar_t* name, int dx, int dy) {
        const RECT& rc = control(name)->GetPos();
        POINT pt{rc.left + dx, rc.top + dy};
        ::ClientToScreen(hwnd(), &pt);
        return pt;
    }

    static void moveTo(POINT screen) { testing_support::mouseMoveTo(screen, hwnd()); }
    static void button(bool down) { testing_support::mouseButton(down, hwnd()); }
    static void click(const wchar_t* name, int dx = 5, int dy = 5) {
        moveTo(screenPoint(name, dx, dy));
        button(true);
        button(false);
    }
    static void key(WORD vk) { testing_support::keyPress(vk, hwnd()); }
    // As Windows does on a move to a screen of `dpi`: the window of `at96`
    // scaled, at the same corner.
    static void changeDpi(const RECT& at96, int dpi) {
        RECT suggested{at96.left, at96.top, at96.left + ScaleBy(at96.right - at96.left, dpi),
                       at96.top + ScaleBy(at96.bottom - at96.top, dpi)};
        ::SendMessageW(hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }
    // Events of types the tests follow, in order.
    static Lines events(std::initializer_list<const wchar_t*> types) {
        Lines out;
        for (const std::wstring& line : window_->Events()) {
            for (const wchar_t* type : types) {
                if (line.compare(0, std::wcslen(type) + 1, std::wstring(type) + L" ") == 0) out.push_back(line);
            }
        }
        return out;
    }

    static GalleryWindow* window_;
    static bool frameAtShow_;
    static DWORD screenAtShow_;
    static DWORD panelAtShow_;
};

GalleryWindow* GalleryTest::window_ = nullptr;
bool GalleryTest::frameAtShow_ = false;
DWORD GalleryTest::screenAtShow_ = 0;
DWORD GalleryTest::panelAtShow_ = 0;

constexpr DWORD opaque(DWORD rgb) { return 0xFF000000 | rgb; }

TEST_F(GalleryTest, FrameShowsShadowBackgroundAndControls) {
    // The shadow: partly transparent at the rim, the panel fully opaque.
    DWORD rim = framePixel(2, 200);
    EXPECT_GT(rim >> 24, 0u);
    EXPECT_LT(rim >> 24, 255u);
    EXPECT_EQ(0u, framePixel(0, 0) >> 24);  // the rounded corner's outside
    EXPECT_EQ(255u, framePixel(240, 320) >> 24);
    EXPECT_EQ(opaque(0x1E2A44), pixel(240, 320));
    EXPECT_EQ(opaque(0x2B3A5C), pixelIn(L"captionspace", 20, 10));
    // Buttons, the disabled frame of a four-frame image, tabs and the float badge.
    EXPECT_EQ(opaque(0x3366CC), pixelIn(L"countbtn", 95, 3));
    EXPECT_EQ(opaque(0x666666), pixelIn(L"otherbtn", 95, 3));
    EXPECT_EQ(opaque(0xBBBBBB), pixelIn(L"offbtn", 95, 3));
    EXPECT_EQ(opaque(0x4A6FD8), pixelIn(L"tabcontrols", 3, 3));
    EXPECT_EQ(opaque(0x2E3956), pixelIn(L"tablicence", 3, 3));
    const RECT& badge = control(L"badge")->GetPos();
    EXPECT_EQ(380, badge.left);  // float: pos from the parent's corner, inset aside
    EXPECT_EQ(60, badge.top);
    EXPECT_EQ(opaque(0xE0A020), pixel(badge.left + 2, badge.top + 2));
    // The progress bar at 40 of 100 over 300 pixels.
    EXPECT_EQ(opaque(0x30D050), pixelIn(L"progress", 115, 7));
    EXPECT_EQ(opaque(0x101018), pixelIn(L"progress", 125, 7));
    // Mark-up colours: red and green words in one label.
    const RECT& label = control(L"markup")->GetPos();
    std::vector<DWORD> shown = screenCapture();
    const LONG width = window().right - window().left;
    int red = 0, green = 0;
    for (int y = label.top; y < label.bottom; ++y) {
        for (int x = label.left; x < label.right; ++x) {
            DWORD p = shown[static_cast<size_t>(y * width + x)];
            BYTE r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 200 && g < 90 && b < 90) ++red;
            if (g > 200 && r < 90 && b < 90) ++green;
        }
    }
    EXPECT_GT(red, 5);
    EXPECT_GT(green, 5);
}

// A layered window appears with its first frame, not blank until its timer
// or until its thread next reads its messages.
TEST_F(GalleryTest, TheWindowAppearsWithItsFirstFrame) {
    EXPECT_TRUE(frameAtShow_);
    EXPECT_EQ(opaque(0x1E2A44), screenAtShow_);
    EXPECT_EQ(opaque(0x1E2A44), panelAtShow_);
}

TEST_F(GalleryTest, HoverAndPressShowStateImagesAndClickMovesTheBar) {
    ASSERT_TRUE(shows(L"countbtn", 95, 3, opaque(0x3366CC)));
    moveTo(screenPoint(L"countbtn", 20, 10));
    EXPECT_TRUE(shows(L"countbtn", 95, 3, opaque(0x33AAFF))) << std::hex << pixelIn(L"countbtn", 95, 3);
    button(true);
    EXPECT_TRUE(shows(L"countbtn", 95, 3, opaque(0x113377))) << std::hex << pixelIn(L"countbtn", 95, 3);
    button(false);
    EXPECT_TRUE(shows(L"countbtn", 95, 3, opaque(0x33AAFF)));
    auto* bar = static_cast<CProgressUI*>(control(L"progress"));
    EXPECT_EQ(50, bar->GetValue());
    EXPECT_TRUE(shows(L"progress", 145, 7, opaque(0x30D050)));
    // Leaving the button brings the normal image back.
    moveTo(POINT{window().right + 40, window().top});
    EXPECT_TRUE(shows(L"countbtn", 95, 3, opaque(0x3366CC)));
}

TEST_F(GalleryTest, NamedMapEntryWinsOverTheTypeOnlyEntry) {
    click(L"countbtn");
    click(L"otherbtn");
    click(L"offbtn");  // disabled: no click at all
    EXPECT_EQ((Lines{L"count", L"any otherbtn"}), window_->Clicks());
    EXPECT_EQ((Lines{L"click countbtn", L"click otherbtn"}), events({L"click"}));
}

TEST_F(GalleryTest, OptionGroupsAndTabPagesFollowClicks) {
    click(L"fast");
    click(L"fast");  // a grouped option is not unselected by a click
    EXPECT_TRUE(static_cast<COptionUI*>(control(L"fast"))->IsSelected());
    EXPECT_FALSE(static_cast<COptionUI*>(control(L"slow"))->IsSelected());
    EXPECT_TRUE(shows(L"fast", 8, 10, opaque(0x20C040)));
    EXPECT_TRUE(shows(L"slow", 8, 10, opaque(0x707070)));
    click(L"agree");
    click(L"agree");  // a check box toggles
    EXPECT_FALSE(static_cast<COptionUI*>(control(L"agree"))->IsSelected());
    EXPECT_EQ((Lines{L"click fast", L"selectchanged fast", L"click fast", L"click agree", L"selectchanged agree",
                     L"click agree", L"selectchanged agree"}),
              events({L"click", L"selectchanged"}));

    window_->ClearRecords();
    click(L"tablicence");
    EXPECT_EQ((Lines{L"click tablicence", L"selectchanged tablicence", L"tabselect pages"}),
              events({L"click", L"selectchanged", L"tabselect"}));
    auto* pages = static_cast<CTabLayoutUI*>(control(L"pages"));
    EXPECT_EQ(1, pages->GetCurSel());
    EXPECT_TRUE(shows(L"tablicence", 3, 3, opaque(0x4A6FD8)));
    // The read-only rich edit shows its text on its own background; typing
    // changes nothing.
    EXPECT_TRUE(shows(L"licence", 200, 150, opaque(0xF4F4F4)));
    std::wstring before = control(L"licence")->GetText();
    click(L"licence", 40, 10);
    key('X');
    EXPECT_EQ(before, control(L"licence")->GetText());
    click(L"tabcontrols");
    EXPECT_EQ(0, pages->GetCurSel());
    EXPECT_TRUE(shows(L"countbtn", 95, 3, opaque(0x3366CC)));
}

TEST_F(GalleryTest, TypingReturnAndTabNotifyInOrder) {
    click(L"nameedit", 50, 10);
    ASSERT_TRUE(pumpUntil([] { return ::GetFocus() != hwnd() && ::GetFocus() != nullptr; }, 2000))
        << "the native edit did not take the focus";
    // Windows draws no child of a per-pixel-alpha window: the edit is an
    // owned pop-up over the control, and the window keeps drawing the text.
    HWND native = ::GetFocus();
    EXPECT_TRUE(::GetWindowLongW(native, GWL_STYLE) & WS_POPUP);
    EXPECT_EQ(hwnd(), ::GetWindow(native, GW_OWNER));
    RECT nativeRect{};
    ::GetWindowRect(native, &nativeRect);
    POINT inside{nativeRect.left + 2, nativeRect.top + 2};
    ::ScreenToClient(hwnd(), &inside);
    EXPECT_TRUE(PointIn(control(L"nameedit")->GetPos(), inside));
    key('A');
    key('B');
    key(VK_RETURN);
    key(VK_TAB);
    EXPECT_EQ(L"ab", control(L"nameedit")->GetText());
    Lines seen = events({L"setfocus", L"killfocus", L"textchanged", L"return"});
    // Whatever held the focus before gives it up first.
    auto start = std::find(seen.begin(), seen.end(), L"setfocus nameedit");
    ASSERT_NE(seen.end(), start) << ::testing::PrintToString(seen);
    // Tab moves on to the next stop: the first option below the edit and the bar.
    EXPECT_EQ((Lines{L"setfocus nameedit", L"textchanged nameedit", L"textchanged nameedit", L"return nameedit",
                     L"killfocus nameedit", L"setfocus slow"}),
              Lines(start, seen.end()));
}

TEST_F(GalleryTest, CaptionDragsOnlyWhereNoButtonOptionOrTextLies) {
    struct Case {
        const wchar_t* control;
        LRESULT expected;
    } cases[] = {
        {L"captionspace", HTCAPTION}, {L"tabbar", HTCAPTION},  // empty parts of the band
        {L"title", HTCLIENT},         {L"closebtn", HTCLIENT},  {L"tabcontrols", HTCLIENT},
        {L"markup", HTCLIENT},  // below the band
    };
    for (const Case& c : cases) {
        const RECT& rc = control(c.control)->GetPos();
        POINT pt = screenPoint(c.control, (rc.right - rc.left) - 3, 3);
        LRESULT hit = ::SendMessageW(hwnd(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        EXPECT_EQ(c.expected, hit) << c.control;
    }
    // A real drag on the empty caption moves the window; on the title it does
    // not. The system's move loop runs inside the button-down message, so the
    // input comes from another thread while this one pumps.
    auto drag = [](POINT from, POINT to) {
        std::atomic<bool> done{false};
        std::thread input([&] {
            moveTo(from);
            button(true);
            ::Sleep(150);
            moveTo(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
            ::Sleep(100);
            moveTo(to);
            ::Sleep(150);
            button(false);
            done = true;
        });
        pumpUntil([&] { return done.load(); }, 5000);
        input.join();
        pumpFor(200);
    };
    RECT before = window();
    drag(screenPoint(L"captionspace", 10, 10), screenPoint(L"captionspace", 40, 30));
    RECT moved = window();
    EXPECT_EQ(before.left + 30, moved.left);
    EXPECT_EQ(before.top + 20, moved.top);
    drag(screenPoint(L"title", 10, 10), screenPoint(L"title", 40, 30));
    EXPECT_EQ(moved.left, window().left);
    EXPECT_EQ(moved.top, window().top);
}

// Moved to a screen of another DPI, the window takes the rectangle Windows
// suggests, makes its fonts anew, lays out, hit-tests and paints at the new
// scale, and moving back gives the old window again.
TEST_F(GalleryTest, ADpiChangeLaysOutAndPaintsAtTheNewScale) {
    const RECT before = window();
    const RECT badge = control(L"badge")->GetPos();
    auto fontHeight = [] {
        LOGFONTW lf{};
        ::GetObjectW(manager().GetDefaultFont(), sizeof(lf), &lf);
        return lf.lfHeight;
    };
    const LONG font = fontHeight();
    changeDpi(before, 144);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    EXPECT_EQ(ScaleBy(before.right - before.left, 144), client.right);
    EXPECT_EQ(ScaleBy(font, 144), fontHeight());
    const RECT scaled = control(L"badge")->GetPos();
    EXPECT_EQ(ScaleBy(badge.left, 144), scaled.left);
    EXPECT_EQ(ScaleBy(badge.bottom, 144), scaled.bottom);
    // Pushed at once: the frame already has the new size.
    SIZE size{};
    const DWORD* pixels = nullptr;
    ASSERT_TRUE(manager().GetLayeredFrame(pixels, size));
    EXPECT_EQ(client.right, size.cx);
    EXPECT_EQ(opaque(0xE0A020), framePixel(scaled.left + 3, scaled.top + 3));
    EXPECT_TRUE(pumpUntil([&] { return pixel(scaled.left + 3, scaled.top + 3) == opaque(0xE0A020); }, 3000));
    EXPECT_EQ(opaque(0x3366CC), pixelIn(L"countbtn", ScaleBy(95, 144), 4));
    const RECT& space = control(L"captionspace")->GetPos();
    POINT pt{space.right - 3, space.top + 3};
    ::ClientToScreen(hwnd(), &pt);
    EXPECT_EQ(HTCAPTION, ::SendMessageW(hwnd(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)));

    changeDpi(before, 96);
    const RECT after = window();
    EXPECT_EQ(before.right - before.left, after.right - after.left);
    EXPECT_EQ(font, fontHeight());
    EXPECT_EQ(badge.left, control(L"badge")->GetPos().left);
    EXPECT_TRUE(pumpUntil([&] { return pixelIn(L"countbtn", 95, 3) == opaque(0x3366CC); }, 3000));
}

// The native edit open during a DPI change, and one opened after it, lies
// over the scaled control with the font made for the new DPI (a live one,
// not the freed font of the old DPI), a caret of that font's height, and
// takes typed text.
TEST_F(GalleryTest, TheNativeEditFollowsADpiChange) {
    const RECT before = window();
    auto* edit = static_cast<CEditUI*>(control(L"nameedit"));
    LOGFONTW at96{};
    ASSERT_TRUE(::GetObjectW(manager().GetFont(edit->GetFont()), sizeof(at96), &at96));
    auto open = [&] {
        click(L"nameedit", 50, 10);
        return pumpUntil([&] { return edit->GetNativeWindow() && ::GetFocus() == edit->GetNativeWindow(); }, 2000);
    };
    auto close = [&] {
        key(VK_TAB);
        return pumpUntil([&] { return edit->GetNativeWindow() == nullptr; }, 2000);
    };
    auto fitsAt = [&](int dpi) { toolkit_test::expectNativeEditFits(*edit, 4, at96.lfHeight, dpi); };
    ASSERT_TRUE(open());
    fitsAt(96);
    changeDpi(before, 144);
    fitsAt(144);
    std::wstring text = edit->GetText();
    key('X');
    EXPECT_EQ(text + L"x", edit->GetText());
    ASSERT_TRUE(close());

    changeDpi(before, 192);
    ASSERT_TRUE(open());
    fitsAt(192);
    key('Y');
    EXPECT_EQ(text + L"xy", edit->GetText());
    ASSERT_TRUE(close());
    changeDpi(before, 96);
}

TEST_F(GalleryTest, EscapeClosesWithResultOne) {
    ::SetForegroundWindow(hwnd());
    ::SetFocus(hwnd());
    key(VK_ESCAPE);
    EXPECT_TRUE(pumpUntil([] { return !::IsWindow(hwnd()); }, 5000));
    EXPECT_EQ(1u, window_->CloseResult());
}

TEST(GalleryBuildFailureTest, BrokenLayoutShowsTheReaderErrorAndEndsWithOne) {
    testing_support::TempDir dir;
    std::wstring layout = dir.file(L"broken.xml");
    ASSERT_TRUE(testing_support::writeFile(layout, "<Window size=\"10,10\"><Label text='x'/></Window>"));
    std::wstring command = L"\"" + testing_support::binPath(L"gallery.exe") + L"\" \"" + layout + L"\"";
    toolkit_test::FailureBox box = toolkit_test::runUntilFailureBox(command);
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(L"load resource errr. location:'x'/></Window> msg:Expected attribute value", box.text);
    EXPECT_EQ(1u, box.exitCode);
}

TEST(GalleryBuildFailureTest, LayoutsBeyondTheLimitsShowTheFailureBoxAndEndWithOne) {
    testing_support::TempDir dir;
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "<VerticalLayout>";
    for (int i = 0; i < 2000; ++i) deep += "</VerticalLayout>";
    std::wstring self = dir.file(L"self.xml"), mutual = dir.file(L"mutual.xml"), one = dir.file(L"one.xml");
    auto utf8 = [](const std::wstring& text) { return utility::text::toUtf8(text); };
    const std::pair<std::wstring, std::string> files[] = {
        {dir.file(L"deep.xml"), "<Window size=\"10,10\">" + deep + "</Window>"},
        {self, "<Window size=\"10,10\"><VerticalLayout><Include source=\"" + utf8(self) +
                   "\"/></VerticalLayout></Window>"},
        {mutual, "<Window size=\"10,10\"><VerticalLayout><Include source=\"" + utf8(dir.file(L"other.xml")) +
                     "\"/></VerticalLayout></Window>"},
        {dir.file(L"other.xml"), "<Include><Include source=\"" + utf8(mutual) + "\"/></Include>"},
        {one, "<Include><Control/></Include>"},
        {dir.file(L"huge.xml"), "<Window size=\"10,10\"><VerticalLayout><Include source=\"" + utf8(one) +
                                    "\" count=\"50000000\"/></VerticalLayout></Window>"},
    };
    for (const auto& [path, text] : files) ASSERT_TRUE(testing_support::writeFile(path, text));
    struct Case {
        std::wstring layout;
        std::wstring box;
    } cases[] = {
        {dir.file(L"deep.xml"), L"location:VerticalLayout msg:Layout nested too deeply"},
        {self, L"location:" + self + L" msg:Layout includes itself"},
        {mutual, L"location:" + mutual + L" msg:Layout includes itself"},
        {dir.file(L"huge.xml"), L"location:count=50000000 msg:Include count too large"},
    };
    for (const Case& c : cases) {
        std::wstring command = L"\"" + testing_support::binPath(L"gallery.exe") + L"\" \"" + c.layout + L"\"";
        ULONGLONG start = ::GetTickCount64();
        toolkit_test::FailureBox box = toolkit_test::runUntilFailureBox(command);
        EXPECT_TRUE(box.shown) << c.layout;
        EXPECT_EQ(L"load resource errr. " + c.box, box.text);
        EXPECT_EQ(1u, box.exitCode) << c.layout;
        EXPECT_LT(::GetTickCount64() - start, 20000u) << c.layout;
    }
}

}  // namespace
