#pragma once
// Text conversions: UTF-16 inside, UTF-8 and the ANSI code page at the edges.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace utility::text {

std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);
std::string toAnsi(std::wstring_view text);
std::wstring fromAnsi(std::string_view text);

// ASCII-only case folding and trimming of the space character, as the
// grammars of names and parameters need.
std::wstring toLower(std::wstring text);
std::wstring trimSpaces(std::wstring_view text);
std::vector<std::wstring> split(std::wstring_view text, wchar_t separator);
// The decimal digits of `value`, a "-" before a negative one. In place of
// std::to_wstring, whose wide printf brings mingw's formatter (about 24 KB)
// into the installer.
std::wstring decimal(long long value);

// A translated text with its blanks filled: "{1}" is values[0], "{2}"
// values[1] and so on; each language puts them where its grammar wants.
// Values are inserted once, never searched again for blanks.
std::wstring fillIn(std::wstring_view pattern, const std::vector<std::wstring>& values);

// A URL query value or path segment: the UTF-8 bytes, each but the
// unreserved ones (letters, digits, "-", ".", "_", "~") as %XX.
std::wstring percentEncode(std::wstring_view text);

// printf with msvcrt's formatter into `out` of `size` (above 0) characters,
// cut to fit and always terminated, as the "_s" forms with _TRUNCATE do
// (which XP's msvcrt lacks). The characters written, or -1 when cut.
int format(char* out, std::size_t size, const char* pattern, ...) __attribute__((format(ms_printf, 3, 4)));
int format(wchar_t* out, std::size_t size, const wchar_t* pattern, ...);
int formatList(wchar_t* out, std::size_t size, const wchar_t* pattern, va_list args);

}  // namespace utility::text
