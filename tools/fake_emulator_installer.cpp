// Stand-in for the emulator's full installer. Accepts
//   -silence -downloader -openid=<id> -path="<folder>"
// read by the Windows argument rules (CommandLineToArgvW), as a program
// built with the usual runtimes reads it: a folder ending in "\" needs that
// backslash doubled before the closing quote.
// creates <folder> with "vms\", "reduvora.exe" and "verevadud.exe" (carried
// as resources), writes "InstallDir" under the emulator's registry key and
// exits. It runs from a copy elsewhere, so it keeps its records in <folder>:
// its call in fake_calls.log, its current folder in fake_installer_cwd.txt;
// fake_installer_control.txt there may set "exit" (code), "sleep_ms" (before
// doing anything else; -1: for ever), "install" (0: install nothing) and
// "regkey" (under HKEY_CURRENT_USER). A variant built with
// FAKE_INSTALLER_DEFAULTS carries its own "key=value,..." defaults, so it
// misbehaves wherever it is copied to.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>

#include "fake_tool_common.h"

namespace {

// The folder of -path=, when the switches come first as expected.
std::wstring pathArgument(const wchar_t* line) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line, &count);
    if (!argv) return L"";
    std::wstring folder;
    if (count == 5 && wcscmp(argv[1], L"-silence") == 0 && wcscmp(argv[2], L"-downloader") == 0 &&
        wcsncmp(argv[3], L"-openid=", 8) == 0 && wcsncmp(argv[4], L"-path=", 6) == 0)
        folder = argv[4] + 6;
    LocalFree(argv);
    return folder;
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
    std::wstring folder = pathArgument(GetCommandLineW());
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    const std::wstring records = folder.empty() ? fake::ownFolder() : folder;
    fake::recordCall("installer", records);
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    if (FILE* f = _wfopen((records + L"fake_installer_cwd.txt").c_str(), L"wb")) {
        std::string text = fake::utf8(cwd);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    auto control = fake::readControl(L"fake_installer_control.txt", records);
    for (const auto& [key, value] : fake::parseControl(FAKE_INSTALLER_DEFAULTS, ',')) control.emplace(key, value);
    const int sleepMs = fake::controlInt(control, "sleep_ms", 0);
    Sleep(sleepMs < 0 ? INFINITE : static_cast<DWORD>(sleepMs));
    if (!fake::controlInt(control, "install", 1)) return fake::controlInt(control, "exit", 0);

    if (folder.empty()) return 2;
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
