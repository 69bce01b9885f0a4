/*
 * Converts between UTF-16 and the UTF-8 or ANSI code page, fills numbered blanks, writes decimals,
 * folds case, trims, splits and percent-encodes text, and wraps msvcrt's printf forms so their
 * output is always terminated. The four code-page functions share two helpers that measure first
 * and convert second. The char format and formatList both go through formatCut, and the wide
 * format hands its arguments to formatList.
 */
#include "utility/text.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace utility::text {

namespace {
// Two passes: the first call, with no buffer, returns the byte count (L"é" gives 2 in UTF-8), and
// the second fills a string of exactly that size.
std::string narrow(UINT codePage, std::wstring_view text) {
    // An empty input returns at once without calling the converter, so a failed conversion and an
    // empty input both give an empty string.
    if (text.empty()) return {};
    int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    // A failed measuring pass gives an empty string, and the second call is never made.
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// The same two-pass scheme as narrow, counting wide characters instead of bytes.
std::wstring widen(UINT codePage, std::string_view text) {
    if (text.empty()) return {};
    int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}
}  // namespace

std::string toUtf8(std::wstring_view text) { return narrow(CP_UTF8, text); }
std::wstring fromUtf8(std::string_view text) { return widen(CP_UTF8, text); }
std::string toAnsi(std::wstring_view text) { return narrow(CP_ACP, text); }
std::wstring fromAnsi(std::string_view text) { return widen(CP_ACP, text); }

std::wstring fillIn(std::wstring_view pattern, const std::vector<std::wstring>& values) {
    std::wstring out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A blank is exactly three characters, "{", one digit from 1 to 9 and "}", so "{0}" and
        // "{10}" are copied as plain text.
        const bool blank = pattern[i] == L'{' && i + 2 < pattern.size() && pattern[i + 2] == L'}' &&
                           pattern[i + 1] >= L'1' && pattern[i + 1] <= L'9';
        const std::size_t index = blank ? static_cast<std::size_t>(pattern[i + 1] - L'1') : 0;
        // A blank with no matching value is copied as it stands. For example, "{2} of {1}" with
        // {"3", "10"} gives "10 of 3". The output is a separate string and i skips past the blank,
        // so an inserted value is never scanned for blanks.
        if (blank && index < values.size()) {
            out += values[index];
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::wstring decimal(long long value) {
    // 24 characters hold the longest result, 19 digits for the most negative value plus the sign.
    wchar_t digits[24];
    wchar_t* const end = digits + 24;
    wchar_t* first = end;
    // Through unsigned: the most negative value has no positive twin.
    unsigned long long rest = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
    // Digits are written backwards from the end, and do-while still writes "0" for zero. For -305,
    // rest is 305, the digits 5, 0 and 3 are written, and then "-" goes in front.
    do {
        *--first = static_cast<wchar_t>(L'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) *--first = L'-';
    return std::wstring(first, end);
}

std::wstring toLower(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

std::wstring trimSpaces(std::wstring_view text) {
    std::size_t begin = text.find_first_not_of(L' ');
    // Text made only of spaces, or empty text, gives an empty string. Tabs and other white space
    // are not trimmed.
    if (begin == std::wstring_view::npos) return {};
    std::size_t end = text.find_last_not_of(L' ');
    return std::wstring(text.substr(begin, end - begin + 1));
}

// n separators always give n+1 parts: "a,,b" gives "a", "", "b", and empty text gives one empty
// part.
std::vector<std::wstring> split(std::wstring_view text, wchar_t separator) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::wstring_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::wstring percentEncode(std::wstring_view text) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    // Encoding is done on UTF-8 bytes, so "é" (C3 A9) becomes "%C3%A9" and a space becomes "%20",
    // always with uppercase hex.
    for (unsigned char byte : toUtf8(text)) {
        bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                          byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            out += static_cast<wchar_t>(byte);
        } else {
            out += L'%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

namespace {
// msvcrt's forms: std::snprintf would bring mingw's formatter into the
// installer. They leave the text unterminated when it does not fit.
template <typename Char, typename Format>
int formatCut(Char* out, std::size_t size, Format formatter, const Char* pattern, va_list args) {
    // The result counts only when it is non-negative and leaves room for the terminator. Otherwise
    // the last slot gets a 0, so for size 4 and "hello" the buffer holds "hel" and the result is
    // -1. size must be above 0.
    const int n = formatter(out, size, pattern, args);
    if (n >= 0 && static_cast<std::size_t>(n) < size) return n;
    out[size - 1] = 0;
    return -1;
}
}  // namespace

int format(char* out, std::size_t size, const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    const int n = formatCut(out, size, _vsnprintf, pattern, args);
    va_end(args);
    return n;
}

int format(wchar_t* out, std::size_t size, const wchar_t* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    // The wide form hands its arguments to formatList, so both wide entry points cut and terminate
    // in the same way.
    const int n = formatList(out, size, pattern, args);
    va_end(args);
    return n;
}

int formatList(wchar_t* out, std::size_t size, const wchar_t* pattern, va_list args) {
    return formatCut(out, size, _vsnwprintf, pattern, args);
}

}  // namespace utility::text
