// The layout builder on small layouts: tags, resources, includes, covers,
// window attributes and failures, with the real reader and controls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Container.h"
#include "toolkit/controls/ScrollBar.h"
#include "toolkit/window/SkinBuilder.h"
#include "toolkit/draw/SkinStore.h"
#include "toolkit/window/UIManager.h"
#include "toolkit/window/WindowBase.h"
#include "utility/text.h"

using namespace SkinUI;
using testing_support::TempDir;

namespace {

// Offers its own control for "Custom" and records every tag it is asked for.
class Callback : public IDialogBuilderCallback {
public:
    // Every unknown tag is recorded first. Only "Custom" yields a control, named "custom" so shape
    // can show it; returning null makes the builder skip the element together with its content.
    CControlUI* CreateCustomControl(std::wstring_view tag) override {
        asked.emplace_back(tag);
        if (tag != L"Custom") return nullptr;
        auto* control = new CControlUI();
        control->SetName(L"custom");
        return control;
    }
    std::vector<std::wstring> asked;
};

// "Class:name" of every control under `root`, depth first.
std::wstring shape(CControlUI* root) {
    // ForEach visits root before its descendants, so every shape string starts with the root's
    // entry; the entries are separated by single spaces.
    std::wstring out;
    root->ForEach([&](CControlUI* c) {
        if (!out.empty()) out += L" ";
        out += std::wstring(c->GetClass()) + L":" + c->GetName();
    });
    return out;
}

class SkinBuilderTest : public ::testing::Test {
protected:
    // File names given to the builder resolve against the temporary directory. TearDown clears the
    // store's resourcePath again so that later tests do not look in a directory that no longer
    // exists.
    void SetUp() override { SetResourcePath(dir_.path()); }
    void TearDown() override { GetSkinStore().resourcePath.clear(); }

    void file(const std::wstring& name, const std::string& utf8) {
        ASSERT_TRUE(testing_support::writeFile(dir_.file(name), utf8));
    }
    // nullptr as the resource type makes the source text or a file name. The fixture's manager_ is
    // used unless a test passes its own, so the resources registered by a build can be read back
    // from that manager.
    std::unique_ptr<CControlUI> build(const std::wstring& source, CUIManager* manager = nullptr) {
        return std::unique_ptr<CControlUI>(
            CSkinBuilder().Build(source.c_str(), nullptr, &callback_, manager ? manager : &manager_));
    }

