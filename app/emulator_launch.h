#pragma once
// Starting the emulator as the desktop user rather than elevated.
#include <windows.h>

#include <string>

namespace app {

constexpr std::size_t kMaxTokenCommandLine = 1022;

// The emulator's program in the install folder.
std::wstring emulatorProgram(const std::wstring& installPath);

// The program in quotes (unquoted, a path with spaces would let the system
// try "D:\My.exe" first), then a space and the parameter when there is one;
// empty when longer than kMaxTokenCommandLine (the shell start is used
// instead).
std::wstring tokenCommandLine(const std::wstring& program, const std::wstring& parameter);
// Windows 8 (6.2) and later start the emulator with the desktop shell's
// token; the manifest lets Windows 10 and 11 report their own version.
bool launchesWithShellToken(DWORD major, DWORD minor);
// The desktop shell's image: the Windows folder's explorer.exe, or the bare
// name when only that is known. Exact comparisons.
bool isDesktopShellImage(const std::wstring& image, const std::wstring& windowsDir);
// Primary token copied from the desktop shell's process; the caller closes it.
HANDLE findShellToken();
// Full image path of a process; empty on failure.
std::wstring getProcessImagePath(DWORD processId);
// 0 when started with the shell's token, -1 otherwise.
int createProcessWithShellToken(const std::wstring& program, const std::wstring& parameter);

}  // namespace app
