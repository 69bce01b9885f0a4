/*
 * Checks the DPI scaling helpers. A single value is scaled by dpi / 96 with halves rounded away
 * from zero. Rectangles and sizes are scaled one edge or dimension at a time. FittingDpi lowers a
 * requested DPI until a skin of a given 96-DPI size fits the room on screen. Each case lists the
 * inputs and the exact integer expected.
 */
#include <gtest/gtest.h>

#include "toolkit/draw/DpiScale.h"

using SkinUI::ScaleBy;

TEST(DpiScale, RoundsHalfAwayFromZeroBothWays) {
    struct Case {
        LONG value;
        int dpi;
        LONG expected;
    } cases[] = {
        {640, 96, 640}, {640, 144, 960}, {400, 192, 800}, {0, 144, 0},
        {1, 144, 2},     // 1.5
        {-1, 144, -2},   // the mirror of 1.5, not -1
        {3, 120, 4},     // 3.75
        {5, 120, 6},     // 6.25
        {-5, 120, -6},
        {7, 72, 5},      // 5.25: scaling down as well
        {2, 168, 4},     // 3.5
    };
    // For example, -1 at 144 is -1.5, and rounding away from zero gives -2, where truncation or
    // rounding up would give -1.
    for (const Case& c : cases) EXPECT_EQ(ScaleBy(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
}

TEST(DpiScale, RectanglesScaleEdgeByEdgeSoNeighboursStayNeighbours) {
    const RECT left{0, 0, 5, 3}, right{5, 0, 9, 3};
    // At 120 the shared edge 5 becomes 6.25 in both rectangles and rounds to 6 in both, so they
    // still touch.
    const RECT l = ScaleBy(left, 120), r = ScaleBy(right, 120);
    EXPECT_EQ(l.right, r.left);
    EXPECT_EQ(r.right, 11);  // 11.25, not 6.25 + 5 rounded apart
    // At 144 the edges become -4.5, -1.5, 1.5 and 3, which round to -5, -2, 2 and 3.
    const RECT negative = ScaleBy(RECT{-3, -1, 1, 2}, 144);
    EXPECT_EQ(negative.left, -5);
    EXPECT_EQ(negative.top, -2);
    EXPECT_EQ(negative.right, 2);
    EXPECT_EQ(negative.bottom, 3);
    const SIZE size = ScaleBy(SIZE{640, 400}, 144);
    EXPECT_EQ(size.cx, 960);
    EXPECT_EQ(size.cy, 600);
}

TEST(DpiScale, AWindowIsScaledOnlyAsFarAsItFitsItsScreen) {
    struct Case {
        SIZE at96;
        SIZE room;
        int dpi;
        int expected;
    } cases[] = {
        {{640, 400}, {1280, 1024}, 192, 192},  // 1280 x 800: fits exactly
        {{656, 428}, {1280, 1024}, 192, 187},  // 1312 would pass the screen; 1278 does not
        {{656, 428}, {1280, 1024}, 144, 144},
        {{640, 400}, {1920, 700}, 192, 168},   // the height decides: 700 of 700
        {{656, 428}, {600, 400}, 192, 96},     // never smaller than the skin's own size
        {{656, 428}, {600, 400}, 72, 72},      // nor larger than the screen's
        {{0, 0}, {1280, 1024}, 192, 192},      // no size given
    };
    for (const Case& c : cases) {
        // In the second case, 656 at 188 would be 1284.7, past 1280, while 187 gives 1277.8, which
        // rounds to 1278; in the fourth, 400 at 168 is exactly 700.
        const int dpi = SkinUI::FittingDpi(c.at96, c.room, c.dpi);
        EXPECT_EQ(c.expected, dpi) << c.at96.cx << "x" << c.at96.cy << " at " << c.dpi;
        // Only a DPI above the base is checked for fitting, since the fifth case keeps 96 even
        // though the skin overflows the screen there.
        if (dpi > SkinUI::kBaseDpi) {
            EXPECT_LE(ScaleBy(c.at96.cx, dpi), c.room.cx);
            EXPECT_LE(ScaleBy(c.at96.cy, dpi), c.room.cy);
        }
    }
}
