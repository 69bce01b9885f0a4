/*
 * Checks what BuildVariant yields for each build type and language. It covers install subfolders,
 * registry keys, installer URLs, language and licence files, table languages, fonts, homepages,
 * config URLs with their percent-encoding, and installer file naming, including a cached installer
 * path.
 */
#include <gtest/gtest.h>

#include "app/BuildVariant.h"
#include "config/outside_components.h"

namespace {
// The language defaults to "cn", the case that selects the first column of each table row.
BuildVariant variant(int type, const wchar_t* language = L"cn") {
    BuildVariant v;
    v.buildType = static_cast<BuildType>(type);  // the tables' row, in range or not
    v.language = language;
    return v;
}
}  // namespace

// Each row gives one build type's expected values for "cn" and for another language. Types 7 and
// -1 expect exactly type 0's values.
TEST(BuildVariant, PerTypeTables) {
    struct Row {
        int type;
        const wchar_t *subCn, *subOther, *file, *keyCn, *keyOther;
    };
    const Row rows[] = {
        {0, L"moravel\\Zavenor3\\", L"Zavenor\\Zavenor3.0\\", L"zvinst3.0.exe", L"Software\\tolmq\\tolmq", L"Software\\Ostrand\\Zavenor"},
        {1, L"moravel\\Zavenor4\\", L"Zavenor\\Zavenor4.0\\", L"zvinst4.0.exe", L"Software\\tolmq\\tolmq", L"Software\\Peloria\\Zavenor"},
        {2, L"moravel\\Zavenor64\\", L"Zavenor\\Zavenor64\\", L"zvinst64.exe", L"Software\\moravel\\Zavenor64", L"Software\\Peloria\\Zavenor64"},
        {3, L"tolmq\\Game\\", L"Zavenor\\Zavenor9\\", L"zvinst9.0.exe", L"Software\\tolmq\\tolmq", L"Software\\Peloria\\Zavenor9"},
        {4, L"moravel\\Zavenor4\\", L"Zavenor\\Zavenor3.0\\", L"zvinst5.0.exe", L"Software\\tolmq\\tolmq", L"Software\\Peloria\\Zavenor"},
        {5, L"moravel\\Zavenor64\\", L"Zavenor\\Zavenor3.0\\", L"zvinst5(64).exe", L"Software\\moravel\\Zavenor64", L"Software\\Peloria\\Zavenor64"},
        // Outside 1 to 5: like 0.
        {7, L"moravel\\Zavenor3\\", L"Zavenor\\Zavenor3.0\\", L"zvinst3.0.exe", L"Software\\tolmq\\tolmq", L"Software\\Ostrand\\Zavenor"},
        {-1, L"moravel\\Zavenor3\\", L"Zavenor\\Zavenor3.0\\", L"zvinst3.0.exe", L"Software\\tolmq\\tolmq", L"Software\\Ostrand\\Zavenor"},
    };
    // SCOPED_TRACE adds the row's type to any failure message, so a failing row can be identified.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(variant(r.type).installSubFolder(), r.subCn);
        EXPECT_EQ(variant(r.type, L"en").installSubFolder(), r.subOther);
        EXPECT_EQ(variant(r.type).registryKey(), r.keyCn);
        EXPECT_EQ(variant(r.type, L"en").registryKey(), r.keyOther);
        // The installer URL depends only on the type and is checked only with the default
        // language.
        EXPECT_EQ(variant(r.type).defaultInstallerUrl(),
                  std::wstring(outside::kDownloadBase) + L"/download/release/" + r.file);
    }
}

