#pragma once
// System questions and system-wide actions, and a registry key reader.
#include <windows.h>

#include <string>

#include "utility/unique_any.h"

namespace utility::usystem {

bool isVistaOrLater();
// The system's own Windows folder, without a trailing backslash; empty on
// failure. (GetWindowsDirectoryW may name a per-user one on a terminal
// server.)
std::wstring systemWindowsFolder();
// "%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X" of a new GUID; empty on failure.
std::wstring createGuidString();
std::wstring formatGuid(const GUID& guid);
// The caller owns the returned mutex handle (null on failure, or when it
// existed and refuseExisting is set).
HANDLE createMutex(const std::wstring& name, bool initiallyOwned, bool refuseExisting);
void bringToFront(HWND hwnd);
bool openUrl(const std::wstring& address);
bool enableShutdownPrivilege();
bool restartSystem();

}  // namespace utility::usystem

namespace utility {

// One registry key read through the ANSI functions; owns the key.
class RegKey {
public:
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() { RegClose(); }

    LONG RegRegOpen(HKEY root, const std::string& subKey, REGSAM access);
    // -1 when no key is open; the out string is unchanged on failure.
    LONG RegRead(const std::string& valueName, std::string& out);
    void RegClose() { m_hKey.reset(); }

private:
    UniqueHKey m_hKey;
};

}  // namespace utility
