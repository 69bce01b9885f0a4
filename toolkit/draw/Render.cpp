#include "toolkit/draw/Render.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "toolkit/draw/Language.h"
#include "utility/log.h"
#include "utility/system_dll.h"

namespace SkinUI {

namespace {
bool g_useOwnAlphaBlend = false;

struct Dib {
    utility::UniqueHBitmap bitmap;
    DWORD* bits = nullptr;
};

Dib MakeDib(int width, int height) {
    Dib dib;
    void* bits = nullptr;
    dib.bitmap = CreateDib32(width, height, &bits);
    dib.bits = static_cast<DWORD*>(bits);
    return dib;
}

bool IsEmpty(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Memory DCs of the painting thread, made once instead of once per image
// drawn: 0 holds the image being drawn, 1 a scaled copy of a piece of it.
HDC ScratchDC(int which) {
    thread_local utility::UniqueMemDC dcs[2];
    if (!dcs[which]) dcs[which].reset(CreateCompatibleDC(nullptr));
    return dcs[which].get();
}

constexpr std::size_t kScaledPiecesPerImage = 16;
constexpr long long kLargestScaledPiece = 1 << 21;  // pixels; larger ones are stretched each time

// The pre-multiplied pixels of `s` averaged into `out`, w x h: each target
// pixel gets the mean of the source area it covers, each source pixel
// weighted by how much of it is covered (counted in 1/w and 1/h of a
// source pixel), so a line of a larger variant stays as sharp as the
// target allows. Sizes up to 32767 keep the products within an int.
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
            for (int c = 0; c < 4; ++c) pixel |= static_cast<DWORD>(sum[c] / static_cast<float>(sw * sh) + 0.5f) << (8 * c);
            *out++ = pixel;
        }
    }
}

// An image's pixels selected into the first scratch DC when a draw first
// needs them, decoded again if they were let go: a draw served wholly from
// scaled copies never touches them.
class ImageSource {
public:
    explicit ImageSource(ImageInfo& image) : image_(image) {}
    // Null when the pixels cannot be had.
    HDC Get() {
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
    void Release() { select_.reset(); }

private:
    ImageInfo& image_;
    std::optional<utility::SelectGuard> select_;
};

// The piece `s` of `image` scaled to w x h, made on first use with the
// routine a direct draw would use, so that drawing the copy unscaled gives
// the same pixels, or area-averaged. Null when it cannot be kept.
HBITMAP ScaledCopy(ImageInfo& image, ImageSource& pixels, const RECT& s, int w, int h, bool blended, bool averaged) {
    const AlphaBlendFunction blender = GetAlphaBlend();
    for (const ImageInfo::ScaledPiece& piece : image.scaled) {
        if (EqualRect(&piece.source, &s) && piece.size.cx == w && piece.size.cy == h && piece.blended == blended &&
            piece.averaged == averaged && (!blended || averaged || piece.blender == blender))
            return piece.bitmap.get();
    }
    if (static_cast<long long>(w) * h > kLargestScaledPiece) return nullptr;
    const HDC source = pixels.Get();
    Dib copy = MakeDib(w, h);  // transparent black, what a blend onto nothing needs
    HDC target = ScratchDC(1);
    if (!source || !copy.bitmap || !target) return nullptr;
    {
        utility::SelectGuard select(target, copy.bitmap.get());
        const int sw = s.right - s.left, sh = s.bottom - s.top;
        if (averaged) {
            GdiFlush();
            AveragePiece(image, s, copy.bits, w, h);
        } else if (blended) {
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, static_cast<BYTE>(image.alpha ? AC_SRC_ALPHA : 0)};
            blender(target, 0, 0, w, h, source, s.left, s.top, sw, sh, blend);
        } else {
            SetStretchBltMode(target, HALFTONE);
            SetBrushOrgEx(target, 0, 0, nullptr);
            StretchBlt(target, 0, 0, w, h, source, s.left, s.top, sw, sh, SRCCOPY);
        }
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

// One piece of an image: copied when opaque, blended otherwise; a piece
// drawn at another size comes from its scaled copy (halftone stretching
// when opaque, AlphaBlend's own sampling when blended).
void BlitPiece(HDC dc, ImageInfo& image, ImageSource& source, const RECT& d, const RECT& s, BYTE fade,
               bool averaged) {
    int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    const bool blended = image.alpha || fade < 255;
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, fade, static_cast<BYTE>(image.alpha ? AC_SRC_ALPHA : 0)};
    HDC from = nullptr;
    RECT f = s;
    std::optional<utility::SelectGuard> selectScaled;
    if (dw != sw || dh != sh) {
        averaged = averaged && std::max(dw, sw) <= 32767 && std::max(dh, sh) <= 32767;
        if (HBITMAP scaled = ScaledCopy(image, source, s, dw, dh, blended, averaged)) {
            selectScaled.emplace(ScratchDC(1), scaled);
            from = ScratchDC(1);
            f = {0, 0, dw, dh};
        }
    }
    if (!from && !(from = source.Get())) return;
    const int fw = f.right - f.left, fh = f.bottom - f.top;
    if (blended) {
        GetAlphaBlend()(dc, d.left, d.top, dw, dh, from, f.left, f.top, fw, fh, blend);
    } else if (dw == fw && dh == fh) {
        BitBlt(dc, d.left, d.top, dw, dh, from, f.left, f.top, SRCCOPY);
    } else {
        int oldMode = SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, d.left, d.top, dw, dh, from, f.left, f.top, fw, fh, SRCCOPY);
        SetStretchBltMode(dc, oldMode);
    }
}

