#pragma once
// Right-to-left editions (Arabic, Persian): every container lays its
// children out mirrored about its own middle, so the whole window reads
// from the right, and text is drawn in right-to-left reading order by the
// system's text stack, which shapes it. Pictures keep their look.
#include <windows.h>

namespace SkinUI {

// Whether the process's windows are mirrored (SkinStore::rightToLeft).
bool RightToLeft();

// `rc` mirrored inside `frame`: as far from frame's right edge as it was
// from its left.
RECT MirrorIn(const RECT& rc, const RECT& frame);
// Left and right widths (paddings, insets) exchanged.
RECT SwapSides(const RECT& rc);
// DrawText flags for a mirrored window: left and right alignment exchanged
// (centred stays) and right-to-left reading order added. Unchanged when
// `rtl` is false.
UINT ReadingOrder(UINT format, bool rtl);

}  // namespace SkinUI
