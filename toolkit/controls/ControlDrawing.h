#pragma once
// The drawing operations the controls call while painting: the drawing side
// (Render.h, HtmlText.h) bound to a control's manager, which may be null
// while a control is not attached. Controls only decide what to draw and
// where; toolkit_controls_tests links a recorder in place of ControlDrawing.cpp.
#include <windows.h>

#include <memory>
#include <string>

#include "toolkit/draw/ImageString.h"
#include "toolkit/draw/Language.h"
#include "toolkit/draw/Render.h"

namespace SkinUI {

class CUIManager;

// Draws the image of `info` into the control rectangle, limited to the area
// being painted; `alpha` is applied on top of the string's own fade. False
// when the string is empty or its image cannot be loaded.
bool DrawImage(HDC hdc, CUIManager* manager, const RECT& rcControl, const RECT& rcPaint,
               DrawInfo& info, BYTE alpha = 255);
// Frame 0-3 of an image made of four equal strips side by side.
bool DrawImageFrame(HDC hdc, CUIManager* manager, const RECT& rcControl, const RECT& rcPaint,
                    DrawInfo& info, int frame);

// Whether drawing `info` over a control sets every pixel of it whatever lay
// beneath (see DrawsOpaquely in Render.h); false without a manager.
bool DrawsOpaquely(CUIManager* manager, DrawInfo& info);
// A whole `size` surface of transparent black given `info`'s image as a draw
// would leave it (see CopyImageOnto in Render.h); false without a manager.
bool CopyImageOnto(CUIManager* manager, DrawInfo& info, DWORD* out, SIZE size);

// DrawColor and DrawBackColors come straight from Render.h.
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

// An image attribute: keeps the string and the drawing state made from it.
class ImageAttr {
public:
    void Set(const std::wstring& imageString) {
        info_.reset();
        if (!imageString.empty()) {
            info_ = std::make_unique<DrawInfo>();
            info_->SetImageString(imageString);
        }
    }
    const std::wstring& Text() const { return info_ ? info_->imageString : empty_; }
    bool Empty() const { return !info_; }
    DrawInfo* Info() const { return info_.get(); }

private:
    static inline const std::wstring empty_;
    std::unique_ptr<DrawInfo> info_;
};

}  // namespace SkinUI
