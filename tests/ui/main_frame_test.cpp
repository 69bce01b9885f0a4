// The main window in this process: built from the installer's skin, driven
// by the model's events and by real clicks, its controls and the boxes it
// opens read back, the addresses it opens caught at the browser seam.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/BuildVariant.h"
#include "installer/QmDownloaderImpl.h"
#include "app/QmDownloaderModel.h"
#include "config/build_constants.h"
#include "config/outside_components.h"
#include "support/screen_input.h"
#include "support/standin_client.h"
#include "support/test_support.h"
#include "support/accessible_test_util.h"
#include "tests/toolkit/test_images.h"
#include "telemetry/ZvReporter.h"
#include "tests/ui/cancel_reports.h"
#include "tests/ui/installer_skin.h"
#include "toolkit/draw/Language.h"
#include "toolkit/controls/Container.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/Progress.h"
#include "ui/DownloaderBox.h"
#include "ui/MessageBox.h"
#include "ui/QmDownloaderMainFrame.h"
#include "utility/text.h"
#include "utility/ufile.h"

namespace si = testing_support::standin;
using testing_support::pumpFor;
using testing_support::pumpUntil;

namespace {

using ui_test::visibleWindowOf;

SkinUI::CControlUI* controlOf(HWND hwnd, const wchar_t* name) {
    auto* window = dynamic_cast<SkinUI::WindowImplBase*>(SkinUI::CWindowWnd::FromHandle(hwnd));
    if (!window) return nullptr;
    window->GetManager().LayoutIfNeeded();
    return window->GetManager().FindControl(name);
}

class MainFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui_test::loadInstallerSkin(); }
    void SetUp() override {
        opened_.clear();
        QmDownloaderMainFrame::openUrl = [this](const std::wstring& address) {
            opened_.push_back(address);
            return true;
        };
        QmDownloaderModel& m = model();
        m.setInstallPath(dir_.path() + L"\\Game\\");
        m.recommendedPath = m.getInstallPath();
        m.installedPath.clear();
        m.packageName.clear();
        m.gamePackages.clear();
        m.installState = InstallState::Idle;
        m.recommendedIsSSD = false;
        frame_ = new QmDownloaderMainFrame();
        ASSERT_TRUE(frame_->Open());
        hwnd_ = frame_->GetHWND();
        frame_->ShowWindow(true, true);
        ::SetForegroundWindow(hwnd_);
        pumpFor(150);
    }
    void TearDown() override {
        for (const wchar_t* cls : {L"MessageBoxWindow", L"DownloaderBox"}) {
            while (HWND box = ::FindWindowW(cls, nullptr)) ::DestroyWindow(box);
        }
        if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
        pumpFor(50);
        QmDownloaderMainFrame::openUrl = nullptr;
    }
    static QmDownloaderModel& model() { return QmDownloaderModel::instance(); }
    SkinUI::CControlUI* control(const wchar_t* name) { return controlOf(hwnd_, name); }
    std::wstring text(const wchar_t* name) {
        SkinUI::CControlUI* c = control(name);
        return c ? c->GetText() : L"<none>";
    }
    int bar(const wchar_t* name) {
        auto* progress = dynamic_cast<SkinUI::CProgressUI*>(control(name));
        return progress ? progress->GetValue() : -1;
    }
    int page() {
        auto* tab = dynamic_cast<SkinUI::CTabLayoutUI*>(control(L"maintab"));
        return tab ? tab->GetCurSel() : -1;
    }
    void click(HWND window, SkinUI::CControlUI* c) {
        ASSERT_NE(nullptr, c);
        testing_support::mouseClickAt(testing_support::screenCentre(window, c->GetPos()), window);
        pumpFor(100);
    }
    void click(const wchar_t* name) { click(hwnd_, control(name)); }
    // The open message box's description, or "" when none opened.
    std::wstring boxText() {
        HWND box = nullptr;
        pumpUntil([&] { return (box = visibleWindowOf(L"MessageBoxWindow")) != nullptr; }, 3000);
        return box ? controlOf(box, L"descriptlabel")->GetText() : L"";
    }

    testing_support::TempDir dir_;
    QmDownloaderMainFrame* frame_ = nullptr;  // deletes itself with its window
    HWND hwnd_ = nullptr;
    std::vector<std::wstring> opened_;
};

