// Every edition language as its users meet it: the install page, the folder
// row of the custom mode, each box, the downloading page, both failure pages
// and the window's caption, in real windows under Xvfb. Every text shown
// must fit the control that shows it (measured with that control's font
// against its text area), have a glyph for each character and, like every
// name a screen reader announces, use no script foreign to the edition.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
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
#include "toolkit/controls/Accessible.h"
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
    SkinUI::GetSkinStore().rightToLeft = BuildVariant::instance().rightToLeft();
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

// The scripts an edition's texts may use besides Latin (brand names,
// addresses, units), digits, punctuation, arrows and other symbols.
struct Script {
    const wchar_t* name;
    std::vector<std::pair<wchar_t, wchar_t>> ranges;
    std::vector<std::wstring> editions;
};

const std::vector<Script>& scripts() {
    static const std::vector<Script> table = {
        {L"Cyrillic", {{0x0400, 0x04FF}}, {L"ru", L"uk"}},
        {L"Arabic", {{0x0600, 0x06FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}}, {L"ar", L"fa"}},
        {L"Thai", {{0x0E00, 0x0E7F}}, {L"th"}},
        {L"Hangul", {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xAC00, 0xD7AF}}, {L"kr"}},
        {L"Kana", {{0x3040, 0x30FF}}, {L"jp"}},
        {L"Han", {{0x3000, 0x303F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xFF00, 0xFFEF}}, {L"cn", L"tw", L"jp"}},
    };
    return table;
}

bool isCommon(wchar_t ch) {
    return ch < 0x0250 || (ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x1E00 && ch <= 0x1EFF) ||
           (ch >= 0x2000 && ch <= 0x2BFF);
}

// The characters of `text` from a script the edition does not write in
// (or from no script in the table), each once.
std::wstring foreignCharacters(const std::wstring& edition, const std::wstring& text) {
    std::wstring foreign;
    for (wchar_t ch : text) {
        if (isCommon(ch) || foreign.find(ch) != std::wstring::npos) continue;
        bool allowed = false;
        for (const Script& script : scripts()) {
            for (const auto& [first, last] : script.ranges) {
                if (ch >= first && ch <= last) {
                    allowed = std::find(script.editions.begin(), script.editions.end(), edition) != script.editions.end();
                }
            }
        }
        if (!allowed) foreign += ch;
    }
    return foreign;
}

std::wstring editionCode() { return BuildVariant::instance().language; }

