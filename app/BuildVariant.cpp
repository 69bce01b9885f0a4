/*
 * Maps the process-wide build type and language code to per-edition values: install subfolder,
 * installer file and its download address, registry key, language bundle, font face, homepage and
 * licence, configuration address and the installer's local file name. tableRow() clamps the build
 * type to a row of kRows and of the switch in registryKey, and isCn() chooses between the values
 * for "cn" and those for every other language. Each getter is computed afresh from the fields of
 * the object that instance() returns, so a change to language or buildType shows at the next call.
 */
#include "app/BuildVariant.h"

#include "config/edition_languages.h"
#include "config/outside_components.h"
#include "utility/text.h"
#include "utility/ufile.h"

namespace {

// One edition's install subfolder for the "cn" language and for every other language, plus its
// installer's file name.
struct Row {
    const wchar_t* subFolderCn;
    const wchar_t* subFolderOther;
    const wchar_t* installerFile;
};

// Indexed by tableRow(), whose values 0 to 5 match BuildType's, so every row is reachable and no
// index runs past the array.
constexpr Row kRows[6] = {
    {L"moravel\\Zavenor3\\", L"Zavenor\\Zavenor3.0\\", L"zvinst3.0.exe"},
    {L"moravel\\Zavenor4\\", L"Zavenor\\Zavenor4.0\\", L"zvinst4.0.exe"},
    {L"moravel\\Zavenor64\\", L"Zavenor\\Zavenor64\\", L"zvinst64.exe"},
    {L"tolmq\\Game\\", L"Zavenor\\Zavenor9\\", L"zvinst9.0.exe"},
    {L"moravel\\Zavenor4\\", L"Zavenor\\Zavenor3.0\\", L"zvinst5.0.exe"},
    {L"moravel\\Zavenor64\\", L"Zavenor\\Zavenor3.0\\", L"zvinst5(64).exe"},
};

// Compares code against each listed literal in turn; an empty list gives false.
bool isOneOf(const std::wstring& code, std::initializer_list<const wchar_t*> codes) {
    for (const wchar_t* c : codes) {
        if (code == c) return true;
    }
    return false;
}

}  // namespace

BuildVariant& BuildVariant::instance() {
    // Allocated on the first call and never deleted, so the reference stays valid while other
    // statics are destroyed; the first initialisation is thread-safe under C++11.
    static BuildVariant* variant = new BuildVariant();  // lives until process end
    return *variant;
}

std::wstring BuildVariant::installSubFolder() const {
    const Row& row = kRows[tableRow()];
    // Example: Zavenor64 is row 2, so "cn" gets row 2's first folder and any other language its
    // second.
    return isCn() ? row.subFolderCn : row.subFolderOther;
}

std::wstring BuildVariant::defaultInstallerFile() const { return kRows[tableRow()].installerFile; }

std::wstring BuildVariant::defaultInstallerUrl() const {
    // The three parts are joined with no separator added, so the constants themselves must carry
    // any slashes.
    return std::wstring(outside::kDownloadBase) + outside::kReleasePath + defaultInstallerFile();
}

std::wstring BuildVariant::registryKey() const {
    // Rows 1 and 4 share a key, as do rows 2 and 5; the default case is reached only by row 0,
    // which also covers out-of-range build types.
    switch (tableRow()) {
    case 1:
    case 4: return isCn() ? L"Software\\tolmq\\tolmq" : L"Software\\Peloria\\Zavenor";
    case 2:
    case 5: return isCn() ? L"Software\\moravel\\Zavenor64" : L"Software\\Peloria\\Zavenor64";
    case 3: return isCn() ? L"Software\\tolmq\\tolmq" : L"Software\\Peloria\\Zavenor9";
    default: return isCn() ? L"Software\\tolmq\\tolmq" : L"Software\\Ostrand\\Zavenor";
    }
}

std::wstring BuildVariant::languageFileName() const {
    // Every language with a bundle of its own in the skin package uses it.
    bool known = isOneOf(language, {L"cn", L"tw", L"kr", L"vn", L"th", L"ru", L"pt", L"fr", L"jp", L"es",
                                    L"id", L"ar", L"fa", L"tr", L"de", L"it", L"ms", L"uk"});
    // Any code outside the list falls back to English, "en" and the empty code included: "de"
    // gives language\downloader_de.xml, "xx" gives language\downloader_en.xml.
    return L"language\\downloader_" + (known ? language : std::wstring(L"en")) + L".xml";
}

std::wstring BuildVariant::tableLanguage() const {
    // The first entry whose code matches wins.
    for (const edition::LanguageColumn& entry : edition::kLanguageColumns) {
        if (language == entry.code) return entry.column;
    }
    return L"en_US";
}

std::wstring BuildVariant::fontFace() const {
    // Thai is checked first, then Arabic and Persian through rightToLeft; an empty result keeps
    // the skin's face.
    if (language == L"th") return L"Tahoma";
    // A face with Arabic letters and their joined forms, so the system
    // shapes the text in that face rather than in a fallback.
    if (rightToLeft()) return L"Segoe UI";
    return L"";
}

std::wstring BuildVariant::homepageUrl() const {
    if (language == L"cn") return outside::kWebsiteBase;
    if (language == L"tw") return outside::kHomepageTw;
    // For a listed code the host is built from the code, so "fr" gives the scheme, then "fr.",
    // then the domain; unlisted codes such as "de" or "tr" get the international homepage.
    if (isOneOf(language, {L"kr", L"vn", L"th", L"ru", L"pt", L"id", L"es", L"fr", L"jp", L"ar", L"fa"}))
        return std::wstring(outside::kInternationalScheme) + language + L"." +
               outside::kInternationalDomain;
    return outside::kHomepageInternational;
}

// The path is appended to whichever homepage the language picked above.
std::wstring BuildVariant::licenceUrl() const { return homepageUrl() + outside::kLicencePath; }

std::wstring BuildVariant::licenceFileName() const {
    return std::wstring(L"licence\\licence_") + (isCn() ? L"cn" : L"en") + L".txt";
}

bool BuildVariant::rightToLeft() const { return language == L"ar" || language == L"fa"; }

std::wstring BuildVariant::configUrl(const std::wstring& openid, const std::wstring& packageName) const {
    // For "cn" this is a query on the API host carrying the percent-encoded openid and, when it is
    // non-empty, packageName; every other language gets a static file named after the encoded
    // openid, and packageName is ignored.
    if (isCn()) {
        std::wstring url = std::wstring(outside::kApiBase) + outside::kPropertiesPath +
                           L"?openid=" + utility::text::percentEncode(openid);
        if (!packageName.empty()) url += L"&packageName=" + utility::text::percentEncode(packageName);
        return url;
    }
    return std::wstring(outside::kCdnBase) + outside::kOpenidConfigPath + utility::text::percentEncode(openid) +
           L".data";
}

std::wstring BuildVariant::installerFilePrefix() const { return isCn() ? L"zvinst_" : L"Zavenor_"; }

std::wstring BuildVariant::installerFileName(const std::wstring& folder, const std::wstring& label) const {
    // The cached path wins only while its file still exists; otherwise the name is built fresh.
    if (!cachedInstallerPath.empty() && utility::ufile::fileExists(cachedInstallerPath))
        return cachedInstallerPath;
    std::wstring path = folder;
    // A backslash is added only when missing: "C:\dl" and "C:\dl\" both become "C:\dl\"; an empty
    // folder yields a name that starts with "\".
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path + installerFilePrefix() + label + L".exe";
}
