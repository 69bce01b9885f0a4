#pragma once
// Running the emulator's installer: its parameters and how its end is judged.
#include <windows.h>

#include <string>

namespace app {

// -silence -downloader -openid=<openid> -path="<folder>"
std::wstring installerParameters(const std::wstring& openid, const std::wstring& installPath);

struct InstallOutcome {
    const wchar_t* failureReason;  // "complete_install"'s "failure_reason"; empty: none
    const wchar_t* labelSuffix;    // appended to "<openid>_" in the analytics label; empty: none
    const wchar_t* logLine;
};
// The installer was started; `waitResult` is what waiting for it gave.
InstallOutcome installOutcome(DWORD waitResult);

// Where the path of the last installer run is kept, in the ANSI code page.
std::wstring installerCacheNotePath();

}  // namespace app
