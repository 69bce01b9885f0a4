#pragma once
// Painting rules shared by all controls: images from image strings (placed,
// nine-gridded, tiled and blended), colour fills and gradients, borders and
// plain text. All of it takes a DC; nothing here knows about windows.
#include <windows.h>

#include <string>

#include "toolkit/draw/ImageScaling.h"
#include "toolkit/draw/ImageString.h"
#include "toolkit/draw/UIResources.h"

namespace SkinUI {

// ARGB to GDI: alpha dropped, red and blue swapped.
inline COLORREF ToColorRef(DWORD argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Draws `source` (the image's pixels) of `image` into `dest`, limited to
// `paint`, for a window at `dpi`. With corners (skin numbers, for 96 DPI)
// the image is a nine-grid: corners at the window's scale, edges
// stretched, the centre stretched or tiled (or left out as a hole).
// Artwork drawn at another scale than its own is area-averaged.
void DrawImageRect(HDC dc, ImageInfo& image, const RECT& dest, const RECT& paint, const RECT& source,
                   const RECT& corner, BYTE fade, bool hole, bool xtiled, bool ytiled, int dpi = kBaseDpi);

// Whether drawing the image attribute over a control sets every pixel of it
// whatever lay beneath: an opaque image copied over the whole control.
// Loads the image as a draw would.
bool DrawsOpaquely(CUIResources& resources, DrawInfo& info);

// Draws an image attribute inside `control`, `alpha` applied on top of the
// string's own fade. False when the string is empty or its image cannot be
// loaded (a failed load is not retried).
bool DrawImage(HDC dc, CUIResources& resources, const RECT& control, const RECT& paint, DrawInfo& info,
               BYTE alpha = 255);
// What DrawImage draws over a whole `size` control onto transparent black,
// written straight into `out` (top-down, pre-multiplied BGRA): onto nothing,
// a blend is a copy, so no scaled copy is made and nothing is blended. For a
// whole image at its own size or, artwork of another scale, area-averaged to
// it. False, with `out` untouched, for anything else (a dest, source, corners,
// tiles, a fade, another size at the same scale) or an image that cannot be
// had; the caller then clears and draws.
bool CopyImageOnto(CUIResources& resources, DrawInfo& info, DWORD* out, SIZE size);
// The same with frame `frame` (0-3) of four equal vertical strips.
bool DrawImageFrame(HDC dc, CUIResources& resources, const RECT& control, const RECT& paint, DrawInfo& info,
                    int frame);

// Fills with an ARGB colour, blending when it is not opaque.
void DrawColor(HDC dc, const RECT& rc, DWORD argb);
// Vertical gradient from `top` to `bottom` in `steps` bands.
void DrawGradient(HDC dc, const RECT& rc, DWORD top, DWORD bottom, int steps);
// A control's background: nothing when `first` is 0; one colour; a 16-step
// gradient of two; or two 8-step halves of three.
void DrawBackColors(HDC dc, const RECT& rc, DWORD first, DWORD second, DWORD third);

struct BorderStyle {
    DWORD color = 0;
    DWORD focusedColor = 0;
    bool focused = false;
    RECT widths = {};  // per side; equal widths give one rectangle
    SIZE round = {};
    int penStyle = PS_SOLID;
};
void DrawBorder(HDC dc, const RECT& rc, const BorderStyle& style);

// Plain text: "@id" texts resolved, transparent background, DT_NOPREFIX
// added. With DT_CALCRECT nothing is drawn and `rc` receives the measured size.
void DrawPlainText(HDC dc, CUIResources& resources, RECT& rc, const std::wstring& text, DWORD color, int font,
                   UINT style);

}  // namespace SkinUI
