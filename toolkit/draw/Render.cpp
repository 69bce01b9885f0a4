/*
 * Draws skin images, colour fills, gradients, borders and text onto a device context. LoadDrawInfo
 * parses a DrawInfo and looks its image up once per resource generation; DrawLoaded places the
 * destination inside the control, and DrawImageRect splits the image into one piece, tiles, or
 * nine-grid centre, edges and corners, each drawn by BlitPiece. BlitPiece uses a scaled copy when
 * a piece changes size, and falls back to the decoded pixels, which ImageSource brings in only on
 * demand. Every colour fill ends in DrawColor, which blends a per-thread one-pixel premultiplied
 * source.
 */
#include "toolkit/draw/Render.h"

#include <algorithm>
#include <optional>

#include "toolkit/draw/Language.h"
#include "toolkit/draw/Mirror.h"

namespace SkinUI {

namespace {

// An all-zero rectangle means "not given"; a zero-area rectangle such as {5,5,5,5} does not count
// as empty here.
bool IsEmpty(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// One piece of an image: copied when opaque, blended otherwise; a piece
// drawn at another size comes from its scaled copy (halftone stretching
// when opaque, AlphaBlend's own sampling when blended).
void BlitPiece(HDC dc, ImageInfo& image, ImageSource& source, const RECT& d, const RECT& s, BYTE fade,
               bool averaged) {
    // Pieces with no width or height, such as a nine-grid side whose corner is 0, draw nothing.
    int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    // Blending applies fade as a constant alpha to every pixel, and the per-pixel alpha only when
    // the image has one.
    const bool blended = image.alpha || fade < 255;
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, fade, static_cast<BYTE>(image.alpha ? AC_SRC_ALPHA : 0)};
    HDC from = nullptr;
    RECT f = s;
    std::optional<utility::SelectGuard> selectScaled;
    // Only a piece drawn at another size goes through a scaled copy; averaging is dropped when
    // either size is too large for AveragePiece.
    if (dw != sw || dh != sh) {
        averaged = averaged && AveragingFits(SIZE{sw, sh}, SIZE{dw, dh});
        if (HBITMAP scaled = ScaledCopy(image, source, s, dw, dh, blended, averaged)) {
            selectScaled.emplace(ScratchDC(1), scaled);
            from = ScratchDC(1);
            f = {0, 0, dw, dh};
        }
    }
    // Without a copy, the draw reads the decoded pixels, decoding them on the first piece that
    // needs them; when they cannot be had, the piece is skipped.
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
    // An axis that is not tiled steps by the whole destination, so one copy is stretched along it.
    int stepX = xtiled ? sw : d.right - d.left;
    int stepY = ytiled ? sh : d.bottom - d.top;
    if (stepX <= 0 || stepY <= 0) return;
    for (int y = d.top; y < d.bottom; y += stepY) {
        for (int x = d.left; x < d.right; x += stepX) {
            RECT piece = {x, y, std::min<LONG>(x + stepX, d.right), std::min<LONG>(y + stepY, d.bottom)};
            RECT from = s;
            // The last copy takes only as much source as fits: a source 10 wide over 25 gives
            // pieces 10, 10 and 5 wide.
            if (xtiled) from.right = from.left + (piece.right - piece.left);
            if (ytiled) from.bottom = from.top + (piece.bottom - piece.top);
            BlitPiece(dc, image, source, piece, from, fade, averaged);
        }
    }
}

// Interpolates one channel linearly: step 0 gives from's value and step steps-1 gives to's, e.g. 0
// to 255 in 16 steps is 136 at step 8; max(steps-1, 1) keeps a single step from dividing by zero.
BYTE Mix(DWORD from, DWORD to, int shift, int step, int steps) {
    int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    return static_cast<BYTE>(a + (b - a) * step / std::max(steps - 1, 1));
}
}  // namespace

void DrawImageRect(HDC dc, ImageInfo& image, const RECT& dest, const RECT& paint, const RECT& source,
                   const RECT& corner, BYTE fade, bool hole, bool xtiled, bool ytiled, int dpi) {
    RECT visible;
    // Nothing is drawn for an image with neither pixels nor a file to decode, or for a destination
    // outside the paint area.
    if ((!image.bitmap && image.file.empty()) || !IntersectRect(&visible, &dest, &paint)) return;
    ImageSource memory(image);
    // Clipping only when part of the image lies outside the paint area, or
    // when nine-grid corners wider or taller than the image would spill out.
    const LONG width = dest.right - dest.left, height = dest.bottom - dest.top;
    // The skin's corners are scaled to the window's DPI for the destination; any DPI other than
    // the artwork's makes the draw averaged.
    const RECT c = ScaleBy(corner, dpi);
    const bool averaged = dpi != image.dpi;
    // Example: corners of 20 and 20 on a destination 30 wide do not fit, so the draw is clipped to
    // the visible part of the destination.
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
        // With hole set the centre is left undrawn, and only the frame of the nine-grid shows.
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
    // The decoded pixels are let go only when another buffer serves this size, the image can be
    // decoded again from its file, and neither keepPixels nor hsl is set.
    if (averaged && !image.keepPixels && !image.hsl && !image.file.empty() && shown &&
        shown != reinterpret_cast<const DWORD*>(image.bits)) {
        memory.Release();
        image.bitmap.reset();
        image.bits = nullptr;
    }
}

namespace {
// A new resource generation drops the cached image and the failed-lookup mark, so the next draw
// looks the name up again; within one generation a failed lookup is not repeated on each paint.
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
    // An empty source means the whole image; any source is cut to the image's bounds.
    if (IsEmpty(source)) source = {0, 0, image.width, image.height};
    source.right = std::min<LONG>(source.right, image.width);
    source.bottom = std::min<LONG>(source.bottom, image.height);
    RECT dest = control;
    if (!IsEmpty(info.dest)) {
        // info.dest is an offset from the control's top-left, scaled to the window's DPI and kept
        // inside the control: a scaled offset {4,4,300,20} on control {100,50,200,80} gives
        // {104,54,200,70}.
        const RECT offset = ScaleBy(info.dest, dpi);
        dest = {control.left + offset.left, control.top + offset.top, control.left + offset.right,
                control.top + offset.bottom};
        dest.left = std::clamp(dest.left, control.left, control.right);
        dest.right = std::clamp(dest.right, control.left, control.right);
        dest.top = std::clamp(dest.top, control.top, control.bottom);
        dest.bottom = std::clamp(dest.bottom, control.top, control.bottom);
        // A tick box's box stands at the right of its text.
        if (RightToLeft()) dest = MirrorIn(dest, control);
    }
    RECT inControl, inPaint;
    // A destination outside the control or the paint area draws nothing but still returns true,
    // since the image was loaded.
    if (!IntersectRect(&inControl, &dest, &control) || !IntersectRect(&inPaint, &dest, &paint)) return true;
    // The string's fade and the caller's alpha multiply: 255 and 128 give 128, and 128 and 128
    // give 64.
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

// Copies the whole image's pixels at size into out, which must hold size.cx * size.cy values;
// strings with fade, dest, source, corners or tiling are refused.
bool CopyImageOnto(CUIResources& resources, DrawInfo& info, DWORD* out, SIZE size) {
    if (!LoadDrawInfo(resources, info) || info.fade != 255 || !IsEmpty(info.dest) || !IsEmpty(info.source) ||
        !IsEmpty(info.corner) || info.xtiled || info.ytiled || size.cx <= 0 || size.cy <= 0)
        return false;
    ImageInfo& image = *info.image;
    const std::size_t count = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy);
    const bool averaged = AveragedAt(image, size, resources.GetDpi());
    // An averaged copy already made by a draw or by the start-up worker is copied as it is;
    // otherwise the average is worked out below from the decoded pixels.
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
    // GdiFlush lets queued GDI work on the DIB section finish before its bits are read directly.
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
    // The image holds four equal frames side by side, and the frame is clamped to 0..3: width 100
    // and frame 2 read x 50..75. The string's own source is ignored.
    frame = std::clamp(frame, 0, 3);
    int width = info.image->width;
    RECT source = {frame * width / 4, 0, (frame + 1) * width / 4, info.image->height};
    return DrawLoaded(dc, resources.GetDpi(), control, paint, info, source, 255);
}

namespace {
// The painting thread's one-pixel source for colour fills, kept selected
// into its own DC: a fill is a pixel written and a blend, not a bitmap and
// a DC made for each background, border side and gradient band.
struct ColorPixel {
    // Members are built in order, so the DIB exists before the DC it is selected into; if either
    // fails, selected stays empty and fills draw nothing.
    Dib pixel = MakeDib(1, 1);
    utility::UniqueMemDC dc{CreateCompatibleDC(nullptr)};
    std::optional<utility::SelectGuard> selected;
    ColorPixel() {
        if (pixel.bitmap && dc) selected.emplace(dc.get(), pixel.bitmap.get());
    }
};
}  // namespace

void DrawColor(HDC dc, const RECT& rc, DWORD argb) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    // Blended even when opaque: a plain GDI fill leaves alpha 0 in a layered
    // window's frame, so an image's soft edge drawn over it, or the
    // window's anti-aliased outline clipping it, would let what lies behind
    // the window shine through.
    DWORD alpha = argb >> 24;
    if (alpha == 0) return;
    // One source per thread, made on that thread's first fill and kept selected for as long as the
    // thread runs.
    thread_local ColorPixel source;
    if (!source.selected) return;
    ::GdiFlush();  // an earlier fill's blend may still be queued to read the pixel
    *source.pixel.bits = (alpha << 24) | ((((argb >> 16) & 0xFF) * alpha / 255) << 16) |
                         ((((argb >> 8) & 0xFF) * alpha / 255) << 8) | ((argb & 0xFF) * alpha / 255);
    // The pixel is premultiplied: 0x80FF0000 becomes alpha 128 with red 255*128/255 = 128, i.e.
    // 0x80800000, and AlphaBlend stretches that one pixel over rc.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GetAlphaBlend()(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, source.dc.get(), 0, 0, 1, 1, blend);
}