TEST_F(MainFrameTest, OpensOnTheInstallPageWithItsTexts) {
    wchar_t caption[64] = {};
    ::GetWindowTextW(hwnd_, caption, 64);
    EXPECT_STREQ(L"Tolmara安装程序", caption);
    EXPECT_EQ(0, page());
    EXPECT_EQ(L"快速安装", text(L"installnowbtn"));  // never the raw id of the layout
    EXPECT_EQ(model().getInstallPath(), text(L"pathedit"));
    EXPECT_EQ(L"<u>许可协议</u>", text(L"protocollinkbtn"));
    EXPECT_EQ(L"Tolmara", text(L"titlename"));
    EXPECT_FALSE(control(L"errorpathnoticeui")->IsVisible());
    // The outline of the frame's image shapes the window: the game's opaque
    // picture leaves the rounded corners transparent.
    const DWORD* pixels = nullptr;
    SIZE size{};
    ASSERT_TRUE(pumpUntil([&] { return frame_->GetManager().GetLayeredFrame(pixels, size); }, 3000));
    EXPECT_EQ(640, size.cx);
    EXPECT_EQ(0u, pixels[0] >> 24);
    EXPECT_EQ(0u, pixels[size.cx - 1] >> 24);
    EXPECT_EQ(255u, pixels[200 * size.cx + 320] >> 24);
    EXPECT_GE(pixels[100 * size.cx + 2] >> 24, 250u);  // the straight edge
    // The frame keeps that outline itself; the artwork under the game's
    // picture is not held decoded beside it.
    const SkinUI::ImageInfo* outline = frame_->GetManager().GetImage(L"root_back.png");
    ASSERT_NE(nullptr, outline);
    EXPECT_FALSE(outline->bitmap);

    // The custom mode shows the folder row and "立即安装"; back again.
    click(L"userdefinitionBtn");
    EXPECT_TRUE(control(L"userdefinitionsui")->IsVisible());
    EXPECT_TRUE(control(L"backBtn")->IsVisible());
    EXPECT_EQ(L"立即安装", text(L"installnowbtn"));
    click(L"backBtn");
    EXPECT_FALSE(control(L"userdefinitionsui")->IsVisible());
    EXPECT_EQ(L"快速安装", text(L"installnowbtn"));

    click(L"protocollinkbtn");
    EXPECT_EQ((std::vector<std::wstring>{std::wstring(outside::kWebsiteBase) + L"/zvy/xukeXieyi.html"}), opened_);
}

// The game's picture from the configuration replaces the artwork, which is
// freed: two full-window pictures would be held for the one shown.
TEST_F(MainFrameTest, TheGamesPictureReplacesTheArtworkAndFreesIt) {
    ASSERT_NE(nullptr, frame_->GetManager().GetImage(L"game_bg.jpg"));
    const std::wstring path = dir_.path() + L"\\picture.bmp";
    std::vector<BYTE> bmp = toolkit_test::MakeBmp(640, 400, [](int, int) { return 0x2468ACu; });
    ASSERT_TRUE(testing_support::writeFile(path, std::string(bmp.begin(), bmp.end())));
    model().onBackgroundPicture(path);
    const int x = 600, y = 150;  // plain background right of the middle
    EXPECT_TRUE(pumpUntil(
        [&] {
            const DWORD* pixels = nullptr;
            SIZE size{};
            return frame_->GetManager().GetLayeredFrame(pixels, size) &&
                   (pixels[y * size.cx + x] & 0xFFFFFF) == 0x2468AC;
        },
        3000));
    EXPECT_EQ(nullptr, frame_->GetManager().GetImage(L"game_bg.jpg"));
}

TEST_F(MainFrameTest, AScreenReaderFindsTheInstallButtonTheLicenceOptionAndTheFolder) {
    using namespace a11y_test;
    const VARIANT self = childId(CHILDID_SELF);
    Com<IAccessible> client = clientOf(hwnd_);
    ASSERT_TRUE(client);
    EXPECT_EQ(L"Tolmara安装程序", rowOf(client.get()).name);

    Com<IAccessible> install = findObject(client.get(), L"快速安装", ROLE_SYSTEM_PUSHBUTTON);
    ASSERT_TRUE(install);
    Row row = rowOf(install.get());
    EXPECT_EQ(STATE_SYSTEM_FOCUSABLE, row.state & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_UNAVAILABLE));
    RECT rc = control(L"installnowbtn")->GetPos();
    ::MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_TRUE(::EqualRect(&rc, &row.screen));

    // The licence option with its state, which follows the reader's action.
    Com<IAccessible> licence = findObject(client.get(), L"已阅读并同意", ROLE_SYSTEM_CHECKBUTTON);
    ASSERT_TRUE(licence);
    EXPECT_TRUE(rowOf(licence.get()).state & STATE_SYSTEM_CHECKED);
    ASSERT_EQ(S_OK, licence->accDoDefaultAction(self));
    EXPECT_TRUE(pumpUntil([&] { return !(rowOf(licence.get()).state & STATE_SYSTEM_CHECKED); }, 2000));
    EXPECT_FALSE(static_cast<SkinUI::COptionUI*>(control(L"acceptprotocolopt"))->IsSelected());
    ASSERT_EQ(S_OK, licence->accDoDefaultAction(self));
    EXPECT_TRUE(pumpUntil([&] { return (rowOf(licence.get()).state & STATE_SYSTEM_CHECKED) != 0; }, 2000));
    EXPECT_TRUE(findObject(client.get(), L"许可协议", ROLE_SYSTEM_PUSHBUTTON));  // mark-up removed

    // Every button and text of the page has a name; pictures stay out.
    for (const Row& r : readTree(client.get())) {
        if (r.role == ROLE_SYSTEM_PUSHBUTTON || r.role == ROLE_SYSTEM_CHECKBUTTON || r.role == ROLE_SYSTEM_STATICTEXT) {
            EXPECT_FALSE(r.name.empty()) << "role " << r.role;
        }
        EXPECT_NE(ROLE_SYSTEM_GRAPHIC, r.role);
    }
    EXPECT_TRUE(findObject(client.get(), L"关闭", ROLE_SYSTEM_PUSHBUTTON));  // the close picture's tooltip

    // The custom mode, chosen through the reader, shows the folder edit
    // holding the install folder.
    EXPECT_FALSE(findObject(client.get(), L"请选择安装路径", ROLE_SYSTEM_TEXT));
    Com<IAccessible> custom = findObject(client.get(), SkinUI::ResolveText(text(L"userdefinitionBtn")), ROLE_SYSTEM_PUSHBUTTON);
    ASSERT_TRUE(custom);
    ASSERT_EQ(S_OK, custom->accDoDefaultAction(self));
    EXPECT_TRUE(pumpUntil([&] { return control(L"userdefinitionsui")->IsVisible(); }, 2000));
    Com<IAccessible> folder = findObject(client.get(), L"请选择安装路径", ROLE_SYSTEM_TEXT);  // its hidden name
    ASSERT_TRUE(folder);
    EXPECT_EQ(model().getInstallPath(), rowOf(folder.get()).value);
    EXPECT_TRUE(findObject(client.get(), L"立即安装", ROLE_SYSTEM_PUSHBUTTON));
}

