/*
 * Tab-separated language tables are fed through ParseLanguageTable and read back by id, checking
 * which column is taken for the current language code, which tables are refused for lacking the
 * Code and Language header rows, the cell length limit, '@' id resolution, and where
 * LoadLanguageTable finds its table. Language texts and the current language are global state, so
 * each test parses into a cleared table and the fixture puts the language back to zh_CN before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "toolkit/draw/Language.h"
#include "toolkit/draw/SkinStore.h"

using namespace SkinUI;

namespace {
// The table is cleared first so each parse starts empty; otherwise an id from an earlier table
// would still answer.
void Parse(const std::string& table) {
    ClearLanguageTexts();
    ParseLanguageTable(reinterpret_cast<const BYTE*>(table.data()), table.size());
}
// A missing id comes back as "<absent>", so an absent entry and an empty text compare differently.
std::wstring Text(const wchar_t* id) {
    const std::wstring* text = GetLanguageText(id);
    return text ? *text : L"<absent>";
}
// The Code row gives the order of the language columns after the row kind and id cells: zh_CN
// first, then zh_TW, then en_US.
const char kHeader[] =
    "Code\tlanguage_code\tzh_CN\tzh_TW\ten_US\r\n"
    "Language\tlanguage_name\t\xE7\xAE\x80\xE4\xBD\x93\tTW\tEnglish\r\n";
}  // namespace

class LanguageTable : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentLanguage(L"zh_CN", L"zh_CN"); }
    // Texts and language are global, so leaving them set would change the next test's results.
    void TearDown() override {
        ClearLanguageTexts();
        SetCurrentLanguage(L"zh_CN", L"zh_CN");
    }
};

TEST_F(LanguageTable, TakesTheCurrentLanguageColumn) {
    // The later "sure" row, after a blank line, with leading tabs and ended by a bare \n, is still
    // read and overrides the first one.
    std::string table = std::string(kHeader) +
                        "Label\tsure\t\xE7\xA1\xAE\xE5\xAE\x9A\t\xE7\xA2\xBA\xE5\xAE\x9A\tOK\r\n"
                        "Label\tshort\tzh\r\n"
                        "Label\tblank\tzh\t\ten\r\n"
                        "\r\n\t\tLabel\tsure\tsecond\tsecond\tsecond again\n"
                        "Label\ttrailing\tzh\ttw\ten\t\r\n";
    Parse(table);
    EXPECT_EQ(Text(L"sure"), L"second");
    EXPECT_EQ(Text(L"short"), L"zh");
    EXPECT_EQ(Text(L"trailing"), L"zh");
    // Header rows set the column order but their ids are not stored as texts.
    EXPECT_EQ(Text(L"language_code"), L"<absent>");

    // The first argument is the language wanted and the second the one used when it is empty, as
    // the last two lines show.
    SetCurrentLanguage(L"en_US", L"zh_CN");
    // Each language switch is followed by a new Parse, so the texts come from the new column.
    Parse(table);
    EXPECT_EQ(Text(L"sure"), L"second again");
    EXPECT_EQ(Text(L"short"), L"<absent>");  // too few cells for the column
    EXPECT_EQ(Text(L"blank"), L"en");
    // A trailing tab after the last cell does not shift or empty the en_US cell.
    EXPECT_EQ(Text(L"trailing"), L"en");

    SetCurrentLanguage(L"zh_TW", L"zh_CN");
    Parse(table);
    EXPECT_EQ(Text(L"blank"), L"");  // two tabs: an empty cell

    SetCurrentLanguage(L"xx_XX", L"zh_CN");
    Parse(table);
    EXPECT_EQ(Text(L"sure"), L"second");  // unknown code: first language column
    SetCurrentLanguage(L"", L"en_US");
    EXPECT_EQ(GetCurrentLanguage(), L"en_US");
}

TEST_F(LanguageTable, RefusesTablesWithoutHeaderRows) {
    // A misspelt Code id, a Language row with no cells, a missing Language row and an empty body
    // each make the whole table load nothing.
    const std::string bodies[] = {
        "Code\tlanguage_kode\tzh_CN\r\nLanguage\tlanguage_name\tx\r\nLabel\tsure\tyes\r\n",
        "Code\tlanguage_code\tzh_CN\r\nLanguage\r\nLabel\tsure\tyes\r\n",
        "Code\tlanguage_code\tzh_CN\r\n",
        "",
    };
    for (const std::string& body : bodies) {
        Parse(body);
        EXPECT_EQ(Text(L"sure"), L"<absent>") << body;
    }
    // A cell longer than 512 UTF-16 units becomes empty.
    Parse(std::string(kHeader) + "Label\tlong\t" + std::string(513, 'x') + "\r\nLabel\tfits\t" +
          std::string(512, 'y') + "\r\n");
    // 513 units is one past the limit and 512 exactly at it, so the two rows pin the boundary.
    EXPECT_EQ(Text(L"long"), L"");
    EXPECT_EQ(Text(L"fits").size(), 512u);
}

TEST_F(LanguageTable, ResolvesAtIds) {
    Parse(std::string(kHeader) + "Label\tsure\tyes\r\n");
    // Only a leading '@' followed by a known id is replaced; a bare "@", an unknown id and text
    // without '@' come back unchanged.
    EXPECT_EQ(ResolveText(L"@sure"), L"yes");
    EXPECT_EQ(ResolveText(L"@"), L"@");
    EXPECT_EQ(ResolveText(L"@missing"), L"@missing");
    EXPECT_EQ(ResolveText(L"sure"), L"sure");

    EXPECT_EQ(GetTextOrId("sure"), L"yes");
    // An unknown id is returned as its own text and also stored, so Text finds it afterwards.
    EXPECT_EQ(GetTextOrId("Label_unknown"), L"Label_unknown");
    EXPECT_EQ(Text(L"Label_unknown"), L"Label_unknown");
    // A 200-character id is cut to 128 units.
    EXPECT_EQ(GetTextOrId(std::string(200, 'k').c_str()).size(), 128u);
    // SetLanguageText overrides an entry the parse made.
    SetLanguageText(L"sure", L"replaced");
    EXPECT_EQ(ResolveText(L"@sure"), L"replaced");
}

TEST_F(LanguageTable, PrefersTableBesideTheExecutable) {
    // The module handle makes GetInstancePath name the test executable's directory, where the file
    // beside it is written.
    SetInstance(GetModuleHandleW(nullptr));
    GetSkinStore().package.clear();
    const wchar_t kName[] = L"zv_language_test.tsv";
    GetSkinStore().package[kName] = {};
    std::string packaged = std::string(kHeader) + "Label\tsure\tpackaged\r\n";
    GetSkinStore().package[kName].assign(packaged.begin(), packaged.end());

    ClearLanguageTexts();
    LoadLanguageTable(kName);
    EXPECT_EQ(Text(L"sure"), L"packaged");

    std::wstring beside = GetInstancePath() + kName;
    ASSERT_TRUE(testing_support::writeFile(beside, std::string(kHeader) + "Label\tsure\tbeside\r\n"));
    ClearLanguageTexts();
    LoadLanguageTable(kName);
    EXPECT_EQ(Text(L"sure"), L"beside");

    // An empty file beside the executable wins and loads nothing.
    ASSERT_TRUE(testing_support::writeFile(beside, ""));
    ClearLanguageTexts();
    LoadLanguageTable(kName);
    EXPECT_EQ(Text(L"sure"), L"<absent>");
    // The file is deleted so the next load falls back to the package again.
    DeleteFileW(beside.c_str());

    // A packaged table of 10 bytes or less is ignored.
    GetSkinStore().package[kName].assign(10, 'x');
    LoadLanguageTable(kName);
    EXPECT_EQ(Text(L"sure"), L"<absent>");
    // The package is global and cleared so later tests don't find this table.
    GetSkinStore().package.clear();
}
