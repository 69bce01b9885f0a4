/*
 * Makes scaled copies of skin images, and blends with the system AlphaBlend or its own routine.
 * ScaledCopy keeps up to 16 scaled pieces per image and reuses one whenever the source rectangle,
 * size and mode match. It makes new pieces by averaging, blending or halftone stretching, through
 * two scratch DCs per thread. ImageSource selects the image's bitmap into scratch DC 0 on first
 * use, and reloads pixels from file if the bitmap was let go. BlendPixels is used when AlphaBlend
 * is missing or UseOwnAlphaBlend(true) was called.
 */
#include "toolkit/draw/ImageScaling.h"

#include <algorithm>

#include "utility/log.h"
#include "utility/system_dll.h"

namespace SkinUI {

namespace {
// Set by UseOwnAlphaBlend and read on every GetAlphaBlend call.
bool g_useOwnAlphaBlend = false;
}  // namespace

// `bits` points at the DIB's 32-bit pixels; on failure the bitmap is empty.
Dib MakeDib(int width, int height) {
    Dib dib;
    void* bits = nullptr;
    dib.bitmap = CreateDib32(width, height, &bits);
    dib.bits = static_cast<DWORD*>(bits);
    return dib;
}

// Two memory DCs per thread, made on first use, so a source (0) and a target (1) can be selected
// at the same time; `which` must be 0 or 1.
HDC ScratchDC(int which) {
    thread_local utility::UniqueMemDC dcs[2];
    if (!dcs[which]) dcs[which].reset(CreateCompatibleDC(nullptr));
    return dcs[which].get();
}

namespace {
constexpr std::size_t kScaledPiecesPerImage = 16;
// 2,097,152 pixels; no cached piece is made beyond this.
constexpr long long kLargestScaledPiece = 1 << 21;  // pixels; larger ones are stretched each time
}  // namespace

// Fills w*h pixels at `out`, row by row with no padding, with the area-weighted mean of source
// rectangle `s`, taken per byte channel. It reads image.bits as rows of image.width pixels.
void AveragePiece(const ImageInfo& image, const RECT& s, DWORD* out, int w, int h) {
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const DWORD* pixels = reinterpret_cast<const DWORD*>(image.bits);
    if (w % sw == 0 && h % sh == 0) {
        // Enlarged by whole times: each target pixel lies inside one source
        // pixel, which is then its mean. A line is widened once and copied
        // for the rows below it (a window-size picture at 200 % is a million
        // pixels of the first frame).
        const int kx = w / sw, ky = h / sh;
        for (int y = 0; y < sh; ++y) {
            const DWORD* line = pixels + static_cast<std::size_t>(s.top + y) * image.width + s.left;
            DWORD* first = out;
            for (int x = 0; x < sw; ++x) out = std::fill_n(out, kx, line[x]);
            for (int copy = 1; copy < ky; ++copy) out = std::copy(first, first + w, out);
        }
        return;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum[4] = {};
            // Source rows overlapping target row y; `down` is the overlap in units where a source
            // row is h tall. E.g. 3 rows down to 2: target row 0 takes row 0 with weight 2 and row
            // 1 with weight 1. One target pixel's weights sum to sw*sh, the divisor below.
            for (int j = y * sh / h; j * h < (y + 1) * sh; ++j) {
                const int down = std::min((j + 1) * h, (y + 1) * sh) - std::max(j * h, y * sh);
                for (int i = x * sw / w; i * w < (x + 1) * sw; ++i) {
                    const float weight =
                        static_cast<float>(down * (std::min((i + 1) * w, (x + 1) * sw) - std::max(i * w, x * sw)));
                    const BYTE* p = image.bits + (static_cast<std::size_t>(s.top + j) * image.width + s.left + i) * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += weight * p[c];
                }
            }
            DWORD pixel = 0;
            // Each channel is rounded to nearest and packed back into its byte.
            for (int c = 0; c < 4; ++c) pixel |= static_cast<DWORD>(sum[c] / static_cast<float>(sw * sh) + 0.5f) << (8 * c);
            *out++ = pixel;
        }
    }
}