    TempDir dir_;
    Callback callback_;
    CUIManager manager_;
};

// Each case holds markup placed inside the root VerticalLayout, followed by the shape expected
// after the root's own entry.
TEST_F(SkinBuilderTest, TagsFollowTheTableAndItsCaseRules) {
    struct Case {
        const wchar_t* inner;
        const wchar_t* shape;
    } cases[] = {
        {L"<RAre name=\"a\"/><verticallayout name=\"b\"/><HBOX name=\"c\"/>",
         L"VerticalLayout:a VerticalLayout:b HorizontalLayout:c"},
        // Only the exact "GifAnim" is known; the rest is skipped with its content.
        {L"<gifanim name=\"g\"><Button name=\"lost\"/></gifanim><GifAnim name=\"h\"/>", L"GifAnim:h"},
        {L"<Label name=\"l\"/><text name=\"t\"/><OPTION name=\"o\"/><Progress name=\"p\"/><RichEdit name=\"r\"/>",
         L"Label:l Text:t Option:o Progress:p RichEdit:r"},
        // Unknown tags go to the callback; null skips them.
        {L"<Custom/><Nothing><Label name=\"inside\"/></Nothing>", L"Control:custom"},
        // Resource elements inside the tree are not controls.
        {L"<Image name=\"x.png\"/><Font id=\"3\" name=\"Arial\"/><Default name=\"Label\" value=\"\"/>"
         L"<MultiLanguage/><Control name=\"c\"/>",
         L"Control:c"},
        // A control that is no container refuses children.
        {L"<Label name=\"l\"><Button name=\"b\"/></Label>", L"Label:l"},
    };
    for (const Case& c : cases) {
        // Every fragment is wrapped as a Window holding a VerticalLayout named root, so a fragment
        // that yields no control still leaves the root to compare.
        auto root = build(std::wstring(L"<Window><VerticalLayout name=\"root\">") + c.inner +
                          L"</VerticalLayout></Window>");
        ASSERT_TRUE(root) << c.inner;
        EXPECT_EQ(std::wstring(L"VerticalLayout:root ") + c.shape, shape(root.get())) << c.inner;
    }
    // "RAre", "verticallayout" and "HBOX" resolve without the callback, while the lowercase
    // "gifanim" falls through to it. Elements inside skipped or refusing elements ("lost",
    // "inside", the Label's Button) and the resource elements never reach the callback.
    EXPECT_EQ((std::vector<std::wstring>{L"gifanim", L"Custom", L"Nothing"}), callback_.asked);
}

// Upper-case tag and attribute names (WINDOW, FONT, ID, BOLD) are read the same as lower-case
// ones.
TEST_F(SkinBuilderTest, ResourcesDefaultsAndAttributesAreApplied) {
    auto root = build(
        L"<WINDOW>"
        L"<FONT ID=\"2\" NAME=\"Arial\" SIZE=\"17\" BOLD=\"true\"/>"
        L"<Font id=\"0\" name=\"Tahoma\" size=\"13\" default=\"true\"/>"
        L"<Font name=\"NoId\" default=\"true\" size=\"40\"/>"
        L"<Default name=\"Button\" value=\"width=&quot;33&quot; height=&quot;20&quot; tooltip=&quot;d&quot;\"/>"
        L"<VerticalLayout><Button name=\"a\"/><Button name=\"b\" width=\"50\"/><Label name=\"c\"/></VerticalLayout>"
        L"</WINDOW>");
    ASSERT_TRUE(root);
    const FontInfo* bold = manager_.GetFontInfo(2);
    ASSERT_NE(nullptr, bold);
    EXPECT_EQ(L"Arial", bold->face);
    EXPECT_EQ(17, bold->size);
    EXPECT_TRUE(bold->bold);
    // The last default wins, with or without an id.
    const FontInfo* fallback = manager_.GetFontInfo(-1);
    ASSERT_NE(nullptr, fallback);
    EXPECT_EQ(40, fallback->size);
    ASSERT_NE(nullptr, manager_.GetFontInfo(0));
    EXPECT_EQ(L"Tahoma", manager_.GetFontInfo(0)->face);
    // Defaults first, then the element's own attributes.
    CControlUI* a = root->FindControl(L"a");
    CControlUI* b = root->FindControl(L"b");
    EXPECT_EQ(33, a->GetFixedWidth());
    EXPECT_EQ(20, a->GetFixedHeight());
    EXPECT_EQ(50, b->GetFixedWidth());
    EXPECT_EQ(L"d", b->GetToolTip());
    EXPECT_EQ(0, root->FindControl(L"c")->GetFixedWidth());
    // The tree is handed back detached; the window attaches it later.
    EXPECT_EQ(nullptr, a->GetManager());
    EXPECT_EQ(root.get(), a->GetParent());
}

TEST_F(SkinBuilderTest, ImagesAreRegisteredUnderTheirNames) {
    // A 2x1 BMP: one red, one white pixel; white is the mask.
    const unsigned char bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                                 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    // The bytes go to red.bmp in the temporary directory, where the image element's name resolves.
    file(L"red.bmp", std::string(reinterpret_cast<const char*>(bmp), sizeof(bmp)));
    // The lower-case tag with upper-case NAME still registers the image; the nameless Image
    // element does not stop the build, and the Control becomes the root.
    auto root = build(L"<Window><image NAME=\"red.bmp\" mask=\"#FFFFFFFF\"/><Image/><Control/></Window>");
    ASSERT_TRUE(root);
    ImageInfo* image = manager_.GetImage(L"red.bmp");
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(2, image->width);
    EXPECT_EQ(0xFFFFFFFFu, image->mask);
    EXPECT_TRUE(image->alpha);
}

// count="2" inserts two.xml's two children twice, directly into row, in front of "after"; no
// wrapper control is added for the include.
TEST_F(SkinBuilderTest, IncludesRepeatIntoTheSameParentAndRegisterTheirResources) {
    file(L"two.xml", "<Include><Button name=\"inc\"/><Label name=\"inc2\"/></Include>");
    // This file's root tag is neither Window nor Include, yet its Default elements are still
    // registered with the manager.
    file(L"scrollbar.xml",
         "<ScrollbarConfig><Default name=\"VScrollBar\" value=\"width=&quot;9&quot;\"/>"
         "<Default name=\"HScrollBar\" value=\"height=&quot;7&quot;\"/></ScrollbarConfig>");
    auto root = build(
        L"<Window><HorizontalLayout name=\"row\"><Include source=\"scrollbar.xml\"/>"
        L"<Include source=\"two.xml\" count=\"2\"/><Control name=\"after\"/></HorizontalLayout></Window>");
    ASSERT_TRUE(root);
    EXPECT_EQ(L"HorizontalLayout:row Button:inc Label:inc2 Button:inc Label:inc2 Control:after", shape(root.get()));
    EXPECT_EQ(L"width=\"9\"", manager_.FindDefaultAttributes(L"VScrollBar"));
    EXPECT_EQ(L"height=\"7\"", manager_.FindDefaultAttributes(L"HScrollBar"));
    // A container that turns its scroll bar on takes the registered look.
    root->SetManager(&manager_, nullptr, false);
    auto* row = static_cast<CContainerUI*>(root.get());
    row->SetAttribute(L"vscrollbar", L"true");
    ASSERT_NE(nullptr, row->GetVerticalScrollBar());
    EXPECT_EQ(9, row->GetVerticalScrollBar()->GetFixedWidth());
}

// With cover="true" the Label becomes the Button's cover, not its child and not a child of the
// layout. cover="false" leaves "plain" an ordinary child, so the layout counts two children, b and
// plain.
TEST_F(SkinBuilderTest, CoverControlsBelongToTheirParent) {
    auto root = build(
        L"<Window><VerticalLayout name=\"v\"><Button name=\"b\"><Label name=\"over\" cover=\"true\"/></Button>"
        L"<Label name=\"plain\" cover=\"false\"/></VerticalLayout></Window>");
    ASSERT_TRUE(root);
    CControlUI* button = root->FindControl(L"b");
    ASSERT_NE(nullptr, button->GetCover());
    EXPECT_EQ(L"over", button->GetCover()->GetName());
    EXPECT_EQ(button, button->GetCover()->GetParent());
    EXPECT_EQ(2, static_cast<CContainerUI*>(root.get())->GetCount());
}

// Window attributes are stored only when the manager has a window handle; upper-case CAPTION is
// accepted, while names the builder does not know become custom attributes.
TEST_F(SkinBuilderTest, WindowAttributesNeedTheWindow) {
    const std::wstring layout =
        L"<Window size=\"300,200\" CAPTION=\"0,0,0,30\" noactivate=\"true\" NoActivate=\"x\" motto=\"hi\" "
        L"defaultfontcolor=\"#FF102030\"><Control name=\"c\"/></Window>";
    // Without a window handle only the controls are built.
    auto built = build(layout);
    ASSERT_TRUE(built);
    // The manager without a handle kept neither the size nor the custom "motto"; the controls were
    // still built.
    EXPECT_EQ(0, manager_.GetInitSize().cx);
    EXPECT_EQ(L"", manager_.GetWindowCustomAttribute(L"motto"));

    // A hidden 10 by 10 STATIC popup is enough to give the second manager a handle.
    HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hwnd);
    CUIManager withWindow;
    withWindow.Init(hwnd);
    ASSERT_TRUE(build(layout, &withWindow));
    EXPECT_EQ(300, withWindow.GetInitSize().cx);
    EXPECT_EQ(30, withWindow.GetCaptionRect().bottom);
    EXPECT_TRUE(withWindow.IsNoActivate());  // exact name only: "NoActivate" is a custom one
    EXPECT_EQ(L"x", withWindow.GetWindowCustomAttribute(L"NoActivate"));
    EXPECT_EQ(L"hi", withWindow.GetWindowCustomAttribute(L"motto"));
    EXPECT_EQ(0xFF102030u, withWindow.GetDefaultFontColor());
    // The manager is given a null handle before DestroyWindow, so it no longer refers to the
    // destroyed window.
    withWindow.Init(nullptr);
    ::DestroyWindow(hwnd);
}

