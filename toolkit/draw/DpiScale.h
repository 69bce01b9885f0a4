#pragma once
// The skin's numbers are for 96 DPI; a window on a denser screen scales
// them by its own DPI. Every such scaling goes through here.
#include <windows.h>

namespace SkinUI {

constexpr int kBaseDpi = 96;

// `value` * dpi / 96, rounded half away from zero so that a negative offset
// scales like its positive mirror.
LONG ScaleBy(LONG value, int dpi);
// Each edge on its own, so neighbouring rectangles stay neighbours.
RECT ScaleBy(const RECT& rc, int dpi);
SIZE ScaleBy(SIZE size, int dpi);
POINT ScaleBy(POINT pt, int dpi);

// The DPI to lay out a window whose skin size is `at96` at, on a screen of
// `dpi` with `room` for it: `dpi`, or less where the window would not fit
// whole, but never less than the skin's own size.
int FittingDpi(SIZE at96, SIZE room, int dpi);

// The DPI of the primary screen, where a new window opens: GetDpiForMonitor
// where the system has it (Windows 8.1 on), else the screen's.
int PrimaryScreenDpi();

// The DPI `hwnd` is shown at: GetDpiForWindow where the system has it
// (Windows 10 1607 on), else the screen's. 96 for no window.
int WindowDpi(HWND hwnd);

}  // namespace SkinUI