// Selects the bitmap into scratch DC 0 once and keeps it there while this ImageSource lives, so
// later calls return the same DC at once. A reloaded image is used only if its size is unchanged.
HDC ImageSource::Get() {
    if (select_) return ScratchDC(0);
    if (!image_.bitmap && !image_.file.empty()) {
        ImagePtr again = LoadSkinImage(image_.file.c_str(), nullptr, image_.mask);
        if (again && again->width == image_.width && again->height == image_.height) {
            image_.bitmap = std::move(again->bitmap);
            image_.bits = again->bits;
            image_.keepPixels = true;  // needed beside its copies: not let go again
        }
    }
    if (!image_.bitmap || !ScratchDC(0)) return nullptr;
    select_.emplace(ScratchDC(0), image_.bitmap.get());
    return ScratchDC(0);
}

// Returns a bitmap of `s` at w x h, owned by image.scaled, or null if it is too large or the
// source or copy cannot be had. Unless averaged, a blended piece matches only if made by the
// current blender.
HBITMAP ScaledCopy(ImageInfo& image, ImageSource& pixels, const RECT& s, int w, int h, bool blended, bool averaged) {
    const AlphaBlendFunction blender = GetAlphaBlend();
    for (const ImageInfo::ScaledPiece& piece : image.scaled) {
        if (EqualRect(&piece.source, &s) && piece.size.cx == w && piece.size.cy == h && piece.blended == blended &&
            piece.averaged == averaged && (!blended || averaged || piece.blender == blender))
            return piece.bitmap.get();
    }
    // Over the limit, null is returned before the source is touched.
    if (static_cast<long long>(w) * h > kLargestScaledPiece) return nullptr;
    const HDC source = pixels.Get();
    Dib copy = MakeDib(w, h);  // transparent black, what a blend onto nothing needs
    HDC target = ScratchDC(1);
    if (!source || !copy.bitmap || !target) return nullptr;
    {
        utility::SelectGuard select(target, copy.bitmap.get());
        const int sw = s.right - s.left, sh = s.bottom - s.top;
        if (averaged) {
            // Finishes pending GDI work before writing the DIB's bits directly.
            GdiFlush();
            AveragePiece(image, s, copy.bits, w, h);
        } else if (blended) {
            // Blends onto the transparent copy, using per-pixel alpha only when the image has it.
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, static_cast<BYTE>(image.alpha ? AC_SRC_ALPHA : 0)};
            blender(target, 0, 0, w, h, source, s.left, s.top, sw, sh, blend);
        } else {
            SetStretchBltMode(target, HALFTONE);
            // HALFTONE needs the brush origin reset after the mode is set.
            SetBrushOrgEx(target, 0, 0, nullptr);
            StretchBlt(target, 0, 0, w, h, source, s.left, s.top, sw, sh, SRCCOPY);
        }
        // Flushes so the bits are complete before the copy is deselected and cached.
        GdiFlush();
    }
    if (image.scaled.size() >= kScaledPiecesPerImage) {
        // The oldest piece goes, copies of the whole image last: a layered
        // window's frame may be showing one.
        const RECT whole = {0, 0, image.width, image.height};
        auto old = std::find_if(image.scaled.begin(), image.scaled.end(),
                                [&whole](const ImageInfo::ScaledPiece& piece) { return !EqualRect(&piece.source, &whole); });
        image.scaled.erase(old != image.scaled.end() ? old : image.scaled.begin());
    }
    image.scaled.push_back({s, {w, h}, blended, averaged, blender, std::move(copy.bitmap), copy.bits});
    return image.scaled.back().bitmap.get();
}