TEST_F(SkinBuilderTest, LayoutsComeFromTextFilesAndResources) {
    // The file starts with a UTF-8 byte order mark; the Label becomes the returned root, and
    // "&amp;" is decoded to "&" in its text.
    file(L"file.xml", "\xEF\xBB\xBF<Window><Label name=\"from file\" text=\"a &amp; b\"/></Window>");
    auto fromFile = build(L"file.xml");
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(L"from file", fromFile->GetName());
    EXPECT_EQ(L"a & b", fromFile->GetText());
    // Resource 201 of type "LAYOUT" includes resource 202 of the same type.
    CSkinBuilder builder;
    // MAKEINTRESOURCEW(201) with type "LAYOUT" makes Build read the layout from this program's
    // resources instead of from text or a file.
    std::unique_ptr<CControlUI> fromResource(
        builder.Build(MAKEINTRESOURCEW(201), L"LAYOUT", &callback_, &manager_));
    ASSERT_TRUE(fromResource);
    EXPECT_EQ(L"VerticalLayout:res Label:included", shape(fromResource.get()));
}

// The bar is 600 wide and holds two stretching plain Controls. "OK" plus 40 pixels of padding
// stays under the 100-pixel minimum, so that button is exactly 100 wide, while the long caption
// must exceed 100 but stay below 400.
TEST_F(SkinBuilderTest, LabelWidthsFromTheirTextBeforeAnyPaint) {
    // Laid out for hit testing before the first paint: no paint DC exists,
    // yet each button is as wide as its text (or its minimum), not the bar.
    CUIManager manager;
    std::unique_ptr<CControlUI> root = build(
        L"<Window><HorizontalLayout name=\"bar\"><Control/>"
        L"<Button name=\"short\" text=\"OK\" minwidthex=\"100\" textpadding=\"20,0,20,0\"/>"
        L"<Button name=\"long\" text=\"A considerably longer caption\" minwidthex=\"10\" textpadding=\"20,0,20,0\"/>"
        L"<Control/></HorizontalLayout></Window>",
        &manager);
    ASSERT_NE(nullptr, root);
    // release hands ownership of the tree to the manager; root must not be used to delete it
    // afterwards.
    manager.AttachDialog(root.release());
    manager.SetClientSize(SIZE{600, 40});
    // Layout runs before any WM_PAINT, so the text widths are measured without a paint DC.
    manager.LayoutIfNeeded();
    const RECT& shortRc = manager.FindControl(L"short")->GetPos();
    const RECT& longRc = manager.FindControl(L"long")->GetPos();
    EXPECT_EQ(100, shortRc.right - shortRc.left);
    EXPECT_GT(longRc.right - longRc.left, 100);
    EXPECT_LT(longRc.right - longRc.left, 400);
}

