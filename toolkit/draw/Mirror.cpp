/*
 * Geometry and DrawText flags for mirrored windows: rc 10..30 in frame 0..100 mirrors to 70..90,
 * and ReadingOrder's XOR turns DT_RIGHT back into left alignment.
 */
#include "toolkit/draw/Mirror.h"

#include "toolkit/draw/SkinStore.h"

namespace SkinUI {

bool RightToLeft() { return GetSkinStore().rightToLeft; }

RECT MirrorIn(const RECT& rc, const RECT& frame) {
    return RECT{frame.left + frame.right - rc.right, rc.top, frame.left + frame.right - rc.left, rc.bottom};
}

RECT SwapSides(const RECT& rc) { return RECT{rc.right, rc.top, rc.left, rc.bottom}; }

UINT ReadingOrder(UINT format, bool rtl) {
    if (!rtl) return format;
    if (!(format & DT_CENTER)) format ^= DT_RIGHT;  // DT_LEFT is 0
    return format | DT_RTLREADING;
}

}  // namespace SkinUI
