#pragma once
// Starting other programs: through the shell, directly, or directly and
// awaited with a time-out.
#include <windows.h>

#include <string>

namespace utility::process {

bool shell(const std::wstring& filename, const std::wstring& param, bool runas, bool show);
// The caller owns the returned process handle (null on failure, with the
// system's last error kept). An empty `currentDir` passes on the caller's.
HANDLE create(const std::wstring& filename, const std::wstring& param, bool show,
              DWORD* processId = nullptr, const std::wstring& currentDir = L"");
// timeout 0: do not wait; INFINITE: no limit. True only for exit code 0 (or
// for a started program when not waiting).
bool execute(const std::wstring& filename, const std::wstring& param, bool show, DWORD timeout);

// The quoted file name, then one space and `param` when it is not empty.
std::wstring buildCommandLine(const std::wstring& filename, const std::wstring& param);

// One argument written so that CommandLineToArgvW and the C runtime read it
// back unchanged. Left as it is unless it is empty, holds a space, tab, line
// break or quote, or `always` is set; then in quotes, each quote escaped and
// the backslashes before a quote (or before the closing one) doubled. A
// quoted value may follow text such as -path= directly: -path="C:\a b\\"
// reads back as the one argument -path=C:\a b\.
std::wstring quoteArgument(const std::wstring& arg, bool always = false);

// Ends the processes of image `image` (and their children with `tree`) with
// the system folder's taskkill, waiting at most 2000 ms; never a
// taskkill.exe found beside this program.
bool endProcesses(const std::wstring& image, bool tree);

}  // namespace utility::process
