// Attribute parsing, state logic and paint decisions of the controls. The
// drawing side is the recorder of paint_recorder.cpp.
#include <gtest/gtest.h>

#include <memory>

#include "tests/toolkit/paint_recorder.h"
#include "tests/toolkit/toolkit_test_util.h"
#include "toolkit/draw/AttributeValues.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/ControlFactory.h"
#include "toolkit/controls/Edit.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/Progress.h"
#include "toolkit/controls/ScrollBar.h"
#include "toolkit/window/UIManager.h"

using namespace SkinUI;
using toolkit_test::make;
using toolkit_test::str;
using Lines = std::vector<std::wstring>;

namespace {

// The clip rectangle is large enough to hold every control position in these tests, so nothing is
// clipped away.
const RECT kAll{0, 0, 1000, 1000};

// The paint uses a null DC. The recorder turns each draw call into a text line, and it is cleared
// first so only this paint's calls are returned.
Lines paint(CControlUI& control) {
    paint_recorder::clear();
    control.DoPaint(nullptr, kAll);
    return paint_recorder::calls();
}

TEST(AttributeValuesTest, ReadsColoursRectanglesAndFlags) {
    // Leading spaces and the # are optional. The eight hex digits are read as ARGB.
    EXPECT_EQ(0xFF112233u, ParseColor(L"  #FF112233"));
    EXPECT_EQ(0xFF112233u, ParseColor(L"FF112233"));
    EXPECT_EQ(L"1,-2,30,4", str(ParseRect(L"1,-2,30,4")));
    // A missing right and bottom become 0.
    EXPECT_EQ(L"5,6,0,0", str(ParseRect(L"5,6")));
    // A size is separated by a space, not a comma.
    EXPECT_EQ(7, ParseSize(L"7 8").cx);
    EXPECT_EQ(8, ParseSize(L"7 8").cy);
    EXPECT_TRUE(ParseFlag(L"true"));
    // Only the exact lower-case "true" counts as true.
    EXPECT_FALSE(ParseFlag(L"True"));
    EXPECT_FALSE(ParseFlag(L"1"));
    // A quoted value may hold single-quoted inner attributes. The trailing bare "bad" has no value
    // and is dropped, which leaves two pairs.
    auto pairs = ParseAttributeList(L" width=\"16\"  bkimage=\"file='a.png' corner='1,1,1,1'\" bad");
    ASSERT_EQ(2u, pairs.size());
    EXPECT_EQ(L"width", pairs[0].first);
    EXPECT_EQ(L"file='a.png' corner='1,1,1,1'", pairs[1].second);
}

// ParseDecimal reads from pos and moves pos to where the reading stopped, like wcstod's end
// pointer. "0.5,1" stops at the comma, index 3. A leading space or sign is consumed, "12." takes
// its dot, and "1.2.3" stops before the second dot. When no digit is read, as with "", "-" and
// ",5", the result is 0 and pos stays at 0.
TEST(AttributeValuesTest, ReadsDecimalsAsWcstodDoesAndStopsAfterThem) {
    struct Case {
        const wchar_t* text;
        double value;
        size_t end;  // where the reading stopped
    };
    const Case cases[] = {
        {L"0.5,1", 0.5, 3},
        {L" -2.25", -2.25, 6},
        {L"+3", 3, 2},
        {L"0.3", 0.3, 3},  // one rounding: the same double as the literal
        {L".75x", 0.75, 3},
        {L"12.", 12, 3},
        {L"1.2.3", 1.2, 3},
        {L"123456789012345678901", 123456789012345678901.0, 21},
        {L"0.000000000000000000001", 1e-21, 23},
        {L"0.12345678901234567891", 0.12345678901234567, 22},  // digits past 18 dropped
        {L"", 0, 0},
        {L"-", 0, 0},
        {L",5", 0, 0},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        EXPECT_DOUBLE_EQ(c.value, ParseDecimal(c.text, pos)) << c.text;
        EXPECT_EQ(c.end, pos) << c.text;
    }
    // Starting at index 4 skips "0.5,", reads "1.5" and leaves pos at the end, 7.
    size_t pos = 4;
    EXPECT_EQ(1.5, ParseDecimal(L"0.5,1.5", pos));
    EXPECT_EQ(7u, pos);
}

TEST(ControlAttributeTest, BaseAttributesSetGeometryStateAndCustomValues) {
    std::unique_ptr<CControlUI> c(make<CControlUI>(
        L"name=\"x\" pos=\"10,20,110,70\" padding=\"1,2,3,4\" bordersize=\"2\" tag=\"42\" "
        L"visible=\"false\" enabled=\"false\" mouse=\"false\" shortcut=\"Kx\" madeup=\"7\""));
    EXPECT_EQ(L"x", c->GetName());
    EXPECT_EQ(10, c->GetFixedXY().x);
    EXPECT_EQ(20, c->GetFixedXY().y);
    // pos "10,20,110,70" gives the fixed corner 10,20 and a fixed size of 110-10 by 70-20, that is
    // 100 by 50.
    EXPECT_EQ(100, c->GetFixedWidth());
    EXPECT_EQ(50, c->GetFixedHeight());
    EXPECT_EQ(L"1,2,3,4", str(c->GetPadding()));
    // A single bordersize value applies to all four sides. Four values set each side, as shown
    // below.
    EXPECT_EQ(L"2,2,2,2", str(c->GetBorderSize()));
    EXPECT_EQ(42, c->GetTag());
    EXPECT_FALSE(c->IsVisible());
    EXPECT_FALSE(c->IsEnabled());
    EXPECT_FALSE(c->IsMouseEnabled());
    // The shortcut takes only the first character, so "Kx" gives K.
    EXPECT_EQ(L'K', c->GetShortcut());
    // An unknown attribute is kept as text and can be read back.
    EXPECT_EQ(L"7", c->GetCustomAttribute(L"madeup"));
    // Names are case-sensitive: "Name" is just another custom attribute.
    c->SetAttribute(L"Name", L"y");
    EXPECT_EQ(L"x", c->GetName());
    c->SetAttribute(L"bordersize", L"1,2,3,4");
    EXPECT_EQ(L"1,2,3,4", str(c->GetBorderSize()));
    // Index 3 gives the colour below. Index 7 gives 0, that is, no colour.
    c->SetAttribute(L"bkcolorIndex", L"3");
    EXPECT_EQ(0xFF2E3956u, c->GetBkColor());
    c->SetAttribute(L"bkcolorIndex", L"7");
    EXPECT_EQ(0u, c->GetBkColor());
}

TEST(ControlPaintTest, ColourHidesTheBackgroundImageAndUnknownAttributesChangeNothing) {
    std::unique_ptr<CControlUI> plain(make<CControlUI>(L"bkimage=\"back.png\""));
    plain->SetPos(RECT{0, 0, 10, 10});
    EXPECT_EQ((Lines{L"image back.png 0,0,10,10"}), paint(*plain));

    // An unknown attribute changes nothing, even when its value looks like a colour.
    plain->SetAttribute(L"nonsense", L"#FFFF0000");
    EXPECT_EQ((Lines{L"image back.png 0,0,10,10"}), paint(*plain));

    plain->SetAttribute(L"bkcolor", L"#FF00FF00");
    // Once a background colour is set, it is drawn as a three-colour fill whose other two colours
    // are 0, and the image is no longer drawn.
    EXPECT_EQ((Lines{L"bkcolors FF00FF00 00000000 00000000"}), paint(*plain));

    // Border last, in the focused colour only while focused.
    plain->SetAttribute(L"bordersize", L"1");
    plain->SetAttribute(L"bordercolor", L"#FF0000FF");
    // Only the last recorded call is checked: the border comes after everything else.
    EXPECT_EQ(L"border FF0000FF 1,1,1,1", paint(*plain).back());
}

TEST(LabelTest, AlignmentWordsAndTextColours) {
    struct Case {
        const wchar_t* align;
        UINT expected;
    } cases[] = {
        {L"center", DT_CENTER}, {L"left right", DT_RIGHT}, {L"right left", DT_RIGHT},
        {L"center left", DT_CENTER}, {L"left", DT_LEFT}, {L"nothing", DT_LEFT},
    };
    // center wins over right and right wins over left, whatever the word order. For example, "left
    // right" and "right left" both give DT_RIGHT, "center left" gives DT_CENTER, and unknown words
    // leave the default left alignment.
    for (const Case& c : cases) {
        std::unique_ptr<CLabelUI> label(make<CLabelUI>());
        // A fresh label starts as single line, vertically centred and left aligned.
        EXPECT_EQ(static_cast<UINT>(DT_SINGLELINE | DT_VCENTER | DT_LEFT), label->GetTextStyle());
        label->SetAttribute(L"align", c.align);
        EXPECT_EQ(c.expected, label->GetTextStyle() & (DT_LEFT | DT_CENTER | DT_RIGHT)) << c.align;
    }
    std::unique_ptr<CLabelUI> label(make<CLabelUI>(
        L"text=\"hi\" textcolor=\"#FF010203\" disabledtextcolor=\"#FF0A0B0C\" "
        L"textpadding=\"14,0,0,0\" font=\"1\" valign=\"bottom\" multiline=\"true\""));
    label->SetPos(RECT{0, 0, 100, 20});
    UINT style = label->GetTextStyle();
    // multiline removes DT_SINGLELINE and adds DT_WORDBREAK, and valign="bottom" adds DT_BOTTOM.
    EXPECT_EQ(0u, style & DT_SINGLELINE);
    EXPECT_NE(0u, style & DT_WORDBREAK);
    EXPECT_NE(0u, style & DT_BOTTOM);
    std::wstring format = std::to_wstring(style);
    // The recorded format is the style number itself. The text rectangle is the position shrunk by
    // the text padding, so the left edge moves from 0 to 14.
    EXPECT_EQ((Lines{L"text hi FF010203 font 1 format " + format + L" 14,0,100,20"}), paint(*label));
    label->SetEnabled(false);
    // A disabled label draws with disabledtextcolor.
    EXPECT_EQ((Lines{L"text hi FF0A0B0C font 1 format " + format + L" 14,0,100,20"}), paint(*label));
    label->SetAttribute(L"showhtml", L"true");
    label->SetEnabled(true);
    // showhtml switches to an html call that carries no format.
    EXPECT_EQ((Lines{L"html hi FF010203 font 1 14,0,100,20"}), paint(*label));
}

TEST(LabelTest, EstimatedWidthIsBoundedByMinAndMaxWidthEx) {
    std::unique_ptr<CLabelUI> label(make<CLabelUI>(L"minwidthex=\"50\" maxwidthex=\"120\""));
    // The given width is clamped to the range 50 to 120: 30 becomes 50, 80 stays 80 and 300
    // becomes 120.
    EXPECT_EQ(50, label->EstimateSize(SIZE{30, 0}).cx);
    EXPECT_EQ(80, label->EstimateSize(SIZE{80, 0}).cx);
    EXPECT_EQ(120, label->EstimateSize(SIZE{300, 0}).cx);
}

// Drives a button into a state with events, as the manager would.
void sendEvent(CControlUI& control, int type, POINT pt = POINT{5, 5}, wchar_t key = 0) {
    TEventUI event;
    event.Type = type;
    event.ptMouse = pt;
    event.chKey = key;
    // The event goes straight to the control, so no hit test or focus change takes place.
    control.DoEvent(event);
}

TEST(ButtonTest, StateImagesFallBackAsTheRulesSay) {
    enum State { kNormal, kHot, kPushed, kDisabled };
    struct Case {
        State state;
        const wchar_t* attributes;
        Lines expected;
    } cases[] = {
        {kNormal, L"normalimage=\"n.png\" standardimage=\"s.png\"", {L"image n.png 0,0,10,10"}},
        {kNormal, L"normalimage=\"missing.png\" standardimage=\"s.png\"", {L"frame s.png 0"}},
        {kHot, L"normalimage=\"n.png\" hotimage=\"h.png\"", {L"image h.png 0,0,10,10"}},
        {kHot, L"normalimage=\"n.png\" standardimage=\"s.png\"", {L"frame s.png 1"}},
        {kHot, L"normalimage=\"n.png\"", {L"image n.png 0,0,10,10"}},
        {kPushed, L"pushedimage=\"p.png\" hotimage=\"h.png\"", {L"image p.png 0,0,10,10"}},
        {kPushed, L"standardimage=\"s.png\"", {L"frame s.png 2"}},
        {kDisabled, L"disabledimage=\"d.png\" standardimage=\"s.png\"", {L"image d.png 0,0,10,10"}},
        {kDisabled, L"standardimage=\"s.png\"", {L"frame s.png 3"}},
        {kDisabled, L"normalimage=\"n.png\" hotimage=\"h.png\"", {L"image n.png 0,0,10,10"}},
        // Fore image on top; the hot fore image replaces it while hot.
        {kNormal, L"normalimage=\"n.png\" foreimage=\"f.png\" hotforeimage=\"hf.png\"",
         {L"image n.png 0,0,10,10", L"image f.png 0,0,10,10"}},
        {kHot, L"normalimage=\"n.png\" foreimage=\"f.png\" hotforeimage=\"hf.png\"",
         {L"image n.png 0,0,10,10", L"image hf.png 0,0,10,10"}},
        {kNormal, L"normalimage=\"n.png\" redFilePath=\"red.png\" showred=\"true\"",
         {L"image n.png 0,0,10,10", L"image red.png 0,0,10,10"}},
        // State colours go over background colour 1, before the images.
        {kHot, L"bkcolor=\"#FF000001\" hotbkcolor=\"#FF000002\" normalimage=\"n.png\"",
         {L"bkcolors FF000001 00000000 00000000", L"color FF000002 0,0,10,10", L"image n.png 0,0,10,10"}},
    };
    // The table's fallbacks: a state uses its own image first. Next it uses the standard image,
    // drawn as frame 0 to 3 for normal, hot, pushed and disabled. Last it uses the normal image; a
    // disabled button never uses the hot image. A normalimage that names missing.png is passed
    // over for the standard frame. A fore image or a shown red image is drawn after the state
    // image. A state colour is drawn after the background colours.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " "
                                        << std::string(c.attributes, c.attributes + wcslen(c.attributes)));
        // A new button for each case, so no state carries over between cases.
        std::unique_ptr<CButtonUI> button(make<CButtonUI>(c.attributes));
        button->SetPos(RECT{0, 0, 10, 10});
        if (c.state == kHot || c.state == kPushed) sendEvent(*button, UIEVENT_MOUSEENTER);
        // Pushed needs the mouse to enter first and then a button press.
        if (c.state == kPushed) sendEvent(*button, UIEVENT_BUTTONDOWN);
        if (c.state == kDisabled) button->SetEnabled(false);
        EXPECT_EQ(c.expected, paint(*button));
    }
}

