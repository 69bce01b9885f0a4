/*
 * Checks app::safeFileName against pairs of input and expected name. Path separators and
 * characters Windows forbids in names become underscores. Drive prefixes drop out, and leading and
 * trailing spaces and dots are trimmed. Reserved device names such as CON or com1 get a leading
 * underscore.
 */
#include <gtest/gtest.h>

#include "app/safe_file_name.h"

TEST(SafeFileName, NamesNeverLeaveTheirFolder) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Tolmara", L"Tolmara"},
        {L"托尔玛拉 游戏", L"托尔玛拉 游戏"},
        {L"..\\..\\Windows\\evil", L"_.._Windows_evil"},
        {L"../x", L"_x"},
        {L"C:\\temp\\x", L"_temp_x"},
        {L"d:x", L"x"},
        {L"a<b>c:d\"e|f?g*h", L"a_b_c_d_e_f_g_h"},
        {L"tab\there", L"tab_here"},
        {L" .name. ", L"name"},
        {L"..", L""},
        {L" . ", L""},
        {L"", L""},
        {L"CON", L"_CON"},
        {L"nul.txt", L"_nul.txt"},
        {L"com1", L"_com1"},
        {L"console", L"console"},
        {L"Tolmara\u202Eexe.txt", L"Tolmaraexe.txt"},
        {L"\u200E\u200FTol\u202A\u202B\u202C\u202D\u202Emara", L"Tolmara"},
        {L"\u2066a\u2067b\u2068c\u2069", L"abc"},
        {L"\u2069\u2069", L""},
        {L"\u202E..\\x", L"_x"},
        {L"\u202ECON", L"_CON"},
        {L"\u2065\u206A\u2010", L"\u2065\u206A\u2010"},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(app::safeFileName(name), safe) << testing::PrintToString(std::wstring(name));
}
