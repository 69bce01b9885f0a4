#include "toolkit/draw/DpiScale.h"

#include "utility/system_dll.h"
#include "utility/unique_any.h"

namespace SkinUI {

int WindowDpi(HWND hwnd) {
    if (hwnd == nullptr) return kBaseDpi;
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto forWindow = utility::system_dll::function<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
    UINT dpi = forWindow != nullptr ? forWindow(hwnd) : 0;
    if (dpi == 0) dpi = static_cast<UINT>(GetDeviceCaps(utility::WindowDc(nullptr).get(), LOGPIXELSX));
    return dpi >= 24 && dpi <= 24 * kBaseDpi ? static_cast<int>(dpi) : kBaseDpi;
}

}  // namespace SkinUI