TEST(ButtonTest, ClickNeedsPressAndReleaseInsideWhileEnabled) {
    auto* root = make<CVerticalLayoutUI>(L"name=\"root\"");
    auto* button = make<CButtonUI>(L"name=\"ok\" height=\"40\"");
    root->Add(button);
    toolkit_test::Window window(root);
    // A click logs setfocus before click.
    window.click(L"ok");
    EXPECT_EQ((Lines{L"setfocus ok", L"click ok"}), window.log.lines);

    // Pressed inside, released outside: no click; the pushed bit follows.
    window.log.lines.clear();
    // The press at 10,10 lies inside the 40-pixel-high button.
    window.manager.OnButtonDown(POINT{10, 10});
    EXPECT_TRUE(button->GetButtonState() & UISTATE_PUSHED);
    // Moving outside drops PUSHED, while CAPTURED stays set until release.
    window.manager.OnMouseMove(POINT{10, 100});
    EXPECT_FALSE(button->GetButtonState() & UISTATE_PUSHED);
    EXPECT_TRUE(button->GetButtonState() & UISTATE_CAPTURED);
    // Releasing outside clears both bits and sends no click.
    window.manager.OnButtonUp(POINT{10, 100});
    EXPECT_EQ(0u, button->GetButtonState() & (UISTATE_PUSHED | UISTATE_CAPTURED));
    EXPECT_TRUE(window.log.lines.empty());

    // Keyboard: Space and Enter activate the focused button.
    EXPECT_EQ(button, window.manager.GetFocus());
    window.manager.OnKeyDown(VK_SPACE);
    window.manager.OnKeyDown(VK_RETURN);
    // 'A' does not activate the button.
    window.manager.OnKeyDown('A');
    EXPECT_EQ((Lines{L"click ok", L"click ok"}), window.log.lines);

    window.log.lines.clear();
    button->SetEnabled(false);
    // Clicking a disabled button sends no click. Focus leaves it, so only killfocus is logged.
    window.click(L"ok");
    EXPECT_EQ((Lines{L"killfocus ok"}), window.log.lines);
}