TEST_F(MainFrameTest, TheKeyboardAloneReachesThePageInLayoutOrderAndTogglesTheLicence) {
    ::SetForegroundWindow(hwnd_);
    ::SetFocus(hwnd_);
    auto focused = [&] {
        SkinUI::CControlUI* c = frame_->GetManager().GetFocus();
        return c ? c->GetName() : std::wstring(L"-");
    };
    // The pixels of a control in the frame the window pushes.
    auto drawn = [&](const wchar_t* name) {
        std::vector<DWORD> out;
        const DWORD* pixels = nullptr;
        SIZE size{};
        if (!frame_->GetManager().GetLayeredFrame(pixels, size)) return out;
        const RECT& rc = control(name)->GetPos();
        for (LONG y = rc.top; y < rc.bottom; ++y) out.insert(out.end(), pixels + y * size.cx + rc.left, pixels + y * size.cx + rc.right);
        return out;
    };
    // The mark goes round the control, a light line round a dark one (on the
    // dark page, the gold button and the box pictures alike), and leaves the
    // control's text and picture as they were drawn without it.
    auto markShown = [&](const wchar_t* name, const std::vector<DWORD>& unmarked) {
        return pumpUntil(
            [&] {
                const DWORD* pixels = nullptr;
                SIZE size{};
                if (!frame_->GetManager().GetLayeredFrame(pixels, size)) return false;
                const RECT& rc = control(name)->GetPos();
                const DWORD* row = pixels + ((rc.top + rc.bottom) / 2) * size.cx;
                const DWORD* top = pixels + (rc.top - 2) * size.cx + (rc.left + rc.right) / 2;
                return (row[rc.left - 2] & 0xFFFFFF) == 0xFFFFFF && (row[rc.left - 1] & 0xFFFFFF) == 0 &&
                       (row[rc.right + 1] & 0xFFFFFF) == 0xFFFFFF && (top[0] & 0xFFFFFF) == 0xFFFFFF &&
                       (top[size.cx] & 0xFFFFFF) == 0 && drawn(name) == unmarked;
            },
            2000);
    };
    testing_support::mouseMoveTo(POINT{0, 0}, hwnd_);  // nothing drawn hot
    const wchar_t* marked[] = {L"acceptprotocolopt", L"userdefinitionBtn", L"installnowbtn"};
    std::map<std::wstring, std::vector<DWORD>> unmarked;
    ASSERT_TRUE(pumpUntil([&] { return !drawn(L"installnowbtn").empty(); }, 3000));
    for (const wchar_t* name : marked) unmarked[name] = drawn(name);

    std::vector<std::wstring> order;
    for (int i = 0; i < 7; ++i) {
        testing_support::keyPress(VK_TAB, hwnd_);
        order.push_back(focused());
        if (unmarked.count(order.back())) {
            EXPECT_TRUE(markShown(order.back().c_str(), unmarked[order.back()])) << utility::text::toUtf8(order.back());
        }
    }
    EXPECT_EQ((std::vector<std::wstring>{L"minbtn", L"closebtn", L"acceptprotocolopt", L"protocollinkbtn",
                                         L"userdefinitionBtn", L"installnowbtn", L"minbtn"}),
              order);
    // Shift+Tab walks back to the install button.
    testing_support::keyChord(VK_SHIFT, VK_TAB, hwnd_);
    ASSERT_EQ(L"installnowbtn", focused());

    // Space on the licence option unticks and ticks it, as a click does.
    for (int i = 0; i < 3; ++i) testing_support::keyPress(VK_TAB, hwnd_);  // minbtn, closebtn, the option
    ASSERT_EQ(L"acceptprotocolopt", focused());
    auto* licence = static_cast<SkinUI::COptionUI*>(control(L"acceptprotocolopt"));
    testing_support::keyPress(VK_SPACE, hwnd_);
    EXPECT_FALSE(licence->IsSelected());
    testing_support::keyPress(VK_SPACE, hwnd_);
    EXPECT_TRUE(licence->IsSelected());
    // Enter on the custom-mode button opens the folder row.
    testing_support::keyPress(VK_TAB, hwnd_);
    testing_support::keyPress(VK_TAB, hwnd_);
    ASSERT_EQ(L"userdefinitionBtn", focused());
    testing_support::keyPress(VK_RETURN, hwnd_);
    EXPECT_TRUE(pumpUntil([&] { return control(L"userdefinitionsui")->IsVisible(); }, 2000));
}

