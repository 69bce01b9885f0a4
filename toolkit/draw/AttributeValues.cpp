/*
 * String readers for layout attribute values, built on wcstol and wcstoul plus a hand-written
 * decimal reader. readLong advances a shared cursor, so ParseRect, and through it ParseSize, can
 * read several numbers from one string.
 */
#include "toolkit/draw/AttributeValues.h"

#include <cwchar>

namespace SkinUI {

namespace {

// wcstol needs a terminator; attribute values are short.
long readLong(const std::wstring& text, size_t& pos) {
    // At or past the end this returns 0 without moving. With no digits at pos, wcstol consumes
    // nothing, so pos stays put.
    if (pos >= text.size()) return 0;
    const wchar_t* begin = text.c_str() + pos;
    wchar_t* end = nullptr;
    long value = std::wcstol(begin, &end, 10);
    pos += static_cast<size_t>(end - begin);
    return value;
}

}  // namespace

DWORD ParseColor(std::wstring_view value) {
    size_t pos = 0;
    while (pos < value.size() && value[pos] == L' ') ++pos;
    if (pos < value.size() && value[pos] == L'#') ++pos;
    std::wstring hex(value.substr(pos));
    // wcstoul stops at the first non-hex character and gives 0 when none is read; "#FF0000FF"
    // yields 0xFF0000FF.
    return static_cast<DWORD>(std::wcstoul(hex.c_str(), nullptr, 16));
}

RECT ParseRect(std::wstring_view value) {
    std::wstring text(value);
    size_t pos = 0;
    long parts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        parts[i] = readLong(text, pos);
        // Each number is followed by exactly one skipped character, whatever it is: "1,2,3,4"
        // gives {1,2,3,4} and "5" gives {5,0,0,0}. A non-number character in a number's place
        // reads as 0 and is then skipped as the separator.
        if (pos >= text.size()) break;
        ++pos;  // the one separator character
    }
    return RECT{parts[0], parts[1], parts[2], parts[3]};
}

SIZE ParseSize(std::wstring_view value) {
    RECT rc = ParseRect(value);
    // Only the first two numbers are used.
    return SIZE{rc.left, rc.top};
}

bool ParseFlag(std::wstring_view value) { return value == L"true"; }

int ParseInt(std::wstring_view value) {
    std::wstring text(value);
    // Reading stops at the first non-digit; text without a leading number gives 0.
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

double ParseDecimal(std::wstring_view value, size_t& pos) {
    size_t at = pos;
    while (at < value.size() && value[at] == L' ') ++at;
    const bool negative = at < value.size() && value[at] == L'-';
    if (at < value.size() && (value[at] == L'-' || value[at] == L'+')) ++at;
    // All digits in one integer, then one division: exact digits and one
    // rounding, as wcstod gives for the short numbers layouts hold.
    unsigned long long digits = 0;
    double scale = 1;
    bool any = false, point = false;
    for (; at < value.size(); ++at) {
        const wchar_t c = value[at];
        if (c == L'.' && !point) {
            point = true;
        } else if (c >= L'0' && c <= L'9') {
            any = true;
            // Once digits reaches 10^17, each further integer digit divides scale by 10 so the
            // value keeps its magnitude, and further fraction digits are dropped.
            if (digits >= 100000000000000000ull) {  // past 17 digits: only the magnitude counts
                if (!point) scale /= 10;
                continue;
            }
            digits = digits * 10 + static_cast<unsigned>(c - L'0');
            if (point) scale *= 10;
        } else {
            break;
        }
    }
    // With no digit, as in "-" or ".", the result is 0 and pos is left unchanged.
    if (!any) return 0;
    pos = at;
    // For "12.5", digits is 125 and scale is 10, so the result is 12.5.
    const double number = static_cast<double>(digits) / scale;
    return negative ? -number : number;
}

std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(std::wstring_view list) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    size_t pos = 0;
    for (;;) {
        while (pos < list.size() && static_cast<unsigned>(list[pos]) <= 32) ++pos;
        if (pos >= list.size()) break;
        size_t nameStart = pos;
        while (pos < list.size() && list[pos] != L'=' && static_cast<unsigned>(list[pos]) > 32) ++pos;
        std::wstring name(list.substr(nameStart, pos - nameStart));
        while (pos < list.size() && static_cast<unsigned>(list[pos]) <= 32) ++pos;
        if (name.empty() || pos >= list.size() || list[pos] != L'=') break;
        ++pos;
        while (pos < list.size() && static_cast<unsigned>(list[pos]) <= 32) ++pos;
        // Values must be double-quoted and run to the next quote, so they cannot contain one.
        // Input a="1" b = "x y" gives the pairs (a, 1) and (b, x y).
        if (pos >= list.size() || list[pos] != L'"') break;
        size_t valueEnd = list.find(L'"', ++pos);
        if (valueEnd == std::wstring_view::npos) break;
        pairs.emplace_back(std::move(name), std::wstring(list.substr(pos, valueEnd - pos)));
        pos = valueEnd + 1;
    }
    return pairs;
}

}  // namespace SkinUI