TEST(ButtonTest, ControlsThatIgnoreTheMouseLeaveItToTheirParent) {
    auto* root = make<CVerticalLayoutUI>();
    auto* button = make<CButtonUI>(L"name=\"b\" height=\"40\"");
    auto* label = make<CLabelUI>(L"name=\"over\" float=\"true\" pos=\"0,0,400,40\" mouse=\"false\"");
    root->Add(button);
    button->SetCover(label);
    toolkit_test::Window window(root);
    // The hit test at 5,5 falls on the cover, which has mouse="false", so the button under it is
    // returned.
    EXPECT_EQ(button, window.manager.FindControl(POINT{5, 5}));
}

TEST(OptionTest, GroupSelectionIsExclusiveAndReclickingSendsOnlyClick) {
    auto* root = make<CHorizontalLayoutUI>();
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        auto* option = make<COptionUI>(L"group=\"g\" width=\"50\"");
        option->SetName(name);
        root->Add(option);
    }
    auto* single = make<COptionUI>(L"name=\"solo\" width=\"50\"");
    root->Add(single);
    toolkit_test::Window window(root);
    auto option = [&](const wchar_t* name) {
        return static_cast<COptionUI*>(window.manager.FindControl(name));
    };
    // a is selected before the clicks. The log is cleared so only what the clicks cause is
    // compared.
    option(L"a")->Selected(true, false);
    window.log.lines.clear();

    window.click(L"b");
    EXPECT_FALSE(option(L"a")->IsSelected());
    EXPECT_TRUE(option(L"b")->IsSelected());
    // Order: setfocus, then click, then selectchanged.
    EXPECT_EQ((Lines{L"setfocus b", L"click b", L"selectchanged b"}), window.log.lines);

    window.log.lines.clear();
    window.click(L"b");
    EXPECT_TRUE(option(L"b")->IsSelected());
    // Clicking an option that is already selected in its group keeps it selected and sends no
    // selectchanged.
    EXPECT_EQ((Lines{L"click b"}), window.log.lines);

    // Without a group a click toggles.
    window.log.lines.clear();
    window.click(L"solo");
    window.click(L"solo");
    EXPECT_FALSE(option(L"solo")->IsSelected());
    // Focus moves from b to solo once. Each of the two clicks then logs click and selectchanged,
    // ending deselected.
    EXPECT_EQ((Lines{L"killfocus b", L"setfocus solo", L"click solo", L"selectchanged solo",
                     L"click solo", L"selectchanged solo"}),
              window.log.lines);

    // A removed option leaves its group.
    auto* group = window.manager.GetOptionGroup(L"g");
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(3u, group->size());
    // Removing c shrinks the group the manager keeps from 3 to 2.
    root->Remove(option(L"c"));
    EXPECT_EQ(2u, window.manager.GetOptionGroup(L"g")->size());
}

