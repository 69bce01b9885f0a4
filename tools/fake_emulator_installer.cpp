// Stand-in for the emulator's full installer. Accepts
//   -silence -downloader -openid=<id> -path="<folder>"
// creates <folder> with "vms\", "reduvora.exe" and "verevadud.exe" (carried
// as resources), writes "InstallDir" under the emulator's registry key and
// exits. fake_installer_control.txt beside it may set "exit" (code), "sleep_ms"
// (before doing anything; -1: for ever), "install" (0: install nothing) and
// "regkey" (under HKEY_CURRENT_USER). A variant built with
// FAKE_INSTALLER_DEFAULTS carries its own "key=value,..." defaults, so it
// misbehaves wherever it is copied to.
#include <shlobj.h>

#include <cwchar>

#include "fake_tool_common.h"

namespace {

std::wstring pathArgument(const wchar_t* line) {
    const wchar_t* start = wcsstr(line, L" -path=\"");
    if (!start) return L"";
    start += wcslen(L" -path=\"");
    const wchar_t* end = wcschr(start, L'"');
    return end ? std::wstring(start, end) : L"";
}

bool writeResource(int id, const std::wstring& path) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    if (!loaded) return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    DWORD size = SizeofResource(nullptr, found);
    bool ok = WriteFile(file, LockResource(loaded), size, &written, nullptr) && written == size;
    CloseHandle(file);
    return ok;
}

}  // namespace

#ifndef FAKE_INSTALLER_DEFAULTS
#define FAKE_INSTALLER_DEFAULTS ""
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    fake::recordCall("installer");
    auto control = fake::readControl(L"fake_installer_control.txt");
    for (const auto& [key, value] : fake::parseControl(FAKE_INSTALLER_DEFAULTS, ',')) control.emplace(key, value);
    const int sleepMs = fake::controlInt(control, "sleep_ms", 0);
    Sleep(sleepMs < 0 ? INFINITE : static_cast<DWORD>(sleepMs));
    if (!fake::controlInt(control, "install", 1)) return fake::controlInt(control, "exit", 0);

    const wchar_t* line = GetCommandLineW();
    std::wstring folder = pathArgument(line);
    if (!wcsstr(line, L" -silence -downloader -openid=") || folder.empty()) return 2;
    if (folder.back() != L'\\') folder += L'\\';
    int made = SHCreateDirectoryExW(nullptr, (folder + L"vms").c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) return 3;
    if (!writeResource(1, folder + L"reduvora.exe") || !writeResource(2, folder + L"verevadud.exe")) return 4;

    auto regkey = control.find("regkey");
    std::string key = regkey == control.end() ? "Software\\tolmq\\tolmq" : regkey->second;
    HKEY hkey = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), &hkey) != ERROR_SUCCESS) return 5;
    RegSetValueExW(hkey, L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hkey);
    return fake::controlInt(control, "exit", 0);
}
