#pragma once
// Image strings (the attribute language of skin images) and the process-wide
// colour table.
#include <windows.h>

#include <string>

#include "toolkit/draw/SkinStore.h"

namespace SkinUI {

// One image attribute of a control: its string and, once drawn, what it
// resolved to.
struct DrawInfo {
    std::wstring imageString;
    std::wstring enlargeImageString;  // kept, never used: enlarged mode stays off
    // Parsed from the string:
    std::wstring name;
    std::wstring resType;
    bool useResType = false;  // only "res" and "color" items read resources
    RECT dest = {};
    RECT source = {};
    RECT corner = {};
    DWORD mask = 0;
    BYTE fade = 255;
    bool hole = false;
    bool xtiled = false;
    bool ytiled = false;
    bool hsl = false;
    // Loading state:
    bool parsed = false;
    bool tried = false;
    ImageInfo* image = nullptr;
    unsigned generation = 0;  // CUIResources::ResourceGeneration() when `image` was looked up

    void SetImageString(const std::wstring& text);
    // Fills the parsed fields from `imageString` (once).
    void Parse();
};

// Colour table: seven ARGB strings; "colors.ini" beside the executable
// replaces the defaults.
void LoadColorTable(const std::wstring& iniPath);
void ResetColorTable();
// 0 when `index` is outside the table.
DWORD GetTableColor(int index);

}  // namespace SkinUI
