/*
 * Scales skin measurements given at 96 DPI to a window's DPI, and finds out which DPI a screen or
 * window uses. ScaleBy rounds each LONG by itself, and the RECT, SIZE and POINT overloads apply it
 * to each coordinate. FittingDpi lowers a screen's DPI until a skin size fits the room given.
 * PrimaryScreenDpi and WindowDpi each look up a newer system function once and fall back to the
 * screen DC's LOGPIXELSX. Both pass any result outside 24 to 2304 as 96.
 */
#include "toolkit/draw/DpiScale.h"

#include <algorithm>

#include "utility/system_dll.h"
#include "utility/unique_any.h"

namespace SkinUI {

LONG ScaleBy(LONG value, int dpi) {
    // At 96 DPI nothing changes, without the division.
    if (dpi == kBaseDpi) return value;
    // Widened to 64 bits so value * dpi cannot overflow a LONG. E.g. 13 at 144 DPI gives 1872, and
    // (1872 + 48) / 96 = 20, which is 19.5 rounded up; -13 gives -20.
    const long long product = static_cast<long long>(value) * dpi;
    return static_cast<LONG>(product >= 0 ? (product + kBaseDpi / 2) / kBaseDpi
                                          : -((-product + kBaseDpi / 2) / kBaseDpi));
}

RECT ScaleBy(const RECT& rc, int dpi) {
    return RECT{ScaleBy(rc.left, dpi), ScaleBy(rc.top, dpi), ScaleBy(rc.right, dpi), ScaleBy(rc.bottom, dpi)};
}

SIZE ScaleBy(SIZE size, int dpi) { return SIZE{ScaleBy(size.cx, dpi), ScaleBy(size.cy, dpi)}; }

POINT ScaleBy(POINT pt, int dpi) { return POINT{ScaleBy(pt.x, dpi), ScaleBy(pt.y, dpi)}; }

int FittingDpi(SIZE at96, SIZE room, int dpi) {
    int fitting = dpi;
    auto limit = [&](LONG size, LONG space) {
        // A non-positive skin size, or one that already fits at the current `fitting`, changes
        // nothing. Both axes share `fitting`, so the second call is checked against what the first
        // one chose.
        if (size <= 0 || ScaleBy(size, fitting) <= space) return;
        // Negative room counts as zero. E.g. 800 px at 96 into 1000 px of room gives 1000 * 96 /
        // 800 = 120.
        fitting = static_cast<int>(static_cast<long long>(std::max<LONG>(space, 0)) * kBaseDpi / size);
        while (fitting > 0 && ScaleBy(size, fitting) > space) --fitting;  // rounding may pass it by one
    };
    limit(at96.cx, room.cx);
    limit(at96.cy, room.cy);
    // E.g. dpi 144, width 800 and room 500 give 60, which is raised to 96. A dpi already under 96
    // is kept as the floor.
    return std::max(fitting, std::min(dpi, kBaseDpi));
}

namespace {
// Anything outside 24 to 2304 (24 times 96), including the 0 of a failed query, becomes 96.
int Plausible(UINT dpi) { return dpi >= 24 && dpi <= 24 * kBaseDpi ? static_cast<int>(dpi) : kBaseDpi; }
}  // namespace

int PrimaryScreenDpi() {
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    // Looked up once per process; null where shcore.dll lacks the export.
    static const auto forMonitor =
        utility::system_dll::function<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0, y = 0;
    // Type 0 asks for the effective DPI, and only the horizontal value is used. On any failure the
    // screen DC's horizontal DPI is used instead.
    if (forMonitor == nullptr || FAILED(forMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), 0, &x, &y)))
        x = static_cast<UINT>(GetDeviceCaps(utility::WindowDc(nullptr).get(), LOGPIXELSX));
    return Plausible(x);
}

int WindowDpi(HWND hwnd) {
    if (hwnd == nullptr) return kBaseDpi;
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto forWindow = utility::system_dll::function<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
    UINT dpi = forWindow != nullptr ? forWindow(hwnd) : 0;
    // GetDpiForWindow returns 0 for a handle it cannot use, so 0 also falls back to the screen DC.
    if (dpi == 0) dpi = static_cast<UINT>(GetDeviceCaps(utility::WindowDc(nullptr).get(), LOGPIXELSX));
    return Plausible(dpi);
}

}  // namespace SkinUI
