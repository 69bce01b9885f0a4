/*
 * Adapts the resource-based drawing calls for controls that hold only a CUIManager pointer. The
 * image calls cast the manager to its CUIResources base and return false while it is null. The
 * text calls fall back to one shared detached CUIResources, so unattached controls still measure
 * and draw. DrawBorder packs its loose arguments into a BorderStyle.
 */
#include "toolkit/controls/ControlDrawing.h"

#include "toolkit/draw/HtmlText.h"
#include "toolkit/draw/Render.h"
#include "toolkit/window/UIManager.h"

namespace SkinUI {

namespace {

// Text of a control not attached to a window still measures and draws, with
// the default font.
CUIResources& resourcesOf(CUIManager* manager) {
    // Function-local static, built on first use and shared by every detached control.
    static CUIResources detached;
    return manager ? *manager : detached;
}

}  // namespace

bool DrawImage(HDC hdc, CUIManager* manager, const RECT& rcControl, const RECT& rcPaint, DrawInfo& info,
               BYTE alpha) {
    // Images belong to a window's table: nothing to draw before attaching.
    return manager && DrawImage(hdc, static_cast<CUIResources&>(*manager), rcControl, rcPaint, info, alpha);
}

// Without a manager no image counts as opaque, so a control's background is painted rather than
// skipped.
bool DrawsOpaquely(CUIManager* manager, DrawInfo& info) {
    return manager && DrawsOpaquely(static_cast<CUIResources&>(*manager), info);
}

bool CopyImageOnto(CUIManager* manager, DrawInfo& info, DWORD* out, SIZE size) {
    return manager && CopyImageOnto(static_cast<CUIResources&>(*manager), info, out, size);
}

bool DrawImageFrame(HDC hdc, CUIManager* manager, const RECT& rcControl, const RECT& rcPaint, DrawInfo& info,
                    int frame) {
    return manager && DrawImageFrame(hdc, static_cast<CUIResources&>(*manager), rcControl, rcPaint, info, frame);
}

void DrawBorder(HDC hdc, const RECT& rc, const RECT& widths, DWORD color, int style, SIZE round) {
    BorderStyle border;
    border.color = color;
    border.widths = widths;
    border.round = round;
    border.penStyle = style;
    DrawBorder(hdc, rc, border);
}

void DrawPlainText(HDC hdc, CUIManager* manager, RECT& rc, const std::wstring& text, DWORD color, int font,
                   UINT format) {
    DrawPlainText(hdc, resourcesOf(manager), rc, text, color, font, format);
}

void DrawHtmlText(HDC hdc, CUIManager* manager, RECT& rc, const std::wstring& text, DWORD color, RECT* links,
                  std::wstring* linkTexts, int& linkCount, int font, UINT format) {
    DrawHtmlText(hdc, resourcesOf(manager), rc, text, color, links, linkTexts, linkCount, font, format);
}

}  // namespace SkinUI
