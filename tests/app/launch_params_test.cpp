/*
 * Tests how launch parameters are read from the executable's own name and from its command line.
 * exeBaseName cuts a path to the bare name, parseExeName splits it on underscores into build
 * token, package name, openid and baiduid, and acceptedOpenid screens the openid.
 * buildTypeFromToken maps a lowercase token to a BuildType, and parseCommandLine reads
 * pipe-separated key=value pairs.
 */
#include <gtest/gtest.h>

#include "app/launch_params.h"

using app::buildTypeFromToken;
using app::exeBaseName;
using app::parseCommandLine;
using app::parseExeName;

// One expected parse, where applies says whether the name fits the grammar at all; fields that are
// not taken are expected as empty strings.
struct NameCase {
    const wchar_t* path;
    bool applies;
    const wchar_t* build;
    const wchar_t* package;
    const wchar_t* openid;
    const wchar_t* baiduid;
};

TEST(ExeNameGrammar, TableOfNames) {
    // Fewer than four tokens never apply. With five or more, the last token is dropped and the
    // tokens between the openid and it are joined with underscores into baiduid, so "c_l_i_k_3"
    // gives "c_l_i_k". With exactly four, baiduid stays empty. A package shorter than six
    // characters is left empty.
    const NameCase cases[] = {
        {L"C:\\dl\\zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe", true, L"zavenor9", L"com.kvbr.tolmqb", L"402511", L"bd7f3"},
        {L"zavenor64_x_77_setup.exe", true, L"zavenor64", L"", L"77", L""},
        {L"setup.exe", false, L"", L"", L"", L""},
        {L"a_b_c.exe", false, L"", L"", L"", L""},
        // Exactly four tokens: the fourth is ignored.
        {L"ZAVENOR5(64)_com.kvbr.tolmqb_9_x.exe", true, L"ZAVENOR5(64)", L"com.kvbr.tolmqb", L"9", L""},
        // Empty second token.
        {L"zavenor9__55_a_b.exe", true, L"zavenor9", L"", L"55", L"a"},
        // A package of exactly five characters is not taken; six is.
        {L"zavenor9_abcde_1_x.exe", true, L"zavenor9", L"", L"1", L""},
        {L"zavenor9_abcdef_1_x.exe", true, L"zavenor9", L"abcdef", L"1", L""},
        // Click ids with underscores are joined again; tokens are trimmed.
        {L"z/zavenor9_ com.kvbr.tolmqb _ 42 _c_l_i_k_3.exe", true, L"zavenor9", L"com.kvbr.tolmqb", L"42", L"c_l_i_k"},
        // Empty openid is taken as it is.
        {L"zavenor9_com.kvbr.tolmqb__x.exe", true, L"zavenor9", L"com.kvbr.tolmqb", L"", L""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "name " << std::wstring(c.path).size());
        app::ExeNameParams p = parseExeName(exeBaseName(c.path));
        EXPECT_EQ(p.applies, c.applies);
        EXPECT_EQ(p.buildToken, c.build);
        EXPECT_EQ(p.packageName, c.package);
        EXPECT_EQ(p.openid, c.openid);
        EXPECT_EQ(p.baiduid, c.baiduid);
    }
}

// acceptedOpenid returns the openid when it is empty or holds only ASCII letters and digits, and
// otherwise returns the fallback passed to it. For example, "402511&x=y" yields "401731".
TEST(ExeNameGrammar, AnOpenidOfLettersAndDigitsOnlyIsTaken) {
    struct Case {
        const wchar_t* openid;
        const wchar_t* taken;
    };
    const Case cases[] = {
        {L"402511", L"402511"},
        {L"Ab12", L"Ab12"},
        {L"", L""},  // as named: no configuration is fetched
        {L"4025 -path=\"C:\\evil\"", L"401731"},
        {L"402511&x=y", L"401731"},
        {L"40%2511", L"401731"},
        {L"..", L"401731"},
        {L"40\u0662", L"401731"},  // a digit, but not an ASCII one
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::acceptedOpenid(c.openid, L"401731"), c.taken) << testing::PrintToString(std::wstring(c.openid));
}

// The folder is cut at the last slash or backslash, and only the text after the last dot is
// removed. So "setup.tar.exe" becomes "setup.tar", a dot in a folder name does not count, and a
// name without a dot stays whole.
TEST(ExeNameGrammar, BaseNameDropsFolderAndOnlyTheLastExtension) {
    EXPECT_EQ(exeBaseName(L"C:\\a.b\\zavenor9_com.kvbr.tolmqb_1_2.exe"), L"zavenor9_com.kvbr.tolmqb_1_2");
    EXPECT_EQ(exeBaseName(L"/x/y/setup.tar.exe"), L"setup.tar");
    EXPECT_EQ(exeBaseName(L"noext"), L"noext");
}

// Only the exact lowercase tokens map to a BuildType; any other token gives an empty optional.
TEST(ExeNameGrammar, BuildTokens) {
    EXPECT_EQ(buildTypeFromToken(L"zavenor3"), BuildType::Zavenor3);
    EXPECT_EQ(buildTypeFromToken(L"zavenor4"), BuildType::Zavenor4);
    EXPECT_EQ(buildTypeFromToken(L"zavenor64"), BuildType::Zavenor64);
    EXPECT_EQ(buildTypeFromToken(L"zavenor9"), BuildType::Zavenor9);
    EXPECT_EQ(buildTypeFromToken(L"zavenor5"), BuildType::Zavenor5);
    EXPECT_EQ(buildTypeFromToken(L"zavenor5(64)"), BuildType::Zavenor5x64);
    EXPECT_FALSE(buildTypeFromToken(L"zavenor7").has_value());
    EXPECT_FALSE(buildTypeFromToken(L"ZAVENOR9").has_value());  // the caller lower-cases
}

// Pairs are split on "|", each at its first "=", then trimmed, and keys are lower-cased. Parts
// without "=" or with an empty key are skipped, and a later key overwrites an earlier one.
TEST(CommandLineGrammar, KeysValuesQuotesAndOverwrites) {
    auto keys = parseCommandLine(L"\"name=Game|package=com.example.game|apkurl=https://h.example/g.apk\"");
    EXPECT_EQ(keys[L"name"], L"Game");
    EXPECT_EQ(keys[L"package"], L"com.example.game");
    EXPECT_EQ(keys[L"apkurl"], L"https://h.example/g.apk");

    keys = parseCommandLine(L" APKURL = u1 | noequals | =v | apkurl=u2=x ");
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[L"apkurl"], L"u2=x");  // later wins, split at the first "="

    // A null pointer and an empty string both yield an empty map.
    EXPECT_TRUE(parseCommandLine(nullptr).empty());
    EXPECT_TRUE(parseCommandLine(L"").empty());
    // Five characters or fewer keep their quotes.
    keys = parseCommandLine(L"\"a=b\"");
    EXPECT_EQ(keys[L"\"a"], L"b\"");
    keys = parseCommandLine(L"\"a=bc\"");
    EXPECT_EQ(keys[L"a"], L"bc");
}