// Repeats `s` over `d` along the tiled axes (the last copy is cut).
void TilePiece(HDC dc, ImageInfo& image, ImageSource& source, const RECT& d, const RECT& s, BYTE fade, bool xtiled,
               bool ytiled, bool averaged) {
    int sw = s.right - s.left, sh = s.bottom - s.top;
    if (sw <= 0 || sh <= 0) return;
    int stepX = xtiled ? sw : d.right - d.left;
    int stepY = ytiled ? sh : d.bottom - d.top;
    if (stepX <= 0 || stepY <= 0) return;
    for (int y = d.top; y < d.bottom; y += stepY) {
        for (int x = d.left; x < d.right; x += stepX) {
            RECT piece = {x, y, std::min<LONG>(x + stepX, d.right), std::min<LONG>(y + stepY, d.bottom)};
            RECT from = s;
            if (xtiled) from.right = from.left + (piece.right - piece.left);
            if (ytiled) from.bottom = from.top + (piece.bottom - piece.top);
            BlitPiece(dc, image, source, piece, from, fade, averaged);
        }
    }
}

BYTE Mix(DWORD from, DWORD to, int shift, int step, int steps) {
    int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    return static_cast<BYTE>(a + (b - a) * step / std::max(steps - 1, 1));
}
}  // namespace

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
        int srcY = sy + static_cast<int>(static_cast<long long>(row) * sh / h);
        if (srcY < 0 || srcY >= srcHeight) continue;
        const DWORD* line = srcBits + static_cast<std::size_t>(topDown ? srcY : srcHeight - 1 - srcY) * srcWidth;
        for (int col = 0; col < w; ++col) {
            int srcX = sx + static_cast<int>(static_cast<long long>(col) * sw / w);
            if (srcX < 0 || srcX >= srcWidth) continue;
            DWORD s = line[srcX];
            DWORD& d = canvas.bits[static_cast<std::size_t>(row) * w + col];
            DWORD sa = perPixel ? (s >> 24) * fade / 255 : fade;
            DWORD out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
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
    static const AlphaBlendFunction system = [] {
        auto found = utility::system_dll::function<AlphaBlendFunction>(L"msimg32.dll", "AlphaBlend");
        if (found == nullptr) writeLog("SkinUI::GetAlphaBlend", __LINE__, L"AlphaBlend missing, using our own");
        return found;
    }();
    return system != nullptr && !g_useOwnAlphaBlend ? system : &BlendPixels;
}

void UseOwnAlphaBlend(bool own) { g_useOwnAlphaBlend = own; }

