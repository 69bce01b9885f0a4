// Layout arithmetic on control trees: no window, no drawing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolkit/toolkit_test_util.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Layouts.h"
#include "toolkit/controls/Progress.h"
#include "toolkit/draw/SkinStore.h"
#include "toolkit/controls/ScrollBar.h"

using namespace SkinUI;
using toolkit_test::make;
using toolkit_test::str;

namespace {

// One row of the table below: the layout's direction and attributes, the rectangle it is given,
// and, for each child, its attributes and the rectangle it should end up with. Children and
// expected rectangles pair up by index.
struct LineCase {
    const char* what;
    bool vertical;
    const wchar_t* layout;                 // attributes of the layout
    RECT pos;                              // where the layout is placed
    std::vector<const wchar_t*> children;  // attributes of each child
    std::vector<const wchar_t*> expected;  // child rectangles l,t,r,b
};

// Each expected rectangle follows from the arithmetic its description names. With childpadding 5
// over 101 pixels, two gaps leave 91 for three stretchable children: 30 each, and the last takes
// the leftover 31, giving 70..101. In the horizontal padding case, 100 less two gaps of 4 and the
// fixed 30 and 20 leaves 42 for the middle child, 44..86. With childalign right, a 40-wide child
// with right padding 5 starts at 100 - 5 - 40 = 55.
const LineCase kLineCases[] = {
    {"two stretchable children share 101 pixels as 50 and 51", true, L"", {0, 0, 100, 101},
     {L"", L""}, {L"0,0,100,50", L"0,50,100,101"}},
    {"a fixed child leaves the rest to the stretchable one", true, L"", {0, 0, 100, 100},
     {L"height=\"30\"", L""}, {L"0,0,100,30", L"0,30,100,100"}},
    {"a fixed height beyond the space is limited to it", true, L"", {0, 0, 100, 300},
     {L"height=\"500\""}, {L"0,0,100,300"}},
    {"child padding is taken before the stretch is shared", true, L"childpadding=\"5\"",
     {0, 0, 100, 101}, {L"", L"", L""}, {L"0,0,100,30", L"0,35,100,65", L"0,70,100,101"}},
    {"a capped stretchable child leaves the rest to the last one", true, L"", {0, 0, 100, 100},
     {L"maxheight=\"20\"", L""}, {L"0,0,100,20", L"0,20,100,100"}},
    {"the last stretchable child respects fixed children after it", true, L"", {0, 0, 100, 100},
     {L"", L"", L"height=\"10\""}, {L"0,0,100,45", L"0,45,100,90", L"0,90,100,100"}},
    {"padding moves the child and narrows it", true, L"", {0, 0, 100, 100},
     {L"padding=\"10,5,20,5\" height=\"20\""}, {L"10,5,80,25"}},
    {"inset shrinks the content rectangle", true, L"inset=\"10,10,10,10\"", {0, 0, 100, 100},
     {L""}, {L"10,10,90,90"}},
    {"fixed width children align left by default", true, L"", {0, 0, 100, 100},
     {L"width=\"40\" height=\"10\""}, {L"0,0,40,10"}},
    {"childalign center centres in the content width", true, L"childalign=\"center\"",
     {0, 0, 100, 100}, {L"width=\"40\" height=\"10\""}, {L"30,0,70,10"}},
    {"childalign right keeps the right padding", true, L"childalign=\"right\"", {0, 0, 100, 100},
     {L"width=\"40\" height=\"10\" padding=\"0,0,5,0\""}, {L"55,0,95,10"}},
    {"a minimum width raises a narrow child", true, L"", {0, 0, 100, 100},
     {L"width=\"10\" minwidth=\"30\" height=\"10\""}, {L"0,0,30,10"}},
    {"hidden children take no space", true, L"", {0, 0, 100, 100},
     {L"visible=\"false\"", L"height=\"40\"", L""}, {L"0,0,0,0", L"0,0,100,40", L"0,40,100,100"}},
    {"horizontal: two stretchable children share 101 pixels", false, L"", {0, 0, 101, 50},
     {L"", L""}, {L"0,0,50,50", L"50,0,101,50"}},
    {"horizontal: fixed widths with child padding", false, L"childpadding=\"4\"", {10, 20, 110, 60},
     {L"width=\"30\"", L"", L"width=\"20\""}, {L"10,20,40,60", L"44,20,86,60", L"90,20,110,60"}},
    {"horizontal: childvalign vcenter centres fixed heights", false, L"childvalign=\"vcenter\"",
     {0, 0, 100, 50}, {L"width=\"20\" height=\"10\""}, {L"0,20,20,30"}},
    {"horizontal: childvalign bottom keeps the bottom padding", false, L"childvalign=\"bottom\"",
     {0, 0, 100, 50}, {L"width=\"20\" height=\"10\" padding=\"0,0,0,5\""}, {L"0,35,20,45"}},
};

// Each case builds a fresh layout, adds all its children, places the layout once with SetPos and
// then compares every child's rectangle.
TEST(LineLayoutTest, PlacesChildrenAsTheRulesSay) {
    for (const LineCase& c : kLineCases) {
        // Labels any failure inside this iteration with the case's description.
        SCOPED_TRACE(c.what);
        std::unique_ptr<CContainerUI> layout;
        // The vertical flag picks the layout type; both are then driven through the CContainerUI
        // interface.
        if (c.vertical) layout.reset(make<CVerticalLayoutUI>(c.layout));
        else layout.reset(make<CHorizontalLayoutUI>(c.layout));
        for (const wchar_t* attributes : c.children) layout->Add(make<CControlUI>(attributes));
        layout->SetPos(c.pos);
        // ASSERT rather than EXPECT, so a count mismatch ends the test before expected[i] could be
        // read past its end.
        ASSERT_EQ(c.expected.size(), static_cast<size_t>(layout->GetCount()));
        for (int i = 0; i < layout->GetCount(); ++i) {
            // Rectangles are compared as their l,t,r,b text, so a failure shows both rectangles in
            // full, followed by the child's index.
            EXPECT_EQ(std::wstring(c.expected[i]), str(layout->GetItemAt(i)->GetPos())) << "child " << i;
        }
    }
}

// A right-to-left window: each layout places its children mirrored inside
// itself, so nested rows read from the right, a float keeps its distance
// from the right edge, a bar fills from the right, and texts swap their
// side paddings.
TEST(MirroredLayoutTest, RowsFloatsBarsAndPaddingsStartAtTheRight) {
    // The right-to-left switch lives in the shared skin store, so it is on only while the tree is
    // built and placed, then turned off again to keep other tests left-to-right.
    GetSkinStore().rightToLeft = true;
    // The page spans 100..300 with an inset of 10 on the left and 30 on the right; mirrored, its
    // content runs from 130 to 290.
    auto page = std::unique_ptr<CVerticalLayoutUI>(make<CVerticalLayoutUI>(L"inset=\"10,0,30,0\""));
    // A 20-high row with a 4-pixel gap; its first child is placed at the right end.
    auto* row = make<CHorizontalLayoutUI>(L"height=\"20\" childpadding=\"4\"");
    CControlUI* tick = make<CControlUI>(L"width=\"16\"");
    CControlUI* text = make<CControlUI>(L"width=\"50\" padding=\"2,0,0,0\"");
    row->Add(tick);
    row->Add(text);
    page->Add(row);
    // A float 24 in from the page's start edge and 40 wide; mirrored, that distance is measured
    // from the page's right edge at 300.
    CControlUI* floating = make<CControlUI>(L"float=\"true\" pos=\"24,30,0,0\" width=\"40\" height=\"10\"");
    page->Add(floating);
    // A value of 25 out of 100, so a quarter of the bar's width is filled.
    auto* bar = make<CProgressUI>(L"height=\"10\" max=\"100\" value=\"25\"");
    page->Add(bar);
    auto* label = make<CLabelUI>(L"textpadding=\"22,1,3,2\"");
    page->Add(label);
    // One placement lays out the whole tree (row, float, bar and label) while the mirrored setting
    // is on.
    page->SetPos(RECT{100, 0, 300, 100});
    GetSkinStore().rightToLeft = false;

    // The page's inset of 10 on the left stands on the right, its 30 on the left.
    EXPECT_EQ(L"274,0,290,20", str(tick->GetPos()));
    EXPECT_EQ(L"218,0,268,20", str(text->GetPos()));  // 4 apart, plus its own 2 on the right
    // 300 - 24 = 276 gives the right edge and 276 - 40 = 236 the left, measured from the page's
    // own edge rather than from inside its inset.
    EXPECT_EQ(L"236,30,276,40", str(floating->GetPos()));
    // The bar sits under the 20-high row because the float takes no height, and it spans the full
    // mirrored content width, 130..290.
    EXPECT_EQ(L"130,20,290,30", str(bar->GetPos()));
    // The fill rectangle is worked out when it is read, so the switch is turned back on to see the
    // mirrored fill.
    GetSkinStore().rightToLeft = true;
    // A quarter of the 160-pixel bar is 40, laid against the right end: 290 - 40 = 250.
    EXPECT_EQ(L"250,20,290,30", str(bar->GetFillRect()));
    // The left and right text paddings, 22 and 3, trade places; top and bottom stay.
    EXPECT_EQ(L"3,1,22,2", str(label->GetTextPadding()));
    GetSkinStore().rightToLeft = false;
    // With the switch off, the same bar, not placed again, fills 40 pixels from its left end at
    // 130.
    EXPECT_EQ(L"130,20,170,30", str(bar->GetFillRect()));
}

TEST(FloatLayoutTest, FloatChildrenUsePosAndPercentagesOfTheParent) {
    // Each case pairs a child's attributes with the rectangle it should get inside a 201 x 101
    // parent whose top-left corner is 100,50.
    struct Case {
        const wchar_t* attributes;
        const wchar_t* expected;
    } cases[] = {
        // "float" with "pos": pos relative to the parent's corner.
        {L"float=\"true\" pos=\"10,20,60,40\"", L"110,70,160,90"},
        // Width and height attributes after pos replace the size.
        {L"float=\"true\" pos=\"0,0,0,0\" width=\"640\" height=\"400\"", L"100,50,740,450"},
        // Percentages of a 201 x 101 parent, products truncated.
        {L"pos=\"0,0,20,10\" float=\"0.5,0.5,0.5,0.5\"", L"200,100,220,110"},
        {L"pos=\"-5,3,15,13\" float=\"1,0,1,0\"", L"296,53,316,63"},
        // Negative positions stay where the layout says (outside the parent).
        {L"float=\"true\" pos=\"-1182,112,0,0\" width=\"276\" height=\"64\"", L"-1082,162,-806,226"},
    };
    // For pos -5,3,15,13 with float 1,0,1,0, the anchor is 100 + 201 * 1 = 301 across and 50 + 101
    // * 0 = 50 down, so the child spans 296..316 and 53..63.
    for (const Case& c : cases) {
        // The attributes are narrowed character by character for the trace; they are all ASCII
        // here, so the text reads the same.
        SCOPED_TRACE(testing::Message() << std::string(c.attributes, c.attributes + wcslen(c.attributes)));
        auto parent = std::unique_ptr<CVerticalLayoutUI>(make<CVerticalLayoutUI>());
        // The sibling has no attributes and stretches; if the float took any room from it, its
        // rectangle would shrink below the parent's.
        CControlUI* sibling = make<CControlUI>();
        CControlUI* child = make<CControlUI>(c.attributes);
        parent->Add(child);
        parent->Add(sibling);
        // A 201 x 101 parent makes the half-way anchors 100.5 and 50.5, which truncate to 100 and
        // 50.
        parent->SetPos(RECT{100, 50, 301, 151});
        EXPECT_EQ(std::wstring(c.expected), str(child->GetPos()));
        // A float child takes no room from the others.
        EXPECT_EQ(L"100,50,301,151", str(sibling->GetPos()));
    }
}

TEST(TabLayoutTest, OnlyTheCurrentPageIsShownAndPlaced) {
    // The inset of 5 leaves the pages a content area of 5,5,195,95 once the tab is placed at
    // 0,0,200,100.
    auto tab = std::unique_ptr<CTabLayoutUI>(make<CTabLayoutUI>(L"inset=\"5,5,5,5\""));
    CControlUI* page0 = make<CControlUI>();
    CControlUI* page1 = make<CControlUI>(L"padding=\"10,10,0,0\" width=\"50\" maxheight=\"40\"");
    // A floating page is placed by its pos, taken from the tab's corner with no inset applied.
    CControlUI* page2 = make<CControlUI>(L"float=\"true\" pos=\"1,2,11,12\"");
    tab->Add(page0);
    tab->Add(page1);
    tab->Add(page2);
    // After the adds, the first page is current and the others are hidden.
    EXPECT_EQ(0, tab->GetCurSel());
    EXPECT_TRUE(page0->IsVisible());
    EXPECT_FALSE(page1->IsVisible());
    tab->SetPos(RECT{0, 0, 200, 100});
    EXPECT_EQ(L"5,5,195,95", str(page0->GetPos()));

    // Selecting page 1 after the tab has been placed gives the page its rectangle at once; it is
    // read below without another SetPos.
    EXPECT_TRUE(tab->SelectItem(1));
    EXPECT_EQ(1, tab->GetCurSel());
    EXPECT_FALSE(page0->IsVisible());
    EXPECT_TRUE(page1->IsVisible());
    // Inset less padding; its fixed width, its maximum height.
    EXPECT_EQ(L"15,15,65,55", str(page1->GetPos()));

    EXPECT_TRUE(tab->SelectItem(1));  // current: nothing to do
    // With three pages, 3 is one past the end and -1 is below the start; both fail and leave the
    // selection at 1.
    EXPECT_FALSE(tab->SelectItem(3));
    EXPECT_FALSE(tab->SelectItem(-1));
    EXPECT_EQ(1, tab->GetCurSel());

    // "selectedid" beyond the pages selects nothing.
    tab->SetAttribute(L"selectedid", L"7");
    EXPECT_EQ(1, tab->GetCurSel());
    // An index in range selects that page, and the floating page lands on its pos measured from
    // the tab at 0,0, again without another SetPos.
    tab->SetAttribute(L"selectedid", L"2");
    EXPECT_EQ(2, tab->GetCurSel());
    EXPECT_EQ(L"1,2,11,12", str(page2->GetPos()));
}

TEST(ScrollTest, ContentTallerThanTheViewShowsTheBarWithTheExcessAsRange) {
    // Three 60-high children make 180 pixels of content in a 100-high view, so the excess of 80
    // becomes the bar's range.
    auto list = std::unique_ptr<CVerticalLayoutUI>(make<CVerticalLayoutUI>(L"vscrollbar=\"true\""));
    for (int i = 0; i < 3; ++i) list->Add(make<CControlUI>(L"height=\"60\""));
    list->SetPos(RECT{0, 0, 100, 100});
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(80, bar->GetScrollRange());
    // The bar takes the right 16 pixels of the view.
    EXPECT_EQ(L"84,0,100,100", str(bar->GetPos()));
    // The bar's width comes off the content.
    EXPECT_EQ(L"0,0,84,60", str(list->GetItemAt(0)->GetPos()));

    // Scrolling by 30 shifts every child up by 30.
    list->SetScrollPos(SIZE{0, 30});
    EXPECT_EQ(30, list->GetScrollPos().cy);
    EXPECT_EQ(L"0,-30,84,30", str(list->GetItemAt(0)->GetPos()));
    // 500 is past the range and is clamped to 80; the third child, at 120..180 unscrolled, moves
    // to 40..100, flush with the view's bottom.
    list->SetScrollPos(SIZE{0, 500});
    EXPECT_EQ(80, list->GetScrollPos().cy);
    EXPECT_EQ(L"0,40,84,100", str(list->GetItemAt(2)->GetPos()));

    // Content that fits hides the bar and resets the position.
    list->Remove(list->GetItemAt(2));
    list->Remove(list->GetItemAt(1));
    // Placing the list again re-measures the content: 60 of 100 fits, so the bar hides, the
    // position returns to 0 and the child gets the full width back.
    list->SetPos(RECT{0, 0, 100, 100});
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(0, list->GetScrollPos().cy);
    EXPECT_EQ(L"0,0,100,60", str(list->GetItemAt(0)->GetPos()));
}

TEST(ScrollTest, StretchableContentNeverForcesTheBar) {
    auto list = std::unique_ptr<CVerticalLayoutUI>(make<CVerticalLayoutUI>(L"vscrollbar=\"true\""));
    // The stretchable child absorbs whatever the fixed 40 leaves, here 60, so the content never
    // exceeds the view.
    list->Add(make<CControlUI>());
    list->Add(make<CControlUI>(L"height=\"40\""));
    list->SetPos(RECT{0, 0, 100, 100});
    EXPECT_FALSE(list->GetVerticalScrollBar()->IsVisible());
    EXPECT_EQ(L"0,0,100,60", str(list->GetItemAt(0)->GetPos()));
}

TEST(ScrollTest, HorizontalLayoutScrollsSideways) {
    auto row = std::unique_ptr<CHorizontalLayoutUI>(make<CHorizontalLayoutUI>());
    // An 8-high horizontal bar takes 8 off the children's height: 50 - 8 = 42.
    row->SetAttribute(L"hscrollbarstyle", L"height=\"8\"");
    row->Add(make<CControlUI>(L"width=\"150\""));
    row->SetPos(RECT{0, 0, 100, 50});
    CScrollBarUI* bar = row->GetHorizontalScrollBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->IsVisible());
    // A child 150 wide in a 100-wide view leaves 50 to scroll.
    EXPECT_EQ(50, bar->GetScrollRange());
    row->SetScrollPos(SIZE{20, 0});
    // Scrolled by 20, the child starts at -20 and ends 150 later, at 130.
    EXPECT_EQ(L"-20,0,130,42", str(row->GetItemAt(0)->GetPos()));
}

