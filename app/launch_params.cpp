/*
 * Parses the executable's own name and its command line, using the split, trim and lower-case
 * helpers from the text utility. exeBaseName reduces a path to a bare name. parseExeName cuts that
 * name at underscores into a build token, a package name, an openid and a joined middle run.
 * buildTypeFromToken maps the build token onto a build type, and acceptedOpenid vets the openid.
 * parseCommandLine reads "|"-separated key=value items and does not depend on the name.
 */
#include "app/launch_params.h"

#include "utility/text.h"

namespace app {

using utility::text::split;
using utility::text::toLower;
using utility::text::trimSpaces;

std::wstring exeBaseName(const std::wstring& path) {
    std::wstring name = path;
    // The forward slash is looked at only when there is no backslash at all. So "a/b\c/d.exe" is
    // cut at the backslash and gives "c/d".
    std::size_t slash = name.rfind(L'\\');
    if (slash == std::wstring::npos) slash = name.rfind(L'/');
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    // Only the last dot counts, so a name with no extension but with a dot in it, such as
    // "x_com.game", loses everything from that dot on and becomes "x_com".
    std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

ExeNameParams parseExeName(const std::wstring& baseName) {
    ExeNameParams params;
    for (const std::wstring& token : split(baseName, L'_')) params.tokens.push_back(trimSpaces(token));
    const auto& t = params.tokens;
    const std::size_t n = t.size();
    // With fewer than four tokens, `applies` stays false and every field except `tokens` stays
    // empty.
    if (n < 4) return params;
    params.applies = true;
    params.buildToken = t[0];
    if (t[1].size() > 5) params.packageName = t[1];
    params.openid = t[2];
    if (n >= 5) {
        // The last token never joins baiduid. "b_pkg_oid_x_y_z" gives n = 6, so i runs over 3 and
        // 4 and baiduid is "x_y". With exactly four tokens, baiduid stays empty.
        for (std::size_t i = 3; i + 1 < n; ++i) {
            if (i > 3) params.baiduid += L'_';
            params.baiduid += t[i];
        }
    }
    return params;
}

std::wstring acceptedOpenid(const std::wstring& openid, const std::wstring& fallback) {
    // An empty openid makes the loop run zero times and is returned as it is. Any non-ASCII letter
    // sends back the fallback.
    for (wchar_t c : openid) {
        bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
        if (!ok) return fallback;
    }
    return openid;
}

std::optional<BuildType> buildTypeFromToken(const std::wstring& token) {
    static const std::pair<const wchar_t*, BuildType> kTokens[] = {
        {L"zavenor3", BuildType::Zavenor3}, {L"zavenor4", BuildType::Zavenor4},
        {L"zavenor64", BuildType::Zavenor64}, {L"zavenor9", BuildType::Zavenor9},
        {L"zavenor5", BuildType::Zavenor5}, {L"zavenor5(64)", BuildType::Zavenor5x64}};
    for (const auto& [name, type] : kTokens) {
        // The comparison is exact and case-sensitive, so "Zavenor3" matches no row.
        if (token == name) return type;
    }
    return std::nullopt;
}

std::map<std::wstring, std::wstring> parseCommandLine(const wchar_t* commandLine) {
    std::map<std::wstring, std::wstring> keys;
    if (!commandLine) return keys;
    std::wstring line = commandLine;
    // Quotes are stripped only from lines longer than 5 characters. `"a=b"` is exactly 5
    // characters, so it keeps them and yields the key `"a` with the value `b"`.
    if (line.size() > 5) {
        if (line.front() == L'"') line.erase(0, 1);
        if (!line.empty() && line.back() == L'"') line.pop_back();
    }
    for (const std::wstring& raw : split(line, L'|')) {
        std::wstring item = trimSpaces(raw);
        // Only the first "=" splits an item, so a value may itself contain "=". Items without one,
        // and items whose key is empty, are skipped.
        std::size_t eq = item.find(L'=');
        if (eq == std::wstring::npos) continue;
        std::wstring key = toLower(trimSpaces(item.substr(0, eq)));
        if (key.empty()) continue;
        keys[key] = trimSpaces(item.substr(eq + 1));
    }
    return keys;
}

}  // namespace app