void DrawImageRect(HDC dc, ImageInfo& image, const RECT& dest, const RECT& paint, const RECT& source,
                   const RECT& corner, BYTE fade, bool hole, bool xtiled, bool ytiled, int dpi) {
    RECT visible;
    if ((!image.bitmap && image.file.empty()) || !IntersectRect(&visible, &dest, &paint)) return;
    ImageSource memory(image);
    // Clipping only when part of the image lies outside the paint area, or
    // when nine-grid corners wider or taller than the image would spill out.
    const LONG width = dest.right - dest.left, height = dest.bottom - dest.top;
    const RECT c = ScaleBy(corner, dpi);
    const bool averaged = dpi != image.dpi;
    const bool cornersFit = c.left + c.right <= width && c.top + c.bottom <= height;
    const bool clip = !EqualRect(&visible, &dest) || !cornersFit;
    int saved = 0;
    if (clip) {
        saved = SaveDC(dc);
        IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
    }
    const RECT& d = dest;
    const RECT& s = source;
    if (IsEmpty(c)) {
        if (xtiled || ytiled) TilePiece(dc, image, memory, d, s, fade, xtiled, ytiled, averaged);
        else BlitPiece(dc, image, memory, d, s, fade, averaged);
    } else {
        // The image's own corners are the skin's at the artwork's scale.
        const RECT sc = ScaleBy(corner, image.dpi);
        // Centre, then edges (stretched along their length), then corners (copied unscaled).
        RECT centerD = {d.left + c.left, d.top + c.top, d.right - c.right, d.bottom - c.bottom};
        RECT centerS = {s.left + sc.left, s.top + sc.top, s.right - sc.right, s.bottom - sc.bottom};
        if (!hole) TilePiece(dc, image, memory, centerD, centerS, fade, xtiled, ytiled, averaged);
        struct Piece {
            RECT d, s;
        } pieces[] = {
            {{d.left, d.top + c.top, d.left + c.left, d.bottom - c.bottom},
             {s.left, s.top + sc.top, s.left + sc.left, s.bottom - sc.bottom}},
            {{d.right - c.right, d.top + c.top, d.right, d.bottom - c.bottom},
             {s.right - sc.right, s.top + sc.top, s.right, s.bottom - sc.bottom}},
            {{d.left + c.left, d.top, d.right - c.right, d.top + c.top},
             {s.left + sc.left, s.top, s.right - sc.right, s.top + sc.top}},
            {{d.left + c.left, d.bottom - c.bottom, d.right - c.right, d.bottom},
             {s.left + sc.left, s.bottom - sc.bottom, s.right - sc.right, s.bottom}},
            {{d.left, d.top, d.left + c.left, d.top + c.top}, {s.left, s.top, s.left + sc.left, s.top + sc.top}},
            {{d.right - c.right, d.top, d.right, d.top + c.top}, {s.right - sc.right, s.top, s.right, s.top + sc.top}},
            {{d.left, d.bottom - c.bottom, d.left + c.left, d.bottom},
             {s.left, s.bottom - sc.bottom, s.left + sc.left, s.bottom}},
            {{d.right - c.right, d.bottom - c.bottom, d.right, d.bottom},
             {s.right - sc.right, s.bottom - sc.bottom, s.right, s.bottom}},
        };
        for (const Piece& p : pieces) BlitPiece(dc, image, memory, p.d, p.s, fade, averaged);
    }
    if (clip) RestoreDC(dc, saved);
    // Artwork of another scale shown whole from its scaled copy: the copy is
    // what shows, and the decoded pixels (as large as a window for a
    // background) wait until a draw at another size needs them.
    const DWORD* shown = ImagePixelsAt(image, SIZE{width, height});
    if (averaged && !image.keepPixels && !image.hsl && !image.file.empty() && shown &&
        shown != reinterpret_cast<const DWORD*>(image.bits)) {
        memory.Release();
        image.bitmap.reset();
        image.bits = nullptr;
    }
}

namespace {
bool LoadDrawInfo(CUIResources& resources, DrawInfo& info) {
    if (info.imageString.empty()) return false;
    info.Parse();
    if (info.generation != CUIResources::ResourceGeneration()) {
        info.image = nullptr;
        info.tried = false;
    }
    if (info.image != nullptr) return true;
    if (info.tried || info.name.empty()) return false;
    info.tried = true;
    info.generation = CUIResources::ResourceGeneration();
    const wchar_t* type = info.useResType && !info.resType.empty() ? info.resType.c_str() : nullptr;
    info.image = resources.GetImageForDpi(info.name.c_str(), type, info.mask, info.hsl);
    return info.image != nullptr;
}

bool DrawLoaded(HDC dc, int dpi, const RECT& control, const RECT& paint, const DrawInfo& info, RECT source,
                BYTE alpha) {
    ImageInfo& image = *info.image;
    if (IsEmpty(source)) source = {0, 0, image.width, image.height};
    source.right = std::min<LONG>(source.right, image.width);
    source.bottom = std::min<LONG>(source.bottom, image.height);
    RECT dest = control;
    if (!IsEmpty(info.dest)) {
        const RECT offset = ScaleBy(info.dest, dpi);
        dest = {control.left + offset.left, control.top + offset.top, control.left + offset.right,
                control.top + offset.bottom};
        dest.left = std::clamp(dest.left, control.left, control.right);
        dest.right = std::clamp(dest.right, control.left, control.right);
        dest.top = std::clamp(dest.top, control.top, control.bottom);
        dest.bottom = std::clamp(dest.bottom, control.top, control.bottom);
    }
    RECT inControl, inPaint;
    if (!IntersectRect(&inControl, &dest, &control) || !IntersectRect(&inPaint, &dest, &paint)) return true;
    BYTE fade = static_cast<BYTE>(info.fade * alpha / 255);
    DrawImageRect(dc, *info.image, dest, paint, source, info.corner, fade, info.hole, info.xtiled, info.ytiled, dpi);
    return true;
}
}  // namespace

