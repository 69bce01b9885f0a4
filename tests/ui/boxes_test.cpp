// The message boxes and the exit box as a user meets them: real windows
// from the installer's skin under Xvfb, real mouse input, colours read from
// the screen, and the cancellation report as the collection stand-in
// receives it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/QmDownloaderModel.h"
#include "config/outside_components.h"
#include "support/screen_input.h"
#include "support/standin_client.h"
#include "support/test_support.h"
#include "support/accessible_test_util.h"
#include "telemetry/ZvReporter.h"
#include "tests/ui/cancel_reports.h"
#include "tests/ui/installer_skin.h"
#include "toolkit/controls/Accessible.h"
#include "toolkit/controls/Container.h"
#include "toolkit/draw/DpiScale.h"
#include "toolkit/draw/SkinStore.h"
#include "toolkit/window/WindowBase.h"
#include "ui/DownloaderBox.h"
#include "ui/MessageBox.h"
#include "ui/install_path.h"
#include "utility/text.h"

namespace si = testing_support::standin;
using testing_support::pumpFor;
using testing_support::pumpUntil;
using ui_test::cancelReasons;

namespace {

// Stands in for the main window: the installer's main layout, deleted with
// its window.
class OwnerWindow : public ui_test::LayoutWindow {
public:
    OwnerWindow() : LayoutWindow(L"ZvTestOwner", L"mainframe.xml") {}
    static OwnerWindow* open() {
        auto* window = new OwnerWindow();
        if (!window->Create(nullptr, L"owner", WS_POPUP, 0)) return nullptr;
        window->CenterWindow();
        window->ShowWindow(true, true);
        ::SetForegroundWindow(window->GetHWND());
        return window;
    }

    // Times the window was shown again after being hidden.
    static int shownAgain;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_SHOWWINDOW && wParam) ++shownAgain;
        return WindowImplBase::HandleMessage(msg, wParam, lParam);
    }
};

int OwnerWindow::shownAgain = 0;

struct ClassSearch {
    const wchar_t* name;
    std::vector<HWND> found;
};

BOOL CALLBACK collectOfClass(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<ClassSearch*>(param);
    wchar_t name[64] = {};
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == ::GetCurrentProcessId() && ::GetClassNameW(hwnd, name, 64) && wcscmp(name, search->name) == 0) {
        search->found.push_back(hwnd);
    }
    return TRUE;
}

