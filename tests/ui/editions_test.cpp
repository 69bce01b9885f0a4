// Every edition language as its users meet it: the install page, the folder
// row of the custom mode and each box, in real windows under Xvfb. Every
// text shown must fit the control that shows it (measured with that
// control's font against its text area) and have a glyph for each character.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/BuildVariant.h"
#include "app/QmDownloaderModel.h"
#include "config/build_constants.h"
#include "config/edition_languages.h"
#include "support/screen_input.h"
#include "support/test_support.h"
#include "tests/ui/installer_skin.h"
#include "toolkit/controls/Container.h"
#include "toolkit/controls/Edit.h"
#include "toolkit/controls/Label.h"
#include "toolkit/draw/Language.h"
#include "toolkit/controls/ControlDrawing.h"
#include "toolkit/controls/Progress.h"
#include "toolkit/draw/DpiScale.h"
#include "toolkit/draw/SkinStore.h"
#include "ui/DownloaderBox.h"
#include "ui/MessageBox.h"
#include "ui/QmDownloaderMainFrame.h"
#include "ui/install_path.h"
#include "utility/text.h"
#include "utility/unique_any.h"

using testing_support::pumpFor;
using testing_support::pumpUntil;
using ui_test::visibleWindowOf;
using ui_test::screenDpi;

namespace {

QmDownloaderModel& model() { return QmDownloaderModel::instance(); }

// What the installer of edition `code` sets up before its first window.
void switchEdition(const wchar_t* code) {
    BuildVariant::instance().language = code;
    SkinUI::SetCurrentLanguage(BuildVariant::instance().tableLanguage(), config::kToolkitLanguage);
    SkinUI::GetSkinStore().fontFace = BuildVariant::instance().fontFace();
    SkinUI::ClearLanguageTexts();
    SkinUI::LoadLanguageTable(config::kLanguageTable);
}

SkinUI::WindowImplBase* windowOf(HWND hwnd) {
    return dynamic_cast<SkinUI::WindowImplBase*>(SkinUI::CWindowWnd::FromHandle(hwnd));
}

RECT intersect(const RECT& a, const RECT& b) {
    RECT out{};
    if (!::IntersectRect(&out, &a, &b)) out = RECT{a.left, a.top, a.left, a.top};
    return out;
}

// `ch` alone as the controls draw text (the system's fallbacks included)
// in `font`, black on white.
std::vector<DWORD> drawn(HDC dc, HFONT font, wchar_t ch) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 48, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    utility::UniqueHBitmap bitmap(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return {};
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap.get());
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    RECT rc{0, 0, 48, 48};
    ::FillRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, &ch, 1, &rc, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
    ::GdiFlush();
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + 48 * 48);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    return pixels;
}

// Characters of `text` drawn in `font` as the box of a character without a
// glyph (that of U+FFFF, which no font has).
std::wstring missingGlyphs(HDC dc, HFONT font, const std::wstring& text) {
    const std::vector<DWORD> box = drawn(dc, font, 0xFFFF);
    std::wstring missing;
    for (wchar_t ch : text) {
        if (iswspace(ch) || (ch >= 0x200B && ch <= 0x200F) || missing.find(ch) != std::wstring::npos) continue;
        if (drawn(dc, font, ch) == box) missing += ch;
    }
    return missing;
}