// One line per visible text of the window that does not fit its control,
// lacks glyphs or is in a foreign script: control, text, measured size
// against the room it has.
void collectProblems(SkinUI::CUIManager& manager, HDC dc, SkinUI::CControlUI* control, const std::wstring& where,
                     std::vector<std::wstring>& problems) {
    if (!control || !control->IsVisible()) return;
    const std::wstring name = SkinUI::AccessibleNameOf(control);
    const std::wstring foreignName = foreignCharacters(editionCode(), name);
    if (!foreignName.empty()) {
        problems.push_back(where + L" " + control->GetName() + L" reads \"" + name + L"\" to a screen reader, foreign \"" +
                           foreignName + L"\"");
    }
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
    const std::wstring foreign = foreignCharacters(editionCode(), text);
    if (!foreign.empty()) problem += L" foreign \"" + foreign + L"\"";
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

// Pixels of the window's last layered frame whose colour exceeds their
// alpha: added to whatever lies behind the window, they show as a second,
// stair-stepped edge around its rounded corners, or as a fringe where a
// picture's soft edge meets a filled page.
int unblendablePixels(SkinUI::CUIManager& manager) {
    const DWORD* pixels = nullptr;
    SIZE size{};
    if (!manager.GetLayeredFrame(pixels, size)) return -1;
    int bad = 0;
    for (const DWORD* p = pixels; p != pixels + size.cx * size.cy; ++p) {
        const DWORD a = *p >> 24;
        if (((*p >> 16) & 0xFF) > a || ((*p >> 8) & 0xFF) > a || (*p & 0xFF) > a) ++bad;
    }
    return bad;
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
        // The licence, in the edition's language or English, names the edition's website.
        const std::wstring licence = frame->GetManager().FindControl(L"protocoledit")->GetText();
        const std::wstring website = BuildVariant::instance().homepageUrl();
        EXPECT_NE(std::wstring::npos,
                  licence.find(editionCode() == L"cn" ? L"官网" + website + L"，" : L"website " + website + L" "));
        EXPECT_EQ(L"", foreignCharacters(editionCode() == L"cn" ? L"cn" : L"en", licence));
        // What the taskbar and Alt+Tab show.
        wchar_t caption[128] = {};
        ::GetWindowTextW(main, caption, 128);
        EXPECT_EQ(SkinUI::ResolveText(L"@window_caption"), caption);
        if (std::wstring foreign = foreignCharacters(editionCode(), caption); !foreign.empty())
            problems.push_back(L"caption \"" + std::wstring(caption) + L"\" foreign \"" + foreign + L"\"");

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
                 m.recommendedPath = L"D:\\Game\\";
                 m.recommendedIsSSD = true;
                 frame->changePathClac(true, L"E:\\Game\\");
             }},
            {L"space advice", L"MessageBoxWindow",
             [&] {
                 m.recommendedIsSSD = false;
                 frame->changePathClac(true, L"R:\\elsewhere\\");
             }},
            {L"change of the installed folder", L"MessageBoxWindow",
             [&] {
                 m.installedPath = m.getInstallPath();
                 testing_support::mouseClickAt(
                     testing_support::screenCentre(main, manager.FindControl(L"browsebtn")->GetPos()), main);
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

        // The pages after the install button: the download at its longest
        // text and while it reconnects, then each failure page.
        frame->switchPage(kPageProgress, true);
        frame->showDownloadProgress(100, 300 * 1048576ull, 300 * 1048576ull);
        for (const std::wstring& p : problemsOf(main, L"downloading")) problems.push_back(p);
        m.installState = InstallState::Downloading;
        frame->showReconnecting();
        for (const std::wstring& p : problemsOf(main, L"reconnecting")) problems.push_back(p);
        m.installState = InstallState::Idle;
        for (MainPage page : {kPageDownloadFailed, kPageInstallFailed}) {
            const std::wstring name = page == kPageDownloadFailed ? L"download failed" : L"install failed";
            frame->switchPage(page, false);
            for (const std::wstring& p : problemsOf(main, name)) problems.push_back(p);
            // Its corners as smooth as the window's outline.
            pumpFor(150);
            EXPECT_EQ(0, unblendablePixels(manager)) << utility::text::toUtf8(name);
        }
        ::DestroyWindow(main);
        pumpFor(30);

        std::wstring all;
        for (const std::wstring& p : problems) all += p + L"\n";
        EXPECT_TRUE(problems.empty()) << utility::text::toUtf8(all);
    }
}

// Black-on-white pixels of a `size` bitmap that `draw` paints into.
std::vector<DWORD> pixelsOf(SIZE size, const std::function<void(HDC)>& draw) {
    utility::UniqueMemDC dc(::CreateCompatibleDC(nullptr));
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    utility::UniqueHBitmap bitmap(::CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return {};
    HGDIOBJ old = ::SelectObject(dc.get(), bitmap.get());
    RECT all{0, 0, size.cx, size.cy};
    ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(dc.get(), TRANSPARENT);
    draw(dc.get());
    ::GdiFlush();
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + size.cx * size.cy);
    ::SelectObject(dc.get(), old);
    return pixels;
}

