#pragma once
// The language table: one column of "multi_language.tsv" kept as id -> text,
// and the "@id" texts that controls resolve when they draw.
#include <windows.h>

#include <cstddef>
#include <string>

namespace SkinUI {

// Stores `code`, or `defaultCode` when `code` is empty.
void SetCurrentLanguage(const std::wstring& code, const std::wstring& defaultCode);
const std::wstring& GetCurrentLanguage();

// Loads the table `fileName` beside the executable when that file opens,
// else the skin file of that name (see LoadResourceFile).
void LoadLanguageTable(const wchar_t* fileName);
// Parses table bytes (UTF-8, tab-separated) into the text table, taking the
// current language's column. A table without its two header rows loads nothing.
void ParseLanguageTable(const BYTE* data, std::size_t size);

// Null when the id is absent.
const std::wstring* GetLanguageText(const std::wstring& id);
void SetLanguageText(const std::wstring& id, const std::wstring& text);
void ClearLanguageTexts();

// A text longer than one character that starts with "@" is the table's text
// for the rest, when there is one; anything else is returned as written.
std::wstring ResolveText(const std::wstring& text);

// The windows' text function: the id's text, or the id itself, which is then
// remembered as its text. `id` is ASCII, at most 128 characters are used.
std::wstring GetTextOrId(const char* id);
std::wstring GetTextOrId(const std::wstring& id);

}  // namespace SkinUI
