#pragma once
// The drawing operations the controls call while painting. They are
// implemented by the drawing side of the toolkit (image strings, colours,
// borders, text and mark-up); controls only decide what to draw and where.
#include <windows.h>

#include <memory>
#include <string>

namespace SkinUI {

class CUIManager;
// One image attribute of a control: its image string, the image once loaded
// and the rectangles parsed from the string. Owned through ImageAttr below.
struct DrawInfo;

DrawInfo* CreateDrawInfo(const std::wstring& imageString);
void DestroyDrawInfo(DrawInfo* info);

// Draws the image of `info` into the control rectangle, limited to the area
// being painted; `alpha` is applied on top of the string's own fade. False
// when the string is empty or its image cannot be loaded.
bool DrawImage(HDC hdc, CUIManager* manager, const RECT& rcControl, const RECT& rcPaint,
               DrawInfo& info, BYTE alpha = 255);
// Frame 0-3 of an image made of four equal strips side by side.
bool DrawImageFrame(HDC hdc, CUIManager* manager, const RECT& rcControl, const RECT& rcPaint,
                    DrawInfo& info, int frame);

// Background colours 1-3 (colour 1 = 0: nothing), gradients included.
void DrawBackColors(HDC hdc, const RECT& rc, DWORD color1, DWORD color2, DWORD color3);
// One ARGB fill, blended when not opaque.
void DrawColor(HDC hdc, const RECT& rc, DWORD color);
// `widths` holds the four side widths; a non-zero `round` draws one rounded
// rectangle.
void DrawBorder(HDC hdc, const RECT& rc, const RECT& widths, DWORD color, int style, SIZE round);

// DrawTextW with the manager's font `font` (-1 = default); "@id" texts are
// translated. With DT_CALCRECT `rc` receives the measured rectangle.
void DrawPlainText(HDC hdc, CUIManager* manager, RECT& rc, const std::wstring& text, DWORD color,
                   int font, UINT format);
// Marked-up text; up to `linkCount` link rectangles and targets come back,
// `linkCount` is set to the number found.
void DrawHtmlText(HDC hdc, CUIManager* manager, RECT& rc, const std::wstring& text, DWORD color,
                  RECT* links, std::wstring* linkTexts, int& linkCount, int font, UINT format);

// The GDI font of the manager's font `fontId` (-1 = the default font);
// owned by the manager.
HFONT GetFont(CUIManager* manager, int fontId);

// A text as shown: "@id" becomes the translated text of id, others stay.
std::wstring ResolveText(const std::wstring& text);

// Entry of the process-wide colour table; 0 outside it.
DWORD GetTableColor(int index);

// An image attribute: keeps the string and the drawing state made from it.
class ImageAttr {
public:
    void Set(const std::wstring& imageString) {
        text_ = imageString;
        info_.reset(imageString.empty() ? nullptr : CreateDrawInfo(imageString));
    }
    const std::wstring& Text() const { return text_; }
    bool Empty() const { return !info_; }
    DrawInfo* Info() const { return info_.get(); }

private:
    struct Free {
        void operator()(DrawInfo* info) const { DestroyDrawInfo(info); }
    };
    std::wstring text_;
    std::unique_ptr<DrawInfo, Free> info_;
};

}  // namespace SkinUI