// Our top-level windows of a class (owned pop-ups included).
std::vector<HWND> windowsOfClass(const wchar_t* className) {
    ClassSearch search{className, {}};
    ::EnumWindows(collectOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

SkinUI::CUIManager* managerOf(HWND hwnd) {
    auto* window = dynamic_cast<SkinUI::WindowImplBase*>(SkinUI::CWindowWnd::FromHandle(hwnd));
    return window ? &window->GetManager() : nullptr;
}

SkinUI::CControlUI* controlIn(HWND hwnd, const wchar_t* name) {
    SkinUI::CUIManager* manager = managerOf(hwnd);
    if (!manager) return nullptr;
    manager->LayoutIfNeeded();
    return manager->FindControl(name);
}

void clickControl(HWND hwnd, SkinUI::CControlUI* control) {
    ASSERT_NE(nullptr, control);
    testing_support::mouseClickAt(testing_support::screenCentre(hwnd, control->GetPos()), hwnd);
    pumpFor(100);
}

// The one open message box (null unless exactly one is open and shown).
HWND theBox(const wchar_t* className = L"MessageBoxWindow") {
    HWND box = nullptr;
    pumpUntil(
        [&] {
            std::vector<HWND> boxes = windowsOfClass(className);
            box = boxes.size() == 1 && ::IsWindowVisible(boxes[0]) ? boxes[0] : nullptr;
            return box != nullptr;
        },
        3000);
    return box;
}

bool noWindowOf(const wchar_t* className) {
    return pumpUntil([&] { return windowsOfClass(className).empty(); }, 3000);
}

// Colours of a control's area on the screen.
std::vector<DWORD> shown(HWND hwnd, const RECT& client) {
    RECT screen = client;
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    return testing_support::captureScreen(screen);
}

int channel(DWORD rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// A band of rows with ink (pixels unlike the panel at the area's top left
// corner), in client coordinates: lines of text, or a row of buttons.
struct Ink {
    LONG top, bottom, left, right;  // bottom and right inclusive
};

std::vector<Ink> inkBands(HWND hwnd, const RECT& area) {
    const std::vector<DWORD> pixels = shown(hwnd, area);
    const LONG width = area.right - area.left;
    const DWORD panel = pixels[0];
    std::vector<Ink> bands;
    bool inBand = false;
    for (LONG y = 0; y < area.bottom - area.top; ++y) {
        LONG left = width, right = -1;
        for (LONG x = 0; x < width; ++x) {
            DWORD px = pixels[y * width + x];
            bool ink = false;
            for (int shift : {0, 8, 16}) ink = ink || std::abs(channel(px, shift) - channel(panel, shift)) > 40;
            if (!ink) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (right < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) bands.push_back(Ink{area.top + y, area.top + y, area.left + left, area.left + right});
        inBand = true;
        Ink& band = bands.back();
        band.bottom = area.top + y;
        band.left = std::min(band.left, area.left + left);
        band.right = std::max(band.right, area.left + right);
    }
    return bands;
}

// The horizontal extent of all ink in `area`.
std::pair<LONG, LONG> inkExtent(HWND hwnd, const RECT& area) {
    std::pair<LONG, LONG> extent{area.right, area.left - 1};
    for (const Ink& band : inkBands(hwnd, area)) {
        extent.first = std::min(extent.first, band.left);
        extent.second = std::max(extent.second, band.right);
    }
    return extent;
}

// `area` without the panel's rounded side edges.
RECT insideEdges(RECT area) {
    area.left += 12;
    area.right -= 12;
    return area;
}

class BoxesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui_test::loadInstallerSkin(); }
    void SetUp() override { openOwner(); }
    void TearDown() override {
        for (const wchar_t* cls : {L"MessageBoxWindow", L"DownloaderBox"}) {
            for (HWND hwnd : windowsOfClass(cls)) ::DestroyWindow(hwnd);
        }
        if (::IsWindow(owner_)) ::DestroyWindow(owner_);
        pumpFor(50);
    }
    void openOwner() {
        OwnerWindow* window = OwnerWindow::open();
        ASSERT_NE(nullptr, window);
        owner_ = window->GetHWND();
        pumpFor(100);
    }
    HWND owner() const { return owner_; }

    HWND owner_ = nullptr;  // the window object deletes itself
};

TEST_F(BoxesTest, OneBoxPerTextAndTheOwnerWaitsForTheAnswer) {
    int oks = 0;
    const std::wstring text = L"文件路径无效！请重新输入。";
    msg::showMessageBox1(owner(), msg::makeOkButton([&] { ++oks; }), L"错误", text);
    msg::showMessageBox1(owner(), msg::makeOkButton([&] { oks += 100; }), L"错误", text);
    HWND box = theBox();
    ASSERT_NE(nullptr, box);
    pumpFor(200);
    EXPECT_EQ(1u, windowsOfClass(L"MessageBoxWindow").size());  // the second request was dropped
    EXPECT_TRUE(msg::isMessageBoxOpen(text));
    EXPECT_FALSE(::IsWindowEnabled(owner()));
    EXPECT_TRUE(controlIn(box, L"msgiconimage")->IsVisible());
    EXPECT_EQ(L"错误", controlIn(box, L"titlelabel")->GetText());

    // A click on the owner's close button does nothing while the box is open.
    clickControl(owner(), controlIn(owner(), L"closebtn"));
    EXPECT_TRUE(::IsWindow(owner()));
    EXPECT_EQ(box, theBox());
    // A click on the box's text (its caption area) answers nothing.
    clickControl(box, controlIn(box, L"descriptlabel"));
    EXPECT_EQ(box, theBox());

    auto* bar = static_cast<SkinUI::CContainerUI*>(controlIn(box, L"bottombar"));
    ASSERT_EQ(3, bar->GetCount());
    EXPECT_EQ(L"确定", bar->GetItemAt(1)->GetText());
    clickControl(box, bar->GetItemAt(1));
    EXPECT_TRUE(noWindowOf(L"MessageBoxWindow"));
    EXPECT_EQ(1, oks);
    EXPECT_TRUE(::IsWindowEnabled(owner()));
    EXPECT_FALSE(msg::isMessageBoxOpen(text));

    // Closed, the same text may be shown again; its close button runs no action.
    msg::showMessageBox1(owner(), msg::makeOkButton([&] { ++oks; }), L"错误", text);
    box = theBox();
    ASSERT_NE(nullptr, box);
    clickControl(box, controlIn(box, L"closebtn"));
    EXPECT_TRUE(noWindowOf(L"MessageBoxWindow"));
    EXPECT_EQ(1, oks);
    EXPECT_TRUE(::IsWindowEnabled(owner()));
}

// A box whose answer opens another (the folder warning opens the picker and
// then the drive advice) leaves the owner disabled until the last box is
// answered, by a button or by the close button.
TEST_F(BoxesTest, TheOwnerWaitsUntilTheLastBoxIsAnswered) {
    for (const wchar_t* answer : {L"button", L"closebtn"}) {
        SCOPED_TRACE(utility::text::toUtf8(answer));
        auto openNext = [this] { msg::showMessageBox1(owner(), msg::makeOkButton({}), L"提示", L"next"); };
        msg::showMessageBox2Ex(owner(), msg::makeButton(L"好的", openNext, msg::kSecondary),
                               msg::makeButton(L"取消", {}, msg::kPrimary), openNext, L"", L"提示", L"first");
        HWND first = theBox();
        ASSERT_NE(nullptr, first);
        auto* bar = static_cast<SkinUI::CContainerUI*>(controlIn(first, L"bottombar"));
        clickControl(first, std::wstring(answer) == L"button" ? bar->GetItemAt(1) : controlIn(first, L"closebtn"));
        ASSERT_TRUE(pumpUntil([&] { return !::IsWindow(first); }, 3000));
        HWND next = theBox();
        ASSERT_NE(nullptr, next);
        EXPECT_EQ(L"next", controlIn(next, L"descriptlabel")->GetText());
        EXPECT_FALSE(::IsWindowEnabled(owner()));
        // The owner takes no click meanwhile: its licence option stays ticked.
        auto* licence = static_cast<SkinUI::COptionUI*>(controlIn(owner(), L"acceptprotocolopt"));
        ASSERT_TRUE(licence->IsSelected());
        clickControl(owner(), licence);
        EXPECT_TRUE(licence->IsSelected());
        EXPECT_EQ(next, theBox());

        clickControl(next, static_cast<SkinUI::CContainerUI*>(controlIn(next, L"bottombar"))->GetItemAt(1));
        EXPECT_TRUE(noWindowOf(L"MessageBoxWindow"));
        EXPECT_TRUE(::IsWindowEnabled(owner()));
    }
}

TEST_F(BoxesTest, TwoButtonsStandBetweenTheSpacersWithTheirLooks) {
    int left = 0, right = 0;
    msg::showMessageBox2(owner(), msg::makeButton(L"确定", [&] { ++left; }, msg::kPrimary),
                         msg::makeButton(L"取消", [&] { ++right; }, msg::kSecondary), L"", L"提示",
                         L"如果更改安装路径，将无法读取本地已安装的数据。您确定要更改吗？");
    HWND box = theBox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(nullptr, controlIn(box, L"msgiconimage"));  // the layout without an icon
    EXPECT_EQ(340, controlIn(box, L"descriptlabel")->GetFixedWidth());
    pumpFor(300);  // layered frames reach the screen on a timer

    auto* bar = static_cast<SkinUI::CContainerUI*>(controlIn(box, L"bottombar"));
    ASSERT_EQ(4, bar->GetCount());
    SkinUI::CControlUI* primary = bar->GetItemAt(1);
    SkinUI::CControlUI* secondary = bar->GetItemAt(2);
    EXPECT_EQ(L"确定", primary->GetText());
    EXPECT_EQ(L"取消", secondary->GetText());
    const RECT& p = primary->GetPos();
    const RECT& s = secondary->GetPos();
    const RECT& b = bar->GetPos();
    EXPECT_GE(p.right - p.left, 100);
    EXPECT_GE(s.right - s.left, 100);
    EXPECT_LE(p.right, s.left);
    EXPECT_EQ(30, p.bottom - p.top);
    EXPECT_NEAR(p.left - b.left, b.right - s.right, 2);  // centred between the spacers

    // Primary: gold under dark text 0x17171A; secondary: light under black.
    struct Look {
        const RECT& rc;
        bool gold;
        DWORD text;
    } looks[] = {{p, true, 0x17171A}, {s, false, 0x000000}};
    for (const Look& look : looks) {
        std::vector<DWORD> pixels = shown(box, look.rc);
        const int width = look.rc.right - look.rc.left;
        DWORD face = pixels[15 * width + 8];  // left of the text, mid height
        if (look.gold) {
            EXPECT_GT(channel(face, 16), 200) << std::hex << face;
            EXPECT_GT(channel(face, 16), channel(face, 0) + 60) << std::hex << face;
        } else {
            EXPECT_GT(channel(face, 0), 215) << std::hex << face;
            EXPECT_LT(std::abs(channel(face, 16) - channel(face, 0)), 24) << std::hex << face;
        }
        DWORD darkest = 0xFFFFFF;
        for (DWORD px : pixels) {
            if (channel(px, 0) + channel(px, 8) + channel(px, 16) <
                channel(darkest, 0) + channel(darkest, 8) + channel(darkest, 16)) {
                darkest = px;
            }
        }
        for (int shift : {0, 8, 16}) {
            EXPECT_NEAR(channel(look.text, shift), channel(darkest, shift), 6) << std::hex << darkest;
        }
    }

    // Hovering changes the face: the hot image.
    DWORD before = shown(box, p)[15 * (p.right - p.left) + 8];
    testing_support::mouseMoveTo(testing_support::screenCentre(box, p), box);
    EXPECT_TRUE(pumpUntil([&] { return shown(box, p)[15 * (p.right - p.left) + 8] != before; }, 2000));

    clickControl(box, secondary);
    EXPECT_TRUE(noWindowOf(L"MessageBoxWindow"));
    EXPECT_EQ(0, left);
    EXPECT_EQ(1, right);
    EXPECT_TRUE(::IsWindowEnabled(owner()));
}

TEST_F(BoxesTest, TheCloseButtonRunsTheCloseActionOnce) {
    struct Case {
        bool withCloseAction;
        int expected;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        int noThanks = 0, ok = 0;
        auto declined = [&] { ++noThanks; };
        msg::MessageBoxButton okButton = msg::makeButton(L"好的", [&] { ++ok; }, msg::kSecondary);
        msg::MessageBoxButton noButton = msg::makeButton(L"不，谢谢", declined, msg::kPrimary);
        const std::wstring text = L"该目录的磁盘可用空间较少，可能会影响安装游戏与下载资源，建议选择空间更大的D盘。需要更改吗？";
        if (c.withCloseAction) {
            msg::showMessageBox2Ex(owner(), okButton, noButton, declined, L"", L"安装建议", text);
        } else {
            msg::showMessageBox2(owner(), okButton, noButton, L"", L"安装建议", text);
        }
        HWND box = theBox();
        ASSERT_NE(nullptr, box);
        clickControl(box, controlIn(box, L"closebtn"));
        EXPECT_TRUE(noWindowOf(L"MessageBoxWindow"));
        EXPECT_EQ(c.expected, noThanks) << c.withCloseAction;
        EXPECT_EQ(0, ok);
        EXPECT_TRUE(::IsWindowEnabled(owner()));
    }
}

TEST_F(BoxesTest, AScreenReaderReadsTheBoxAndPressesItsButtons) {
    using namespace a11y_test;
    const VARIANT self = childId(CHILDID_SELF);
    struct Case {
        bool twoButtons;
        const wchar_t* title;
        const wchar_t* text;
        const wchar_t* pressed;
    } cases[] = {
        {false, L"错误", L"文件路径无效！请重新输入。", L"确定"},
        {true, L"提示", L"如果更改安装路径，将无法读取本地已安装的数据。您确定要更改吗？", L"取消"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twoButtons ? "two buttons" : "one button");
        std::vector<std::wstring> actions;
        if (c.twoButtons) {
            msg::showMessageBox2(owner(), msg::makeButton(L"确定", [&] { actions.push_back(L"确定"); }, msg::kPrimary),
                                 msg::makeButton(L"取消", [&] { actions.push_back(L"取消"); }, msg::kSecondary), L"",
                                 c.title, c.text);
        } else {
            msg::showMessageBox1(owner(), msg::makeOkButton([&] { actions.push_back(L"确定"); }), c.title, c.text);
        }
        HWND box = theBox();
        ASSERT_NE(nullptr, box);
        Com<IAccessible> client = clientOf(box);
        ASSERT_TRUE(client);
        EXPECT_TRUE(findObject(client.get(), c.title, ROLE_SYSTEM_STATICTEXT));
        EXPECT_TRUE(findObject(client.get(), c.text, ROLE_SYSTEM_STATICTEXT));
        EXPECT_TRUE(findObject(client.get(), L"关闭", ROLE_SYSTEM_PUSHBUTTON));
        std::vector<std::wstring> buttons;
        for (const Row& row : readTree(client.get())) {
            if (row.role == ROLE_SYSTEM_PUSHBUTTON && row.name != L"关闭") buttons.push_back(row.name);
        }
        std::vector<std::wstring> expected{L"确定"};
        if (c.twoButtons) expected.push_back(L"取消");
        EXPECT_EQ(expected, buttons);
        // The owner is disabled behind the box: a reader cannot act there.
        Com<IAccessible> ownerClose = findObject(clientOf(owner()).get(), L"关闭", ROLE_SYSTEM_PUSHBUTTON);
        ASSERT_TRUE(ownerClose);
        EXPECT_TRUE(FAILED(ownerClose->accDoDefaultAction(self)));

        Com<IAccessible> pressed = findObject(client.get(), c.pressed, ROLE_SYSTEM_PUSHBUTTON);
        ASSERT_TRUE(pressed);
        ASSERT_EQ(S_OK, pressed->accDoDefaultAction(self));
        EXPECT_TRUE(noWindowOf(L"MessageBoxWindow"));
        EXPECT_EQ(std::vector<std::wstring>(1, c.pressed), actions);
        EXPECT_TRUE(::IsWindowEnabled(owner()));
        // What the reader still holds of the closed box answers, but as gone.
        BSTR name = nullptr;
        EXPECT_EQ(CO_E_OBJNOTCONNECTED, pressed->get_accName(self, &name));
        EXPECT_EQ(nullptr, name);
    }
    EXPECT_EQ(0, SkinUI::LiveAccessibleObjects());  // all released, none leaked
}

// On screen, every box keeps the same margin under its buttons, whether it
// has an icon or not, and its question ends on a line of more than two
// characters.
TEST_F(BoxesTest, TheQuestionEndsOnAFullLineAndTheButtonsSitOnTheBottomMargin) {
    const struct {
        bool icon;
        std::wstring text;
    } cases[] = {
        {true, L"磁盘空间不足！请更换路径或清理空间。"},
        {false, ui::ssdAdviceText(SkinUI::ResolveText(L"@advice_ssd"), L'E', L'D')},
        {false, ui::freeSpaceAdviceText(SkinUI::ResolveText(L"@advice_space"), L'D')},
        {false, L"如果更改安装路径，将无法读取本地已安装的数据。您确定要更改吗？"},
    };
    LONG iconBoxMargin = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(utility::text::toUtf8(c.text));
        if (c.icon) {
            msg::showMessageBox1(owner(), msg::makeOkButton({}), L"错误", c.text);
        } else {
            msg::showMessageBox2(owner(), msg::makeButton(L"好的", {}, msg::kSecondary),
                                 msg::makeButton(L"不，谢谢", {}, msg::kPrimary), L"", L"安装建议", c.text);
        }
        HWND box = theBox();
        ASSERT_NE(nullptr, box);
        pumpFor(300);  // layered frames reach the screen on a timer
        const int dpi = SkinUI::WindowDpi(box);
        RECT client{};
        ::GetClientRect(box, &client);

        // A light button's face is no ink: its edges and text make the bands.
        std::vector<Ink> buttons = inkBands(box, insideEdges(controlIn(box, L"bottombar")->GetPos()));
        ASSERT_FALSE(buttons.empty());
        const LONG margin = client.bottom - 1 - buttons.back().bottom;
        EXPECT_LE(margin, MulDiv(30, dpi, 96));
        if (c.icon) {
            iconBoxMargin = margin;
        } else {
            EXPECT_NEAR(iconBoxMargin, margin, 2);
        }

        std::vector<Ink> lines = inkBands(box, insideEdges(controlIn(box, L"descriptlabel")->GetPos()));
        ASSERT_FALSE(lines.empty());
        const Ink& last = lines.back();
        // Two ideographs of the 14-pixel font, "吗？", leave under 30 pixels of ink.
        if (lines.size() > 1) {
            EXPECT_GT(last.right - last.left + 1, MulDiv(30, dpi, 96)) << lines.size() << " lines";
        }

        clickControl(box, static_cast<SkinUI::CContainerUI*>(controlIn(box, L"bottombar"))->GetItemAt(1));
        EXPECT_TRUE(noWindowOf(L"MessageBoxWindow"));
    }
}

// ---- the exit box ----

class ExitBoxTest : public BoxesTest {
protected:
    static void SetUpTestSuite() {
        BoxesTest::SetUpTestSuite();
        // The model's start-up points the reporter at the collection service
        // (the stand-in in test builds); the bundle gives the buttons' texts.
        QmDownloaderModel& model = QmDownloaderModel::instance();
        model.init(nullptr);
        model.startConfiguration();
        model.startReporter();
        DWORD size = 0;
        auto bundle = SkinUI::LoadResourceFile(L"language\\downloader_cn.xml", size);
        ASSERT_TRUE(bundle);
        model.loadLanguage(utility::text::fromUtf8(std::string_view(reinterpret_cast<const char*>(bundle.get()), size)));
    }
    static void TearDownTestSuite() {
        ZvReporter::instance().shutdown();
        QmDownloaderModel::teardown();
    }
};

TEST_F(ExitBoxTest, AnswersCloseOrReturnAndReportTheReason) {
    struct Case {
        InstallState state;
        const wchar_t* button;
        const char* reason;  // null: nothing reported, the owner comes back
    } cases[] = {
        {InstallState::Downloading, L"btnLeft", "downloading"},
        {InstallState::Finished, L"btnLeft", "installed"},
        {InstallState::Idle, L"btnLeft", "normal"},
        {InstallState::Downloading, L"btnRight", nullptr},
        {InstallState::Installing, L"closebtn", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        SCOPED_TRACE(c.button);
        if (!::IsWindow(owner())) openOwner();
        ASSERT_TRUE(si::reset());
        DownloaderBox::showExitBox(owner(), c.state);
        HWND box = theBox(L"DownloaderBox");
        ASSERT_NE(nullptr, box);
        EXPECT_FALSE(::IsWindowEnabled(owner()));
        EXPECT_EQ(L"是", controlIn(box, L"btnLeft")->GetText());
        EXPECT_EQ(L"否", controlIn(box, L"btnRight")->GetText());
        EXPECT_EQ(L"您确定要退出此次安装吗？", controlIn(box, L"descriptlabel")->GetText());
        OwnerWindow::shownAgain = 0;
        clickControl(box, controlIn(box, c.button));
        EXPECT_TRUE(noWindowOf(L"DownloaderBox"));
        EXPECT_EQ(nullptr, DownloaderBox::current());
        if (c.reason) {
            EXPECT_TRUE(pumpUntil([&] { return !::IsWindow(owner()); }, 3000));
            EXPECT_EQ(0, OwnerWindow::shownAgain);  // hidden at once, never back on screen
            // Reports queued earlier in this process may travel in the same batch.
            EXPECT_TRUE(pumpUntil([&] { return !cancelReasons().empty(); }, 15000));
            std::vector<std::string> reasons = cancelReasons();
            ASSERT_FALSE(reasons.empty());
            EXPECT_EQ(c.reason, reasons.back());
        } else {
            EXPECT_TRUE(::IsWindow(owner()));
            EXPECT_TRUE(::IsWindowEnabled(owner()));
            EXPECT_TRUE(::IsWindowVisible(owner()));
            pumpFor(300);
            EXPECT_TRUE(cancelReasons().empty());
        }
    }
}

// On screen: the question's ink and the two buttons stand in the box's
// middle, and no empty band is left below the buttons.
TEST_F(ExitBoxTest, TheQuestionAndItsButtonsStandInTheMiddle) {
    DownloaderBox::showExitBox(owner(), InstallState::Downloading);
    HWND box = theBox(L"DownloaderBox");
    ASSERT_NE(nullptr, box);
    pumpFor(300);
    RECT client{};
    ::GetClientRect(box, &client);
    const LONG middle = client.right / 2;
    auto question = inkExtent(box, insideEdges(controlIn(box, L"descriptlabel")->GetPos()));
    ASSERT_LT(question.first, question.second);
    EXPECT_NEAR(middle, (question.first + question.second) / 2, 3);
    RECT bar = controlIn(box, L"bottombar")->GetPos();
    auto buttons = inkExtent(box, insideEdges(bar));
    EXPECT_NEAR(220, buttons.second - buttons.first + 1, 4);  // both buttons and the gap
    EXPECT_NEAR(middle, (buttons.first + buttons.second) / 2, 3);
    EXPECT_LE(client.bottom - bar.bottom, 30);
}

TEST_F(ExitBoxTest, ASecondBoxReplacesTheFirst) {
    DownloaderBox::showExitBox(owner(), InstallState::Downloading);
    DownloaderBox* first = DownloaderBox::current();
    DownloaderBox::showExitBox(owner(), InstallState::Downloading);
    DownloaderBox* second = DownloaderBox::current();
    EXPECT_NE(first, second);
    HWND box = theBox(L"DownloaderBox");
    ASSERT_NE(nullptr, box);
    pumpFor(200);
    EXPECT_EQ(1u, windowsOfClass(L"DownloaderBox").size());
    EXPECT_EQ(second, DownloaderBox::current());
    EXPECT_FALSE(::IsWindowEnabled(owner()));  // the first one's end leaves it to the second
    clickControl(box, controlIn(box, L"btnRight"));
    EXPECT_TRUE(noWindowOf(L"DownloaderBox"));
    EXPECT_TRUE(::IsWindowEnabled(owner()));
}

}  // namespace
