#pragma once
// Images drawn at another size than their own: the scaled copies an image
// keeps of its pieces (ImageInfo::scaled), the area averaging that makes
// them for artwork of another scale, and the blending routine. Shared by the
// drawing rules (Render.cpp) and the start-up worker (SkinStore.cpp), which
// makes the first page's copies ahead of the first paint.
#include <windows.h>

#include <cstddef>
#include <optional>

#include "toolkit/draw/SkinStore.h"
#include "utility/unique_any.h"

namespace SkinUI {

using AlphaBlendFunction = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
// The toolkit's own AlphaBlend for systems without msimg32's: the source
// must be a 32-bit DIB section selected into `src`.
BOOL WINAPI BlendPixels(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                        BLENDFUNCTION blend);
// msimg32's AlphaBlend, resolved once, or BlendPixels.
AlphaBlendFunction GetAlphaBlend();
void UseOwnAlphaBlend(bool own);  // tests run both routines

struct Dib {
    utility::UniqueHBitmap bitmap;
    DWORD* bits = nullptr;
};
// A transparent black 32-bit top-down DIB section.
Dib MakeDib(int width, int height);

// Memory DCs of the painting thread, made once instead of once per image
// drawn: 0 holds the image being drawn, 1 a scaled copy of a piece of it.
HDC ScratchDC(int which);

// The pre-multiplied pixels of `s` averaged into `out`, w x h: each target
// pixel gets the mean of the source area it covers, each source pixel
// weighted by how much of it is covered (counted in 1/w and 1/h of a
// source pixel), so a line of a larger variant stays as sharp as the
// target allows.
void AveragePiece(const ImageInfo& image, const RECT& s, DWORD* out, int w, int h);
// Whether AveragePiece can take a piece of size `from` to `to`: sizes up to
// 32767 keep its products within an int.
inline bool AveragingFits(SIZE from, SIZE to) {
    return from.cx <= 32767 && to.cx <= 32767 && from.cy <= 32767 && to.cy <= 32767;
}

// An image's pixels selected into the first scratch DC when a draw first
// needs them, decoded again if they were let go: a draw served wholly from
// scaled copies never touches them.
class ImageSource {
public:
    explicit ImageSource(ImageInfo& image) : image_(image) {}
    // Null when the pixels cannot be had.
    HDC Get();
    void Release() { select_.reset(); }

private:
    ImageInfo& image_;
    std::optional<utility::SelectGuard> select_;
};

// The piece `s` of `image` scaled to w x h, made on first use with the
// routine a direct draw would use, so that drawing the copy unscaled gives
// the same pixels, or area-averaged. Null when it cannot be kept.
HBITMAP ScaledCopy(ImageInfo& image, ImageSource& pixels, const RECT& s, int w, int h, bool blended, bool averaged);

// Whether a draw of the whole image at `size` in a window at `dpi` averages
// it (as a draw decides: artwork of another scale, see AveragingFits).
bool AveragedAt(const ImageInfo& image, SIZE size, int dpi);
// The averaged copy of the whole image at `size` a draw kept or the worker
// made; null when there is none.
const DWORD* AveragedCopy(const ImageInfo& image, SIZE size);

// Makes the copy of the whole image at `size` that a draw of it over a
// control of that size in a window at `dpi` keeps (see ImageInfo::scaled),
// so that draw finds it made: the start-up worker does this for the first
// page's pictures. Only for artwork of another scale (an averaged copy);
// nothing otherwise.
void PrepareWholeCopy(ImageInfo& image, SIZE size, int dpi);
}  // namespace SkinUI
