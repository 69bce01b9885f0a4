// Opens the installer's own layouts from its skin package, for designers and
// for screenshots: "skin_viewer.exe <layout> [page] [language]" shows a
// layout in an edition language (default cn; with
// "mainframe.xml", the given page of "maintab", filled with sample texts
// and progress), "skin_viewer.exe box1|box2|exit" shows a message box or the
// exit box over the main window.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "app/BuildVariant.h"
#include "app/QmDownloaderModel.h"
#include "config/build_constants.h"
#include "toolkit/draw/Language.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/Progress.h"
#include "toolkit/draw/SkinStore.h"
#include "toolkit/window/WindowBase.h"
#include "ui/DownloaderBox.h"
#include "ui/MessageBox.h"
#include "ui/install_path.h"
#include "ui/language_text.h"
#include "ui/progress_text.h"
#include "utility/text.h"

namespace {

// Shows any installer layout as a top-level window, fills its controls with sample data, and ends
// the program when it is destroyed.
class LayoutWindow : public SkinUI::WindowImplBase {
public:
    // page_ is the index for "maintab". The value 10 has its own meaning, handled in InitWindow.
    LayoutWindow(std::wstring layout, int page) : layout_(std::move(layout)), page_(page) {}

protected:
    const wchar_t* WindowClassName() const override { return L"ZvSkinViewer"; }
    std::wstring SkinFolder() override { return L""; }
    std::wstring SkinFile() override { return layout_; }
    // Closing the layout window ends the message loop with 0, even while a box shown over it is
    // still open.
    void OnFinalMessage(HWND hwnd) override {
        WindowImplBase::OnFinalMessage(hwnd);
        ::PostQuitMessage(0);
    }
    // What the installer puts into its controls before a user sees them.
    void InitWindow() override {
        // The three helpers skip names the layout lacks, so the same samples work for every
        // layout.
        auto set = [&](const wchar_t* name, const std::wstring& text) {
            if (SkinUI::CControlUI* control = manager_.FindControl(name)) control->SetText(text);
        };
        auto bar = [&](const wchar_t* name, int value) {
            if (auto* progress = dynamic_cast<SkinUI::CProgressUI*>(manager_.FindControl(name))) {
                progress->SetValue(value);
            }
        };
        auto show = [&](const wchar_t* name, bool visible) {
            if (SkinUI::CControlUI* control = manager_.FindControl(name)) control->SetVisible(visible);
        };
        set(L"installnowbtn", L"@Button_install_fast");
        set(L"protocollinkbtn", L"<u>" + SkinUI::ResolveText(L"@protocol_accept_btn") + L"</u>");
        set(L"pathedit", L"D:\\tolmq\\Game\\");
        set(L"protocoledit", ui::licenceText());
        set(L"loadingprogresslabel", utility::text::fillIn(SkinUI::ResolveText(L"@downloading_files_percent"), {L"57"}));
        set(L"downloadProgressLabel", L"163.08M/286.10M");
        // Sample fill levels: 38 for the install bar, and 39 below for the APK bar.
        bar(L"installprogressbar", 38);
        set(L"apkinstallprogresslabel",
            ui::apkProgressText(SkinUI::ResolveText(L"@progress_downloading_label2"),
                                SkinUI::ResolveText(L"@progress_colon"), L"Tolmara", 1, 1, 112 * 1048576ull,
                                286 * 1048576ull));
        bar(L"apkinstallprogressbar", 39);
        // Page 10 is page 0 in its custom state: custom settings and the path notice are shown,
        // the custom-mode button is swapped for the back button, and the install button text
        // changes.
        if (page_ == 10) {  // page 0 in the custom mode, with the path notice
            page_ = 0;
            show(L"userdefinitionsui", true);
            show(L"errorpathnoticeui", true);
            show(L"userdefinitionBtn", false);
            show(L"backBtn", true);
            set(L"installnowbtn", L"@Button_install_now");
        }
        // Layouts without "maintab" skip the page selection.
        if (auto* tab = dynamic_cast<SkinUI::CTabLayoutUI*>(manager_.FindControl(L"maintab"))) {
            tab->SelectItem(page_);
        }
    }

private:
    std::wstring layout_;
    int page_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    ::OleInitialize(nullptr);
    int argc = 0;
    PWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // With no arguments the main frame opens on page 0.
    std::wstring what = argc > 1 ? argv[1] : L"mainframe.xml";
    // _wtoi gives 0 for a page that is not a number, so such an argument opens the first page.
    int page = argc > 2 ? _wtoi(argv[2]) : 0;
    // The language must be set before the calls below, which read the edition's language, font and
    // direction from BuildVariant.
    if (argc > 3) BuildVariant::instance().language = argv[3];
    ::LocalFree(argv);
    SkinUI::SetInstance(instance);
    SkinUI::SetCurrentLanguage(BuildVariant::instance().tableLanguage(), config::kToolkitLanguage);
    SkinUI::GetSkinStore().fontFace = BuildVariant::instance().fontFace();
    SkinUI::GetSkinStore().rightToLeft = BuildVariant::instance().rightToLeft();
    // The skin package is loaded after the language and font settings, and before any window is
    // built from it.
    SkinUI::LoadSkinPackage(config::kSkinResourceId, config::kLanguageTable);

    // The box modes ignore the page argument and show their box over page 0 of the main frame.
    bool box = what == L"box1" || what == L"box2" || what == L"exit";
    auto* window = new LayoutWindow(box ? L"mainframe.xml" : what, box ? 0 : page);
    // Exit code 2 means the window could not be created; the caption comes from the language
    // table.
    if (!window->Create(nullptr, SkinUI::ResolveText(L"@window_caption").c_str(), WS_POPUP | WS_MINIMIZEBOX, 0)) return 2;
    window->CenterWindow();
    window->ShowWindow(true, true);
    HWND owner = window->GetHWND();
    if (what == L"box1") {
        msg::showMessageBox1(owner, msg::makeOkButton({}), SkinUI::ResolveText(L"@MsgBox_error"),
                             SkinUI::ResolveText(L"@MsgBox_disk_notEnough"));
    } else if (what == L"box2") {
        msg::showMessageBox2Ex(owner, msg::makeButton(SkinUI::ResolveText(L"@ok"), {}, msg::kSecondary),
                               msg::makeButton(SkinUI::ResolveText(L"@no_thanks"), {}, msg::kPrimary), {}, L"",
                               SkinUI::ResolveText(L"@advice_title"),
                               ui::ssdAdviceText(SkinUI::ResolveText(L"@advice_ssd"), L'E', L'D'));
    } else if (what == L"exit") {
        DWORD size = 0;
        // The exit box reads its texts from the downloader model, so the edition's language file
        // is loaded into the model first. It is skipped when the resource is not found.
        auto bytes = SkinUI::LoadResourceFile(BuildVariant::instance().languageFileName().c_str(), size);
        if (bytes) {
            QmDownloaderModel::instance().loadLanguage(
                utility::text::fromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.get()), size)));
        }
        // Downloading is the state passed, so confirming in this box reports the cancel reason
        // "downloading".
        DownloaderBox::showExitBox(owner, InstallState::Downloading);
    }
    // Closing a box leaves the program running; the loop ends only when the layout window is
    // destroyed.
    int result = SkinUI::RunMessageLoop();
    ::OleUninitialize();
    return result;
}
