#pragma once
// What the manager's paint half keeps between frames: an off-screen 32-bit
// bitmap and, for a layered window, the last frame with its background.
// Only the manager's own files include this.
#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/window/UIManager.h"

namespace SkinUI {

// A 32-bit top-down DIB selected into a memory DC for the life of the object.
class OffscreenBitmap {
public:
    OffscreenBitmap(HDC reference, SIZE size) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size.cx;
        info.bmiHeader.biHeight = -size.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = ::CreateCompatibleDC(reference);
        bitmap_ = ::CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (dc_ && bitmap_) old_ = ::SelectObject(dc_, bitmap_);
    }
    ~OffscreenBitmap() {
        if (old_) ::SelectObject(dc_, old_);
        if (bitmap_) ::DeleteObject(bitmap_);
        if (dc_) ::DeleteDC(dc_);
    }
    OffscreenBitmap(const OffscreenBitmap&) = delete;
    OffscreenBitmap& operator=(const OffscreenBitmap&) = delete;
    bool ok() const { return old_ != nullptr; }
    HDC dc() const { return dc_; }
    void* bits() const { return bits_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

struct CUIManager::LayeredFrame {
    LayeredFrame(HDC reference, SIZE frameSize) : buffer(reference, frameSize), size(frameSize) {}
    OffscreenBitmap buffer;
    SIZE size;
    // The layered image drawn at this size, copied into each frame instead
    // of being blended anew; redrawn when the image attribute changes. Its
    // alpha is the window's outline. When the image drawn whole is exactly
    // its own pixels (the usual frame image of the window's size) or the
    // scaled copy of them a draw keeps (the same image on a denser screen),
    // those are used in place: a second copy of a full-window image costs
    // as much memory as the frame itself.
    std::vector<DWORD> copy;
    const DWORD* background = nullptr;  // null until composed
    const DrawInfo* backgroundInfo = nullptr;
    std::wstring backgroundText;
    unsigned generation = 0;  // CUIResources::ResourceGeneration() when composed
};

}  // namespace SkinUI