TEST(TileLayoutTest, ColumnsShareTheWidthRowByRow) {
    // Three columns over 90 pixels give 30 each; in the results the columns sit edge to edge,
    // while childpadding 2 separates the rows.
    auto tiles = std::unique_ptr<CTileLayoutUI>(make<CTileLayoutUI>(L"columns=\"3\" childpadding=\"2\""));
    for (int i = 0; i < 4; ++i) tiles->Add(make<CControlUI>(L"height=\"20\""));
    tiles->SetPos(RECT{0, 0, 90, 100});
    EXPECT_EQ(L"0,0,30,20", str(tiles->GetItemAt(0)->GetPos()));
    EXPECT_EQ(L"60,0,90,20", str(tiles->GetItemAt(2)->GetPos()));
    // The fourth child wraps to the second row, which starts 20 + 2 = 22 down.
    EXPECT_EQ(L"0,22,30,42", str(tiles->GetItemAt(3)->GetPos()));
}

TEST(ScrollBarTest, ThumbAndButtonsFollowRangeAndPosition) {
    // A range of 100 with a line step of 10, on a 16 x 216 vertical bar.
    std::unique_ptr<CScrollBarUI> bar(make<CScrollBarUI>(L"range=\"100\" linesize=\"10\""));
    bar->SetPos(RECT{0, 0, 16, 216});
    // Here the arrow buttons are 16 x 16 squares at each end of the bar.
    EXPECT_EQ(L"0,0,16,16", str(bar->GetButton1Rect()));
    EXPECT_EQ(L"0,200,16,216", str(bar->GetButton2Rect()));
    // Track 184: the thumb shows 216 of 316 (rounded), at the top.
    EXPECT_EQ(L"0,16,16,142", str(bar->GetThumbRect()));
    // At the end of the range, the 126-long thumb sits against the down button: 200 - 126 = 74.
    bar->SetScrollPos(100);
    EXPECT_EQ(L"0,74,16,200", str(bar->GetThumbRect()));
    // Positions beyond the range are clamped to it.
    bar->SetScrollPos(500);
    EXPECT_EQ(100, bar->GetScrollPos());
    // Shrinking the range below the current position pulls the position down with it.
    bar->SetScrollRange(40);
    EXPECT_EQ(40, bar->GetScrollPos());

    TEventUI event;
    event.Type = UIEVENT_BUTTONDOWN;
    event.ptMouse = POINT{5, 5};  // the up arrow
    // A press on the up arrow steps back one line: 40 - 10 = 30.
    bar->DoEvent(event);
    EXPECT_EQ(30, bar->GetScrollPos());
    event.ptMouse = POINT{5, 210};  // the down arrow
    // A press on the down arrow steps forward one line from 30 to 40, which is also the end of the
    // shrunken range.
    bar->DoEvent(event);
    EXPECT_EQ(40, bar->GetScrollPos());
}

}  // namespace