TEST_F(MainFrameTest, ATypedFolderIsAdjustedAndDrawsTheDriveAdvice) {
    // A solid-state drive was found at start-up; the user types a folder on
    // another drive, which Wine reports as no SSD.
    QmDownloaderModel& m = model();
    m.recommendedPath = L"D:\\tolmq\\Game\\";
    m.recommendedIsSSD = true;
    click(L"userdefinitionBtn");
    click(L"pathedit");
    HWND native = ::GetFocus();
    ASSERT_TRUE(native && native != hwnd_) << "the native edit did not take the focus";
    ::SendMessageW(native, EM_SETSEL, 0, -1);
    const std::wstring typed = dir_.path() + L"\\Tools";
    for (wchar_t c : typed) ::SendMessageW(native, WM_CHAR, c, 0);
    click(L"installnowbtn");  // the focus leaves the edit: the folder is taken
    EXPECT_EQ(typed + L"\\game\\", m.getInstallPath());
    EXPECT_EQ(m.getInstallPath(), text(L"pathedit"));
    const std::wstring advice = boxText();
    EXPECT_NE(std::wstring::npos, advice.find(L"机械硬盘（" + typed.substr(0, 1) + L"盘）")) << advice;
    EXPECT_NE(std::wstring::npos, advice.find(L"固态硬盘（D盘）")) << advice;
    // "好的" takes the recommended folder.
    HWND box = visibleWindowOf(L"MessageBoxWindow");
    auto* bar = static_cast<SkinUI::CContainerUI*>(controlOf(box, L"bottombar"));
    ASSERT_EQ(4, bar->GetCount());
    EXPECT_EQ(L"好的", bar->GetItemAt(1)->GetText());
    click(box, bar->GetItemAt(1));
    EXPECT_TRUE(pumpUntil([] { return visibleWindowOf(L"MessageBoxWindow") == nullptr; }, 3000));
    EXPECT_EQ(L"D:\\tolmq\\Game\\", m.getInstallPath());
    // The press on the install button took the folder and opened the box;
    // its release over the disabled window started nothing.
    EXPECT_EQ(0, page());
    EXPECT_EQ(InstallState::Idle, m.installState);
}

TEST_F(MainFrameTest, AnInvalidFolderIsShownAndRefused) {
    frame_->setInstallFolder(L"Q:\\nowhere");
    // Stored and shown as adjusted, but not normalised: it is not valid.
    EXPECT_EQ(L"Q:\\nowhere\\\\game\\", model().getInstallPath());
    EXPECT_EQ(model().getInstallPath(), text(L"pathedit"));
    EXPECT_TRUE(control(L"errorpathnoticeui")->IsVisible());
    click(L"installnowbtn");
    EXPECT_EQ(L"文件路径无效！请重新输入。", boxText());
    EXPECT_EQ(0, page());
    EXPECT_EQ(InstallState::Idle, model().installState);
}

TEST_F(MainFrameTest, ADriveWithLessThan1024MiBFreeIsRefused) {
    // S: is a 1023 MiB drive that scripts/test.sh maps into the prefix.
    ULARGE_INTEGER available{}, total{}, free{};
    if (!::GetDiskFreeSpaceExW(L"S:\\", &available, &total, &free)) GTEST_SKIP() << "no small drive S:";
    ASSERT_EQ(1023u, free.QuadPart / 1048576);
    frame_->setInstallFolder(L"S:\\Game");
    EXPECT_FALSE(control(L"errorpathnoticeui")->IsVisible());  // a valid folder
    click(L"installnowbtn");
    EXPECT_EQ(L"磁盘空间不足！请更换路径或清理空间。", boxText());
    EXPECT_EQ(0, page());
}

TEST_F(MainFrameTest, TheCloseButtonFollowsTheInstallState) {
    // Downloading: the exit box; declining returns.
    model().installState = InstallState::Downloading;
    click(L"closebtn");
    ASSERT_TRUE(pumpUntil([] { return DownloaderBox::current() != nullptr; }, 3000));
    HWND box = DownloaderBox::current()->GetHWND();
    click(box, controlOf(box, L"btnRight"));
    EXPECT_TRUE(pumpUntil([] { return DownloaderBox::current() == nullptr; }, 3000));
    EXPECT_TRUE(::IsWindowEnabled(hwnd_));

    // Escape takes the same road, never past the box.
    testing_support::keyPress(VK_ESCAPE, hwnd_);
    ASSERT_TRUE(pumpUntil([] { return DownloaderBox::current() != nullptr; }, 3000));
    EXPECT_TRUE(::IsWindow(hwnd_));
    box = DownloaderBox::current()->GetHWND();
    click(box, controlOf(box, L"closebtn"));
    EXPECT_TRUE(pumpUntil([] { return DownloaderBox::current() == nullptr; }, 3000));

    // Installing: asked not to close; the window stays.
    model().installState = InstallState::Installing;
    click(L"closebtn");
    EXPECT_EQ(L"正在安装，请不要关闭", boxText());
    EXPECT_EQ(nullptr, DownloaderBox::current());
    EXPECT_TRUE(::IsWindow(hwnd_));
}

