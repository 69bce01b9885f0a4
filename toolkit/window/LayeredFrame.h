#pragma once
// What the manager's paint half keeps between frames: an off-screen 32-bit
// bitmap and, for a layered window, the last frame with its background.
// Only the manager's own files include this.
#include <windows.h>

#include <algorithm>
#include <cstddef>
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

// A frame-size picture kept as runs of equal pixels: a window's outline
// artwork is a few flat areas, so this is a small part of a full copy;
// pictures that do not shrink that way are kept whole instead.
class PixelRuns {
public:
    void Assign(const DWORD* pixels, std::size_t count) {
        runs_.clear();
        whole_.clear();
        for (std::size_t i = 0; i < count;) {
            std::size_t end = i + 1;
            while (end < count && pixels[end] == pixels[i]) ++end;
            runs_.push_back({static_cast<DWORD>(end - i), pixels[i]});
            if (runs_.size() > count / 2) {
                runs_ = std::vector<Run>();
                whole_.assign(pixels, pixels + count);
                return;
            }
            i = end;
        }
    }
    bool Empty() const { return runs_.empty() && whole_.empty(); }
    // Calls f(first, count, pixel) for each run of equal pixels in order.
    template <typename F>
    void ForEachRun(F f) const {
        std::size_t first = 0;
        if (whole_.empty()) {
            for (const Run& run : runs_) {
                f(first, static_cast<std::size_t>(run.count), run.pixel);
                first += run.count;
            }
            return;
        }
        for (std::size_t i = 0; i <= whole_.size(); ++i) {
            if (i == whole_.size() || whole_[i] != whole_[first]) {
                if (i > first) f(first, i - first, whole_[first]);
                first = i;
            }
        }
    }
    void CopyTo(DWORD* pixels) const {
        ForEachRun([pixels](std::size_t first, std::size_t count, DWORD pixel) {
            std::fill(pixels + first, pixels + first + count, pixel);
        });
    }

private:
    struct Run {
        DWORD count;
        DWORD pixel;
    };
    std::vector<Run> runs_;
    std::vector<DWORD> whole_;
};

struct CUIManager::LayeredFrame {
    LayeredFrame(HDC reference, SIZE frameSize) : buffer(reference, frameSize), size(frameSize) {}
    OffscreenBitmap buffer;
    SIZE size;
    // The layered image drawn at this size, copied into each frame instead
    // of being blended anew; redrawn when the image attribute changes. Its
    // alpha is the window's outline. Kept here, the image's own pixels (as
    // large as the frame) need not stay decoded for it.
    PixelRuns background;
    const DrawInfo* backgroundInfo = nullptr;
    std::wstring backgroundText;
    unsigned generation = 0;  // CUIResources::ResourceGeneration() when composed
};

}  // namespace SkinUI