TEST(OptionTest, SelectedOptionPaintsItsSelectedImageAndColours) {
    std::unique_ptr<COptionUI> option(make<COptionUI>(
        L"normalimage=\"n.png\" selectedimage=\"sel.png\" selectedhotimage=\"selhot.png\" "
        L"selectedbkcolor=\"#FF00000A\" foreimage=\"f.png\" selected=\"true\""));
    option->SetPos(RECT{0, 0, 10, 10});
    EXPECT_TRUE(option->IsSelected());
    // While selected, the selectedbkcolor fill comes first, then the selected image in place of
    // the normal one, then the fore image.
    EXPECT_EQ((Lines{L"color FF00000A 0,0,10,10", L"image sel.png 0,0,10,10", L"image f.png 0,0,10,10"}),
              paint(*option));
    sendEvent(*option, UIEVENT_MOUSEENTER);
    // Hot while selected, the second call uses the selected hot image.
    EXPECT_EQ(L"image selhot.png 0,0,10,10", paint(*option)[1]);
    option->Selected(false);
    // Once deselected, the colour fill is gone and the normal image is back.
    EXPECT_EQ((Lines{L"image n.png 0,0,10,10", L"image f.png 0,0,10,10"}), paint(*option));
}

TEST(ProgressTest, RangeIsRepairedAndTheFillFollowsTheValue) {
    struct Case {
        const wchar_t* attributes;
        const wchar_t* fill;
        int value;
    } cases[] = {
        {L"min=\"0\" max=\"0\" value=\"5\"", L"0,0,200,20", 1},
        {L"min=\"0\" max=\"100\" value=\"25\"", L"0,0,50,20", 25},
        {L"min=\"0\" max=\"100\" value=\"-3\"", L"0,0,0,20", 0},
        {L"min=\"10\" max=\"110\" value=\"1000\"", L"0,0,200,20", 110},
        {L"min=\"0\" max=\"3\" value=\"1\"", L"0,0,66,20", 1},
        // Vertical: the bottom part, measured from the top.
        {L"hor=\"false\" min=\"0\" max=\"100\" value=\"25\"", L"0,15,200,20", 25},
    };
    // The fill width is the bar width times (value-min)/(max-min), with the value clamped into the
    // range. For example, 0 to 3 with value 1 gives 200/3, truncated to 66. A range with max equal
    // to min is repaired, so value 5 ends as 1 with a full fill. In the vertical case, 25% of a
    // height of 20 is 5, giving the rows 15 to 20.
    for (const Case& c : cases) {
        std::unique_ptr<CProgressUI> bar(make<CProgressUI>(c.attributes));
        bar->SetPos(RECT{0, 0, 200, 20});
        EXPECT_EQ(std::wstring(c.fill), str(bar->GetFillRect()));
        EXPECT_EQ(c.value, bar->GetValue());
    }
    std::unique_ptr<CProgressUI> bar(make<CProgressUI>(
        L"max=\"100\" value=\"50\" bkimage=\"bg.png\" forecolor=\"#FF00FF00\" "
        L"foreimage=\"file='fg.png' corner='10,4,10,4'\""));
    bar->SetPos(RECT{0, 0, 200, 20});
    // The background image covers the whole bar. The fore colour and then the fore image cover
    // only the fill, 0 to 100 for 50 of 100, and the fore image's attribute text is passed through
    // as written.
    EXPECT_EQ((Lines{L"image bg.png 0,0,200,20", L"color FF00FF00 0,0,100,20",
                     L"image file='fg.png' corner='10,4,10,4' 0,0,100,20"}),
              paint(*bar));
}