// The licence option must be ticked: with it clear the install button, by
// mouse, Enter or Space and pressed twice, shows one refusal and starts
// nothing; after the box is closed the next press refuses again; ticked, the
// installation starts.
TEST_F(MainFrameTest, TheInstallButtonWaitsForTheLicence) {
    auto* licence = static_cast<SkinUI::COptionUI*>(control(L"acceptprotocolopt"));
    click(L"acceptprotocolopt");
    ASSERT_FALSE(licence->IsSelected());
    auto press = [&](WORD key) {
        ::SetForegroundWindow(hwnd_);
        if (!key) {
            click(L"installnowbtn");
            return;
        }
        frame_->GetManager().SetFocus(control(L"installnowbtn"));
        testing_support::keyPress(key, hwnd_);
        pumpFor(100);
    };
    for (WORD key : {WORD(0), WORD(VK_RETURN), WORD(VK_SPACE)}) {
        SCOPED_TRACE(key);
        for (int round = 0; round < 2; ++round) {
            press(key);
            press(key);  // lands on the box or the held window
            EXPECT_EQ(L"必须接受协议才能安装！", boxText());
            pumpFor(200);
            std::vector<HWND> boxes;
            for (HWND w = ::FindWindowW(L"MessageBoxWindow", nullptr); w;
                 w = ::FindWindowExW(nullptr, w, L"MessageBoxWindow", nullptr)) {
                boxes.push_back(w);
            }
            ASSERT_EQ(1u, boxes.size());
            EXPECT_FALSE(::IsWindowEnabled(hwnd_));
            EXPECT_EQ(0, page());
            EXPECT_EQ(InstallState::Idle, model().installState);
            auto* bar = static_cast<SkinUI::CContainerUI*>(controlOf(boxes[0], L"bottombar"));
            click(boxes[0], bar->GetItemAt(1));
            ASSERT_TRUE(pumpUntil([] { return visibleWindowOf(L"MessageBoxWindow") == nullptr; }, 3000));
            EXPECT_TRUE(::IsWindowEnabled(hwnd_));
        }
    }
    click(L"acceptprotocolopt");
    ASSERT_TRUE(licence->IsSelected());
    press(0);
    EXPECT_EQ(2, page());
    EXPECT_EQ(InstallState::Downloading, model().installState);
    EXPECT_EQ(nullptr, visibleWindowOf(L"MessageBoxWindow"));
}

// The overwrite install: the button says so in both modes, and choosing
// another folder first asks, since the installed data would be left behind.
TEST_F(MainFrameTest, TheOverwriteInstallKeepsItsNameAndAsksBeforeTheFolderChanges) {
    QmDownloaderModel& m = model();
    m.coverInstall = true;
    m.installedPath = m.getInstallPath();
    frame_->refreshInstallPage();
    EXPECT_EQ(L"覆盖安装", text(L"installnowbtn"));
    click(L"userdefinitionBtn");
    EXPECT_EQ(L"覆盖安装", text(L"installnowbtn"));
    click(L"browsebtn");
    EXPECT_EQ(L"如果更改安装路径，将无法读取本地已安装的数据。您确定要更改吗？", boxText());
    HWND box = visibleWindowOf(L"MessageBoxWindow");
    auto* bar = static_cast<SkinUI::CContainerUI*>(controlOf(box, L"bottombar"));
    ASSERT_EQ(4, bar->GetCount());
    EXPECT_EQ(L"取消", bar->GetItemAt(2)->GetText());
    click(box, bar->GetItemAt(2));  // keeps the folder; no picker opens
    EXPECT_TRUE(pumpUntil([] { return visibleWindowOf(L"MessageBoxWindow") == nullptr; }, 3000));
    pumpFor(300);
    EXPECT_EQ(m.installedPath, m.getInstallPath());
    EXPECT_TRUE(::IsWindowEnabled(hwnd_));
    EXPECT_EQ(::GetForegroundWindow(), hwnd_);
    click(L"backBtn");
    EXPECT_EQ(L"覆盖安装", text(L"installnowbtn"));
    m.coverInstall = false;
}

// A second copy's wake brings the window back; once the window is gone (the
// process is ending) it touches nothing and opens no new window.
TEST_F(MainFrameTest, ASecondCopysWakeAfterTheWindowIsGoneTouchesNothing) {
    ::DestroyWindow(hwnd_);
    pumpFor(50);
    QmDownloaderImpl application;
    application.showMainFrame();
    HWND main = visibleWindowOf(L"updateMainframe");
    ASSERT_NE(nullptr, main);
    ::ShowWindow(main, SW_HIDE);
    application.onHandleWindowIPC(config::WM_IPC_ACTIVATE, 0, 0);
    EXPECT_TRUE(::IsWindowVisible(main));
    ::DestroyWindow(main);  // its object deletes itself
    pumpFor(50);
    application.onHandleWindowIPC(config::WM_IPC_ACTIVATE, 0, 0);
    pumpFor(100);
    EXPECT_EQ(nullptr, ::FindWindowW(L"updateMainframe", nullptr));
}

