/*
 * Replaces the toolkit's drawing functions with versions that draw nothing and instead append one
 * text line per call to a shared list. Tests can then compare what a control chose to draw, in
 * order. Image calls succeed only for a non-empty image string without the missing marker. An
 * image counts as opaque only when it also carries the opaque marker.
 */
#include "tests/toolkit/paint_recorder.h"

#include <cwchar>

#include "toolkit/controls/ControlDrawing.h"

namespace paint_recorder {

// A function-local static: it is built on first use and kept across tests until
// paint_recorder::clear empties it.
std::vector<std::wstring>& calls() {
    static std::vector<std::wstring> lines;
    return lines;
}

}  // namespace paint_recorder

namespace SkinUI {

namespace {

// Eight uppercase hex digits, e.g. 0xFF00FF00 gives "FF00FF00".
std::wstring hex(DWORD value) {
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"%08X", static_cast<unsigned>(value));
    return buffer;
}

std::wstring rect(const RECT& rc) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%ld,%ld,%ld,%ld", rc.left, rc.top, rc.right, rc.bottom);
    return buffer;
}

// An empty image string or one containing kMissing makes every image call fail.
bool loads(const DrawInfo& info) {
    return !info.imageString.empty() && info.imageString.find(paint_recorder::kMissing) == std::wstring::npos;
}

}  // namespace

// A failed load returns false before recording anything. Alpha is appended only when it is not
// 255, e.g. "image a.png 0,0,10,10 alpha 128".
bool DrawImage(HDC, CUIManager*, const RECT& rcControl, const RECT&, DrawInfo& info, BYTE alpha) {
    if (!loads(info)) return false;
    std::wstring line = L"image " + info.imageString + L" " + rect(rcControl);
    if (alpha != 255) line += L" alpha " + std::to_wstring(alpha);
    paint_recorder::calls().push_back(line);
    return true;
}

bool DrawsOpaquely(CUIManager*, DrawInfo& info) {
    return loads(info) && info.imageString.find(paint_recorder::kOpaque) != std::wstring::npos;
}

// Left to the recorded draw.
bool CopyImageOnto(CUIManager*, DrawInfo&, DWORD*, SIZE) { return false; }

bool DrawImageFrame(HDC, CUIManager*, const RECT&, const RECT&, DrawInfo& info, int frame) {
    if (!loads(info)) return false;
    paint_recorder::calls().push_back(L"frame " + info.imageString + L" " + std::to_wstring(frame));
    return true;
}

void DrawBackColors(HDC, const RECT&, DWORD color1, DWORD color2, DWORD color3) {
    paint_recorder::calls().push_back(L"bkcolors " + hex(color1) + L" " + hex(color2) + L" " + hex(color3));
}

void DrawColor(HDC, const RECT& rc, DWORD color) {
    paint_recorder::calls().push_back(L"color " + hex(color) + L" " + rect(rc));
}

// Records the border widths and colour, not the outer rectangle.
void DrawBorder(HDC, const RECT&, const RECT& widths, DWORD color, int, SIZE) {
    paint_recorder::calls().push_back(L"border " + hex(color) + L" " + rect(widths));
}

void DrawPlainText(HDC, CUIManager*, RECT& rc, const std::wstring& text, DWORD color, int font,
                   UINT format) {
    paint_recorder::calls().push_back(L"text " + text + L" " + hex(color) + L" font " +
                                      std::to_wstring(font) + L" format " + std::to_wstring(format) +
                                      L" " + rect(rc));
}

// linkCount is zeroed so callers see no links. The format argument is not recorded.
void DrawHtmlText(HDC, CUIManager*, RECT& rc, const std::wstring& text, DWORD color, RECT*,
                  std::wstring*, int& linkCount, int font, UINT) {
    linkCount = 0;
    paint_recorder::calls().push_back(L"html " + text + L" " + hex(color) + L" font " +
                                      std::to_wstring(font) + L" " + rect(rc));
}
}  // namespace SkinUI