TEST(EditTest, TypingReturnAndItsRules) {
    auto* root = make<CVerticalLayoutUI>();
    auto* edit = make<CEditUI>(L"name=\"path\" height=\"30\" maxchar=\"4\"");
    auto* digits = make<CEditUI>(L"name=\"num\" height=\"30\" numberonly=\"true\"");
    auto* locked = make<CEditUI>(L"name=\"ro\" height=\"30\" readonly=\"true\" text=\"x\"");
    root->Add(edit);
    root->Add(digits);
    root->Add(locked);
    toolkit_test::Window window(root);

    window.click(L"path");
    for (wchar_t ch : std::wstring(L"abcde")) window.manager.OnChar(ch);
    // maxchar 4 rejects the fifth character, so "e" is lost without a textchanged. Five
    // textchanged lines remain: a to d and the backspace.
    EXPECT_EQ(L"abcd", edit->GetText());
    window.manager.OnChar(L'\b');
    EXPECT_EQ(L"abc", edit->GetText());
    // Return logs "return path" and changes no text.
    window.manager.OnKeyDown(VK_RETURN);
    EXPECT_EQ((Lines{L"setfocus path", L"textchanged path", L"textchanged path", L"textchanged path",
                     L"textchanged path", L"textchanged path", L"return path"}),
              window.log.lines);

    window.click(L"num");
    // numberonly drops the 'a'.
    for (wchar_t ch : std::wstring(L"1a2")) window.manager.OnChar(ch);
    EXPECT_EQ(L"12", digits->GetText());
    window.click(L"ro");
    // A read-only edit keeps its text.
    window.manager.OnChar(L'z');
    EXPECT_EQ(L"x", locked->GetText());

    // Password mode is switched on after typing, so the three typed characters paint as three
    // stars.
    edit->SetAttribute(L"password", L"true");
    paint_recorder::clear();
    edit->DoPaint(nullptr, kAll);
    ASSERT_FALSE(paint_recorder::calls().empty());
    // A find result of 0 means the last call starts with this prefix.
    EXPECT_EQ(0u, paint_recorder::calls().back().find(L"text *** "));
}