TEST_F(MainFrameTest, ProgressFailurePagesAndTheirButtons) {
    QmDownloaderModel& m = model();
    frame_->showDownloadProgress(4, 13107200, 300000000);
    EXPECT_EQ(L"12.50M/286.10M", text(L"downloadProgressLabel"));
    EXPECT_EQ(L"正在下载游戏相关文件(4%)", text(L"loadingprogresslabel"));
    EXPECT_EQ(3, bar(L"installprogressbar"));
    m.onDownloadProgress(52, 156000000, 300000000);
    EXPECT_EQ(32, bar(L"installprogressbar"));
    // No length from the server: the bytes show, and the bar follows the
    // model's estimate instead of standing still.
    m.onDownloadProgress(55, 167772160, 0);
    EXPECT_EQ(L"160.00M", text(L"downloadProgressLabel"));
    EXPECT_EQ(L"正在下载游戏相关文件", text(L"loadingprogresslabel"));
    EXPECT_EQ(34, bar(L"installprogressbar"));

    m.installerUrl = L"https://example.invalid/zvinst.exe";
    m.onDownloadFailed();
    EXPECT_EQ(6, page());
    click(L"downloadByBrowserBtn");
    ASSERT_EQ(1u, opened_.size());
    EXPECT_EQ(m.getBrowserDownloadUrl(), opened_[0]);
    click(L"connectUsBtn");
    ASSERT_EQ(2u, opened_.size());
    EXPECT_NE(std::wstring::npos, opened_[1].find(L"/V7XjWRDy?_type=wpa&qidian=true"));

    // On a failure page the close button ends the window at once.
    click(L"closebtn");
    EXPECT_TRUE(pumpUntil([this] { return !::IsWindow(hwnd_); }, 3000));
}

TEST_F(MainFrameTest, TheEndOfTheInstallationChoosesThePage) {
    QmDownloaderModel& m = model();
    // A failed install starts nothing, not even for a channel that names a game.
    m.packageName = L"com.kvbr.tolmqb";
    m.gamePackages = {GamePackageEntry{}};
    m.onInstallFinished(false);
    EXPECT_EQ(7, page());
    EXPECT_TRUE(::IsWindowVisible(hwnd_));
    EXPECT_FALSE(control(L"logoControl")->IsVisible());
    EXPECT_TRUE(control(L"retryInstallBtn")->IsVisible());
    m.packageName.clear();
    m.gamePackages.clear();
    m.onInstallFinished(true);
    EXPECT_EQ(4, page());
    EXPECT_EQ(100, bar(L"installprogressbar"));
    EXPECT_EQ(L"立即体验", SkinUI::ResolveText(text(L"tastenowbtn")));
}

