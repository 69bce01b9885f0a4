#include <gtest/gtest.h>

#include <string>

#include "utility/text.h"

TEST(Text, PercentEncodingKeepsOnlyUnreservedBytes) {
    struct Case {
        std::wstring text;
        std::wstring encoded;
    };
    const Case cases[] = {
        {L"", L""},
        {L"AZaz09-._~", L"AZaz09-._~"},
        {L"a b&c=d?e#f/g", L"a%20b%26c%3Dd%3Fe%23f%2Fg"},
        {L"%41+", L"%2541%2B"},
        {L"\"|;\r\n", L"%22%7C%3B%0D%0A"},
        {L"\u00e9\u6e38", L"%C3%A9%E6%B8%B8"},  // UTF-8 bytes
        {std::wstring(L"a\0b", 3), L"a%00b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utility::text::percentEncode(c.text), c.encoded) << testing::PrintToString(c.text);
}
