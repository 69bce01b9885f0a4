#pragma once
// Text with inline mark-up: tags in "<" ">" or "{" "}" brackets change the
// font, colour and position of what follows (see the tag list in HtmlText.cpp).
#include <windows.h>

#include <string>
#include <string_view>

#include "toolkit/draw/UIResources.h"

namespace SkinUI {

// How many characters of `text` go on a line that has room for `fit` of
// them: up to and with a space, or up to a break between CJK characters
// (not before closing or after opening punctuation); 0 when no break lies
// within.
std::size_t LineBreakBefore(std::wstring_view text, std::size_t fit);

// The same for the text that ends a paragraph: a last line of one or two
// CJK characters looks torn off, so the line before gives up characters to
// it while it has a break to give.
std::size_t LastLineBreakBefore(std::wstring_view text, std::size_t fit);

// Draws `text` inside `rc` with `style` (DT_SINGLELINE, DT_CENTER, DT_RIGHT,
// DT_VCENTER, DT_BOTTOM, DT_CALCRECT are honoured). On return `linkCount`
// holds the number of link rectangles written to `links` and `linkTexts`
// (at most its value on entry). With DT_CALCRECT nothing is drawn and `rc`
// becomes the size the text needs.
void DrawHtmlText(HDC dc, CUIResources& resources, RECT& rc, const std::wstring& text, DWORD defaultColor,
                  RECT* links, std::wstring* linkTexts, int& linkCount, int font, UINT style);

}  // namespace SkinUI