// The external download tool's messages and the model's start event may come
// late: before the install button, on a failure page, during or after the
// install. None of them starts a download or an install, or moves a file.
TEST_F(MainFrameTest, LateDownloadMessagesNeverStartOrRepeatAnInstall) {
    QmDownloaderModel& m = model();
    const std::wstring folder = m.getInstallPath();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring installer = BuildVariant::instance().installerFileName(folder, m.versionLabel);
    const std::wstring signedInstaller = testing_support::binPath(L"testca\\zvinst_signed.exe");
    ASSERT_TRUE(::CopyFileW(signedInstaller.c_str(), installer.c_str(), FALSE));
    const std::string tool(4194304, 't');  // an acceptable external-tool download
    auto late = [&] {
        ASSERT_TRUE(testing_support::writeFile(installer + L".curl", tool));
        ::SendMessageW(hwnd_, WM_CURL_ERROR, 0, 0);
        ::SendMessageW(hwnd_, WM_CURL_DONE, 0, 0);
        m.onInstallStarted();
        pumpFor(100);
    };
    struct Case {
        const char* name;
        InstallState state;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"before the install button", InstallState::Idle, [] {}},
        {"while installing", InstallState::Installing, [] {}},
        {"after the install", InstallState::Finished, [&] { m.onInstallFinished(true); }},
        {"on the download-failed page", InstallState::Downloading, [&] { m.onDownloadFailed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.installState = c.state;
        c.before();
        const int shown = page();
        late();
        EXPECT_EQ(c.state, m.installState);
        EXPECT_EQ(shown, page());
        EXPECT_EQ(0, m.downloadAttempts);
        EXPECT_FALSE(m.downloadThread.isRunning());
        EXPECT_FALSE(m.installThread.isRunning());
        EXPECT_EQ(testing_support::readFile(signedInstaller), testing_support::readFile(installer));
    }
}

// While the installer runs, the same messages and a second start event do
// not run it again.
TEST_F(MainFrameTest, AnInstallStartsOnceWhateverArrivesDuringIt) {
    QmDownloaderModel& m = model();
    const std::wstring folder = m.getInstallPath();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring installer = BuildVariant::instance().installerFileName(folder, m.versionLabel);
    ASSERT_TRUE(::CopyFileW(testing_support::binPath(L"testca\\zvinst_signed.exe").c_str(), installer.c_str(), FALSE));
    m.installState = InstallState::Downloading;
    m.onInstallStarted();
    EXPECT_EQ(InstallState::Installing, m.installState);
    ::SendMessageW(hwnd_, WM_CURL_ERROR, 0, 0);
    ::SendMessageW(hwnd_, WM_CURL_DONE, 0, 0);
    m.onInstallStarted();
    ASSERT_TRUE(pumpUntil([&] { return m.installState == InstallState::Finished; }, 60000));
    pumpFor(300);
    EXPECT_EQ(4, page());
    const std::string calls = testing_support::readFile(folder + L"fake_calls.log");
    ASSERT_NE(std::string::npos, calls.find("installer\t")) << calls;
    EXPECT_EQ(calls.find("installer\t"), calls.rfind("installer\t")) << calls;
}

TEST_F(MainFrameTest, GamePackagesAreDownloadedAndInstalledWithTheConsoleTool) {
    ASSERT_TRUE(si::reset());
    ASSERT_TRUE(si::route(R"({"path":"/apk/game.apk","size":2097152})"));
    QmDownloaderModel& m = model();
    const std::wstring folder = m.getInstallPath();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(::CopyFileW(testing_support::binPath(L"fake_verevadud.exe").c_str(), (folder + L"verevadud.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(testing_support::binPath(L"fake_reduvora.exe").c_str(), (folder + L"reduvora.exe").c_str(), FALSE));
    GamePackageEntry game;
    game.downloadUrl = utility::text::fromUtf8(si::httpsBase()) + L"/apk/game.apk";
    game.packageName = L"com.ex.game";
    game.gameName = L"Tolmara";
    game.resolution = L"1280x720";
    GamePackageEntry hostile = game;  // a name that would leave the folder: skipped
    hostile.gameName = L"..";
    hostile.packageName = L"com.ex.last";
    hostile.resolution.clear();
    m.gamePackages = {game, hostile};

    m.onInstallFinished(true);
    EXPECT_EQ(3, page());
    EXPECT_EQ(L"正在下载 Tolmara", text(L"apkinstallprogresslabel"));
    auto calls = [&] { return testing_support::readFile(folder + L"fake_calls.log"); };
    ASSERT_TRUE(pumpUntil([&] { return calls().find("reduvora") != std::string::npos; }, 60000)) << calls();
    const std::string log = calls();
    const std::string apk = utility::text::toUtf8(folder + L"\\Tolmara.apk");
    EXPECT_NE(std::string::npos, log.find("modify --index 0 --resolution 1280x720")) << log;
    EXPECT_NE(std::string::npos, log.find("installapk --index 0 --filename \"" + apk + "\" --wait --hide")) << log;
    EXPECT_EQ(std::string::npos, log.find("..")) << log;
    EXPECT_LT(log.find("modify"), log.find("installapk"));
    EXPECT_NE(std::string::npos, log.find("package=com.ex.last")) << log;  // the last entry's package
    std::uint64_t size = 0;
    EXPECT_TRUE(utility::ufile::getFileSize(folder + L"Tolmara.apk", size));
    EXPECT_EQ(2097152u, size);
    EXPECT_FALSE(::IsWindowVisible(hwnd_));
}

// With the collection service (the stand-in) behind the reporter.
class MainFrameReportTest : public MainFrameTest {
protected:
    static void SetUpTestSuite() {
        MainFrameTest::SetUpTestSuite();
        // The model's start-up points the reporter at the stand-in; its
        // configuration thread is let finish so nothing changes underneath.
        QmDownloaderModel& m = QmDownloaderModel::instance();
        m.init(nullptr);
        m.startConfiguration();
        m.startReporter();
        pumpUntil([&] { return !m.configThread.isRunning(); }, 30000);
        // The earlier tests' windows queued a cancellation of their own (a
        // failure page closed): it goes out now, not into a test's count.
        ZvReporter::instance().flush();
        pumpUntil([] { return !ui_test::cancelReasons().empty(); }, 5000);
    }
    static void TearDownTestSuite() { ZvReporter::instance().shutdown(); }
    // The queue goes out now rather than in five minutes.
    std::vector<std::string> reasonsAfterFlush(size_t expected) {
        ZvReporter::instance().flush();
        pumpUntil([&] { return ui_test::cancelReasons().size() >= expected; }, expected ? 15000 : 1000);
        return ui_test::cancelReasons();
    }
};

// Alt+F4, the taskbar's Close (SC_CLOSE) and another program's WM_CLOSE (as
// taskkill sends it) take the close button's road: the exit box before and
// during the download, the notice while installing, nothing reported unless
// the user confirms; after the end the window closes quietly and reports
// "installed".
TEST_F(MainFrameReportTest, ClosingFromOutsideAsksAsTheCloseButtonDoes) {
    ASSERT_TRUE(si::reset());
    struct Way {
        const char* name;
        std::function<void()> close;
    } ways[] = {
        {"Alt+F4", [this] { testing_support::keyChord(VK_MENU, VK_F4, hwnd_); }},
        {"taskbar", [this] { ::PostMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        // Whatever its wParam: only the window's own close goes through.
        {"WM_CLOSE", [this] { ::PostMessageW(hwnd_, WM_CLOSE, 0, 0); }},
        {"WM_CLOSE 1", [this] { ::PostMessageW(hwnd_, WM_CLOSE, 1, 0); }},
        {"WM_CLOSE -1", [this] { ::PostMessageW(hwnd_, WM_CLOSE, static_cast<WPARAM>(-1), 0); }},
    };
    for (const Way& way : ways) {
        for (InstallState state : {InstallState::Idle, InstallState::Downloading, InstallState::Installing}) {
            SCOPED_TRACE(way.name);
            SCOPED_TRACE(static_cast<int>(state));
            model().installState = state;
            ::SetForegroundWindow(hwnd_);
            pumpFor(50);
            way.close();
            pumpFor(200);
            ASSERT_TRUE(::IsWindow(hwnd_));
            EXPECT_FALSE(::IsWindowEnabled(hwnd_));
            if (state == InstallState::Installing) {
                EXPECT_EQ(L"正在安装，请不要关闭", boxText());
                EXPECT_EQ(nullptr, DownloaderBox::current());
                HWND box = visibleWindowOf(L"MessageBoxWindow");
                click(box, controlOf(box, L"closebtn"));
                EXPECT_TRUE(pumpUntil([] { return visibleWindowOf(L"MessageBoxWindow") == nullptr; }, 3000));
            } else {
                ASSERT_TRUE(pumpUntil([] { return DownloaderBox::current() != nullptr; }, 3000));
                HWND box = DownloaderBox::current()->GetHWND();
                click(box, controlOf(box, L"btnRight"));
                EXPECT_TRUE(pumpUntil([] { return DownloaderBox::current() == nullptr; }, 3000));
            }
            EXPECT_TRUE(::IsWindowEnabled(hwnd_));
            EXPECT_TRUE(::IsWindowVisible(hwnd_));
        }
    }
    EXPECT_TRUE(reasonsAfterFlush(0).empty());

    // After the end: closed at once, "installed" reported.
    model().installState = InstallState::Finished;
    model().onInstallFinished(true);
    ASSERT_EQ(4, page());
    ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(pumpUntil([this] { return !::IsWindow(hwnd_); }, 3000));
    EXPECT_EQ(nullptr, DownloaderBox::current());
    EXPECT_EQ(std::vector<std::string>{"installed"}, reasonsAfterFlush(1));
}

// The close button after the finished page: the same quiet close and report.
TEST_F(MainFrameReportTest, TheCloseButtonAfterTheFinishedPageReportsInstalled) {
    ASSERT_TRUE(si::reset());
    model().onInstallFinished(true);
    ASSERT_EQ(4, page());
    click(L"closebtn");
    EXPECT_TRUE(pumpUntil([this] { return !::IsWindow(hwnd_); }, 3000));
    EXPECT_EQ(std::vector<std::string>{"installed"}, reasonsAfterFlush(1));
}

// 656 x 428 at 96 DPI (the 640 x 400 picture in its own dark frame), which
// at 200 % is wider than a 1280-pixel screen: there it is scaled only as far
// as it fits, and both edges of its frame are on the screen.
TEST(XpLayoutTest, TheWholeWindowIsOnTheScreenAtAnyScaling) {
    ui_test::loadInstallerSkin();
    const int dpi = ui_test::screenDpi();
    // As the older systems open it: with a thick frame and a system menu.
    auto* window = new ui_test::LayoutWindow(L"ZvTestXpLayout", L"mainframe_xp.xml");
    ASSERT_TRUE(
        window->Create(nullptr, L"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME, 0));
    HWND hwnd = window->GetHWND();
    window->CenterWindow();
    window->ShowWindow(true, true);
    pumpFor(300);
    RECT frame{}, client{};
    ::GetWindowRect(hwnd, &frame);
    ::GetClientRect(hwnd, &client);
    EXPECT_EQ(frame.right - frame.left, client.right);  // no system frame around the skin's own
    EXPECT_EQ(frame.bottom - frame.top, client.bottom);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    if (dpi == SkinUI::kBaseDpi) {
        EXPECT_EQ(656, client.right);
        EXPECT_EQ(428, client.bottom);
    } else {
        // As large as the screen allows, in the skin's proportions.
        EXPECT_GT(client.right, work.right - work.left - 8);
        EXPECT_NEAR(client.right * 428 / 656, client.bottom, 1);
    }
    EXPECT_GE(frame.left, work.left);
    EXPECT_GE(frame.top, work.top);
    EXPECT_LE(frame.right, work.right);
    EXPECT_LE(frame.bottom, work.bottom);
    const LONG middle = (frame.top + frame.bottom) / 2;
    for (LONG x : {frame.left, frame.right - 1}) {
        std::vector<DWORD> edge = testing_support::captureScreen(RECT{x, middle, x + 1, middle + 1});
        ASSERT_EQ(1u, edge.size());
        EXPECT_EQ(0x121829u, edge[0] & 0xFFFFFF) << std::hex << edge[0] << " at " << std::dec << x;
    }
    if (dpi == SkinUI::kBaseDpi) {
        // Moved to a screen at 200 %: the system suggests twice the size,
        // wider than the screen; the window takes what fits, inside it.
        RECT suggested{frame.left, frame.top, frame.left + 2 * (frame.right - frame.left),
                       frame.top + 2 * (frame.bottom - frame.top)};
        ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
        pumpFor(100);
        ::GetWindowRect(hwnd, &frame);
        EXPECT_GT(frame.right - frame.left, work.right - work.left - 8);
        EXPECT_NEAR((frame.right - frame.left) * 428 / 656, frame.bottom - frame.top, 1);
        EXPECT_GE(frame.left, work.left);
        EXPECT_GE(frame.top, work.top);
        EXPECT_LE(frame.right, work.right);
        EXPECT_LE(frame.bottom, work.bottom);
    }
    ::DestroyWindow(hwnd);
    pumpFor(30);
    if (dpi == SkinUI::kBaseDpi) {
        testing_support::ScreenDpi screen(192);
        ::SetEnvironmentVariableW(L"ZV_SCREEN_DPI", L"192");
        const DWORD code = testing_support::runSelf(L"XpLayoutTest.*", 60000);
        ::SetEnvironmentVariableW(L"ZV_SCREEN_DPI", nullptr);
        EXPECT_EQ(0u, code);
    }
}

}  // namespace