void DrawGradient(HDC dc, const RECT& rc, DWORD top, DWORD bottom, int steps) {
    int height = rc.bottom - rc.top;
    if (height <= 0 || steps <= 0) return;
    // Bands are capped at the height so none is empty; band i spans height*i/steps to
    // height*(i+1)/steps, so 100 pixels in 16 steps have band edges at 0, 6, 12 and so on.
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
    // A colour of 0 means none: no second colour gives a flat fill and no third a 16-band
    // gradient; with all three, each half gets 8 bands and the halves meet at the second colour.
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
    // The focused colour counts only when it is set; a resulting colour of 0, or widths that are
    // all zero, draw no border.
    DWORD color = style.focused && style.focusedColor != 0 ? style.focusedColor : style.color;
    if (widest <= 0 || color == 0) return;
    bool equal = w.left == w.top && w.top == w.right && w.right == w.bottom;
    // Round corners or equal sides use one pen of the widest width; PS_INSIDEFRAME keeps the line
    // inside rc, and the hollow brush leaves the interior as it was.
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
        // Left and right strips span the full height and top and bottom the full width, so corners
        // are painted twice; the colour is forced opaque so that DrawColor does not skip an alpha
        // byte of 0.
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
    // DT_NOPREFIX shows '&' as written instead of underlining the next letter; with DT_CALCRECT in
    // style, DrawTextW writes the measured rectangle back into rc.
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &rc, style | DT_NOPREFIX);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

}  // namespace SkinUI