// `levels` VerticalLayouts, each inside the one before.
std::string nested(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<VerticalLayout>";
    for (int i = 0; i < levels; ++i) text += "</VerticalLayout>";
    return text;
}

std::string controls(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "<Control/>";
    return text;
}

// Counts root too, so a layout of 256 nested levels counts 256.
int countControls(CControlUI* root) {
    int n = 0;
    root->ForEach([&](CControlUI*) { ++n; });
    return n;
}

// The static_assert ties the expected messages and counts below to these two limits.
TEST_F(SkinBuilderTest, LayoutsBeyondTheLimitsAreRefusedQuickly) {
    static_assert(CSkinBuilder::kMaxNesting == 256 && CSkinBuilder::kMaxBuilt == 10000);
    file(L"deep.xml", "<Window>" + nested(2000) + "</Window>");
    file(L"self.xml", "<Window><VerticalLayout><Include source=\"self.xml\"/></VerticalLayout></Window>");
    file(L"ping.xml", "<Window><VerticalLayout><Include source=\"pong.xml\"/></VerticalLayout></Window>");
    // The include of "PING.xml" names ping.xml in another case, and it is reported as a cycle, so
    // the cycle check compares file names without case.
    file(L"pong.xml", "<Include><Control/><Include source=\"PING.xml\"/></Include>");
    file(L"one.xml", "<Include><Control/></Include>");
    // The count alone is refused, before any copy is built; the location names the attribute and
    // its value.
    file(L"huge.xml", "<Window><VerticalLayout><Include source=\"one.xml\" count=\"50000000\"/></VerticalLayout></Window>");
    file(L"hundred.xml", "<Include>" + controls(100) + "</Include>");
    // Includes count towards the limit along with controls: after k copies the build holds 1 + k +
    // 100k items. At k = 99 that is exactly 10000, so the 100th copy of hundred.xml passes the
    // limit, and that file is the reported location.
    file(L"many.xml", "<Window><VerticalLayout><Include source=\"hundred.xml\" count=\"200\"/></VerticalLayout></Window>");
    // 300 distinct files, each including the next: no cycle, but too deep.
    for (int i = 0; i < 300; ++i) {
        file(L"chain" + std::to_wstring(i) + L".xml",
             "<Include><VerticalLayout><Include source=\"chain" + std::to_string(i + 1) +
                 ".xml\"/></VerticalLayout></Include>");
    }
    file(L"chain.xml", "<Window><VerticalLayout><Include source=\"chain0.xml\"/></VerticalLayout></Window>");
    struct Case {
        const wchar_t* layout;
        const wchar_t* message;
        const wchar_t* location;
    } cases[] = {
        {L"deep.xml", L"Layout nested too deeply", L"VerticalLayout"},
        {L"self.xml", L"Layout includes itself", L"self.xml"},
        {L"ping.xml", L"Layout includes itself", L"PING.xml"},
        {L"huge.xml", L"Include count too large", L"count=50000000"},
        {L"many.xml", L"Layout builds too many controls", L"hundred.xml"},
        {L"chain.xml", L"Layout nested too deeply", L"chain127.xml"},
    };
    for (const Case& c : cases) {
        // Both outputs start as "?", so a case that expects empty text shows that BuildSkinLayout
        // really cleared them.
        std::wstring location = L"?", message = L"?";
        CUIManager manager;
        ULONGLONG start = ::GetTickCount64();
        EXPECT_EQ(nullptr, BuildSkinLayout(c.layout, &callback_, &manager, location, message)) << c.layout;
        // Each refusal must come well inside 10 seconds, so a limit cannot be reached by first
        // building everything.
        EXPECT_LT(::GetTickCount64() - start, 10000u) << c.layout;
        EXPECT_EQ(c.message, message) << c.layout;
        EXPECT_EQ(c.location, location) << c.layout;
    }
}

