#pragma once
// Running the emulator's installer: its parameters and how its end is judged.
#include <windows.h>

#include <string>

namespace app {

// -silence -downloader -openid=<openid> -path="<folder>"
std::wstring installerParameters(const std::wstring& openid, const std::wstring& installPath);

struct InstallOutcome {
    bool ok;                    // the emulator is installed
    std::wstring failureReason;  // "complete_install"'s "failure_reason"; empty: none
    std::wstring labelSuffix;    // appended to "<openid>_" in the analytics label; empty: none
    std::wstring logLine;
};
// The installer was started; `waitResult` is what waiting for it gave, then
// (for an ended installer) its exit code and whether the emulator's program
// is in the install folder. Only a clean end (0, or 3010: restart needed)
// that left the program counts.
InstallOutcome installOutcome(DWORD waitResult, DWORD exitCode, bool emulatorInstalled);

// Where the path of the last installer run is kept, in the ANSI code page.
std::wstring installerCacheNotePath();

}  // namespace app