// Blends like AlphaBlend: it copies the destination into a temporary DIB, blends the stretched
// source there nearest-pixel, and copies the result back. Returns FALSE for an empty size or a
// source DC not holding a 32-bit DIB section.
BOOL WINAPI BlendPixels(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                        BLENDFUNCTION blend) {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
    DIBSECTION section = {};
    HGDIOBJ sourceBitmap = GetCurrentObject(src, OBJ_BITMAP);
    if (GetObjectW(sourceBitmap, sizeof(section), &section) != sizeof(section) || section.dsBm.bmBits == nullptr ||
        section.dsBm.bmBitsPixel != 32)
        return FALSE;
    const int srcWidth = section.dsBm.bmWidth, srcHeight = section.dsBm.bmHeight;
    const bool topDown = section.dsBmih.biHeight < 0;
    const DWORD* srcBits = static_cast<const DWORD*>(section.dsBm.bmBits);
    GdiFlush();

    Dib canvas = MakeDib(w, h);
    utility::UniqueMemDC canvasDC(CreateCompatibleDC(dst));
    if (!canvas.bitmap || !canvasDC) return FALSE;
    utility::SelectGuard select(canvasDC.get(), canvas.bitmap.get());
    BitBlt(canvasDC.get(), 0, 0, w, h, dst, x, y, SRCCOPY);
    GdiFlush();
    const DWORD fade = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    for (int row = 0; row < h; ++row) {
        // Nearest source row; rows outside the source bitmap leave the destination pixels as they
        // were.
        int srcY = sy + static_cast<int>(static_cast<long long>(row) * sh / h);
        if (srcY < 0 || srcY >= srcHeight) continue;
        // A bottom-up DIB stores its last row first.
        const DWORD* line = srcBits + static_cast<std::size_t>(topDown ? srcY : srcHeight - 1 - srcY) * srcWidth;
        for (int col = 0; col < w; ++col) {
            int srcX = sx + static_cast<int>(static_cast<long long>(col) * sw / w);
            if (srcX < 0 || srcX >= srcWidth) continue;
            DWORD s = line[srcX];
            DWORD& d = canvas.bits[static_cast<std::size_t>(row) * w + col];
            // Source alpha after the constant alpha; without per-pixel alpha, the constant alone.
            DWORD sa = perPixel ? (s >> 24) * fade / 255 : fade;
            DWORD out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Without per-pixel alpha, the source counts as opaque in the alpha channel.
                DWORD sc = shift == 24 ? (perPixel ? s >> 24 : 255) : (s >> shift) & 0xFF;
                DWORD dc = (d >> shift) & 0xFF;
                // Pre-multiplied source: scale by the constant alpha only.
                DWORD value = perPixel ? sc * fade / 255 + dc * (255 - sa) / 255
                                       : (sc * fade + dc * (255 - fade)) / 255;
                out |= std::min<DWORD>(value, 255) << shift;
            }
            d = out;
        }
    }
    BitBlt(dst, x, y, w, h, canvasDC.get(), 0, 0, SRCCOPY);
    return TRUE;
}

AlphaBlendFunction GetAlphaBlend() {
    // Looked up once, so a missing export is logged only once.
    static const AlphaBlendFunction system = [] {
        auto found = utility::system_dll::function<AlphaBlendFunction>(L"msimg32.dll", "AlphaBlend");
        if (found == nullptr) writeLog("SkinUI::GetAlphaBlend", __LINE__, L"AlphaBlend missing, using our own");
        return found;
    }();
    return system != nullptr && !g_useOwnAlphaBlend ? system : &BlendPixels;
}

void UseOwnAlphaBlend(bool own) { g_useOwnAlphaBlend = own; }

// An averaged copy applies only when the image is drawn at a DPI other than its own, at a
// different size, and when AveragingFits accepts the two sizes.
bool AveragedAt(const ImageInfo& image, SIZE size, int dpi) {
    return dpi != image.dpi && image.width > 0 && image.height > 0 &&
           (size.cx != image.width || size.cy != image.height) && AveragingFits(SIZE{image.width, image.height}, size);
}

// Returns the pixels of an averaged whole-image copy of `size`, or null; they live as long as that
// piece stays in image.scaled.
const DWORD* AveragedCopy(const ImageInfo& image, SIZE size) {
    const RECT whole = {0, 0, image.width, image.height};
    for (const ImageInfo::ScaledPiece& piece : image.scaled) {
        if (piece.averaged && EqualRect(&piece.source, &whole) && piece.size.cx == size.cx &&
            piece.size.cy == size.cy)
            return piece.bits;
    }
    return nullptr;
}

void PrepareWholeCopy(ImageInfo& image, SIZE size, int dpi) {
    // Nothing is done when no averaged copy would be used or one already exists.
    if (!AveragedAt(image, size, dpi) || AveragedCopy(image, size)) return;
    ImageSource pixels(image);
    // Blended as a draw at full strength blends: when the image has alpha.
    ScaledCopy(image, pixels, RECT{0, 0, image.width, image.height}, size.cx, size.cy, image.alpha, true);
}

}  // namespace SkinUI