TEST(BuildVariant, PerLanguageValues) {
    EXPECT_EQ(variant(3).languageFileName(), L"language\\downloader_cn.xml");
    EXPECT_EQ(variant(3, L"fa").languageFileName(), L"language\\downloader_fa.xml");
    EXPECT_EQ(variant(3, L"tr").languageFileName(), L"language\\downloader_tr.xml");  // shipped bundles
    EXPECT_EQ(variant(3, L"de").languageFileName(), L"language\\downloader_de.xml");
    EXPECT_EQ(variant(3, L"uk").languageFileName(), L"language\\downloader_uk.xml");
    // An empty language code falls back to the English language file.
    EXPECT_EQ(variant(3, L"").languageFileName(), L"language\\downloader_en.xml");
    EXPECT_EQ(variant(3).licenceFileName(), L"licence\\licence_cn.txt");
    // "tw" has a language of its own but gets the English licence.
    EXPECT_EQ(variant(3, L"tw").licenceFileName(), L"licence\\licence_en.txt");  // no licence of its own

    // The table column of each edition language; no other code has one.
    EXPECT_EQ(variant(3).tableLanguage(), L"zh_CN");
    EXPECT_EQ(variant(3, L"jp").tableLanguage(), L"ja_JP");
    EXPECT_EQ(variant(3, L"id").tableLanguage(), L"in_ID");
    EXPECT_EQ(variant(3, L"uk").tableLanguage(), L"uk_UA");
    // An unrecognized code such as "zv" maps to en_US.
    EXPECT_EQ(variant(3, L"zv").tableLanguage(), L"en_US");
    EXPECT_EQ(variant(3, L"th").fontFace(), L"Tahoma");  // Thai script
    // An empty font face means Japanese keeps the default font.
    EXPECT_EQ(variant(3, L"jp").fontFace(), L"");
    EXPECT_EQ(variant(3, L"ar").fontFace(), L"Segoe UI");  // Arabic script

    EXPECT_EQ(variant(3).homepageUrl(), outside::kWebsiteBase);
    EXPECT_EQ(variant(3, L"tw").homepageUrl(), outside::kHomepageTw);
    EXPECT_EQ(variant(3, L"kr").homepageUrl(),
              std::wstring(L"https://kr.") + outside::kInternationalDomain);
    EXPECT_EQ(variant(3, L"de").homepageUrl(), outside::kHomepageInternational);
    EXPECT_EQ(variant(3, L"kr").licenceUrl(),
              std::wstring(L"https://kr.") + outside::kInternationalDomain + L"/zvy/xukeXieyi.html");
    EXPECT_TRUE(variant(3, L"fa").rightToLeft());
    EXPECT_FALSE(variant(3, L"tr").rightToLeft());

    // With the default language, both values become query parameters; an empty package name leaves
    // out packageName entirely.
    EXPECT_EQ(variant(3).configUrl(L"402511", L"com.kvbr.tolmqb"),
              std::wstring(outside::kApiBase) + L"/vuz/properties?openid=402511&packageName=com.kvbr.tolmqb");
    EXPECT_EQ(variant(3).configUrl(L"402511", L""),
              std::wstring(outside::kApiBase) + L"/vuz/properties?openid=402511");
    // Other languages use the CDN path named after the openid, and the package name is ignored.
    EXPECT_EQ(variant(3, L"en").configUrl(L"77", L"p"),
              std::wstring(outside::kCdnBase) + L"/player_files/openidconfig/77.data");
}

// Values are encoded as UTF-8 bytes: space becomes %20, & %26, = %3D, # %23, ? %3F, / %2F, and
// U+00E9 becomes %C3%A9. In "../x?y" the dots stay unchanged and only the slash and question mark
// are encoded.
TEST(BuildVariant, ConfigUrlValuesArePercentEncodedAsUtf8) {
    EXPECT_EQ(variant(3).configUrl(L"40 1&x=y#", L"com.a?b/c\u00e9"),
              std::wstring(outside::kApiBase) + L"/vuz/properties?openid=40%201%26x%3Dy%23&packageName=com.a%3Fb%2Fc%C3%A9");
    EXPECT_EQ(variant(3, L"en").configUrl(L"../x?y", L"p"),
              std::wstring(outside::kCdnBase) + L"/player_files/openidconfig/..%2Fx%3Fy.data");
}

TEST(BuildVariant, InstallerFileName) {
    // The folder gets exactly one backslash, whether or not it already ends with one.
    EXPECT_EQ(variant(3).installerFileName(L"D:\\tolmq\\Game\\", L"1234567"), L"D:\\tolmq\\Game\\zvinst_1234567.exe");
    EXPECT_EQ(variant(3).installerFileName(L"D:\\tolmq\\Game", L"1"), L"D:\\tolmq\\Game\\zvinst_1.exe");
    EXPECT_EQ(variant(3, L"en").installerFileName(L"D:\\x\\", L"2"), L"D:\\x\\Zavenor_2.exe");

    BuildVariant v = variant(3);
    // A cached path to an existing file is returned unchanged, whatever folder is passed. A
    // missing one falls back to the normal name.
    v.cachedInstallerPath = L"C:\\windows\\system32\\kernel32.dll";  // exists
    EXPECT_EQ(v.installerFileName(L"D:\\x\\", L"2"), v.cachedInstallerPath);
    v.cachedInstallerPath = L"C:\\nowhere\\missing.exe";
    EXPECT_EQ(v.installerFileName(L"D:\\x\\", L"2"), L"D:\\x\\zvinst_2.exe");
}
