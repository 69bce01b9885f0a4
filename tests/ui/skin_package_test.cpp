// The installer's skin as its windows load it: every layout builds with the
// real builder from the real package, holds the controls the code looks up,
// and every file a layout or the code names is in the package.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/installer_skin.h"
#include "toolkit/window/SkinLayout.h"
#include "toolkit/controls/Container.h"
#include "toolkit/draw/Language.h"
#include "toolkit/draw/SkinStore.h"
#include "toolkit/window/UIManager.h"
#include "ui/MessageBox.h"
#include "utility/text.h"

using namespace SkinUI;

namespace {

// The fixture loads the installer's skin once for the whole suite. Every test then reads the same
// GetSkinStore() package.
class SkinPackageTest : public ::testing::Test {
protected:
    // This runs before the suite's first test. Without it the package is empty and every lookup
    // below fails.
    static void SetUpTestSuite() { ui_test::loadInstallerSkin(); }
};

// Returns a package entry's bytes as a string, or an empty string when no entry has that name.
// Callers therefore treat empty as absent.
std::string packaged(const std::wstring& name) {
    auto it = GetSkinStore().package.find(name);
    if (it == GetSkinStore().package.end()) return {};
    return std::string(reinterpret_cast<const char*>(it->second.data()), it->second.size());
}

// The names the code addresses, per layout.
const std::vector<const wchar_t*> kMainNames = {
    L"rootContainer", L"bgImageControl", L"logoControl9", L"logoControl", L"titlebar", L"titlename",
    L"addQQGroupBtn", L"minbtn", L"closebtn", L"maintab", L"userdefinitionsui", L"installpathui",
    L"pathedit", L"browsebtn", L"errorpathnoticeui", L"pathErrorLabel", L"cacheDataLayout",
    L"cacheDataOpt", L"protocoleLayout", L"acceptprotocolopt", L"protocollinkbtn",
    L"userdefinitionBtn", L"backBtn", L"installnowbtn", L"protocoledit", L"confirmprotocolbtn",
    L"loadingprogresslabel", L"installprogressbar", L"progress_install_label", L"progress_finish_label",
    L"downloadProgressLabel", L"homepageBtn", L"tipInstallLabel", L"apkinstallprogresslabel",
    L"apkfilenamelabel", L"apkinstallprogressbar", L"tastenowbtn", L"connectUsBtn",
    L"downloadByBrowserBtn", L"restartPCBtn"};
// Names the XP layout must contain. It is mostly a subset of kMainNames but adds one name
// kMainNames lacks.
const std::vector<const wchar_t*> kXpNames = {
    L"pathedit", L"browsebtn", L"errorpathnoticeui", L"acceptprotocolopt", L"protocollinkbtn",
    L"userdefinitionBtn", L"backBtn", L"installnowbtn", L"userdefinitionsui", L"protocoleLayout",
    L"protocoledit", L"confirmprotocolbtn", L"loadingprogresslabel", L"installprogressbar",
    L"downloadProgressLabel", L"homepageBtn", L"apkinstallprogresslabel", L"apkfilenamelabel",
    L"apkinstallprogressbar", L"tastenowbtn", L"logoControl", L"titlename", L"minbtn", L"closebtn",
    L"addQQGroupBtn", L"joinfacebookBtn"};
// The downloader box's names: the shared box names plus the second bar and its three buttons.
const std::vector<const wchar_t*> kExitBoxNames = {L"rootLayout", L"titlelabel", L"closebtn", L"descriptlabel",
                                                   L"bottombar", L"btnLeft", L"btnRight", L"bottombar2",
                                                   L"btnSure"};
const std::vector<const wchar_t*> kBoxNames = {L"rootLayout", L"titlelabel", L"closebtn", L"descriptlabel",
                                               L"bottombar"};

// Each layout is built with the real builder and must contain every listed name and none of its
// absent names. Two container counts are then checked.
TEST_F(SkinPackageTest, EveryLayoutBuildsWithTheControlsTheCodeAddresses) {
    // A copy, so appending msgiconimage leaves kBoxNames unchanged for the no-icon entry.
    std::vector<const wchar_t*> iconBox = kBoxNames;
    iconBox.push_back(L"msgiconimage");
    // names is held by reference, which works because the vectors it refers to outlive the loop.
    // absent lists controls the layout must not have, such as the four the XP layout leaves out.
    const struct {
        const wchar_t* file;
        const std::vector<const wchar_t*>& names;
        std::vector<const wchar_t*> absent;
    } layouts[] = {
        {L"mainframe.xml", kMainNames, {}},
        {L"mainframe_xp.xml", kXpNames, {L"bgImageControl", L"logoControl9", L"cacheDataOpt", L"tipInstallLabel"}},
        {L"downloaderbox.xml", kExitBoxNames, {}},
        {L"common/xml_messagebox.xml", iconBox, {}},
        {L"common/xml_messagebox_noicon.xml", kBoxNames, {L"msgiconimage"}},
    };
    for (const auto& layout : layouts) {
        // Each layout is built with its own manager.
        CUIManager manager;
        std::wstring location, message;
        // On failure the builder fills location and message, and the assertion prints them.
        // unique_ptr frees each tree at the end of its iteration.
        std::unique_ptr<CControlUI> root(BuildSkinLayout(layout.file, nullptr, &manager, location, message));
        // ASSERT ends the whole test at the first layout that fails to build, and later layouts
        // are not checked.
        ASSERT_NE(nullptr, root) << layout.file << ": " << location << " " << message;
        for (const wchar_t* name : layout.names) {
            // EXPECT reports every missing name, not only the first.
            EXPECT_NE(nullptr, root->FindControl(name)) << layout.file << " lacks " << name;
        }
        for (const wchar_t* name : layout.absent) {
            EXPECT_EQ(nullptr, root->FindControl(name)) << layout.file << " has " << name;
        }
    }
    // The eight pages, and the message boxes' two spacers around the buttons.
    CUIManager manager;
    std::wstring location, message;
    std::unique_ptr<CControlUI> main(BuildSkinLayout(L"mainframe.xml", nullptr, &manager, location, message));
    ASSERT_NE(nullptr, main);
    // maintab must hold exactly 8 children.
    EXPECT_EQ(8, static_cast<CContainerUI*>(main->FindControl(L"maintab"))->GetCount());
    std::unique_ptr<CControlUI> box(
        BuildSkinLayout(L"common/xml_messagebox.xml", nullptr, &manager, location, message));
    EXPECT_EQ(2, static_cast<CContainerUI*>(box->FindControl(L"bottombar"))->GetCount());
}

// Collects every file name the installer needs: fixed files, 16 language files, two message icons,
// four button images, the layouts themselves and each image they name. Each must then be in the
// package.
TEST_F(SkinPackageTest, EveryFileTheLayoutsAndTheCodeNameIsPackaged) {
    // A set, so an image named in several layouts is checked once.
    std::set<std::wstring> wanted = {L"multi_language.tsv", L"scrollbar.xml"};
    for (const wchar_t* code : {L"cn", L"tw", L"en", L"kr", L"vn", L"th", L"ru", L"pt", L"id", L"jp", L"es",
                                L"fr", L"ar", L"fa", L"tr", L"de"}) {
        // For example L"cn" gives "language/downloader_cn.xml".
        wanted.insert(std::wstring(L"language/downloader_") + code + L".xml");
    }
    // Whatever msg::iconPath returns for kinds 0 and 3 must be packaged.
    for (int kind : {0, 3}) wanted.insert(msg::iconPath(kind));
    for (const wchar_t* image : {L"common/btn_bg.png", L"common/btn_bg_default.png", L"remote/btn_32.png",
                                 L"remote/btn_cancel.png"}) {
        wanted.insert(image);  // the box buttons' looks
    }
    // Image names in the layouts: "file='...'" in image strings, or a
    // plain attribute value that names an image.
    const std::wregex fileInString(LR"(file='([^']+)')");
    // Matches a double-quoted value with no quote or '=' inside that ends in one of four image
    // extensions, as in bkimage="common/x.png". A value like "file='a.png' corner='2,2,2,2'" has
    // quotes and '=', so only fileInString catches it.
    const std::wregex plainImage(LR"rx(="([^"'=]+\.(?:png|jpg|bmp|gif))")rx");
    for (const wchar_t* layout : {L"mainframe.xml", L"mainframe_xp.xml", L"downloaderbox.xml",
                                  L"common/xml_messagebox.xml", L"common/xml_messagebox_noicon.xml",
                                  L"scrollbar.xml"}) {
        // The layout itself is wanted too. scrollbar.xml is already in the set, which does no
        // harm.
        wanted.insert(layout);
        // A missing layout gives empty text here.
        std::wstring text = utility::text::fromUtf8(packaged(layout));
        // Without this, a missing layout would silently add no image names.
        ASSERT_FALSE(text.empty()) << layout;
        for (const std::wregex& pattern : {fileInString, plainImage}) {
            for (std::wsregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
                // Group 1 is the file name without its quotes.
                std::wstring name = (*it)[1];
                // Package keys use '/', so a layout's backslash path is converted before lookup.
                for (wchar_t& c : name) {
                    if (c == L'\\') c = L'/';
                }
                wanted.insert(name);
            }
        }
    }
    // The fixed entries give at most 29 distinct names, so passing needs at least 22 found by the
    // patterns. This catches patterns that match nothing.
    EXPECT_GT(wanted.size(), 50u);
    for (const std::wstring& name : wanted) {
        // packaged returns empty for a missing entry, so an empty entry also counts as missing.
        EXPECT_FALSE(packaged(name).empty()) << "missing from the skin package: " << name;
    }
}

// Images for high DPI: beside "x.png" the package holds "x@2x.png" and, for
// small glyphs, "x@1.5x.png", each exactly the scale of its 1x image so the
// layouts' 1x rectangles and nine-grid corners scale with it.
TEST_F(SkinPackageTest, DrawnImagesCarryTheirScaledVariants) {
    // Soft pictures that scale up well, and the enlarged mode's own images.
    const std::set<std::wstring> unscaled = {
        L"root_back.png", L"scrollbar_rail.png", L"common/shadow_bottom.png", L"common/placeholder.png",
        L"commonEnalarge/shadow_bottom.png", L"commonEnalarge/msg_noice48.png"};
    // These glyphs need a 1.5x variant besides the 2x one.
    const std::set<std::wstring> glyphs = {L"min.png", L"close.png", L"addqq_group.png", L"check_box.png",
                                           L"error_icon_small.png", L"common/close.png"};
    // at() throws std::out_of_range when the name is absent. A scaled image without its 1x base
    // therefore ends the test with an exception.
    const auto decode = [](const std::wstring& name) {
        const std::vector<BYTE>& bytes = GetSkinStore().package.at(name);
        return DecodeSkinImage(bytes.data(), bytes.size(), 0);
    };
    // Every png in the package is either a 1x image, checked for its variants, or a variant,
    // checked against its 1x image.
    for (const auto& entry : GetSkinStore().package) {
        const std::wstring& name = entry.first;
        const std::size_t dot = name.rfind(L'.');
        if (name.compare(dot, std::wstring::npos, L".png") != 0) continue;
        // An '@' marks a scaled variant.
        const std::size_t at = name.find(L'@');
        if (at == std::wstring::npos) {
            if (unscaled.count(name)) continue;
            EXPECT_EQ(1u, GetSkinStore().package.count(name.substr(0, dot) + L"@2x.png")) << name;
            if (glyphs.count(name)) {
                EXPECT_EQ(1u, GetSkinStore().package.count(name.substr(0, dot) + L"@1.5x.png")) << name;
            }
            continue;
        }
        const std::wstring base = name.substr(0, at) + L".png";
        const double scale = std::stod(name.substr(at + 1, dot - at - 2));
        ImagePtr one = decode(base);
        ImagePtr scaled = decode(name);
        ASSERT_TRUE(one && scaled) << name;
        // Rounds to the nearest pixel. A 1x width of 15 at 1.5 gives 22.5 + 0.5, truncated to 23.
        EXPECT_EQ(static_cast<int>(one->width * scale + 0.5), scaled->width) << name;
        EXPECT_EQ(static_cast<int>(one->height * scale + 0.5), scaled->height) << name;
        // Both images must agree on their alpha flag.
        EXPECT_EQ(one->alpha, scaled->alpha) << name;
    }
}

// Collects every "@id" value in three layouts and requires each to have a text, except for exactly
// two ids.
TEST_F(SkinPackageTest, TextsTheLayoutsNameResolveInChinese) {
    // Every "@id" of the layouts has a text, except the title the boxes
    // always set; the button that would show a raw id is set by the window.
    const std::wregex id(LR"rx(="@([A-Za-z_0-9]+)")rx");
    std::set<std::wstring> unresolved;
    // Only these three layouts are scanned. The XP and no-icon layouts are not.
    for (const wchar_t* layout : {L"mainframe.xml", L"downloaderbox.xml", L"common/xml_messagebox.xml"}) {
        std::wstring text = utility::text::fromUtf8(packaged(layout));
        for (std::wsregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it) {
            // An id counts as unresolved when GetLanguageText gives nothing for it.
            if (!GetLanguageText((*it)[1])) unresolved.insert((*it)[1]);
        }
    }
    // Both a new unresolved id and a newly resolved one make this fail.
    EXPECT_EQ((std::set<std::wstring>{L"install_onekey_install", L"prompt"}), unresolved);
    // ResolveText takes the id with its leading '@'.
    EXPECT_EQ(L"Tolmara", ResolveText(L"@Title_wndTitle"));
    EXPECT_EQ(L"立即体验", ResolveText(L"@Button_start_player"));
}

}  // namespace
