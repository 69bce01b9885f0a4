/*
 * Asks the system for its version and Windows folder, makes and formats GUIDs, creates named
 * mutexes, raises windows, opens addresses, enables the shutdown privilege to restart, and opens
 * and reads registry keys. The version checks go through windows_version::reported(). RegKey holds
 * one key in m_hKey, and RegRegOpen must succeed before RegRead can return a value.
 */
#include "utility/usystem.h"

#include <objbase.h>
#include <shellapi.h>

#include <cwchar>

#include "utility/log.h"
#include "utility/text.h"
#include "utility/windows_version.h"

namespace utility::usystem {

bool isVistaOrLater() { return windows_version::reported().major > 5; }

std::wstring systemWindowsFolder() {
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    // A length at or above MAX_PATH means the folder did not fit and the buffer holds no path.
    if (length == 0 || length >= MAX_PATH) return L"";
    return std::wstring(windows, length);
}

std::wstring formatGuid(const GUID& g) {
    wchar_t text[64] = {};
    // Eight, four, four, four and twelve hex digits joined by underscores, with no braces.
    utility::text::format(text, 64, L"%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X",
                          static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                          g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::wstring createGuidString() {
    GUID guid;
    if (FAILED(CoCreateGuid(&guid))) return L"";
    return formatGuid(guid);
}

HANDLE createMutex(const std::wstring& name, bool initiallyOwned, bool refuseExisting) {
    UniqueHandle mutex(CreateMutexW(nullptr, initiallyOwned, name.c_str()));
    // GetLastError is read right after CreateMutexW. On refusal, the owner closes this process's
    // handle to the existing mutex as it goes out of scope.
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS && refuseExisting) return nullptr;
    return mutex.release();
}

void bringToFront(HWND hwnd) {
    if (IsIconic(hwnd)) SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    // A topmost window is only shown, keeping its place.
    if (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        ShowWindow(hwnd, SW_SHOW);
        return;
    }
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);
    const UINT flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE;
    // Going topmost and straight back to not topmost lifts the window above the others without
    // leaving it topmost.
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, flags);
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

bool openUrl(const std::wstring& address) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = address.c_str();
    info.nShow = SW_SHOW;
    if (ShellExecuteExW(&info)) {
        UniqueHandle process(info.hProcess);  // asked for it, so close it
        return true;
    }
    // When the shell cannot open the address, it is passed as the parameter of the named browser.
    // ShellExecuteW reports success with a value above 32.
    HINSTANCE r = ShellExecuteW(nullptr, L"open", L"iexplore.exe", address.c_str(), nullptr, SW_SHOW);
    return reinterpret_cast<INT_PTR>(r) > 32;
}

bool enableShutdownPrivilege() {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
        return false;
    TOKEN_PRIVILEGES privileges = {};
    if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid))
        return false;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    return AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) != FALSE;
}

bool restartSystem() {
    const windows_version::Version version = windows_version::reported();
    // A major version of 0 means the version is unknown, and no restart is tried.
    if (version.major == 0) return false;
    if (version.platform == VER_PLATFORM_WIN32_NT) enableShutdownPrivilege();
    // The result of enabling the privilege is not checked; ExitWindowsEx's result decides.
    return ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG, 0) != FALSE;
}

}  // namespace utility::usystem

namespace utility {

LONG RegKey::RegRegOpen(HKEY root, const std::string& subKey, REGSAM access) {
    // put() closes any key held before, and the new one is opened into m_hKey.
    LONG status = RegOpenKeyExA(root, subKey.c_str(), 0, access, m_hKey.put());
    if (status != ERROR_SUCCESS) {
        writeLog("utility::RegKey::RegRegOpen", __LINE__, L"open reg = %s, lastError = %d",
                 text::fromAnsi(subKey).c_str(), static_cast<int>(GetLastError()));
    }
    return status;
}

LONG RegKey::RegRead(const std::string& valueName, std::string& out) {
    if (!m_hKey) {
        writeLog("utility::RegKey::RegRead", __LINE__, L"m_hKey is null, query reg = %s",
                 text::fromAnsi(valueName).c_str());
        // -1 means no key is open, as distinct from registry error codes.
        return -1;
    }
    char buffer[1024] = {};
    DWORD size = sizeof(buffer);
    // The value's type is not asked for, so any type's bytes are read as text. A value longer than
    // 1024 bytes fails, and that status is returned.
    LONG status = RegQueryValueExA(m_hKey.get(), valueName.c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(buffer), &size);
    if (status != ERROR_SUCCESS) {
        writeLog("utility::RegKey::RegRead", __LINE__, L"read reg lastError = %d",
                 static_cast<int>(GetLastError()));
        return status;
    }
    // Untrusted data: stop at the first zero within what was returned, and
    // never read past it when no terminator was stored.
    if (size > sizeof(buffer)) size = sizeof(buffer);
    std::size_t length = 0;
    while (length < size && buffer[length] != '\0') ++length;
    out.assign(buffer, length);
    return status;
}

}  // namespace utility