// One line per visible text of the window that does not fit its control or
// lacks glyphs: control, text, measured size against the room it has.
void collectProblems(SkinUI::CUIManager& manager, HDC dc, SkinUI::CControlUI* control, const std::wstring& where,
                     std::vector<std::wstring>& problems) {
    if (!control || !control->IsVisible()) return;
    if (auto* container = dynamic_cast<SkinUI::CContainerUI*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            collectProblems(manager, dc, container->GetItemAt(i), where, problems);
        }
        return;
    }
    auto* label = dynamic_cast<SkinUI::CLabelUI*>(control);
    // An edit scrolls its text; a bar's text is not drawn.
    if (!label || dynamic_cast<SkinUI::CEditUI*>(control) || dynamic_cast<SkinUI::CProgressUI*>(control)) return;
    const std::wstring text = SkinUI::ResolveText(label->GetText());
    if (text.empty()) return;

    // The room: the text area, cut by every enclosing control.
    RECT room = SkinUI::DeflateRect(label->GetPos(), label->GetTextPadding());
    for (SkinUI::CControlUI* parent = label->GetParent(); parent; parent = parent->GetParent()) {
        room = intersect(room, parent->GetPos());
    }
    const LONG roomWidth = room.right - room.left, roomHeight = room.bottom - room.top;
    const UINT lines = label->GetTextStyle() & (DT_SINGLELINE | DT_WORDBREAK);
    RECT measured{0, 0, (lines & DT_WORDBREAK) ? roomWidth : 9999, 9999};
    if (label->IsShowHtml()) {
        int links = 0;
        SkinUI::DrawHtmlText(dc, &manager, measured, text, 0, nullptr, nullptr, links, label->GetFont(),
                             DT_CALCRECT | lines);
    } else {
        SkinUI::DrawPlainText(dc, &manager, measured, text, 0, label->GetFont(), DT_CALCRECT | lines);
    }
    const LONG width = measured.right - measured.left, height = measured.bottom - measured.top;
    std::wstring problem;
    if (width > roomWidth || height > roomHeight) {
        problem = L" needs " + std::to_wstring(width) + L"x" + std::to_wstring(height) + L", has " +
                  std::to_wstring(roomWidth) + L"x" + std::to_wstring(roomHeight);
    }
    if (!label->IsShowHtml()) {
        std::wstring missing = missingGlyphs(dc, manager.GetFont(label->GetFont()), text);
        if (!missing.empty()) problem += L" no glyph for \"" + missing + L"\"";
    }
    if (!problem.empty()) problems.push_back(where + L" " + label->GetName() + L" \"" + text + L"\"" + problem);
}

std::vector<std::wstring> problemsOf(HWND hwnd, const std::wstring& where) {
    std::vector<std::wstring> problems;
    SkinUI::WindowImplBase* window = windowOf(hwnd);
    if (!window) return {where + L": no window"};
    SkinUI::CUIManager& manager = window->GetManager();
    manager.LayoutIfNeeded();
    utility::UniqueMemDC dc(::CreateCompatibleDC(nullptr));
    collectProblems(manager, dc.get(), manager.GetRoot(), where, problems);
    return problems;
}

void closeBoxes() {
    for (const wchar_t* cls : {L"MessageBoxWindow", L"DownloaderBox"}) {
        while (HWND box = ::FindWindowW(cls, nullptr)) ::DestroyWindow(box);
    }
    pumpFor(30);
}

void loadBundle() {
    DWORD size = 0;
    auto bytes = SkinUI::LoadResourceFile(BuildVariant::instance().languageFileName().c_str(), size);
    ASSERT_TRUE(bytes);
    model().loadLanguage(utility::text::fromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.get()), size)));
}

class EditionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui_test::loadInstallerSkin(); }
    static void TearDownTestSuite() {
        closeBoxes();
        switchEdition(L"cn");  // the other tests of this program read the Chinese texts
        loadBundle();
    }
    testing_support::TempDir dir_;
};

