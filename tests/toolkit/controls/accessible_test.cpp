// What a reader is told about controls made in code (no window): names
// without mark-up, roles by class and option group, states and values,
// what stays out as decoration, and the keys that move through options.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkit_test_util.h"
#include "toolkit/controls/Accessible.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Edit.h"
#include "toolkit/draw/Language.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/Progress.h"

using namespace SkinUI;
using toolkit_test::make;
using Lines = std::vector<std::wstring>;

namespace {

// The table shows that {…} and <…> tags are both dropped, together with any argument inside the
// tag such as a link target or an icon file. <n> and {n} become spaces, whitespace runs collapse
// to one space, and the ends are trimmed.
TEST(AccessibleTextTest, MarkupIsRemovedAndBreaksReadAsSpaces) {
    struct Case {
        const wchar_t* text;
        const wchar_t* plain;
    } cases[] = {
        {L"{c #FF3030}Red{/c} plain {b}bold{/b}", L"Red plain bold"},
        {L"<u>许可协议</u>", L"许可协议"},
        {L"first<n>second{n}third", L"first second third"},
        {L"{a https://x.example/}link{/a} and {i icon.png}picture", L"link and picture"},
        {L"  spaced   out  ", L"spaced out"},
        {L"a < b and c { d", L"a < b and c { d"},  // brackets that close nothing stay
    };
    // The input text is streamed after a failure, so the report names the failing case.
    for (const Case& c : cases) EXPECT_EQ(c.plain, StripMarkup(c.text)) << c.text;
}

TEST(AccessibleTreeTest, RolesNamesStatesAndValuesOfEachKindOfControl) {
    // The install button's text "@acc_install" takes its name from this entry. ClearLanguageTexts
    // at the end removes it again.
    SetLanguageText(L"acc_install", L"Install now");
    auto* root = make<CVerticalLayoutUI>();
    auto* tabs = make<CHorizontalLayoutUI>(L"name=\"tabs\" height=\"20\"");
    // "pages" is also the name of the tab layout below. These options come out as page tabs, while
    // the option in group "speed" comes out as a radio button and the groupless one as a check
    // button.
    tabs->Add(make<COptionUI>(L"name=\"tab1\" group=\"pages\" text=\"One\" selected=\"true\""));
    tabs->Add(make<COptionUI>(L"name=\"tab2\" group=\"pages\" text=\"Two\""));
    root->Add(tabs);
    auto* pages = make<CTabLayoutUI>(L"name=\"pages\" height=\"20\"");
    pages->Add(make<CLabelUI>(L"name=\"page1\" text=\"First page\""));
    pages->Add(make<CLabelUI>(L"name=\"page2\" text=\"Second page\""));
    root->Add(pages);
    auto* row = make<CHorizontalLayoutUI>(L"name=\"row\" height=\"20\"");
    row->Add(make<CButtonUI>(L"name=\"install\" text=\"@acc_install\""));
    // This button has no text, so its name comes from its tooltip.
    row->Add(make<CButtonUI>(L"name=\"close\" tooltip=\"Close\" bkimage=\"close.png\""));
    row->Add(make<COptionUI>(L"name=\"radio\" group=\"speed\" text=\"Fast\" selected=\"true\""));
    row->Add(make<COptionUI>(L"name=\"toggle\" text=\"Toggle\""));
    row->Add(make<CCheckBoxUI>(L"name=\"check\" text=\"Agree\" enabled=\"false\""));
    root->Add(row);
    // With showhtml the name is stripped to "Read me". The next label, without showhtml, keeps its
    // braces as they are.
    root->Add(make<CLabelUI>(L"name=\"html\" showhtml=\"true\" text=\"{b}Read{/b} me\" height=\"20\""));
    root->Add(make<CLabelUI>(L"name=\"plainbraces\" text=\"{b}kept{/b}\" height=\"20\""));
    // A value of 50 in the range 0 to 200 reads as "25%".
    root->Add(make<CProgressUI>(L"name=\"bar\" min=\"0\" max=\"200\" value=\"50\" tooltip=\"Download\" height=\"20\""));
    root->Add(make<CEditUI>(L"name=\"folder\" text=\"C:\\Games\" tooltip=\"Folder\" height=\"20\""));
    // The password edit's value is empty and its name comes from accname.
    root->Add(make<CEditUI>(L"name=\"secret\" text=\"hunter2\" password=\"true\" accname=\"Password\" height=\"20\""));
    root->Add(make<CLabelUI>(L"name=\"logo\" bkimage=\"logo.png\" tooltip=\"Game logo\" height=\"20\""));
    // A background-only label with a tooltip is a graphic. Without a tooltip it is left out of the
    // tree.
    root->Add(make<CLabelUI>(L"name=\"picture\" bkimage=\"back.png\" height=\"20\""));
    root->Add(make<CControlUI>(L"name=\"spacer\" height=\"20\""));
    root->Add(make<CVerticalLayoutUI>(L"name=\"emptybox\" bkimage=\"frame.png\" height=\"20\""));
    // The float position at y 500 is outside the window, hence OFFSCREEN.
    root->Add(make<CLabelUI>(L"name=\"below\" text=\"Below\" float=\"true\" pos=\"0,500,50,520\""));
    toolkit_test::Window window(root);

    struct Case {
        const wchar_t* control;
        LONG role;  // 0: stays out of the tree
        const wchar_t* name;
        LONG state;
        const wchar_t* value;  // null: no value
    } cases[] = {
        {L"tabs", ROLE_SYSTEM_PAGETABLIST, L"", 0, nullptr},
        {L"tab1", ROLE_SYSTEM_PAGETAB, L"One", STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_SELECTED, nullptr},
        {L"tab2", ROLE_SYSTEM_PAGETAB, L"Two", STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE, nullptr},
        {L"pages", ROLE_SYSTEM_GROUPING, L"", 0, nullptr},
        // A hidden page has no place either.
        {L"page2", ROLE_SYSTEM_STATICTEXT, L"Second page",
         STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_READONLY, nullptr},
        {L"row", ROLE_SYSTEM_GROUPING, L"", 0, nullptr},
        {L"install", ROLE_SYSTEM_PUSHBUTTON, L"Install now", STATE_SYSTEM_FOCUSABLE, nullptr},
        {L"close", ROLE_SYSTEM_PUSHBUTTON, L"Close", STATE_SYSTEM_FOCUSABLE, nullptr},
        {L"radio", ROLE_SYSTEM_RADIOBUTTON, L"Fast", STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED, nullptr},
        {L"toggle", ROLE_SYSTEM_CHECKBUTTON, L"Toggle", STATE_SYSTEM_FOCUSABLE, nullptr},
        {L"check", ROLE_SYSTEM_CHECKBUTTON, L"Agree", STATE_SYSTEM_UNAVAILABLE, nullptr},
        {L"html", ROLE_SYSTEM_STATICTEXT, L"Read me", STATE_SYSTEM_READONLY, nullptr},
        {L"plainbraces", ROLE_SYSTEM_STATICTEXT, L"{b}kept{/b}", STATE_SYSTEM_READONLY, nullptr},
        {L"bar", ROLE_SYSTEM_PROGRESSBAR, L"Download", STATE_SYSTEM_READONLY, L"25%"},
        {L"folder", ROLE_SYSTEM_TEXT, L"Folder", STATE_SYSTEM_FOCUSABLE, L"C:\\Games"},
        {L"secret", ROLE_SYSTEM_TEXT, L"Password", STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_PROTECTED, L""},
        {L"logo", ROLE_SYSTEM_GRAPHIC, L"Game logo", 0, nullptr},
        {L"picture", 0, L"", 0, nullptr},
        {L"spacer", 0, L"", 0, nullptr},
        {L"emptybox", 0, L"", 0, nullptr},
        {L"below", ROLE_SYSTEM_STATICTEXT, L"Below", STATE_SYSTEM_READONLY | STATE_SYSTEM_OFFSCREEN, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        CControlUI* control = window.manager.FindControl(c.control);
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(c.role, AccessibleRoleOf(control));
        // Controls outside the tree have no name, state or value worth checking.
        if (c.role == 0) continue;
        EXPECT_EQ(c.name, AccessibleNameOf(control));
        EXPECT_EQ(c.state, AccessibleStateOf(control));
        std::wstring value;
        // AccessibleValueOf reports whether the control has a value at all, and fills value only
        // when it does.
        EXPECT_EQ(c.value != nullptr, AccessibleValueOf(control, value));
        if (c.value) {
            EXPECT_EQ(c.value, value);
        }
    }
    // The root's children: decoration and the hidden page are left out.
    Lines names;
    // The children keep the layout's order. The floating "below" stays, while picture, spacer and
    // emptybox do not.
    for (CControlUI* child : AccessibleChildrenOf(root)) names.push_back(child->GetName());
    EXPECT_EQ((Lines{L"tabs", L"pages", L"row", L"html", L"plainbraces", L"bar", L"folder", L"secret", L"logo", L"below"}),
              names);
    // Only the visible page of the tab layout is a child.
    ASSERT_EQ(1u, AccessibleChildrenOf(pages).size());
    EXPECT_EQ(L"page1", AccessibleChildrenOf(pages)[0]->GetName());

    // States and actions follow the user.
    CControlUI* toggle = window.manager.FindControl(L"toggle");
    EXPECT_EQ(L"Check", AccessibleActionOf(toggle));
    // The click focuses and checks the toggle and leaves the mouse over it, hence FOCUSED and
    // HOTTRACKED. The action text flips from Check to Uncheck.
    window.click(L"toggle");
    EXPECT_EQ(STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_CHECKED | STATE_SYSTEM_HOTTRACKED,
              AccessibleStateOf(toggle));
    EXPECT_EQ(L"Uncheck", AccessibleActionOf(toggle));
    EXPECT_EQ(L"Press", AccessibleActionOf(window.manager.FindControl(L"install")));
    EXPECT_EQ(L"Select", AccessibleActionOf(window.manager.FindControl(L"radio")));
    EXPECT_EQ(L"Switch", AccessibleActionOf(window.manager.FindControl(L"tab2")));
    // An edit has no default action, so the action text is empty.
    EXPECT_EQ(L"", AccessibleActionOf(window.manager.FindControl(L"folder")));
    ClearLanguageTexts();
}

TEST(AccessibleKeyboardTest, ArrowsMoveThroughTheEnabledOptionsOfAGroupAndSelect) {
    auto* root = make<CHorizontalLayoutUI>();
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) {
        auto* option = make<COptionUI>(L"group=\"g\" width=\"50\"");
        option->SetName(name);
        root->Add(option);
    }
    root->Add(make<CButtonUI>(L"name=\"after\" width=\"50\""));
    toolkit_test::Window window(root);
    // c is disabled after the window is built, so it is still in the group but must be skipped.
    window.manager.FindControl(L"c")->SetEnabled(false);
    auto selected = [&](const wchar_t* name) {
        return static_cast<COptionUI*>(window.manager.FindControl(name))->IsSelected();
    };
    window.manager.FindControl(L"a")->SetFocus();
    // Focus set from code shows no focus cue. The first arrow key turns the cues on.
    EXPECT_FALSE(window.manager.ShowsFocusCues());
    // The log is cleared so only what the keys cause is compared.
    window.log.lines.clear();

    EXPECT_TRUE(window.manager.OnKeyDown(VK_RIGHT));
    EXPECT_TRUE(window.manager.ShowsFocusCues());
    EXPECT_TRUE(selected(L"b"));
    EXPECT_TRUE(window.manager.OnKeyDown(VK_DOWN));  // over the disabled "c"
    EXPECT_TRUE(selected(L"d"));
    EXPECT_FALSE(selected(L"b"));
    EXPECT_TRUE(window.manager.OnKeyDown(VK_RIGHT));  // round to the first
    EXPECT_EQ(window.manager.FindControl(L"a"), window.manager.GetFocus());
    // Left from a wraps backwards to d, again passing over c.
    EXPECT_TRUE(window.manager.OnKeyDown(VK_LEFT));
    EXPECT_EQ(window.manager.FindControl(L"d"), window.manager.GetFocus());
    // Each arrow step logs the same sequence a click would: killfocus on the old option, then
    // setfocus, click and selectchanged on the new one.
    EXPECT_EQ((Lines{L"killfocus a", L"setfocus b", L"click b", L"selectchanged b", L"killfocus b", L"setfocus d",
                     L"click d", L"selectchanged d", L"killfocus d", L"setfocus a", L"click a", L"selectchanged a",
                     L"killfocus a", L"setfocus d", L"click d", L"selectchanged d"}),
              window.log.lines);
    // Tab leaves the group; a mouse press hides the focus mark again.
    EXPECT_TRUE(window.manager.OnKeyDown(VK_TAB));
    EXPECT_EQ(window.manager.FindControl(L"after"), window.manager.GetFocus());
    window.click(L"after");
    // A mouse press turns the focus cues off again.
    EXPECT_FALSE(window.manager.ShowsFocusCues());
}

}  // namespace
