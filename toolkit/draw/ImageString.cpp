/*
 * Parses image strings made of key='value' items separated by spaces into DrawInfo fields, and
 * keeps the process-wide colour table as hex ARGB strings. The table takes its defaults on first
 * use, can be replaced from an ini file's [setting] section, and is read back as numbers by index.
 */
#include "toolkit/draw/ImageString.h"

#include <cwchar>
#include <vector>

#include "toolkit/draw/AttributeValues.h"

namespace SkinUI {

namespace {
// The table is built on first use; filled is set before ResetColorTable runs because
// ResetColorTable calls ColorTable() itself and would otherwise recurse.
std::vector<std::wstring>& ColorTable() {
    static std::vector<std::wstring> table;
    static bool filled = false;
    if (!filled) {
        filled = true;
        ResetColorTable();
    }
    return table;
}

bool IsTrue(const std::wstring& value) { return value == L"true"; }
}  // namespace

// Going back to a default DrawInfo clears the parsed fields, the parsed flag and the cached image,
// so the new string is parsed and looked up afresh.
void DrawInfo::SetImageString(const std::wstring& text) {
    *this = DrawInfo();
    imageString = text;
}

void DrawInfo::Parse() {
    if (parsed) return;
    parsed = true;
    const std::wstring& s = imageString;
    // Without any '=' the whole string, spaces included, is the name, e.g. "bg.png".
    if (s.find(L'=') == std::wstring::npos) {
        name = s;  // a bare file name
        return;
    }
    std::size_t i = 0;
    const std::size_t n = s.size();
    bool color = false;
    // Each round reads one key='value' item; a missing '=', opening quote or closing quote, or
    // anything but a space after the value, ends parsing and keeps the items read so far. Example:
    // "file='a.png' fade='300' hole='yes'" gives name a.png, fade 255 (clamped) and hole false,
    // since only the exact text true counts.
    for (;;) {
        while (i < n && s[i] == L' ') ++i;
        std::size_t keyStart = i;
        while (i < n && s[i] != L'=' && s[i] != L' ') ++i;
        std::wstring key = s.substr(keyStart, i - keyStart);
        while (i < n && s[i] == L' ') ++i;
        if (i >= n || s[i] != L'=') break;
        ++i;
        while (i < n && s[i] == L' ') ++i;
        if (i >= n || s[i] != L'\'') break;
        std::size_t close = s.find(L'\'', ++i);
        if (close == std::wstring::npos) break;
        std::wstring value = s.substr(i, close - i);
        i = close + 1;
        // Empty values and unknown keys change nothing; a repeated key keeps its last value.
        if (!value.empty()) {
            if (key == L"file") {
                name = value;
            } else if (key == L"res") {
                name = value;
                useResType = true;
            } else if (key == L"restype") {
                resType = value;
            } else if (key == L"color") {
                name = value;
                color = true;
            } else if (key == L"dest") {
                dest = ParseRect(value);
            } else if (key == L"source") {
                source = ParseRect(value);
            } else if (key == L"corner" || key == L"scale9") {
                corner = ParseRect(value);
            } else if (key == L"mask") {
                mask = ParseColor(value);
            } else if (key == L"fade") {
                long f = std::wcstol(value.c_str(), nullptr, 10);
                fade = static_cast<BYTE>(f < 0 ? 0 : f > 255 ? 255 : f);
            } else if (key == L"hole") {
                hole = IsTrue(value);
            } else if (key == L"xtiled") {
                xtiled = IsTrue(value);
            } else if (key == L"ytiled") {
                ytiled = IsTrue(value);
            } else if (key == L"hsl") {
                hsl = IsTrue(value);
            }
        }
        if (i >= n || s[i] != L' ') break;
        ++i;
    }
    if (color) {  // a colour stays a colour whatever "restype" says
        resType = kColorImageType;
        useResType = true;
    }
}

void ResetColorTable() {
    ColorTable() = {L"FF16171F", L"FF20203A", L"FF21212E", L"FF2E3956", L"FFF5F5F5", L"FFEAEAEB", L"FFEAEAEB"};
}

void LoadColorTable(const std::wstring& iniPath) {
    // A missing file keeps the current table; otherwise each of the seven keys is read from
    // [setting], and a key that is absent or empty takes its fallback.
    if (GetFileAttributesW(iniPath.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    static const struct {
        const wchar_t* key;
        const wchar_t* fallback;
    } kKeys[] = {{L"mainToolbar", L"FF06061F"}, {L"mainContent", L"FF20203A"}, {L"mainToolbarPopup", L"FF1F1F39"},
                 {L"toolbar", L"FF06061F"},     {L"content", L"FF20203A"},     {L"setupLeftBar", L"FF20203A"},
                 {L"setupBottomBar", L"FF36364D"}};
    std::vector<std::wstring>& table = ColorTable();
    table.clear();
    for (const auto& k : kKeys) {
        wchar_t value[1024] = {};
        GetPrivateProfileStringW(L"setting", k.key, L"", value, 1024, iniPath.c_str());
        table.emplace_back(value[0] != 0 ? value : k.fallback);
    }
}

DWORD GetTableColor(int index) {
    const std::vector<std::wstring>& table = ColorTable();
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return 0;
    // Read as hexadecimal, so an eight-digit string maps byte by byte onto ARGB; text with no hex
    // digits gives 0.
    return std::wcstoul(table[index].c_str(), nullptr, 16);
}

}  // namespace SkinUI