TEST(ControlFactoryTest, TagTableWithItsCaseRules) {
    struct Case {
        const wchar_t* tag;
        const wchar_t* cls;  // null: not a control tag
    } cases[] = {
        {L"VerticalLayout", L"VerticalLayout"}, {L"verticallayout", L"VerticalLayout"},
        {L"RAre", L"VerticalLayout"}, {L"hbox", L"HorizontalLayout"}, {L"TabLayout", L"TabLayout"},
        {L"Option", L"Option"}, {L"checkbox", L"CheckBox"}, {L"RichEdit", L"RichEdit"},
        {L"ComboBox", L"Combo"}, {L"Tree", L"TreeView"}, {L"GifAnim", L"GifAnim"},
        {L"gifanim", nullptr}, {L"Window", nullptr}, {L"Include", nullptr},
    };
    // Most tags match in any case, such as verticallayout and checkbox, but GifAnim must be
    // written exactly. Some tags give a different class: hbox, ComboBox, Tree and RAre. Window and
    // Include are not control tags, so they return null.
    for (const Case& c : cases) {
        std::unique_ptr<CControlUI> control(CreateControlForTag(c.tag));
        if (!c.cls) {
            EXPECT_EQ(nullptr, control) << c.tag;
        } else {
            ASSERT_NE(nullptr, control) << c.tag;
            EXPECT_EQ(std::wstring(c.cls), std::wstring(control->GetClass()));
        }
    }
}