// Each case counts every control, including the root: 256 nested layouts, then VerticalLayout,
// Label, HorizontalLayout and Label for twice.xml, then 1 + 99 × 100 for full.xml, whose includes
// count against the limit but are not controls.
TEST_F(SkinBuilderTest, LayoutsWithinTheLimitsStillBuild) {
    file(L"deepest.xml", "<Window>" + nested(256) + "</Window>");
    file(L"part.xml", "<Include><Label name=\"part\"/></Include>");
    // The same file twice side by side is repetition, not a cycle.
    file(L"twice.xml", "<Window><VerticalLayout><Include source=\"part.xml\"/><HorizontalLayout>"
                       "<Include source=\"part.xml\"/></HorizontalLayout></VerticalLayout></Window>");
    file(L"hundred.xml", "<Include>" + controls(100) + "</Include>");
    // 1 layout + 99 includes + 9900 controls: exactly the limit.
    file(L"full.xml", "<Window><VerticalLayout><Include source=\"hundred.xml\" count=\"99\"/></VerticalLayout></Window>");
    struct Case {
        const wchar_t* layout;
        int controls;
    } cases[] = {{L"deepest.xml", 256}, {L"twice.xml", 4}, {L"full.xml", 9901}};
    for (const Case& c : cases) {
        std::wstring location, message;
        CUIManager manager;
        std::unique_ptr<CControlUI> root(BuildSkinLayout(c.layout, &callback_, &manager, location, message));
        ASSERT_NE(nullptr, root) << c.layout << " " << message;
        EXPECT_EQ(c.controls, countControls(root.get())) << c.layout;
    }
    // A refused build leaves no state behind: the same builder builds again.
    CSkinBuilder builder;
    EXPECT_EQ(nullptr, builder.Build((L"<Window>" + utility::text::fromUtf8(nested(300)) + L"</Window>").c_str(),
                                     nullptr, &callback_, &manager_));
    std::unique_ptr<CControlUI> again(builder.Build(L"deepest.xml", nullptr, &callback_, &manager_));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(256, countControls(again.get()));
}

// The reader's message is passed on unchanged, and the location is the rest of the source from the
// point where reading failed.
TEST(BuildSkinLayoutTest, FailuresReportTheReadersWords) {
    struct Case {
        const wchar_t* source;
        const wchar_t* message;
        const wchar_t* location;
    } cases[] = {
        {L"<Window><Label text='x'/></Window>", L"Expected attribute value", L"'x'/></Window>"},
        {L"<Window><a><b></a></Window>", L"Unmatched closing tag", L"</a></Window>"},
        {L"no_such_layout.xml", L"", L""},
        // A layout that reads fine but holds no control builds nothing either.
        {L"<Window/>", L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring location = L"?", message = L"?";
        CUIManager manager;
        EXPECT_EQ(nullptr, BuildSkinLayout(c.source, nullptr, &manager, location, message)) << c.source;
        EXPECT_EQ(c.message, message) << c.source;
        EXPECT_EQ(c.location, location) << c.source;
    }
}

}  // namespace