bool DrawsOpaquely(CUIResources& resources, DrawInfo& info) {
    if (!LoadDrawInfo(resources, info)) return false;
    // Not blended (see BlitPiece), and no dest, source, corners or tiles
    // that could leave part of the control undrawn.
    return !info.image->alpha && info.fade == 255 && info.image->width > 0 && info.image->height > 0 &&
           IsEmpty(info.dest) && IsEmpty(info.source) && IsEmpty(info.corner) && !info.xtiled && !info.ytiled;
}

bool DrawImage(HDC dc, CUIResources& resources, const RECT& control, const RECT& paint, DrawInfo& info,
               BYTE alpha) {
    if (!LoadDrawInfo(resources, info)) return false;
    // The string's source is in the 1x image's pixels.
    return DrawLoaded(dc, resources.GetDpi(), control, paint, info, ScaleBy(info.source, info.image->dpi), alpha);
}

namespace {
// Whether a draw of the whole image at `size` in a window at `dpi` averages
// it (as BlitPiece decides: artwork of another scale, sizes up to 32767).
bool AveragedAt(const ImageInfo& image, SIZE size, int dpi) {
    return dpi != image.dpi && image.width > 0 && image.height > 0 &&
           (size.cx != image.width || size.cy != image.height) && std::max<LONG>(size.cx, image.width) <= 32767 &&
           std::max<LONG>(size.cy, image.height) <= 32767;
}

// The averaged copy of the whole image at `size` a draw kept or a worker
// made; null when there is none.
const DWORD* AveragedCopy(const ImageInfo& image, SIZE size) {
    const RECT whole = {0, 0, image.width, image.height};
    for (const ImageInfo::ScaledPiece& piece : image.scaled) {
        if (piece.averaged && EqualRect(&piece.source, &whole) && piece.size.cx == size.cx &&
            piece.size.cy == size.cy)
            return piece.bits;
    }
    return nullptr;
}
}  // namespace

void PrepareWholeCopy(ImageInfo& image, SIZE size, int dpi) {
    if (!AveragedAt(image, size, dpi) || AveragedCopy(image, size)) return;
    ImageSource pixels(image);
    // Blended as a draw at full strength blends: when the image has alpha.
    ScaledCopy(image, pixels, RECT{0, 0, image.width, image.height}, size.cx, size.cy, image.alpha, true);
}

bool CopyImageOnto(CUIResources& resources, DrawInfo& info, DWORD* out, SIZE size) {
    if (!LoadDrawInfo(resources, info) || info.fade != 255 || !IsEmpty(info.dest) || !IsEmpty(info.source) ||
        !IsEmpty(info.corner) || info.xtiled || info.ytiled || size.cx <= 0 || size.cy <= 0)
        return false;
    ImageInfo& image = *info.image;
    const std::size_t count = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy);
    const bool averaged = AveragedAt(image, size, resources.GetDpi());
    if (averaged) {
        if (const DWORD* made = AveragedCopy(image, size)) {
            GdiFlush();
            std::copy(made, made + count, out);
            return true;
        }
    } else if (image.width != size.cx || image.height != size.cy) {
        return false;
    }
    ImageSource pixels(image);
    if (!pixels.Get()) return false;  // decoded again when it was let go
    GdiFlush();
    if (averaged) {
        AveragePiece(image, RECT{0, 0, image.width, image.height}, out, size.cx, size.cy);
    } else {
        const auto* from = reinterpret_cast<const DWORD*>(image.bits);
        std::copy(from, from + count, out);
    }
    return true;
}

bool DrawImageFrame(HDC dc, CUIResources& resources, const RECT& control, const RECT& paint, DrawInfo& info,
                    int frame) {
    if (!LoadDrawInfo(resources, info)) return false;
    frame = std::clamp(frame, 0, 3);
    int width = info.image->width;
    RECT source = {frame * width / 4, 0, (frame + 1) * width / 4, info.image->height};
    return DrawLoaded(dc, resources.GetDpi(), control, paint, info, source, 255);
}