TEST(WindowAttributeTest, NamesCaseRulesAndColourForm) {
    CUIManager manager;
    // Most window attribute names match in any case, such as Size, CAPTION and DefaultFontColor.
    manager.SetWindowAttribute(L"Size", L"640,400");
    manager.SetWindowAttribute(L"CAPTION", L"0,0,200,180");
    manager.SetWindowAttribute(L"sizebox", L"4,5,6,7");
    manager.SetWindowAttribute(L"mininfo", L"600,400");
    manager.SetWindowAttribute(L"roundcorner", L"4,4");
    manager.SetWindowAttribute(L"DefaultFontColor", L"#FF112233");
    // "noactivate" and "layeredopacity" are exact names.
    manager.SetWindowAttribute(L"NoActivate", L"true");
    manager.SetWindowAttribute(L"layeredOpacity", L"10");
    // Only the exact name counts, so 200 wins, and layeredOpacity, like NoActivate, is kept as a
    // custom attribute.
    manager.SetWindowAttribute(L"layeredopacity", L"200");
    // Setting 300 leaves the opacity at 255.
    manager.SetWindowAttribute(L"opacity", L"300");
    EXPECT_EQ(640, manager.GetInitSize().cx);
    EXPECT_EQ(400, manager.GetInitSize().cy);
    EXPECT_EQ(L"0,0,200,180", str(manager.GetCaptionRect()));
    EXPECT_EQ(L"4,5,6,7", str(manager.GetSizeBox()));
    EXPECT_EQ(600, manager.GetMinInfo().cx);
    EXPECT_EQ(4, manager.GetRoundCorner().cy);
    EXPECT_EQ(0xFF112233u, manager.GetDefaultFontColor());
    EXPECT_FALSE(manager.IsNoActivate());
    EXPECT_EQ(L"true", manager.GetWindowCustomAttribute(L"NoActivate"));
    EXPECT_EQ(200, manager.GetLayeredOpacity());
    EXPECT_EQ(255, manager.GetOpacity());
    // Without a window nothing turns layered.
    manager.SetWindowAttribute(L"layeredimage", L"root_back.png");
    EXPECT_FALSE(manager.IsLayered());
    // The image name is still stored even though nothing turned layered.
    EXPECT_EQ(L"root_back.png", manager.GetLayeredImage());
}

