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
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(app::safeFileName(name), safe) << testing::PrintToString(std::wstring(name));
}
