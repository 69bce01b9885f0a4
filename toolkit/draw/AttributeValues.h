#pragma once
// Readers for the value forms of layout attributes: colours, rectangles,
// sizes, flags and attribute lists. Pure string work, no window calls.
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SkinUI {

// "#AARRGGBB": leading blanks and one "#" skipped, the rest hexadecimal.
DWORD ParseColor(std::wstring_view value);
// Four decimal integers l,t,r,b, each separated by one character; missing
// numbers read as 0.
RECT ParseRect(std::wstring_view value);
// Two decimal integers cx,cy separated by one character.
SIZE ParseSize(std::wstring_view value);
// True only for the exact value "true".
bool ParseFlag(std::wstring_view value);
int ParseInt(std::wstring_view value);
// A decimal fraction read from `pos` on: leading blanks, a sign, digits, a
// point and more digits (no exponent: layouts write none). `pos` moves past
// the number, and stays where it was when none is there. In place of wcstod,
// which brings mingw's 20 KB reader of every number form.
double ParseDecimal(std::wstring_view value, size_t& pos);

// An attribute list as used by default lists and "...style" attributes:
//   name="value" name2="value2"
// Pairs come back in order; parsing stops at the first malformed pair.
std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(std::wstring_view list);

// True when `needle` occurs in `value` (exact case).
inline bool Contains(std::wstring_view value, std::wstring_view needle) {
    return value.find(needle) != std::wstring_view::npos;
}

}  // namespace SkinUI
