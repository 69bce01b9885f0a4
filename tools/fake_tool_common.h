#pragma once
// Shared bits of the emulator product's stand-ins: each records its command
// line in "fake_calls.log" beside itself and reads its behaviour from a
// small "key=value" control file beside itself, so a test can steer a copy
// wherever it was installed.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

namespace fake {

inline std::wstring ownFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

inline std::string utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// One line "<tool>\t<command line>" appended to fake_calls.log in `folder`.
inline void recordCall(const char* tool, const std::wstring& folder = ownFolder()) {
    std::wstring log = folder + L"fake_calls.log";
    FILE* f = _wfopen(log.c_str(), L"ab");
    if (!f) return;
    std::string line = std::string(tool) + "\t" + utf8(GetCommandLineW()) + "\n";
    fwrite(line.data(), 1, line.size(), f);
    fclose(f);
}

// "key=value" entries separated by `separator` (carriage returns dropped).
inline std::map<std::string, std::string> parseControl(const std::string& text, char separator) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        while (!entry.empty() && entry.back() == '\r') entry.pop_back();
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos) values[entry.substr(0, eq)] = entry.substr(eq + 1);
        start = end + 1;
    }
    return values;
}

// Lines "key=value" of the control file in `folder`, when it exists.
inline std::map<std::string, std::string> readControl(const wchar_t* name, const std::wstring& folder = ownFolder()) {
    FILE* f = _wfopen((folder + name).c_str(), L"rb");
    if (!f) return {};
    std::string text;
    char block[1024];
    for (std::size_t n; (n = fread(block, 1, sizeof(block), f)) > 0;) text.append(block, n);
    fclose(f);
    return parseControl(text, '\n');
}

inline int controlInt(const std::map<std::string, std::string>& control, const char* key, int fallback) {
    auto it = control.find(key);
    return it == control.end() ? fallback : std::atoi(it->second.c_str());
}

}  // namespace fake
