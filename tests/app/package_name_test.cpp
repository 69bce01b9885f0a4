/*
 * Checks app::isAndroidPackageName against a table of names. ASCII letters, digits, underscores
 * and dots up to app::kMaxPackageName characters pass. An empty or over-long name fails, as does
 * any name holding a space, quote, |, ;, =, a line break, a backslash, a non-ASCII letter or an
 * embedded NUL.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/package_name.h"

TEST(PackageName, OnlyLettersDigitsUnderscoresAndDots) {
    struct Case {
        std::wstring name;
        bool valid;
    };
    const Case cases[] = {
        {L"com.kvbr.tolmqb", true},
        {L"com.Example_2.game", true},
        {L"a", true},
        {std::wstring(app::kMaxPackageName, L'a'), true},
        {std::wstring(app::kMaxPackageName + 1, L'a'), false},
        {L"", false},
        {L"com.kvbr.tolmqb\" -evil", false},
        {L"com.a|downloadapkurl=http://x", false},
        {L"com.a;S.package=b", false},
        {L"com.a\r\nrunapp=b", false},
        {L"com a", false},
        {L"com.a=b", false},
        {L"..\\..\\x", false},
        {L"com.\u00e9t\u00e9", false},  // letters, but not ASCII ones
        {std::wstring(L"com.a\0b", 7), false},
    };
    // PrintToString writes the failing name with escapes, so a line break or the embedded NUL
    // stays visible in the message.
    for (const Case& c : cases) EXPECT_EQ(app::isAndroidPackageName(c.name), c.valid) << testing::PrintToString(c.name);
}
