#pragma once
// The grammars of the executable's own name and of its command line. Pure
// text work, so every rule is tested directly.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/BuildVariant.h"

namespace app {

struct ExeNameParams {
    std::vector<std::wstring> tokens;  // trimmed, empty ones kept
    bool applies = false;              // at least four tokens
    std::wstring buildToken;           // t0 as written
    std::wstring packageName;          // t1 when longer than 5 characters, else empty
    std::wstring openid;               // t2, even when empty
    std::wstring baiduid;              // t3 .. t(n-2) joined with "_"
};

// The executable's name without its folder (after the last "\", else the
// last "/") and without its last extension.
std::wstring exeBaseName(const std::wstring& path);

// Splits a base name as given by exeBaseName.
ExeNameParams parseExeName(const std::wstring& baseName);

// The openid goes into the elevated installer's command line and into
// addresses: `openid` when it is made of ASCII letters and digits only (or
// empty, which fetches no configuration), else `fallback`.
std::wstring acceptedOpenid(const std::wstring& openid, const std::wstring& fallback);

// Build type of a lower-cased name token; nullopt when no row matches.
std::optional<BuildType> buildTypeFromToken(const std::wstring& token);

// Keys lower-cased, values trimmed; a later item overwrites an earlier one.
// A null command line gives no keys.
std::map<std::wstring, std::wstring> parseCommandLine(const wchar_t* commandLine);

}  // namespace app