// The skin's numbers are for 96 DPI: insets, gaps, paddings, fixed sizes
// and float positions all grow with the window's DPI.
TEST(DpiLayoutTest, SkinNumbersScaleWithTheWindowsDpi) {
    // Three DPIs: the base of 96, one and a half times it, and double.
    for (int dpi : {96, 144, 192}) {
        // A fresh manager for each DPI, so no layout from a previous DPI carries over.
        CUIManager manager;
        manager.SetDpi(dpi);
        auto* root = make<CHorizontalLayoutUI>(L"inset=\"4,4,4,4\" childpadding=\"6\"");
        root->Add(make<CControlUI>(L"name=\"a\" width=\"30\" padding=\"2,0,0,0\""));
        root->Add(make<CControlUI>(L"name=\"b\" maxheight=\"50\""));
        root->Add(make<CControlUI>(L"name=\"f\" float=\"true\" pos=\"10,20,50,40\""));
        manager.AttachDialog(root);
        // The client area is the 200 x 100 skin size scaled to the DPI, so the expected rectangles
        // are the 96-DPI ones scaled edge by edge.
        manager.SetClientSize(ScaleBy(SIZE{200, 100}, dpi));
        // Layout runs on this call, after both the DPI and the client size are set.
        manager.LayoutIfNeeded();
        // At 96, inset 4 plus padding 2 puts a at 6; it is 30 wide, ending at 36, and runs from 4
        // down to 100 - 4 = 96.
        EXPECT_EQ(str(manager.FindControl(L"a")->GetPos()), str(ScaleBy(RECT{6, 4, 36, 96}, dpi))) << dpi;
        // b starts after a's 36 and the gap of 6, at 42, stretches to 200 - 4 = 196, and stops at
        // its maximum height: 4 + 50 = 54.
        EXPECT_EQ(str(manager.FindControl(L"b")->GetPos()), str(ScaleBy(RECT{42, 4, 196, 54}, dpi))) << dpi;
        // The float's pos scales like every other skin number, and the root's inset does not move
        // it.
        EXPECT_EQ(str(manager.FindControl(L"f")->GetPos()), str(ScaleBy(RECT{10, 20, 50, 40}, dpi))) << dpi;
    }
}
