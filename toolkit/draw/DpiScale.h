#pragma once
// The skin's numbers are for 96 DPI; a window on a denser screen scales
// them by its own DPI. Every such scaling goes through here.
#include <windows.h>

namespace SkinUI {

constexpr int kBaseDpi = 96;

// `value` * dpi / 96, rounded half away from zero so that a negative offset
// scales like its positive mirror.
constexpr LONG ScaleBy(LONG value, int dpi) {
    const long long product = static_cast<long long>(value) * dpi;
    return static_cast<LONG>(product >= 0 ? (product + kBaseDpi / 2) / kBaseDpi
                                          : -((-product + kBaseDpi / 2) / kBaseDpi));
}
// Each edge on its own, so neighbouring rectangles stay neighbours.
constexpr RECT ScaleBy(const RECT& rc, int dpi) {
    return RECT{ScaleBy(rc.left, dpi), ScaleBy(rc.top, dpi), ScaleBy(rc.right, dpi), ScaleBy(rc.bottom, dpi)};
}
constexpr SIZE ScaleBy(SIZE size, int dpi) { return SIZE{ScaleBy(size.cx, dpi), ScaleBy(size.cy, dpi)}; }
constexpr POINT ScaleBy(POINT pt, int dpi) { return POINT{ScaleBy(pt.x, dpi), ScaleBy(pt.y, dpi)}; }

// The DPI `hwnd` is shown at: GetDpiForWindow where the system has it
// (Windows 10 1607 on), else the screen's. 96 for no window.
int WindowDpi(HWND hwnd);

}  // namespace SkinUI