// The Arabic edition as a reader of Arabic expects it: the window mirrored
// (tick box and texts on the right, the buttons' order reversed, the bar
// filling from the right) and every text shaped and read right to left,
// drawn exactly as the system's own text stack draws the same string with
// right-to-left reading order.
TEST_F(EditionsTest, ArabicReadsRightToLeftInAMirroredWindow) {
    switchEdition(L"ar");
    loadBundle();
    QmDownloaderModel& m = model();
    m.setInstallPath(dir_.path() + L"\\Game\\");
    m.installState = InstallState::Idle;
    auto* frame = new QmDownloaderMainFrame();
    ASSERT_TRUE(frame->Open());
    HWND main = frame->GetHWND();
    frame->ShowWindow(true, true);
    pumpFor(100);
    SkinUI::CUIManager& manager = frame->GetManager();
    manager.LayoutIfNeeded();
    auto pos = [&](SkinUI::CUIManager& in, const wchar_t* name) { return in.FindControl(name)->GetPos(); };
    const LONG middle = pos(manager, L"maintab").right / 2;
    EXPECT_GT(pos(manager, L"acceptprotocolopt").left, middle);  // the licence row starts at the right
    EXPECT_LT(pos(manager, L"userdefinitionBtn").right, middle);
    EXPECT_LT(pos(manager, L"closebtn").right, pos(manager, L"minbtn").left);
    EXPECT_GT(pos(manager, L"acceptprotocolopt").left, pos(manager, L"protocollinkbtn").right);

    frame->switchPage(kPageProgress, true);
    frame->showDownloadProgress(50, 150 * 1048576ull, 300 * 1048576ull);
    auto* bar = dynamic_cast<SkinUI::CProgressUI*>(manager.FindControl(L"installprogressbar"));
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(bar->GetPos().right, bar->GetFillRect().right);  // fills from the right
    EXPECT_GT(bar->GetFillRect().left, bar->GetPos().left);

    DownloaderBox::showExitBox(main, InstallState::Downloading);
    HWND shown = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (shown = visibleWindowOf(L"DownloaderBox")) != nullptr; }, 3000));
    SkinUI::CUIManager& box = windowOf(shown)->GetManager();
    box.LayoutIfNeeded();
    EXPECT_GT(pos(box, L"btnLeft").left, pos(box, L"btnRight").right);  // "نعم" first, at the right

    // Each text as its control draws it, against DrawTextW with
    // right-to-left reading order in the same font and rectangle.
    const struct {
        const wchar_t* name;
        UINT format;  // where a right-to-left reader expects the text
    } texts[] = {
        {L"btnRight", DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {L"btnLeft", DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {L"titlelabel", DT_SINGLELINE | DT_RIGHT | DT_VCENTER},
        {L"descriptlabel", DT_WORDBREAK | DT_CENTER},
    };
    for (const auto& [name, format] : texts) {
        auto* label = dynamic_cast<SkinUI::CLabelUI*>(box.FindControl(name));
        ASSERT_NE(nullptr, label);
        const std::wstring text = SkinUI::ResolveText(label->GetText());
        SCOPED_TRACE(utility::text::toUtf8(text));
        const RECT area = SkinUI::DeflateRect(label->GetPos(), label->GetTextPadding());
        const SIZE size{area.right - area.left, area.bottom - area.top};
        const RECT rc{0, 0, size.cx, size.cy};
        const std::vector<DWORD> byControl = pixelsOf(size, [&](HDC dc) {
            RECT r = rc;
            int links = 0;
            if (label->IsShowHtml()) {
                SkinUI::DrawHtmlText(dc, &box, r, text, 0xFF000000, nullptr, nullptr, links, label->GetFont(),
                                     label->GetTextStyle());
            } else {
                SkinUI::DrawPlainText(dc, &box, r, text, 0xFF000000, label->GetFont(),
                                      SkinUI::ReadingOrder(label->GetTextStyle(), SkinUI::RightToLeft()));
            }
        });
        const std::vector<DWORD> bySystem = pixelsOf(size, [&](HDC dc) {
            RECT r = rc;
            utility::SelectGuard font(dc, box.GetFont(label->GetFont()));
            if (!(format & DT_SINGLELINE)) {  // a paragraph: centred as a block
                RECT measured = r;
                ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
                            format | DT_CALCRECT | DT_NOPREFIX | DT_RTLREADING);
                ::OffsetRect(&r, 0, (r.bottom - measured.bottom) / 2);
            }
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX | DT_RTLREADING);
        });
        EXPECT_TRUE(byControl == bySystem);
    }
    // Joined, not letter by letter: "لا" is one ligature, not "ل" and "ا".
    HFONT font = box.GetFont(1);
    const SIZE size{64, 40};
    auto draw = [&](const std::wstring& text) {
        return pixelsOf(size, [&](HDC dc) {
            RECT r{0, 0, size.cx, size.cy};
            utility::SelectGuard selected(dc, font);
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                        DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_RTLREADING);
        });
    };
    EXPECT_NE(draw(L"\x0644\x0627"), draw(L"\x0644\x200C\x0627")) << "no lam-alef ligature in this font";
    closeBoxes();
    ::DestroyWindow(main);
    pumpFor(30);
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
