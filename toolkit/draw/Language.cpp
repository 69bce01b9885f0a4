/*
 * Loads a tab-separated UTF-8 language table, keeping for each row the id in its second cell and
 * the text in the current language's column, and resolves texts by id. The texts live in the skin
 * store, and each read or write first waits for the start-up worker's skin package. The current
 * language must be set before a table is parsed, since the header row is matched against it.
 */
#include "toolkit/draw/Language.h"

#include <memory>
#include <vector>

#include "toolkit/draw/SkinStore.h"
#include "utility/log.h"

namespace SkinUI {

namespace {
constexpr std::size_t kMaxCellUnits = 512;
constexpr DWORD kMaxTableBytes = 4194304;
constexpr DWORD kMinPackagedTableBytes = 10;

// Cells are decoded into a fixed buffer of 512 UTF-16 units; a cell needing more makes
// MultiByteToWideChar fail, and that cell comes back empty.
std::wstring DecodeCell(const BYTE* begin, const BYTE* end) {
    if (begin == end) return {};
    wchar_t buffer[kMaxCellUnits];
    int n = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(begin), static_cast<int>(end - begin),
                                buffer, static_cast<int>(kMaxCellUnits));
    return n > 0 ? std::wstring(buffer, static_cast<std::size_t>(n)) : std::wstring();
}

// Each tab ends a cell, so consecutive tabs give empty cells, while text after the last tab
// becomes a cell only when there is some: "id\ta\t" gives two cells.
std::vector<std::wstring> SplitCells(const BYTE* begin, const BYTE* end) {
    std::vector<std::wstring> cells;
    const BYTE* cell = begin;
    for (const BYTE* p = begin; p < end; ++p) {
        if (*p == '\t') {
            cells.push_back(DecodeCell(cell, p));
            cell = p + 1;
        }
    }
    if (cell < end) cells.push_back(DecodeCell(cell, end));
    return cells;
}
}  // namespace

void SetCurrentLanguage(const std::wstring& code, const std::wstring& defaultCode) {
    WaitSkinPackage();  // the start-up worker reads it for the table's column
    GetSkinStore().currentLanguage = code.empty() ? defaultCode : code;
}

const std::wstring& GetCurrentLanguage() { return GetSkinStore().currentLanguage; }

void ParseLanguageTable(const BYTE* data, std::size_t size) {
    if (data == nullptr) return;
    const BYTE* p = data;
    const BYTE* end = data + size;
    std::size_t row = 0;
    // Column 2 is used when no header cell matches the current language.
    std::size_t column = 2;
    while (p < end) {
        while (p < end && (*p == '\t' || *p == '\r' || *p == '\n')) ++p;
        if (p >= end) break;
        const BYTE* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
        std::vector<std::wstring> cells = SplitCells(p, lineEnd);
        p = lineEnd;
        ++row;
        // Example: the header "key\tlanguage_code\ten\tfr" with current language fr sets column 3,
        // so each later row maps cell 1 to cell 3.
        if (row == 1) {
            if (cells.size() < 2 || cells[1] != L"language_code") return;
            const std::wstring& current = GetCurrentLanguage();
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (cells[i] == current) {
                    column = i;
                    break;
                }
            }
        } else if (row == 2) {
            if (cells.size() < 2 || cells[1] != L"language_name") return;
        } else if (cells.size() > column && cells.size() > 1) {
            SetLanguageText(cells[1], cells[column]);
        }
    }
}

void LoadLanguageTable(const wchar_t* fileName) {
    if (fileName == nullptr || fileName[0] == 0) return;
    std::wstring path = GetInstancePath() + fileName;
    utility::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
        LARGE_INTEGER length = {};
        // A file beside the executable that opens but is empty, larger than 4 MiB or short on
        // reading is logged, and the load ends without trying the skin file.
        if (!GetFileSizeEx(file.get(), &length) || length.QuadPart < 1 || length.QuadPart > kMaxTableBytes) {
            writeLog("SkinUI::LoadLanguageTable", __LINE__, L"language table %s has a bad size", path.c_str());
            return;
        }
        DWORD size = static_cast<DWORD>(length.QuadPart);
        std::vector<BYTE> bytes(size);
        DWORD read = 0;
        if (!ReadFile(file.get(), bytes.data(), size, &read, nullptr) || read != size) {
            writeLog("SkinUI::LoadLanguageTable", __LINE__, L"cannot read %s: %lu", path.c_str(), GetLastError());
            return;
        }
        ParseLanguageTable(bytes.data(), bytes.size());
        return;
    }
    DWORD size = 0;
    std::unique_ptr<BYTE[]> bytes = LoadResourceFile(fileName, size);
    // The skin file is used only when no file could be opened beside the executable, and only when
    // it holds more than 10 bytes.
    if (bytes && size > kMinPackagedTableBytes) ParseLanguageTable(bytes.get(), size);
}

// The start-up worker fills the table: its readers and writers wait for it.
const std::wstring* GetLanguageText(const std::wstring& id) {
    WaitSkinPackage();
    const auto& texts = GetSkinStore().languageTexts;
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : &it->second;
}

void SetLanguageText(const std::wstring& id, const std::wstring& text) {
    WaitSkinPackage();
    GetSkinStore().languageTexts[id] = text;
}

void ClearLanguageTexts() {
    WaitSkinPackage();
    GetSkinStore().languageTexts.clear();
}

// "@" alone, and an "@id" with no entry, come back unchanged: "@missing" stays "@missing".
std::wstring ResolveText(const std::wstring& text) {
    if (text.size() > 1 && text[0] == L'@') {
        if (const std::wstring* found = GetLanguageText(text.substr(1))) return *found;
    }
    return text;
}

std::wstring GetTextOrId(const char* id) {
    std::wstring key;
    // Each byte is widened on its own, so only ASCII ids map as written; a null id gives an empty
    // key.
    for (std::size_t i = 0; id != nullptr && id[i] != 0 && i < 128; ++i)
        key.push_back(static_cast<wchar_t>(static_cast<unsigned char>(id[i])));
    return GetTextOrId(key);
}

std::wstring GetTextOrId(const std::wstring& id) {
    if (const std::wstring* found = GetLanguageText(id)) return *found;
    // A missing id is stored as its own text, so later lookups and ResolveText find it.
    SetLanguageText(id, id);
    return id;
}

}  // namespace SkinUI