void DrawColor(HDC dc, const RECT& rc, DWORD argb) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    DWORD alpha = argb >> 24;
    if (alpha == 255) {
        COLORREF old = SetBkColor(dc, ToColorRef(argb));
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        SetBkColor(dc, old);
        return;
    }
    if (alpha == 0) return;
    Dib pixel = MakeDib(1, 1);
    utility::UniqueMemDC memory(CreateCompatibleDC(dc));
    if (!pixel.bitmap || !memory) return;
    *pixel.bits = (alpha << 24) | ((((argb >> 16) & 0xFF) * alpha / 255) << 16) |
                  ((((argb >> 8) & 0xFF) * alpha / 255) << 8) | ((argb & 0xFF) * alpha / 255);
    utility::SelectGuard select(memory.get(), pixel.bitmap.get());
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GetAlphaBlend()(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, memory.get(), 0, 0, 1, 1, blend);
}

void DrawGradient(HDC dc, const RECT& rc, DWORD top, DWORD bottom, int steps) {
    int height = rc.bottom - rc.top;
    if (height <= 0 || steps <= 0) return;
    steps = std::min(steps, height);
    for (int i = 0; i < steps; ++i) {
        RECT band = {rc.left, rc.top + height * i / steps, rc.right, rc.top + height * (i + 1) / steps};
        DWORD color = (static_cast<DWORD>(Mix(top, bottom, 24, i, steps)) << 24) |
                      (static_cast<DWORD>(Mix(top, bottom, 16, i, steps)) << 16) |
                      (static_cast<DWORD>(Mix(top, bottom, 8, i, steps)) << 8) | Mix(top, bottom, 0, i, steps);
        DrawColor(dc, band, color);
    }
}

void DrawBackColors(HDC dc, const RECT& rc, DWORD first, DWORD second, DWORD third) {
    if (first == 0) return;
    if (second == 0) {
        DrawColor(dc, rc, first);
    } else if (third == 0) {
        DrawGradient(dc, rc, first, second, 16);
    } else {
        LONG middle = rc.top + (rc.bottom - rc.top) / 2;
        DrawGradient(dc, {rc.left, rc.top, rc.right, middle}, first, second, 8);
        DrawGradient(dc, {rc.left, middle, rc.right, rc.bottom}, second, third, 8);
    }
}

void DrawBorder(HDC dc, const RECT& rc, const BorderStyle& style) {
    const RECT& w = style.widths;
    LONG widest = std::max({w.left, w.top, w.right, w.bottom});
    DWORD color = style.focused && style.focusedColor != 0 ? style.focusedColor : style.color;
    if (widest <= 0 || color == 0) return;
    bool equal = w.left == w.top && w.top == w.right && w.right == w.bottom;
    if (style.round.cx > 0 || style.round.cy > 0 || equal) {
        utility::UniqueHPen pen(CreatePen(style.penStyle | PS_INSIDEFRAME, widest, ToColorRef(color)));
        utility::SelectGuard selectPen(dc, pen.get());
        utility::SelectGuard selectBrush(dc, GetStockObject(HOLLOW_BRUSH));
        if (style.round.cx > 0 || style.round.cy > 0)
            RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, style.round.cx, style.round.cy);
        else
            Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
        return;
    }
    // Sides of their own widths, each a line inside the rectangle.
    const RECT sides[] = {{rc.left, rc.top, rc.left + w.left, rc.bottom},
                          {rc.left, rc.top, rc.right, rc.top + w.top},
                          {rc.right - w.right, rc.top, rc.right, rc.bottom},
                          {rc.left, rc.bottom - w.bottom, rc.right, rc.bottom}};
    const LONG widths[] = {w.left, w.top, w.right, w.bottom};
    for (int i = 0; i < 4; ++i) {
        if (widths[i] > 0) DrawColor(dc, sides[i], color | 0xFF000000);
    }
}

void DrawPlainText(HDC dc, CUIResources& resources, RECT& rc, const std::wstring& text, DWORD color, int font,
                   UINT style) {
    std::wstring shown = ResolveText(text);
    if (shown.empty()) return;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, ToColorRef(color));
    utility::SelectGuard select(dc, resources.GetFont(font));
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &rc, style | DT_NOPREFIX);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

}  // namespace SkinUI
