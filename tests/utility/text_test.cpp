/*
 * Tests the utility::text helpers with tables of inputs and expected outputs: percent encoding of
 * wide text through its UTF-8 bytes, decimal text of 64-bit integers, numbered placeholder filling
 * with fillIn, and bounded printf-style formatting into narrow and wide buffers. Each row is
 * checked on its own and prints its input when it fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "utility/text.h"

TEST(Text, PercentEncodingKeepsOnlyUnreservedBytes) {
    struct Case {
        std::wstring text;
        std::wstring encoded;
    };
    // Only letters, digits and - . _ ~ pass through; every other byte, including '%', '+' and an
    // embedded null, becomes '%' and two upper-case hex digits, and non-ASCII characters are first
    // turned into UTF-8, so é gives C3 A9.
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

TEST(Text, DecimalDigitsOfTheWholeRange) {
    // The smallest long long is written as -9223372036854775807 - 1 because its magnitude has no
    // positive literal; this row checks that end of the range.
    const std::pair<long long, std::wstring> cases[] = {
        {0, L"0"},
        {7, L"7"},
        {-1, L"-1"},
        {1048576, L"1048576"},
        {4294967296ll, L"4294967296"},  // past 32 bits
        {9223372036854775807ll, L"9223372036854775807"},
        {-9223372036854775807ll - 1, L"-9223372036854775808"},
    };
    for (const auto& [value, digits] : cases) EXPECT_EQ(utility::text::decimal(value), digits) << value;
}

TEST(Text, FillInPutsEachValueWhereTheLanguageWantsIt) {
    using utility::text::fillIn;
    // Placeholders are numbered from 1 by position in the value list, so the same values land
    // wherever each template names them, in either order.
    EXPECT_EQ(fillIn(L"机械硬盘（{1}盘）…固态硬盘（{2}盘）", {L"E", L"D"}), L"机械硬盘（E盘）…固态硬盘（D盘）");
    EXPECT_EQ(fillIn(L"SSD ({2}:) rather than ({1}:)", {L"E", L"D"}), L"SSD (D:) rather than (E:)");
    // A value is not searched again; a blank without a value and a lone
    // brace stay as written.
    EXPECT_EQ(fillIn(L"{1} {2} {3", {L"{2}"}), L"{2} {2} {3");
    // A '%' before a placeholder is copied as is; fillIn does no printf-style handling.
    EXPECT_EQ(fillIn(L"(%{1})", {L"42"}), L"(%42)");
}

TEST(Text, FormattingCutsToFitAndTerminates) {
    struct Case {
        std::size_t size;
        int written;
        std::string text;
    };
    // size counts the whole buffer with its terminator: nine characters need ten, and anything
    // smaller yields -1 with the text cut to size-1 characters and terminated, e.g. size 4 keeps
    // "ab-".
    const Case cases[] = {
        {16, 9, "ab-123456"},
        {10, 9, "ab-123456"},  // just fits with its terminator
        {9, -1, "ab-12345"},   // one short
        {4, -1, "ab-"},
        {1, -1, ""},
    };
    for (const Case& c : cases) {
        char out[20];
        std::fill(std::begin(out), std::end(out), '#');
        EXPECT_EQ(utility::text::format(out, c.size, "%s-%I64d", "ab", 123456ll), c.written) << c.size;
        EXPECT_EQ(std::string(out), c.text) << c.size;
        // Every element beyond size was filled with '#' and must still hold it, so format writes
        // nothing past the bound it was given.
        EXPECT_EQ(out[c.size], '#') << c.size;  // nothing past the given size

        wchar_t wide[20];
        std::fill(std::begin(wide), std::end(wide), L'#');
        // The wide form must give the same counts and text; fromUtf8 widens the expected narrow
        // text for the comparison.
        EXPECT_EQ(utility::text::format(wide, c.size, L"%s-%d", L"ab", 123456), c.written) << c.size;
        EXPECT_EQ(std::wstring(wide), utility::text::fromUtf8(c.text)) << c.size;
        EXPECT_EQ(wide[c.size], L'#') << c.size;
    }
}