TEST_F(EditionsTest, EveryTextFitsItsControlInEveryEdition) {
    for (const edition::LanguageColumn& edition : edition::kLanguageColumns) {
        SCOPED_TRACE(edition.code);
        switchEdition(edition.code);
        QmDownloaderModel& m = model();
        m.setInstallPath(dir_.path() + L"\\Game\\");
        m.recommendedPath = m.getInstallPath();
        m.installedPath.clear();
        m.installState = InstallState::Idle;
        auto* frame = new QmDownloaderMainFrame();  // deletes itself with its window
        ASSERT_TRUE(frame->Open());
        HWND main = frame->GetHWND();
        // At the screen's DPI, which the run at 200 % asks this copy for.
        RECT client{};
        ::GetClientRect(main, &client);
        EXPECT_EQ(SkinUI::ScaleBy(640, screenDpi()), client.right);
        frame->ShowWindow(true, true);
        ::SetForegroundWindow(main);
        pumpFor(100);
        std::vector<std::wstring> problems = problemsOf(main, L"page 0");
        // The licence names the edition's website.
        const std::wstring licence = frame->GetManager().FindControl(L"protocoledit")->GetText();
        EXPECT_NE(std::wstring::npos, licence.find(L"官网" + BuildVariant::instance().homepageUrl() + L"，"));

        // The custom mode with its folder row, an invalid folder noted under it.
        SkinUI::CUIManager& manager = frame->GetManager();
        testing_support::mouseClickAt(
            testing_support::screenCentre(main, manager.FindControl(L"userdefinitionBtn")->GetPos()), main);
        pumpFor(100);
        frame->setInstallFolder(L"Q:\\nowhere");
        EXPECT_TRUE(manager.FindControl(L"userdefinitionsui")->IsVisible());
        EXPECT_TRUE(manager.FindControl(L"errorpathnoticeui")->IsVisible());
        for (const std::wstring& p : problemsOf(main, L"custom")) problems.push_back(p);

        // Each box the main window can show, opened the way it opens it.
        const std::wstring error = SkinUI::ResolveText(L"@MsgBox_error");
        struct Box {
            const wchar_t* name;
            const wchar_t* windowClass;
            std::function<void()> open;
        };
        const Box boxes[] = {
            {L"path box", L"MessageBoxWindow",
             [&] {
                 testing_support::mouseClickAt(
                     testing_support::screenCentre(main, manager.FindControl(L"installnowbtn")->GetPos()), main);
             }},
            {L"disk box", L"MessageBoxWindow",
             [&] {
                 msg::showMessageBox1(main, msg::makeOkButton({}), error,
                                      SkinUI::ResolveText(L"@MsgBox_disk_notEnough"));
             }},
            {L"licence box", L"MessageBoxWindow",
             [&] {
                 msg::showMessageBox1(main, msg::makeOkButton({}), error,
                                      SkinUI::ResolveText(L"@MsgBox_accept_protocol"));
             }},
            {L"SSD advice", L"MessageBoxWindow",
             [&] {
                 msg::showMessageBox2Ex(main, msg::makeButton(L"好的", {}, msg::kSecondary),
                                        msg::makeButton(L"不，谢谢", {}, msg::kPrimary), {}, L"", L"安装建议",
                                        ui::ssdAdviceText(L'E', L'D'));
             }},
            {L"space advice", L"MessageBoxWindow",
             [&] {
                 msg::showMessageBox2Ex(main, msg::makeButton(L"好的", {}, msg::kSecondary),
                                        msg::makeButton(L"不，谢谢", {}, msg::kPrimary), {}, L"", L"安装建议",
                                        ui::freeSpaceAdviceText(L'D'));
             }},
            {L"exit box", L"DownloaderBox", [&] { DownloaderBox::showExitBox(main, InstallState::Downloading); }},
            {L"installing notice", L"MessageBoxWindow",
             [&] {
                 m.installState = InstallState::Installing;
                 testing_support::mouseClickAt(
                     testing_support::screenCentre(main, manager.FindControl(L"closebtn")->GetPos()), main);
             }},
        };
        for (const Box& box : boxes) {
            box.open();
            HWND shown = nullptr;
            pumpUntil([&] { return (shown = visibleWindowOf(box.windowClass)) != nullptr; }, 3000);
            if (!shown) {
                problems.push_back(std::wstring(box.name) + L": not shown");
                continue;
            }
            for (const std::wstring& p : problemsOf(shown, box.name)) problems.push_back(p);
            closeBoxes();
        }
        m.installState = InstallState::Idle;
        ::DestroyWindow(main);
        pumpFor(30);

        std::wstring all;
        for (const std::wstring& p : problems) all += p + L"\n";
        EXPECT_TRUE(problems.empty()) << utility::text::toUtf8(all);
    }
}

// The same at 200 %, in a copy of this program started once the screen's
// DPI is set (Wine reads it when a process starts): fonts do not grow in
// step with the boxes, hinting rounds each size its own way.
TEST_F(EditionsTest, EveryTextFitsItsControlInEveryEditionAtTwiceTheScaling) {
    if (screenDpi() != SkinUI::kBaseDpi) GTEST_SKIP() << "the copy runs the test above";
    testing_support::ScreenDpi screen(192);
    ::SetEnvironmentVariableW(L"ZV_SCREEN_DPI", L"192");
    const DWORD code = testing_support::runSelf(L"EditionsTest.EveryTextFitsItsControlInEveryEdition", 120000);
    ::SetEnvironmentVariableW(L"ZV_SCREEN_DPI", nullptr);
    EXPECT_EQ(0u, code);
}

}  // namespace
