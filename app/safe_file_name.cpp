/*
 * Turns a configuration text into one file name component. It drops bidirectional controls,
 * removes a leading drive prefix, replaces reserved and control characters with "_", trims outer
 * dots and spaces, and prefixes device names. An empty result means no usable name.
 */
#include "app/safe_file_name.h"

#include <cwctype>

#include "utility/text.h"

namespace app {

namespace {

bool isDeviceName(const std::wstring& name) {
    // The stem ends at the first dot and loses its trailing spaces, so "CON.txt" and "com1 .ico"
    // both count as device names.
    std::wstring stem = utility::text::toLower(name.substr(0, name.find(L'.')));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    static const wchar_t* const kDevices[] = {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"};
    for (const wchar_t* device : kDevices)
        if (stem == device) return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"com") == 0 || stem.compare(0, 3, L"lpt") == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

// Bidirectional marks and overrides reorder what a user reads: U+202E shows
// "exe.txt" as "txt.exe". They have no place in a file name.
bool isBidiControl(wchar_t c) {
    return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::wstring safeFileName(const std::wstring& name) {
    std::wstring out;
    for (wchar_t c : name)
        if (!isBidiControl(c)) out += c;
    // A leading "C:" is removed here, and any other colon is turned into "_" by the loop below.
    if (out.size() >= 2 && out[1] == L':' && std::iswalpha(out[0])) out.erase(0, 2);
    for (wchar_t& c : out) {
        if (c < 0x20 || c == 0x7f || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos) c = L'_';
    }
    std::size_t first = out.find_first_not_of(L". ");
    if (first == std::wstring::npos) return L"";
    out = out.substr(first, out.find_last_not_of(L". ") - first + 1);
    // For example, "nul.ico" becomes "_nul.ico".
    if (isDeviceName(out)) out.insert(0, L"_");
    return out;
}

}  // namespace app
