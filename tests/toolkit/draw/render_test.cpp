/*
 * Offscreen Canvas objects are drawn on and checked pixel by pixel, exercising image-string
 * parsing into DrawInfo, DrawImage with colours, fades, masks, nine-grids, dest and source cuts
 * and frames, gradients, borders, the colour table, DrawHtmlText mark-up, the line-break helpers,
 * per-DPI artwork and fonts, released pixels, CopyImageOnto and mirroring. Images come from the
 * global GetSkinStore().package, stored under forward-slash keys and found from image strings
 * written with backslashes. A fresh canvas reads 0xFFFFFF through at(), which the tests treat as
 * nothing drawn; a third constructor argument gives another background. RenderTest shares one
 * CUIResources per test and resets the global blend switch, package and language texts in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tests/toolkit/test_images.h"
#include "toolkit/draw/HtmlText.h"
#include "toolkit/draw/Language.h"
#include "toolkit/draw/Mirror.h"
#include "toolkit/draw/Render.h"

using namespace SkinUI;
using toolkit_test::Canvas;
using toolkit_test::MakeBmp;

namespace {
// shift 0, 8 or 16 picks one byte of an 0xRRGGBB value, so 16 is red, 8 green and 0 blue.
int Channel(DWORD rgb, int shift) { return (rgb >> shift) & 0xFF; }

::testing::AssertionResult Near(DWORD actual, DWORD expected, int tolerance = 3) {
    // Only the three colour bytes are compared; the top byte is ignored. For example, 0xFF7F7F
    // against 0xFF8080 differs by 1 per channel and passes at the default tolerance of 3.
    for (int shift : {0, 8, 16}) {
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "pixel " << actual << " expected " << expected;
    }
    return ::testing::AssertionSuccess();
}

class RenderTest : public ::testing::Test {
protected:
    // The resource path is cleared so image lookups are answered from the package these tests
    // fill.
    void SetUp() override { GetSkinStore().resourcePath.clear(); }
    void TearDown() override {
        // The blend switch and the package are global, so a test that changes them would otherwise
        // leak into the next.
        UseOwnAlphaBlend(false);
        GetSkinStore().package.clear();
        ClearLanguageTexts();
    }
    // Images and fonts resolved by the draws are kept here for the length of one test.
    CUIResources resources;
};

// A window's tables at `dpi` and one image string drawn with them.
struct AtDpi {
    // SetDpi comes before any draw so every image the string names is picked and scaled for that
    // DPI.
    AtDpi(int dpi, const wchar_t* image) {
        window.SetDpi(dpi);
        info.SetImageString(image);
    }
    // The canvas rectangle serves as both control and paint area, so the whole image is drawn over
    // the whole canvas.
    bool drawOver(const Canvas& canvas) { return DrawImage(canvas.dc(), window, canvas.rect(), canvas.rect(), info); }
    CUIResources window;
    DrawInfo info;
};
}  // namespace

TEST(ImageString, ParsesItems) {
    DrawInfo info;
    info.SetImageString(L"file='common\\shadow.png' corner='26,22,26,30' dest='1,2,3,4' source='5,6,7,8' "
                        L"mask='#FFFF00FF' fade='128' hole='true' xtiled='true' ytiled='yes' hsl='true'");
    info.Parse();
    EXPECT_EQ(info.name, L"common\\shadow.png");
    EXPECT_EQ(info.corner.left, 26);
    EXPECT_EQ(info.corner.bottom, 30);
    EXPECT_EQ(info.dest.right, 3);
    EXPECT_EQ(info.source.top, 6);
    EXPECT_EQ(info.mask, 0xFFFF00FFu);
    EXPECT_EQ(info.fade, 128);
    EXPECT_TRUE(info.hole);
    EXPECT_TRUE(info.xtiled);
    // ytiled='yes' stays false, so only the word 'true' turns a flag on.
    EXPECT_FALSE(info.ytiled);
    EXPECT_TRUE(info.hsl);
    // useResType stays false when the string has no color item.
    EXPECT_FALSE(info.useResType);

    struct Case {
        const wchar_t* text;
        const wchar_t* name;
        DWORD mask;
    } cases[] = {
        {L"root_back.png", L"root_back.png", 0},
        {L"file='a.png' mask='FFFF00FF'", L"a.png", 0xFFFF00FF},
        {L"file='a.png'  mask='FF'", L"a.png", 0xFF},
        {L"file='a.png'\tmask='FF'", L"a.png", 0},  // only a space continues the list
        {L"file='' mask='12'", L"", 0x12},
        {L"mask='1'file='b.png'", L"", 1},
        {L"file = 'c.png'", L"c.png", 0},
        {L"file='unterminated", L"", 0},
        {L"scale9='1,1,1,1' file='d.png'", L"d.png", 0},
    };
    for (const Case& c : cases) {
        DrawInfo parsed;
        parsed.SetImageString(c.text);
        parsed.Parse();
        EXPECT_EQ(parsed.name, c.name) << c.text;
        EXPECT_EQ(parsed.mask, c.mask) << c.text;
    }
    DrawInfo color;
    // The color item decides resType and useResType even with a restype item after it.
    color.SetImageString(L"color='#FF00FF00' restype='ignored'");
    color.Parse();
    EXPECT_EQ(color.resType, kColorImageType);
    EXPECT_TRUE(color.useResType);
}

TEST_F(RenderTest, EmptyOrMissingImageDrawsNothing) {
    Canvas canvas(10, 10);
    // An empty string, an empty file name and a name absent from the package each return false and
    // leave the canvas untouched.
    for (const wchar_t* text : {L"", L"file=''", L"file='missing.png'"}) {
        DrawInfo info;
        info.SetImageString(text);
        EXPECT_FALSE(DrawImage(canvas.dc(), resources, canvas.rect(), canvas.rect(), info)) << text;
    }
    EXPECT_EQ(canvas.at(5, 5), 0xFFFFFFu);
}

TEST_F(RenderTest, BlendsPremultipliedAlphaWithBothRoutines) {
    // Both the system blend and the toolkit's own routine must give the same numbers within Near's
    // tolerance.
    for (bool own : {false, true}) {
        UseOwnAlphaBlend(own);
        Canvas canvas(8, 8);
        DrawInfo info;
        info.SetImageString(L"color='#80FF0000'");
        ASSERT_TRUE(DrawImage(canvas.dc(), resources, canvas.rect(), canvas.rect(), info));
        // Half-transparent red over white: red stays 255 while green and blue drop to about 255 ×
        // (1 − 0x80/255) ≈ 127, giving 0xFF7F7F.
        EXPECT_TRUE(Near(canvas.at(4, 4), 0xFF7F7F)) << "own=" << own;

        DrawInfo faded;
        faded.SetImageString(L"color='#FF0000FF' fade='64'");
        RECT left = {0, 0, 4, 8};
        Canvas second(8, 8);
        // The control is only the left half, so x = 6 must stay white while fade 64 blends opaque
        // blue at about 64/255: red and green ≈ 255 × 0.75 ≈ 0xBF.
        ASSERT_TRUE(DrawImage(second.dc(), resources, left, second.rect(), faded));
        EXPECT_TRUE(Near(second.at(1, 1), 0xBFBFFF)) << "own=" << own;
        EXPECT_EQ(second.at(6, 1), 0xFFFFFFu);

        Canvas fill(4, 4, 0xFF000000);
        // 0x80 white over black gives about 128 per channel.
        DrawColor(fill.dc(), fill.rect(), 0x80FFFFFF);
        EXPECT_TRUE(Near(fill.at(2, 2), 0x808080)) << "own=" << own;
    }
}

// A control keeps the image it resolved; freeing or replacing that image
// must send it back to the table, not to freed pixels.
TEST_F(RenderTest, ImagesFreedOrReplacedAreLookedUpAnew) {
    GetSkinStore().package[L"test/swap.bmp"] = MakeBmp(2, 2, [](int, int) { return 0x0000FFu; });
    DrawInfo info;
    info.SetImageString(L"test\\swap.bmp");
    Canvas first(4, 4);
    // The image string's backslash path finds the package entry stored as "test/swap.bmp".
    ASSERT_TRUE(DrawImage(first.dc(), resources, first.rect(), first.rect(), info));
    EXPECT_EQ(first.at(1, 1), 0x0000FFu);

    resources.RemoveImage(L"test\\swap.bmp");
    // Removing the image drops the table entry, so the next draw must decode the package's current
    // bytes.
    EXPECT_EQ(resources.GetImage(L"test\\swap.bmp"), nullptr);
    GetSkinStore().package[L"test/swap.bmp"] = MakeBmp(2, 2, [](int, int) { return 0x00FF00u; });
    Canvas reloaded(4, 4);
    ASSERT_TRUE(DrawImage(reloaded.dc(), resources, reloaded.rect(), reloaded.rect(), info));
    EXPECT_EQ(reloaded.at(1, 1), 0x00FF00u);

    GetSkinStore().package[L"test/swap.bmp"] = MakeBmp(2, 2, [](int, int) { return 0xFF0000u; });
    // Replacing the entry, here with no pixel data, also makes the next draw look the image up
    // anew and decode the red package bitmap.
    resources.AddImage(L"test\\swap.bmp", nullptr, 0, false, false);
    Canvas replaced(4, 4);
    ASSERT_TRUE(DrawImage(replaced.dc(), resources, replaced.rect(), replaced.rect(), info));
    EXPECT_EQ(replaced.at(1, 1), 0xFF0000u);
}

TEST_F(RenderTest, MaskColourBecomesTransparent) {
    // Two pixels: teal on the left, the mask colour on the right, stretched over the 20×10 canvas.
    std::vector<BYTE> bmp = MakeBmp(2, 1, [](int x, int) { return x == 0 ? 0x008080u : 0xFF00FFu; });
    GetSkinStore().package[L"test/masked.bmp"] = bmp;
    Canvas canvas(20, 10, 0xFF102030);
    DrawInfo info;
    info.SetImageString(L"file='test\\masked.bmp' mask='#FFFF00FF'");
    ASSERT_TRUE(DrawImage(canvas.dc(), resources, canvas.rect(), canvas.rect(), info));
    // The teal half lands over x = 3 while the masked half lets the 0x102030 background show at x
    // = 16.
    EXPECT_TRUE(Near(canvas.at(3, 5), 0x008080));
    EXPECT_EQ(canvas.at(16, 5), 0x102030u);
    // Applying a mask marks the image as having alpha.
    EXPECT_TRUE(resources.GetImage(L"test\\masked.bmp")->alpha);
}

TEST_F(RenderTest, NineGridKeepsCornersUnscaled) {
    // 9x9: 3x3 red corners, green edges, blue centre.
    std::vector<BYTE> bmp = MakeBmp(9, 9, [](int x, int y) {
        bool edgeX = x < 3 || x >= 6, edgeY = y < 3 || y >= 6;
        return edgeX && edgeY ? 0xFF0000u : (edgeX || edgeY) ? 0x00FF00u : 0x0000FFu;
    });
    GetSkinStore().package[L"grid.bmp"] = bmp;
    // Stretched and tiled centres must give the same unscaled corners and the same edge and centre
    // colours.
    for (const wchar_t* extra : {L"", L" xtiled='true' ytiled='true'"}) {
        Canvas canvas(40, 30);
        DrawInfo info;
        info.SetImageString(std::wstring(L"file='grid.bmp' corner='3,3,3,3'") + extra);
        ASSERT_TRUE(DrawImage(canvas.dc(), resources, canvas.rect(), canvas.rect(), info));
        for (POINT p : {POINT{0, 0}, POINT{2, 2}, POINT{37, 0}, POINT{39, 2}, POINT{0, 27}, POINT{39, 29}})
            EXPECT_EQ(canvas.at(p.x, p.y), 0xFF0000u) << p.x << "," << p.y << extra;
        for (POINT p : {POINT{20, 1}, POINT{1, 15}, POINT{38, 15}, POINT{20, 28}})
            EXPECT_TRUE(Near(canvas.at(p.x, p.y), 0x00FF00, 8)) << p.x << "," << p.y << extra;
        for (POINT p : {POINT{5, 5}, POINT{20, 15}, POINT{34, 24}})
            EXPECT_TRUE(Near(canvas.at(p.x, p.y), 0x0000FF, 8)) << p.x << "," << p.y << extra;
    }
    // A control narrower than the corners (a bar at 1 %): nothing lands
    // outside it, left or right.
    Canvas narrow(40, 10);
    DrawInfo thin;
    thin.SetImageString(L"file='grid.bmp' corner='3,3,3,3'");
    // The bar is 2 pixels wide, less than the 3 + 3 corners, yet the test expects ink only at x =
    // 21, inside it.
    RECT bar = {20, 0, 22, 10};
    ASSERT_TRUE(DrawImage(narrow.dc(), resources, bar, narrow.rect(), thin));
    for (int x : {17, 18, 19, 22, 23, 24})
        EXPECT_EQ(narrow.at(x, 5), 0xFFFFFFu) << x;
    EXPECT_NE(narrow.at(21, 5), 0xFFFFFFu);

    Canvas holed(40, 30);
    DrawInfo hole;
    hole.SetImageString(L"file='grid.bmp' corner='3,3,3,3' hole='true'");
    ASSERT_TRUE(DrawImage(holed.dc(), resources, holed.rect(), holed.rect(), hole));
    // hole='true' leaves the centre piece undrawn while the corners still appear.
    EXPECT_EQ(holed.at(20, 15), 0xFFFFFFu);
    EXPECT_EQ(holed.at(1, 1), 0xFF0000u);
}

TEST_F(RenderTest, NineGridTakesEachCornerFromItsOwnInsets) {
    // Insets left 2, top 3, right 4, bottom 5: a piece sized or placed by the
    // wrong one moves a border line. One colour per piece; the corners are
    // checkered with grey, so a corner taken from too few rows and stretched
    // shows too.
    const int left = 2, top = 3, right = 4, bottom = 5, width = 9, height = 11;
    const DWORD colors[3][3] = {{0xFF0000, 0xFF00FF, 0x00FF00},
                                {0x800000, 0x000080, 0x008000},
                                {0x0000FF, 0x00FFFF, 0xFFFF00}};
    // band returns 0 inside the first `before` pixels, 2 inside the last `after` pixels and 1
    // between, mapping a coordinate to its row or column of pieces.
    auto band = [](int at, int size, int before, int after) { return at < before ? 0 : at >= size - after ? 2 : 1; };
    auto pixel = [&](int x, int y) {
        int row = band(y, height, top, bottom), col = band(x, width, left, right);
        bool corner = row != 1 && col != 1;
        // Corner pixels with odd x + y are grey, so a corner stretched from too few rows shows a
        // wrong pattern and not just a wrong colour.
        return corner && (x + y) % 2 ? 0x404040u : colors[row][col];
    };
    GetSkinStore().package[L"uneven.bmp"] = MakeBmp(width, height, pixel);
    for (const wchar_t* extra : {L"", L" xtiled='true' ytiled='true'"}) {
        Canvas canvas(40, 30);
        DrawInfo info;
        info.SetImageString(std::wstring(L"file='uneven.bmp' corner='2,3,4,5'") + extra);
        ASSERT_TRUE(DrawImage(canvas.dc(), resources, canvas.rect(), canvas.rect(), info));
        // Every pixel, counted by piece, so a failure names the piece.
        int wrong[3][3] = {};
        POINT first[3][3] = {};
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                // The canvas is split with the same insets as the image because corners are drawn
                // unscaled.
                int row = band(y, canvas.height(), top, bottom), col = band(x, canvas.width(), left, right);
                // Corners unscaled: the image's own pixel, counted from the image's own edge.
                int fromX = col == 2 ? width - (canvas.width() - x) : x;
                int fromY = row == 2 ? height - (canvas.height() - y) : y;
                DWORD expected = row != 1 && col != 1 ? pixel(fromX, fromY) : colors[row][col];
                // Only the first wrong pixel of each piece is recorded, so the message points to
                // where that piece starts to go wrong.
                if (!Near(canvas.at(x, y), expected, 8) && wrong[row][col]++ == 0) first[row][col] = {x, y};
            }
        }
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                EXPECT_EQ(wrong[row][col], 0) << "piece " << row << "," << col << " first at " << first[row][col].x
                                              << "," << first[row][col].y << extra;
            }
        }
    }
}

TEST_F(RenderTest, DestIsCutToTheControlAndPaintArea) {
    Canvas canvas(40, 40);
    RECT control = {10, 10, 30, 30};
    DrawInfo info;
    // dest is relative to the control: the image starts at 10 + 5 = 15 and would reach 110, but is
    // cut at the control's edge of 30.
    info.SetImageString(L"color='#FFFF0000' dest='5,5,100,100'");
    ASSERT_TRUE(DrawImage(canvas.dc(), resources, control, canvas.rect(), info));
    EXPECT_EQ(canvas.at(12, 12), 0xFFFFFFu);
    EXPECT_EQ(canvas.at(15, 15), 0xFF0000u);
    EXPECT_EQ(canvas.at(29, 29), 0xFF0000u);
    EXPECT_EQ(canvas.at(30, 30), 0xFFFFFFu);
    EXPECT_EQ(canvas.at(35, 20), 0xFFFFFFu);

    Canvas partial(40, 40);
    RECT paint = {0, 0, 20, 40};
    // The paint area ends at x = 20, so ink stops there even though the control goes on to 30.
    ASSERT_TRUE(DrawImage(partial.dc(), resources, control, paint, info));
    EXPECT_EQ(partial.at(18, 20), 0xFF0000u);
    EXPECT_EQ(partial.at(22, 20), 0xFFFFFFu);

    DrawInfo strips;  // frame 2 of four vertical strips
    // Four 2-pixel-wide strips, each a different grey.
    std::vector<BYTE> bmp = MakeBmp(8, 2, [](int x, int) { return x < 2 ? 0x111111u : x < 4 ? 0x222222u : x < 6 ? 0x333333u : 0x444444u; });
    GetSkinStore().package[L"frames.bmp"] = bmp;
    strips.SetImageString(L"frames.bmp");
    Canvas frame(10, 10);
    // Frame index 2, counted from zero, selects the third strip, 0x333333.
    ASSERT_TRUE(DrawImageFrame(frame.dc(), resources, frame.rect(), frame.rect(), strips, 2));
    EXPECT_EQ(frame.at(5, 5), 0x333333u);
}

TEST_F(RenderTest, BackgroundGradients) {
    Canvas canvas(4, 64);
    // With the third colour 0 the gradient runs from the first colour to the second over the full
    // height.
    DrawBackColors(canvas.dc(), canvas.rect(), 0xFF000000, 0xFFFFFFFF, 0);
    EXPECT_EQ(canvas.at(1, 0), 0x000000u);
    EXPECT_EQ(canvas.at(1, 63), 0xFFFFFFu);
    int previous = -1;
    for (int y = 0; y < 64; y += 4) {
        int level = Channel(canvas.at(1, y), 0);
        EXPECT_GT(level, previous) << y;  // 16 bands of 4 pixels, each brighter
        previous = level;
    }
    Canvas three(4, 64);
    // With three colours the first half runs from the first to the second colour and the second
    // half from the second to the third, meeting at rows 31 and 32.
    DrawBackColors(three.dc(), three.rect(), 0xFFFF0000, 0xFF00FF00, 0xFF0000FF);
    EXPECT_EQ(three.at(0, 0), 0xFF0000u);
    EXPECT_EQ(three.at(0, 31), 0x00FF00u);
    EXPECT_EQ(three.at(0, 32), 0x00FF00u);
    EXPECT_EQ(three.at(0, 63), 0x0000FFu);

    Canvas none(4, 4);
    // A zero first colour draws nothing, whatever the second.
    DrawBackColors(none.dc(), none.rect(), 0, 0xFF000000, 0);
    EXPECT_EQ(none.at(1, 1), 0xFFFFFFu);
}

TEST_F(RenderTest, Borders) {
    Canvas canvas(20, 20);
    BorderStyle style;
    style.color = 0xFF00FF00;
    style.focusedColor = 0xFFFF0000;
    // widths are given as left, top, right and bottom, as the one-sided case below shows.
    style.widths = {2, 2, 2, 2};
    DrawBorder(canvas.dc(), canvas.rect(), style);
    EXPECT_EQ(canvas.at(0, 0), 0x00FF00u);
    EXPECT_EQ(canvas.at(1, 10), 0x00FF00u);
    EXPECT_EQ(canvas.at(19, 19), 0x00FF00u);
    EXPECT_EQ(canvas.at(2, 10), 0xFFFFFFu);

    style.focused = true;
    // Left 3 and bottom 1 only: x = 2 is inked and x = 3 is not, the top and right stay white, and
    // focused switches to focusedColor.
    style.widths = {3, 0, 0, 1};
    Canvas sides(20, 20);
    DrawBorder(sides.dc(), sides.rect(), style);
    EXPECT_EQ(sides.at(2, 10), 0xFF0000u);
    EXPECT_EQ(sides.at(3, 10), 0xFFFFFFu);
    EXPECT_EQ(sides.at(10, 0), 0xFFFFFFu);
    EXPECT_EQ(sides.at(10, 19), 0xFF0000u);
    EXPECT_EQ(sides.at(19, 10), 0xFFFFFFu);

    // With colour 0 and not focused nothing is drawn.
    style.color = 0;
    style.focused = false;
    Canvas uncoloured(20, 20);
    DrawBorder(uncoloured.dc(), uncoloured.rect(), style);
    EXPECT_EQ(uncoloured.at(0, 10), 0xFFFFFFu);
}

TEST(ColorTable, DefaultsAndIniOverride) {
    ResetColorTable();
    // Seven entries, 0 to 6; an index outside that range gives 0.
    EXPECT_EQ(GetTableColor(0), 0xFF16171Fu);
    EXPECT_EQ(GetTableColor(6), 0xFFEAEAEBu);
    EXPECT_EQ(GetTableColor(7), 0u);
    EXPECT_EQ(GetTableColor(-1), 0u);
    testing_support::TempDir dir;
    std::wstring ini = dir.file(L"colors.ini");
    ASSERT_TRUE(testing_support::writeFile(ini, "[setting]\r\ntoolbar=FF123456\r\n"));
    // Loading an ini file replaces every entry with another set of values, seen at indexes 0 and
    // 6, and its [setting] toolbar key sets index 3.
    LoadColorTable(ini);
    const DWORD expected[] = {0xFF06061F, 0xFF20203A, 0xFF1F1F39, 0xFF123456, 0xFF20203A, 0xFF20203A, 0xFF36364D};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(GetTableColor(i), expected[i]) << i;
    // A missing file leaves the loaded table as it was.
    LoadColorTable(dir.file(L"missing.ini"));
    EXPECT_EQ(GetTableColor(3), 0xFF123456u);
    ResetColorTable();
}

namespace {
// Reddish needs red to lead both green and blue by more than 80; Dark needs all three below 100,
// anti-aliased edges included.
bool Reddish(DWORD rgb) { return Channel(rgb, 16) > Channel(rgb, 8) + 80 && Channel(rgb, 16) > Channel(rgb, 0) + 80; }
bool Dark(DWORD rgb) { return Channel(rgb, 16) < 100 && Channel(rgb, 8) < 100 && Channel(rgb, 0) < 100; }

int TextWidth(HDC dc, CUIResources& resources, const std::wstring& text) {
    // The guard selects the font with id -1, the same id the draws below pass, and puts back the
    // previous font when it goes out of scope.
    utility::SelectGuard select(dc, resources.GetFont(-1));
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}
}  // namespace

TEST_F(RenderTest, MarkupColoursOneWord) {
    resources.SetDefaultFont(L"Microsoft YaHei", 16, true, false, false);
    Canvas canvas(300, 40);
    RECT rc = canvas.rect();
    int links = 0;
    DrawHtmlText(canvas.dc(), resources, rc, L"plain <c #FF0000>red</c> more", 0xFF000000, nullptr, nullptr, links,
                 -1, DT_SINGLELINE);
    // The red word's expected x-range comes from measuring the text before it and the word itself
    // with the same font.
    int redStart = TextWidth(canvas.dc(), resources, L"plain ");
    int redEnd = redStart + TextWidth(canvas.dc(), resources, L"red");
    int red = 0, dark = 0, strayRed = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            DWORD p = canvas.at(x, y);
            bool inWord = x >= redStart && x < redEnd;
            // Red ink outside the word's range counts as stray, which must stay zero.
            if (Reddish(p)) (inWord ? red : strayRed)++;
            if (Dark(p) && !inWord) ++dark;
        }
    }
    EXPECT_GT(red, 10);
    EXPECT_EQ(strayRed, 0);
    EXPECT_GT(dark, 10);

    // The same with braces and an alpha byte.
    Canvas braces(300, 40);
    rc = braces.rect();
    // Braces draw exactly the same pixels as angle brackets, and the 0x80 alpha byte does not fade
    // the text here.
    DrawHtmlText(braces.dc(), resources, rc, L"plain {c #80FF0000}red{/c} more", 0xFF000000, nullptr, nullptr, links,
                 -1, DT_SINGLELINE);
    EXPECT_TRUE(braces.same(canvas));
}

// Laid-out texts are kept between paints; whatever the layout depends on
// must send the text through layout again.
TEST_F(RenderTest, MarkupIsLaidOutAnewWhenWidthFontOrWindowChanges) {
    resources.SetDefaultFont(L"Microsoft YaHei", 16, false, false, false);
    Canvas canvas(400, 200);
    auto measure = [&](CUIResources& r, int width, int font) {
        RECT rc = {0, 0, width, 200};
        int none = 0;
        // DT_CALCRECT makes the call only measure and write the text's size back into rc.
        DrawHtmlText(canvas.dc(), r, rc, L"alpha beta gamma delta", 0xFF000000, nullptr, nullptr, none, font,
                     DT_CALCRECT);
        return SIZE{rc.right - rc.left, rc.bottom - rc.top};
    };
    const SIZE wide = measure(resources, 400, -1);
    const SIZE narrow = measure(resources, 60, -1);
    EXPECT_GT(narrow.cy, wide.cy);  // wrapped
    // Measuring the same text twice gives the same height, so the kept layout answers repeat calls
    // consistently.
    EXPECT_EQ(wide.cy, measure(resources, 400, -1).cy);

    resources.AddFont(0, L"Microsoft YaHei", 16, false, false, false, false);
    const SIZE small = measure(resources, 400, 0);
    // Re-adding font id 0 at a larger size must make the kept layout for that id be measured
    // again.
    resources.AddFont(0, L"Microsoft YaHei", 30, false, false, false, false);  // same id, new font
    EXPECT_GT(measure(resources, 400, 0).cy, small.cy);

    CUIResources other;  // another window, its own default font
    other.SetDefaultFont(L"Microsoft YaHei", 30, false, false, false);
    // A layout made for one window's default font must not be reused for another window's larger
    // one.
    EXPECT_GT(measure(other, 400, -1).cy, wide.cy);
}

TEST_F(RenderTest, MarkupTagsShapeTheText) {
    resources.SetDefaultFont(L"Microsoft YaHei", 16, false, false, false);
    auto draw = [&](const std::wstring& text, Canvas& canvas, RECT* links = nullptr, std::wstring* targets = nullptr,
                    int* count = nullptr) {
        RECT rc = canvas.rect();
        int none = 0;
        // The link count is passed in as the room in the arrays and comes back as the number
        // found.
        DrawHtmlText(canvas.dc(), resources, rc, text, 0xFF000000, links, targets, count ? *count : none, -1, 0);
    };
    auto inkRows = [](const Canvas& c, int x0, int x1) {
        std::vector<int> rows;
        for (int y = 0; y < c.height(); ++y) {
            for (int x = x0; x < x1; ++x) {
                if (Dark(c.at(x, y))) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    };

    // u adds a line under the word: a row of ink across its whole width.
    Canvas plain(200, 40), underlined(200, 40);
    draw(L"mmm", plain);
    draw(L"<u>mmm</u>", underlined);
    EXPECT_FALSE(plain.same(underlined));
    int width = TextWidth(plain.dc(), resources, L"mmm");
    bool fullRow = false;
    for (int y = 0; y < 40 && !fullRow; ++y) {
        int inked = 0;
        for (int x = 0; x < width; ++x) inked += Dark(underlined.at(x, y)) ? 1 : 0;
        // A row counts as a full underline when at most one pixel across the word's width is
        // missing ink.
        fullRow = inked >= width - 1;
    }
    EXPECT_TRUE(fullRow);

    // n starts a new line; x moves right; r shows tags as text.
    Canvas twoLines(200, 80);
    draw(L"ab<n>cd", twoLines);
    std::vector<int> rows = inkRows(twoLines, 0, 200);
    ASSERT_FALSE(rows.empty());
    // Ink spread over more than 16 rows means the second pair of letters went to a new line.
    EXPECT_GT(rows.back() - rows.front(), 16);

    Canvas moved(200, 40);
    draw(L"<x 50>ab", moved);
    // Nothing may be inked left of x = 48 once the text is moved to 50.
    EXPECT_TRUE(inkRows(moved, 0, 48).empty());
    EXPECT_FALSE(inkRows(moved, 50, 200).empty());

    Canvas raw(300, 40), literal(300, 40);
    draw(L"<r><b>x</b></r>", raw);
    RECT rc = literal.rect();
    DrawPlainText(literal.dc(), resources, rc, L"<b>x</b>", 0xFF000000, -1, 0);
    // Inside r, tags are drawn as their own characters, matching the plain text draw of the same
    // string.
    EXPECT_TRUE(raw.same(literal));

    // b makes heavier strokes than plain text.
    Canvas bold(200, 40);
    draw(L"<b>mmm</b>", bold);
    auto ink = [](const Canvas& c) {
        int n = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) n += Dark(c.at(x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(ink(bold), ink(plain));

    // a hands back the link's rectangle and target.
    Canvas linked(300, 40);
    RECT linkRects[4];
    std::wstring targets[4];
    int count = 4;
    // Room for four links is offered and only one is expected back.
    draw(L"see <a http://x>here</a> now", linked, linkRects, targets, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(targets[0], L"http://x");
    // The link's rectangle starts where the text before it ends.
    EXPECT_EQ(linkRects[0].left, TextWidth(linked.dc(), resources, L"see "));
    EXPECT_GT(linkRects[0].right, linkRects[0].left);

    // An unknown or malformed tag is text.
    Canvas odd(300, 40), oddPlain(300, 40);
    // "<1>" and the capital "<B>" are not tags, so the result must equal the plain draw of the
    // whole string.
    draw(L"a<1>b<B>c", odd);
    rc = oddPlain.rect();
    DrawPlainText(oddPlain.dc(), resources, rc, L"a<1>b<B>c", 0xFF000000, -1, 0);
    EXPECT_TRUE(odd.same(oddPlain));
}

TEST_F(RenderTest, PlainTextResolvesIds) {
    SetLanguageText(L"sure", L"OK");
    Canvas byId(100, 30), direct(100, 30), unresolved(100, 30), literal(100, 30);
    RECT rc = byId.rect();
    // "@sure" is drawn as its language text, the same pixels as drawing "OK" directly.
    DrawPlainText(byId.dc(), resources, rc, L"@sure", 0xFF000000, -1, DT_SINGLELINE);
    DrawPlainText(direct.dc(), resources, rc, L"OK", 0xFF000000, -1, DT_SINGLELINE);
    EXPECT_TRUE(byId.same(direct));
    EXPECT_FALSE(byId.same(Canvas(100, 30)));
    DrawPlainText(unresolved.dc(), resources, rc, L"@nope", 0xFF000000, -1, DT_SINGLELINE);
    // An unknown id is drawn as written, the same as drawing it with DT_NOPREFIX.
    DrawPlainText(literal.dc(), resources, rc, L"@nope", 0xFF000000, -1, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_TRUE(unresolved.same(literal));
}

TEST_F(RenderTest, MarkupPositionsAndInlineImages) {
    resources.SetDefaultFont(L"Microsoft YaHei", 14, false, false, false);
    struct Ink {
        int left = 10000, top = 10000, right = -1, bottom = -1;
    };
    // The returned box bounds every non-white pixel; the start values make an empty canvas come
    // back with left above right.
    auto draw = [&](const std::wstring& text, DWORD color, int width = 400, int height = 100) {
        Canvas canvas(width, height);
        RECT rc = canvas.rect();
        int none = 0;
        DrawHtmlText(canvas.dc(), resources, rc, text, color, nullptr, nullptr, none, -1, 0);
        Ink ink;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (canvas.at(x, y) == 0xFFFFFFu) continue;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
        return ink;
    };
    EXPECT_GE(draw(L"<h 40>ab", 0xFF000000).left, 40);
    EXPECT_LT(draw(L"<h 40>ab", 0xFF000000).left, 60);
    // With the same tag, only the text colour differs from the black case above, yet the ink
    // starts much further right, so that colour value changes where h places the text.
    EXPECT_GE(draw(L"<h 40>ab", 0xFF17171A).left, 322);  // the installer's fixed column
    EXPECT_GE(draw(L"<z 40>ab", 0xFF17171A).left, 214);
    EXPECT_LT(draw(L"<z 40>ab", 0xFF17171A).left, 240);
    // p 30 indents both lines, including the one started by n.
    EXPECT_GE(draw(L"<p 30>ab<n>cd", 0xFF000000).left, 30);
    Ink tall = draw(L"a<y 50><n>b", 0xFF000000), normal = draw(L"a<n>b", 0xFF000000);
    // y 50 makes the first line taller, pushing the second line down by at least 20 pixels.
    EXPECT_GE(tall.bottom, normal.bottom + 20);
    Ink big = draw(L"<f Tahoma 40>M</f>", 0xFF000000), small = draw(L"M", 0xFF000000);
    // The f tag's size must more than double the ink height of the default font.
    EXPECT_GT(big.bottom - big.top, 2 * (small.bottom - small.top));

    // s paints the selection colour behind the text.
    Canvas selected(200, 40);
    RECT rc = selected.rect();
    int none = 0;
    DrawHtmlText(selected.dc(), resources, rc, L"<s>ab</s>", 0xFF000000, nullptr, nullptr, none, -1, 0);
    // (1, 1) lies behind the text, so the selection colour shows there unmixed.
    EXPECT_EQ(selected.at(1, 1), 0xBAE4FFu);

    // i draws the image inline, frame 0 of n.
    GetSkinStore().package[L"red.bmp"] = MakeBmp(12, 6, [](int x, int) { return x < 6 ? 0xFF0000u : 0x0000FFu; });
    Canvas inline1(200, 40), inline2(200, 40);
    rc = inline1.rect();
    DrawHtmlText(inline1.dc(), resources, rc, L"<i red.bmp>", 0xFF000000, nullptr, nullptr, none, -1, 0);
    EXPECT_EQ(inline1.at(2, 2), 0xFF0000u);
    EXPECT_EQ(inline1.at(9, 2), 0x0000FFu);
    rc = inline2.rect();
    // With a count of 2 the image is split into two 6 × 6 frames and frame 0 is drawn: 36 red
    // pixels and no blue.
    DrawHtmlText(inline2.dc(), resources, rc, L"<i red.bmp 2>x", 0xFF000000, nullptr, nullptr, none, -1, 0);
    int redPixels = 0, bluePixels = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            redPixels += inline2.at(x, y) == 0xFF0000u ? 1 : 0;
            bluePixels += inline2.at(x, y) == 0x0000FFu ? 1 : 0;
        }
    }
    EXPECT_EQ(redPixels, 36);
    EXPECT_EQ(bluePixels, 0);

    // Without DT_SINGLELINE words wrap inside the rectangle.
    Ink wrapped = draw(L"alpha beta gamma delta epsilon zeta eta theta", 0xFF000000, 80, 200);
    // Ink never crosses the 80-pixel width, and the height shows at least three extra lines.
    EXPECT_LE(wrapped.right, 79);
    EXPECT_GT(wrapped.bottom - wrapped.top, 3 * (small.bottom - small.top));
    Ink single = draw(L"alpha beta gamma delta epsilon zeta eta theta", 0xFF000000, 400, 200);
    EXPECT_LT(single.bottom - single.top, 2 * (small.bottom - small.top) + 4);

    // v center puts text in the middle of a line made tall by an image.
    GetSkinStore().package[L"tall.bmp"] = MakeBmp(4, 60, [](int, int) { return 0x00FF00u; });
    Canvas centred(200, 80), bottom(200, 80);
    for (auto* pair : {&centred, &bottom}) {
        rc = pair->rect();
        DrawHtmlText(pair->dc(), resources, rc, pair == &centred ? L"<i tall.bmp><v center>M</v>" : L"<i tall.bmp>M",
                     0xFF000000, nullptr, nullptr, none, -1, 0);
    }
    auto lowestInk = [](const Canvas& c) {
        for (int y = c.height() - 1; y >= 0; --y)
            for (int x = 6; x < c.width(); ++x)
                if (c.at(x, y) != 0xFFFFFFu) return y;
        return -1;
    };
    EXPECT_GE(lowestInk(bottom), 50);
    EXPECT_LT(lowestInk(centred), 45);
    EXPECT_GT(lowestInk(centred), 25);

    // DT_CALCRECT measures without drawing.
    Canvas measured(200, 40);
    RECT calc = {0, 0, 200, 0};
    DrawHtmlText(measured.dc(), resources, calc, L"ab<n>cd", 0xFF000000, nullptr, nullptr, none, -1, DT_CALCRECT);
    EXPECT_GT(calc.bottom, 20);
    EXPECT_LT(calc.right, 100);
    // The measured canvas must stay blank, so DT_CALCRECT draws nothing.
    EXPECT_TRUE(measured.same(Canvas(200, 40)));
}

TEST(LineBreak, BreaksAtSpacesAndBetweenCjkButNotBeforeClosingPunctuation) {
    const struct {
        const wchar_t* text;
        std::size_t fit;
        std::size_t take;
    } cases[] = {
        {L"one two three", 9, 8},       // after the space before "three"
        {L"onetwothree", 5, 0},          // one long word: no break within
        {L"\x8BE5\x76EE\x5F55\x4F4D\x4E8E", 3, 3},  // between ideographs
        {L"\x76D8\xFF0C\x53EF", 1, 0},   // never before the full-width comma
        {L"\x76D8\xFF0C\x53EF", 2, 2},   // after it
        {L"\x786C\x76D8 (E\x76D8)", 4, 3},  // at the space before the bracket
        {L"ab\x4E2D", 2, 2},             // between Latin and an ideograph
        {L"short", 9, 5},
    };
    // LineBreakBefore returns how many characters of the text go on a line that fits `fit` units:
    // "one two three" with fit 9 gives 8, breaking after the space, and a single long word gives
    // 0.
    for (const auto& c : cases) EXPECT_EQ(c.take, LineBreakBefore(c.text, c.fit)) << c.text << " " << c.fit;
}

TEST(LineBreak, TheLastLineOfAParagraphKeepsMoreThanTwoCjkCharacters) {
    const struct {
        const wchar_t* text;
        std::size_t fit;
        std::size_t take;
    } cases[] = {
        {L"需要更改吗？", 4, 3},  // "改吗？" goes down together
        {L"需要更改吗", 4, 2},    // one left over: two more go down with it
        {L"需要更改吗？", 3, 3},  // a tail of three stays where it falls
        {L"更改吗？", 2, 1},      // the line gives what it can, keeping one
        {L"改吗？", 1, 1},        // nothing to give
        {L"one two it", 8, 8},    // a short Latin word is no torn line
        {L"abc 吗？", 5, 4},      // no break before the space to move back to
    };
    for (const auto& c : cases) EXPECT_EQ(c.take, LastLineBreakBefore(c.text, c.fit)) << c.text << " " << c.fit;

    // The installer's questions at any width (one unit per character) end on
    // a line of three or more characters, and no line starts with closing
    // punctuation.
    const wchar_t* questions[] = {
        L"您确定要退出此次安装吗？",
        L"如果更改安装路径，将无法读取本地已安装的数据。您确定要更改吗？",
        L"该目录位于机械硬盘（E盘），可能会导致游戏卡顿，建议选择更流畅、稳定的固态硬盘（D盘）。需要更改吗？",
        L"该目录的磁盘可用空间较少，可能会影响安装游戏与下载资源，建议选择空间更大的D盘。需要更改吗？",
        L"磁盘空间不足！请更换路径或清理空间。",
    };
    // The set of closing marks with which no line may start.
    const std::wstring_view closing = L"\x3001\x3002\xFF0C\xFF01\xFF1F\xFF09";
    for (const wchar_t* question : questions) {
        for (std::size_t width = 6; width <= 30; ++width) {
            std::wstring_view rest = question;
            std::vector<std::wstring_view> lines;
            // The loop splits the text the way a wrapping draw would, one unit per character,
            // until the rest fits.
            while (rest.size() > width) {
                std::size_t take = LastLineBreakBefore(rest, width);
                // A zero take would never shorten the rest, so the split stops the test at once.
                ASSERT_GT(take, 0u);
                lines.push_back(rest.substr(0, take));
                rest.remove_prefix(take);
            }
            lines.push_back(rest);
            for (std::wstring_view line : lines) {
                EXPECT_EQ(std::wstring_view::npos, closing.find(line.front())) << question << " at " << width;
            }
            if (lines.size() > 1) {
                // Only a text split over several lines must end on a line of three or more
                // characters.
                EXPECT_GT(lines.back().size(), 2u) << question << " at " << width;
            }
        }
    }
}

// "name@1.5x" and "name@2x" beside a skin image: the smallest drawn for at
// least the window's DPI, else the largest; never one the skin lacks.
TEST_F(RenderTest, PicksTheArtworkVariantForTheWindowsDpi) {
    auto solid = [](int size, DWORD rgb) { return MakeBmp(size, size, [rgb](int, int) { return rgb; }); };
    // all.bmp has 1.5x and 2x variants, two.bmp only 2x, and one.bmp none.
    auto& package = GetSkinStore().package;
    package[L"v/all.bmp"] = solid(4, 0xFF0000);
    package[L"v/all@1.5x.bmp"] = solid(6, 0x0000FF);
    package[L"v/all@2x.bmp"] = solid(8, 0x00FF00);
    package[L"v/two.bmp"] = solid(4, 0xFF0000);
    package[L"v/two@2x.bmp"] = solid(8, 0x00FF00);
    package[L"v/one.bmp"] = solid(4, 0xFF0000);
    const struct {
        const wchar_t* image;
        int dpi;
        DWORD expected;
    } cases[] = {
        {L"v\\all.bmp", 96, 0xFF0000u},  {L"v\\all.bmp", 120, 0x0000FFu}, {L"v\\all.bmp", 144, 0x0000FFu},
        {L"v\\all.bmp", 168, 0x00FF00u}, {L"v\\all.bmp", 288, 0x00FF00u}, {L"v\\two.bmp", 144, 0x00FF00u},
        {L"v\\one.bmp", 192, 0xFF0000u},
    };
    for (const auto& c : cases) {
        AtDpi window(c.dpi, c.image);
        Canvas canvas(12, 12);
        ASSERT_TRUE(window.drawOver(canvas)) << c.image;
        EXPECT_EQ(canvas.at(5, 5), c.expected) << c.image << " at " << c.dpi;
        // Only the picture shown is decoded.
        const int decoded = (window.window.GetImage(L"v\\all.bmp") != nullptr) +
                            (window.window.GetImage(L"v\\all@1.5x.bmp") != nullptr) +
                            (window.window.GetImage(L"v\\all@2x.bmp") != nullptr);
        // After drawing all.bmp exactly one of its three names has a table entry, and drawing the
        // other images leaves all three names empty.
        EXPECT_EQ(decoded, std::wstring(c.image) == L"v\\all.bmp" ? 1 : 0) << c.image << " at " << c.dpi;
    }
    // Freeing a picture frees the variant shown for it, too.
    AtDpi window(192, L"v\\two.bmp");
    ASSERT_TRUE(window.drawOver(Canvas(12, 12)));
    package[L"v/two@2x.bmp"] = solid(8, 0x0000FF);
    window.window.RemoveImage(L"v\\two.bmp");
    Canvas after(12, 12);
    ASSERT_TRUE(window.drawOver(after));
    // Blue shows, so removing the base name also dropped the 2x variant decoded for it.
    EXPECT_EQ(after.at(5, 5), 0x0000FFu);
}

// A nine-grid at 144 and 192 DPI from its 2x artwork: the corners (skin
// numbers) scale with the window, the 2x corners are the 1x ones doubled,
// and the frame's inner edge stays a one-pixel step, not a blur.
TEST_F(RenderTest, NineGridFromTheDoubleArtworkKeepsSharpEdges) {
    // 1x: 6 x 6, a 2-pixel black frame round white; 2x: the same doubled.
    auto frame = [](int size, int border) {
        return MakeBmp(size, size, [=](int x, int y) {
            bool edge = x < border || y < border || x >= size - border || y >= size - border;
            return edge ? 0x000000u : 0xFFFFFFu;
        });
    };
    GetSkinStore().package[L"g/frame.bmp"] = frame(6, 2);
    // The 2x artwork is the 1x frame doubled: 12 × 12 with a 4-pixel border.
    GetSkinStore().package[L"g/frame@2x.bmp"] = frame(12, 4);
    for (int dpi : {144, 192}) {
        AtDpi window(dpi, L"file='g\\frame.bmp' corner='2,2,2,2'");
        Canvas canvas(40, 40, 0xFF808080);
        ASSERT_TRUE(window.drawOver(canvas));
        const int border = ScaleBy(2, dpi);  // 3 at 144, 4 at 192
        // Black just inside the scaled border and white right after it mean the inner edge is a
        // hard step with no grey between.
        EXPECT_EQ(canvas.at(border - 1, 20), 0x000000u) << dpi;
        EXPECT_EQ(canvas.at(border, 20), 0xFFFFFFu) << dpi;
        EXPECT_EQ(canvas.at(20, 39 - border + 1), 0x000000u) << dpi;
        EXPECT_EQ(canvas.at(20, 39 - border), 0xFFFFFFu) << dpi;
        EXPECT_EQ(canvas.at(border - 1, border - 1), 0x000000u) << dpi;
    }
}

// Artwork drawn smaller than its own scale is area-averaged: stripes of
// the 2x image become the grey they cover, not every other stripe.
TEST_F(RenderTest, ShrunkArtworkIsAveragedNotSampled) {
    GetSkinStore().package[L"s/stripes.bmp"] = MakeBmp(2, 2, [](int, int) { return 0xFFFFFFu; });
    GetSkinStore().package[L"s/stripes@2x.bmp"] =
        MakeBmp(4, 4, [](int x, int) { return x % 2 == 0 ? 0x000000u : 0xFFFFFFu; });
    // At 144 DPI the 2x artwork is picked and shrunk from 4 to 3 pixels, a factor of 3/4.
    AtDpi window(144, L"s\\stripes.bmp");
    Canvas canvas(3, 3);
    ASSERT_TRUE(window.drawOver(canvas));
    // Target pixel 0 covers source 0 (black) and a third of source 1 (white).
    EXPECT_TRUE(Near(canvas.at(0, 1), 0x404040));
    // Target pixel 1 covers source 1.33 to 2.67: two-thirds of white and two-thirds of black, half
    // of each, giving 0x80.
    EXPECT_TRUE(Near(canvas.at(1, 1), 0x808080));
}

// Artwork enlarged by whole times stays as sharp as its pixels: each one
// becomes a block of itself, at any size the piece is drawn.
TEST_F(RenderTest, ArtworkEnlargedByWholeTimesKeepsItsPixels) {
    // Each of the six pixels gets a different multiple of 0x102030, so a pixel taken from the
    // wrong source position shows.
    GetSkinStore().package[L"e/dots.bmp"] = MakeBmp(3, 2, [](int x, int y) { return 0x102030u * (x + 3 * y + 1); });
    for (int dpi : {192, 288}) {
        AtDpi window(dpi, L"e\\dots.bmp");
        // k is the whole enlargement: 2 at 192 and 3 at 288.
        const int k = dpi / 96;
        Canvas canvas(3 * k, 2 * k);
        ASSERT_TRUE(window.drawOver(canvas));
        for (int y = 0; y < 2 * k; ++y)
            for (int x = 0; x < 3 * k; ++x)
                ASSERT_EQ(canvas.at(x, y), 0x102030u * (x / k + 3 * (y / k) + 1)) << dpi << " " << x << "," << y;
    }
}

// 1x artwork shown whole at 200 % shows its scaled copy: its own pixels go
// and come back (for good) when a draw at another size needs them.
TEST_F(RenderTest, ArtworkShownOnlyScaledLetsGoOfItsPixelsUntilNeeded) {
    GetSkinStore().package[L"e/two.bmp"] = MakeBmp(2, 1, [](int x, int) { return x == 0 ? 0xFF0000u : 0x0000FFu; });
    AtDpi window(192, L"e\\two.bmp");
    const ImageInfo* image = nullptr;
    for (int round = 0; round < 2; ++round) {
        Canvas canvas(4, 2);
        ASSERT_TRUE(window.drawOver(canvas));
        EXPECT_EQ(canvas.at(1, 1), 0xFF0000u) << round;
        EXPECT_EQ(canvas.at(2, 0), 0x0000FFu) << round;
        image = window.window.GetImage(L"e\\two.bmp");
        ASSERT_NE(image, nullptr);
        // Both rounds find bitmap empty after drawing at 4 × 2, so the decoded pixels are let go
        // and the scaled copy serves the draw.
        EXPECT_FALSE(image->bitmap) << round;
    }
    Canvas other(6, 3);  // another size: a scaled copy made from the pixels decoded again
    // A 6 × 3 draw needs a scale the kept copy doesn't have, so the pixels are decoded again.
    ASSERT_TRUE(window.drawOver(other));
    EXPECT_EQ(other.at(0, 0), 0xFF0000u);
    EXPECT_EQ(other.at(5, 2), 0x0000FFu);
    Canvas again(4, 2);
    ASSERT_TRUE(window.drawOver(again));
    EXPECT_EQ(again.at(3, 1), 0x0000FFu);
    // Once decoded again the pixels stay, even after another 4 × 2 draw.
    EXPECT_TRUE(image->bitmap);
}

// Only an opaque image copied over the whole control hides what lies
// beneath it; anything blended, placed or cut may let it show.
TEST_F(RenderTest, OnlyAnOpaqueImageOverTheWholeControlDrawsOpaquely) {
    // The left column is the usual mask colour, but with no mask item the image is still drawn as
    // opaque.
    GetSkinStore().package[L"o/flat.bmp"] = MakeBmp(4, 4, [](int x, int) { return x == 0 ? 0xFF00FFu : 0x336699u; });
    const struct {
        const wchar_t* image;
        bool opaque;
    } cases[] = {
        {L"o\\flat.bmp", true},
        {L"file='o\\flat.bmp' corner='0,0,0,0'", true},
        {L"file='o\\flat.bmp' fade='200'", false},
        {L"file='o\\flat.bmp' mask='#FFFF00FF'", false},
        {L"file='o\\flat.bmp' dest='1,1,3,3'", false},
        {L"file='o\\flat.bmp' source='0,0,2,2'", false},
        {L"file='o\\flat.bmp' corner='1,1,1,1' hole='true'", false},
        {L"file='o\\flat.bmp' xtiled='true'", false},
        {L"o\\missing.bmp", false},
    };
    for (const auto& c : cases) {
        CUIResources window;
        DrawInfo info;
        info.SetImageString(c.image);
        EXPECT_EQ(c.opaque, DrawsOpaquely(window, info)) << c.image;
    }
}

// Onto nothing, a whole image copied in gives the pixels a draw gives, alpha
// included, at the artwork's own scale and at others; anything more than a
// whole image is left to a draw.
TEST_F(RenderTest, CopyingOntoNothingGivesWhatADrawGives) {
    // Pixels with (x + y) % 3 == 0 are the mask colour and become transparent, so the copy must
    // carry alpha as the draw does.
    GetSkinStore().package[L"c/rim.bmp"] =
        MakeBmp(4, 3, [](int x, int y) { return (x + y) % 3 == 0 ? 0xFF00FFu : 0x204060u * (x + 1) + y; });
    for (int dpi : {96, 144, 192}) {
        AtDpi window(dpi, L"file='c\\rim.bmp' mask='#FFFF00FF'");
        // MulDiv rounds the scaled size: 4 × 3 at 96 DPI, 8 × 6 at 192.
        const int w = MulDiv(4, dpi, 96), h = MulDiv(3, dpi, 96);
        // A zero background, alpha included, lets raw() show exactly what the draw leaves for the
        // copy to match.
        Canvas drawn(w, h, 0);
        ASSERT_TRUE(window.drawOver(drawn));
        // Sentinel fill: a pixel the copy skips keeps it and fails the comparison.
        std::vector<DWORD> copied(static_cast<std::size_t>(w * h), 0xDEADBEEF);
        ASSERT_TRUE(CopyImageOnto(window.window, window.info, copied.data(), SIZE{w, h})) << dpi;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(drawn.raw(x, y), copied[static_cast<std::size_t>(y * w + x)]) << dpi << " " << x << "," << y;
    }
    for (const wchar_t* text : {L"file='c\\rim.bmp' fade='200'", L"file='c\\rim.bmp' dest='1,1,3,3'",
                                L"file='c\\rim.bmp' source='0,0,2,2'", L"file='c\\rim.bmp' corner='1,1,1,1'",
                                L"file='c\\rim.bmp' xtiled='true'", L"c\\missing.bmp"}) {
        AtDpi window(192, text);
        std::vector<DWORD> untouched(48, 7);
        // Each of these needs more than a whole-image copy, so CopyImageOnto refuses and must
        // leave the buffer untouched.
        EXPECT_FALSE(CopyImageOnto(window.window, window.info, untouched.data(), SIZE{8, 6})) << text;
        EXPECT_EQ(untouched, std::vector<DWORD>(48, 7)) << text;
    }
    AtDpi stretched(96, L"c\\rim.bmp");  // its own scale at another size: a stretch
    std::vector<DWORD> out(48);
    // Copying 4 × 3 artwork at 96 DPI into 8 × 6 would need a stretch, which the copy refuses.
    EXPECT_FALSE(CopyImageOnto(stretched.window, stretched.info, out.data(), SIZE{8, 6}));
}

// Pixels let go are decoded again from the skin file by the next draw,
// the same as before.
TEST_F(RenderTest, ReleasedPixelsComeBackTheSame) {
    GetSkinStore().package[L"r/art.bmp"] = MakeBmp(5, 3, [](int x, int y) { return 0x0A1428u * (x + 5 * y + 1); });
    AtDpi window(96, L"r\\art.bmp");
    Canvas before(5, 3);
    ASSERT_TRUE(window.drawOver(before));
    ImageInfo* image = window.window.GetImage(L"r\\art.bmp");
    ASSERT_NE(image, nullptr);
    // ReleaseImagePixels empties both the bitmap and the bits pointer while the table entry stays.
    ReleaseImagePixels(*image);
    EXPECT_FALSE(image->bitmap);
    EXPECT_EQ(image->bits, nullptr);
    Canvas after(5, 3);
    ASSERT_TRUE(window.drawOver(after));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(before.at(x, y), after.at(x, y)) << x << "," << y;
    EXPECT_TRUE(image->bitmap);
}

// Font sizes are skin numbers: made for the window's DPI, and made again
// when the window moves to a screen of another DPI.
TEST_F(RenderTest, FontsAreMadeForTheWindowsDpi) {
    auto height = [](HFONT font) {
        LOGFONTW lf = {};
        GetObjectW(font, sizeof(lf), &lf);
        return lf.lfHeight;
    };
    resources.AddFont(1, L"Arial", 12, false, false, false, false);
    resources.SetDefaultFont(L"Arial", 10, false, false, false);
    // Sizes are skin numbers: 12 at 96 DPI gives lfHeight -12, and at 144 DPI 12 × 1.5 = 18.
    EXPECT_EQ(height(resources.GetFont(1)), -12);
    resources.SetDpi(144);
    EXPECT_EQ(height(resources.GetFont(1)), -18);
    EXPECT_EQ(height(resources.GetDefaultFont()), -15);
    // The stored size stays the skin number 12; only the made font changes.
    EXPECT_EQ(resources.GetFontInfo(1)->size, 12);
    CUIResources sharp;
    sharp.SetDpi(192);
    sharp.AddFont(2, L"Arial", 12, true, false, false, false);
    EXPECT_EQ(height(sharp.GetFont(2)), -24);

    // A shared font keeps each window at its own DPI, whichever window made
    // it and whichever moved last.
    sharp.AddFont(3, L"Arial", 12, false, false, false, true);
    CUIResources plain;
    EXPECT_EQ(height(sharp.GetFont(3)), -24);
    // Each window gets the shared font at its own DPI: -12 at 96, -18 at 144, -24 at 192.
    EXPECT_EQ(height(plain.GetFont(3)), -12);
    EXPECT_EQ(height(resources.GetFont(3)), -18);
    plain.SetDpi(120);
    // Moving one window to 120 DPI changes only its own font, to -15.
    EXPECT_EQ(height(plain.GetFont(3)), -15);
    EXPECT_EQ(height(sharp.GetFont(3)), -24);
    EXPECT_EQ(height(resources.GetFont(3)), -18);
    // Shared fonts outlive this test's objects, so they are removed before other tests run.
    CUIResources::RemoveSharedResources();
}

// Distances in mark-up are skin numbers too.
TEST_F(RenderTest, MarkupMovesScaleWithTheWindowsDpi) {
    for (int dpi : {96, 192}) {
        CUIResources window;
        window.SetDpi(dpi);
        auto width = [&](const wchar_t* text) {
            Canvas canvas(200, 40);
            RECT calc = {0, 0, 200, 0};
            int none = 0;
            DrawHtmlText(canvas.dc(), window, calc, text, 0xFF000000, nullptr, nullptr, none, -1,
                         DT_CALCRECT | DT_SINGLELINE);
            return calc.right - calc.left;
        };
        // Only the x move differs between the two measures, so their difference is the move scaled
        // for the DPI: 10 at 96, 20 at 192.
        EXPECT_EQ(ScaleBy(10, dpi), width(L"<x 10>a") - width(L"a")) << dpi;
    }
}

TEST(Mirror, RectanglesSidesAndAlignment) {
    const RECT frame{100, 0, 740, 400};
    const RECT mirrored = MirrorIn(RECT{124, 10, 140, 30}, frame);
    // Width 16 is kept, so the right edge is 716.
    EXPECT_EQ(700, mirrored.left);  // 24 from the right edge instead of the left
    EXPECT_EQ(716, mirrored.right);
    EXPECT_EQ(10, mirrored.top);
    // Only left and right trade places; top and bottom stay as they were.
    const RECT swapped = SwapSides(RECT{22, 1, 4, 2});
    EXPECT_EQ(4, swapped.left);
    EXPECT_EQ(22, swapped.right);
    const struct {
        UINT format;
        UINT rtl;
    } cases[] = {
        {DT_LEFT | DT_VCENTER, DT_RIGHT | DT_VCENTER | DT_RTLREADING},
        {DT_RIGHT | DT_SINGLELINE, DT_LEFT | DT_SINGLELINE | DT_RTLREADING},
        {DT_CENTER | DT_WORDBREAK, DT_CENTER | DT_WORDBREAK | DT_RTLREADING},
    };
    for (const auto& c : cases) {
        // Right to left, DT_LEFT and DT_RIGHT trade places, DT_CENTER stays, and DT_RTLREADING is
        // added; left to right the format comes back unchanged.
        EXPECT_EQ(c.rtl, ReadingOrder(c.format, true)) << c.format;
        EXPECT_EQ(c.format, ReadingOrder(c.format, false)) << c.format;
    }
}

// Right to left, a marked-up line starts at the right: its first piece
// (here a link) is the rightmost, and left-aligned text moves to the right.
TEST_F(RenderTest, MarkupRunsFromTheRightInAMirroredWindow) {
    resources.SetDefaultFont(L"Microsoft YaHei", 14, false, false, false);
    auto linkOf = [&](bool rtl) {
        // rightToLeft is a global switch, set only for this draw and cleared again before the
        // checks.
        GetSkinStore().rightToLeft = rtl;
        Canvas canvas(300, 30);
        RECT rc = canvas.rect(), links[2] = {};
        int count = 2;
        DrawHtmlText(canvas.dc(), resources, rc, L"<a>first</a> second", 0xFF000000, links, nullptr, count, -1,
                     DT_SINGLELINE);
        GetSkinStore().rightToLeft = false;
        EXPECT_EQ(1, count);
        return links[0];
    };
    const RECT ltr = linkOf(false), rtl = linkOf(true);
    EXPECT_EQ(0, ltr.left);
    EXPECT_EQ(300, rtl.right);
    // The link keeps its width, so mirroring moves it without resizing it.
    EXPECT_EQ(ltr.right - ltr.left, rtl.right - rtl.left);
}