TEST(DefaultAttributesTest, NewScrollBarsTakeTheirClassList) {
    CUIManager manager;
    manager.AddDefaultAttributes(L"VScrollBar", L"width=\"9\" linesize=\"20\"", false);
    auto* list = make<CVerticalLayoutUI>();
    // The list needs a manager before the scrollbar is made, so the VScrollBar defaults can apply.
    manager.AttachDialog(list);
    list->SetAttribute(L"vscrollbar", L"true");
    ASSERT_NE(nullptr, list->GetVerticalScrollBar());
    EXPECT_EQ(9, list->GetVerticalScrollBar()->GetThickness());
    EXPECT_EQ(20, list->GetVerticalScrollBar()->GetLineSize());
    // No defaults were added for HScrollBar, so the result is empty.
    EXPECT_EQ(L"", manager.FindDefaultAttributes(L"HScrollBar"));
}

TEST(CoverTest, CoverIsPaintedLastAndHitFirst) {
    auto* root = make<CVerticalLayoutUI>(L"bkcolor=\"#FF000001\"");
    root->Add(make<CControlUI>(L"name=\"child\" bkcolor=\"#FF000002\""));
    root->SetCover(make<CControlUI>(L"name=\"cover\" bkcolor=\"#FF000003\""));
    toolkit_test::Window window(root, SIZE{50, 50});
    // Paint order: the root's background, then the child, then the cover.
    EXPECT_EQ((Lines{L"bkcolors FF000001 00000000 00000000", L"bkcolors FF000002 00000000 00000000",
                     L"bkcolors FF000003 00000000 00000000"}),
              paint(*root));
    EXPECT_EQ(L"cover", window.manager.FindControl(POINT{10, 10})->GetName());
    // A lookup by name also finds the cover.
    EXPECT_EQ(L"cover", window.manager.FindControl(L"cover")->GetName());
}

// A container's background that a child paints over wholly and opaquely is
// not drawn at all; any gap, blend, clip or hidden child keeps it.
TEST(ControlPaintTest, ABackgroundAChildCoversOpaquelyIsNotDrawn) {
    const struct {
        const wchar_t* child;
        bool backDrawn;
    } cases[] = {
        {L"bkimage=\"opaque.png\"", false},
        {L"bkimage=\"opaque.png\" height=\"20\"", true},
        {L"bkimage=\"plain.png\"", true},
        {L"bkimage=\"opaque.png\" visible=\"false\"", true},
        {L"bkimage=\"opaque.png\" borderround=\"4,4\"", true},
        {L"bkimage=\"opaque.png\" bkcolor=\"#80000002\"", true},
    };
    // The first case's child fills the 50 by 50 window with the opaque image, so the back image is
    // skipped. A height of 20, a non-opaque image, a hidden child, rounded corners or a
    // half-transparent colour each keep it.
    for (const auto& c : cases) {
        auto* root = make<CVerticalLayoutUI>(L"bkimage=\"back.png\"");
        root->Add(make<CControlUI>(c.child));
        toolkit_test::Window window(root, SIZE{50, 50});
        const Lines lines = paint(*root);
        // Only the first call is checked, since the back image is drawn first whenever it is
        // drawn.
        EXPECT_EQ(c.backDrawn, !lines.empty() && lines.front() == L"image back.png 0,0,50,50") << c.child;
    }
}

TEST(FocusTest, HidingOrDisablingAPageTakesTheFocusFromItsChild) {
    auto* root = make<CVerticalLayoutUI>();
    auto* page = make<CVerticalLayoutUI>(L"name=\"page\"");
    page->Add(make<CButtonUI>(L"name=\"inner\" height=\"20\""));
    root->Add(page);
    toolkit_test::Window window(root);
    window.manager.FindControl(L"inner")->SetFocus();
    // Hiding the page takes focus from its child and logs killfocus.
    page->SetVisible(false);
    EXPECT_EQ(nullptr, window.manager.GetFocus());
    page->SetVisible(true);
    window.manager.FindControl(L"inner")->SetFocus();
    // Disabling the page does the same.
    page->SetEnabled(false);
    EXPECT_EQ(nullptr, window.manager.GetFocus());
    EXPECT_EQ((Lines{L"setfocus inner", L"killfocus inner", L"setfocus inner", L"killfocus inner"}),
              window.log.lines);
}

}  // namespace
