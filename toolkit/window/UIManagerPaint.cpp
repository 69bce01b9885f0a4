// The manager's paint half: the tree painted through an off-screen buffer,
// and layered windows composed from their image and the tree, then pushed
// to the screen on a timer.
#include <algorithm>

#include "toolkit/window/LayeredFrame.h"
#include "toolkit/window/UIManager.h"
#include "utility/log.h"
#include "utility/system_dll.h"
#include "utility/unique_any.h"
#include "utility/windows_version.h"

namespace SkinUI {

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                            BLENDFUNCTION*, DWORD);

// Resolved once: the call is looked up at run time.
UpdateLayeredWindowFn updateLayeredWindow() {
    static UpdateLayeredWindowFn fn =
        utility::system_dll::function<UpdateLayeredWindowFn>(L"user32.dll", "UpdateLayeredWindow");
    return fn;
}

// Per-pixel alpha and whole-window opacity need Windows Vista or later.
bool layeredWindowsWork() { return utility::windows_version::reported().major >= 6; }

}  // namespace

void CUIManager::SetLayered(bool on) {
    if (!hwnd_ || on == layered_ || !layeredWindowsWork()) return;
    if (::GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD) return;
    LONG exStyle = ::GetWindowLongW(hwnd_, GWL_EXSTYLE);
    if (on) {
        ::SetWindowLongW(hwnd_, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
        ::SetTimer(hwnd_, kLayeredTimerId, kLayeredIntervalMs, nullptr);
        SIZE size = GetClientSize();
        layeredDirty_ = RECT{0, 0, size.cx, size.cy};
    } else {
        ::SetWindowLongW(hwnd_, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
        ::KillTimer(hwnd_, kLayeredTimerId);
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
    layered_ = on;
}

void CUIManager::ApplyOpacity() {
    if (!hwnd_ || !layeredWindowsWork()) return;
    LONG exStyle = ::GetWindowLongW(hwnd_, GWL_EXSTYLE);
    ::SetWindowLongW(hwnd_, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(opacity_), LWA_ALPHA);
}

void CUIManager::PaintTree(HDC hdc, const RECT& rcPaint) {
    LayoutIfNeeded();
    if (windowInitPending_ && root_) {
        windowInitPending_ = false;
        DispatchNotify(root_.get(), L"windowinit");
        // A handler may have changed the tree.
        LayoutIfNeeded();
    }
    if (root_) root_->DoPaint(hdc, rcPaint);
    if (focus_ && focusCues_ && focus_->IsShownInTree()) focus_->PaintFocusMark(hdc);
}

void CUIManager::OnPaintMessage() {
    {
        utility::PaintDc paint(hwnd_);
        HDC hdc = paint.get();
        if (!hdc) return;
        const RECT& area = paint.area();
        SetPaintDC(hdc);
        if (layered_) {
            // The timer pushes layered windows; just remember the area.
            ::UnionRect(&layeredDirty_, &layeredDirty_, &area);
        } else {
            SIZE size = GetClientSize();
            OffscreenBitmap buffer(hdc, size);
            if (buffer.ok()) {
                PaintTree(buffer.dc(), area);
                ::BitBlt(hdc, area.left, area.top, area.right - area.left, area.bottom - area.top, buffer.dc(),
                         area.left, area.top, SRCCOPY);
            } else {
                PaintTree(hdc, area);
            }
        }
    }
    SetPaintDC(nullptr);
}


namespace {

// GDI text and opaque fills leave alpha 0 behind in a 32-bit bitmap; where
// the background was opaque such pixels are the controls' own and must stay
// visible.
void restoreGdiAlpha(DWORD* pixels, const PixelRuns& background) {
    background.ForEachRun([pixels](std::size_t first, std::size_t count, DWORD pixel) {
        if ((pixel >> 24) != 255) return;
        for (DWORD* p = pixels + first; p != pixels + first + count; ++p) {
            if ((*p >> 24) == 0) *p |= 0xFF000000;
        }
    });
}

// Keeps the frame inside the layered image's outline: where the image is
// transparent or partly so (rounded, anti-aliased corners), what the
// controls drew there fades the same way.
void clipToBackground(DWORD* pixels, const PixelRuns& background) {
    background.ForEachRun([pixels](std::size_t first, std::size_t count, DWORD pixel) {
        const DWORD a = pixel >> 24;
        if (a == 255) return;
        for (DWORD* p = pixels + first; p != pixels + first + count; ++p) {
            DWORD out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                out |= ((((*p >> shift) & 0xFF) * a + 127) / 255) << shift;
            }
            *p = out;
        }
    });
}

}  // namespace

bool CUIManager::GetLayeredFrame(const DWORD*& pixels, SIZE& size) const {
    if (!layeredFrame_ || !layeredFrame_->buffer.ok()) return false;
    pixels = static_cast<const DWORD*>(layeredFrame_->buffer.bits());
    size = layeredFrame_->size;
    return true;
}

bool CUIManager::ComposeLayeredFrame() {
    SIZE size = GetClientSize();
    if (size.cx <= 0 || size.cy <= 0) return false;
    if (!layeredFrame_ || layeredFrame_->size.cx != size.cx || layeredFrame_->size.cy != size.cy) {
        layeredFrame_ = std::make_unique<LayeredFrame>(utility::WindowDc(hwnd_).get(), size);
    }
    LayeredFrame& frame = *layeredFrame_;
    if (!frame.buffer.ok()) return false;
    auto* pixels = static_cast<DWORD*>(frame.buffer.bits());
    const size_t count = static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy);
    RECT all{0, 0, size.cx, size.cy};
    const bool stale = frame.background.Empty() || frame.backgroundInfo != layeredImage_.Info() ||
                       frame.backgroundText != layeredImage_.Text() || frame.generation != ResourceGeneration();
    if (stale) {
        // The background is the first thing drawn: copied in when it can be,
        // which at another scale saves a window-size copy and blend.
        if (layeredImage_.Empty() || !CopyImageOnto(this, *layeredImage_.Info(), pixels, size)) {
            std::fill(pixels, pixels + count, 0u);
            SetPaintDC(frame.buffer.dc());
            if (!layeredImage_.Empty()) DrawImage(frame.buffer.dc(), this, all, all, *layeredImage_.Info());
            SetPaintDC(nullptr);
            ::GdiFlush();
        }
        frame.background.Assign(pixels, count);
        // A draw that still needs the image's pixels decodes them again.
        if (!layeredImage_.Empty() && layeredImage_.Info()->image) ReleaseImagePixels(*layeredImage_.Info()->image);
        frame.backgroundInfo = layeredImage_.Info();
        frame.backgroundText = layeredImage_.Text();
        frame.generation = ResourceGeneration();
    } else {
        frame.background.CopyTo(pixels);
    }
    SetPaintDC(frame.buffer.dc());
    PaintTree(frame.buffer.dc(), all);
    SetPaintDC(nullptr);
    ::GdiFlush();
    restoreGdiAlpha(pixels, frame.background);
    if (layeredClip_) clipToBackground(pixels, frame.background);
    return true;
}

bool CUIManager::PushLayeredFrame() {
    UpdateLayeredWindowFn update = updateLayeredWindow();
    if (!update || !layeredFrame_ || !layeredFrame_->buffer.ok()) return false;
    RECT window{};
    ::GetWindowRect(hwnd_, &window);
    utility::WindowDc screen(hwnd_);
    POINT source{0, 0};
    POINT position{window.left, window.top};
    SIZE size = layeredFrame_->size;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(layeredOpacity_), AC_SRC_ALPHA};
    bool pushed = update(hwnd_, screen.get(), &position, &size, layeredFrame_->buffer.dc(), &source, 0, &blend, ULW_ALPHA);
    if (!pushed)
        writeLog("CUIManager::PaintLayered", __LINE__, L"UpdateLayeredWindow failed, error %lu", ::GetLastError());
    return pushed;
}

void CUIManager::PaintLayered() {
    if (::IsRectEmpty(&layeredDirty_) && !updateNeeded_ && !windowInitPending_) return;
    if (!updateLayeredWindow()) return;
    if (ComposeLayeredFrame()) PushLayeredFrame();
    layeredDirty_ = RECT{};
}

}  // namespace SkinUI
