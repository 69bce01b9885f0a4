#pragma once
// Starting other programs: through the shell, directly, or directly and
// awaited with a time-out.
#include <windows.h>

#include <string>
#include <vector>

#include "utility/unique_any.h"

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
// the system folder's taskkill, waiting at most kEndProcessesWaitMs; never a
// taskkill.exe found beside this program.
constexpr DWORD kEndProcessesWaitMs = 2000;
bool endProcesses(const std::wstring& image, bool tree);

// The same taskkill runs, one per image, all started at once and left
// running: starting a program costs far more than its work, and under Wine
// about half a second each. The caller owns the runs (a null one did not
// start) and awaits them with awaitRuns.
using Runs = std::vector<UniqueHandle>;
Runs startEndingProcesses(const std::vector<std::wstring>& images, bool tree);
// Waits for every run, all within `timeout` ms of the call, and closes
// them; true only when each started and exited with code 0.
bool awaitRuns(Runs& runs, DWORD timeout);

}  // namespace utility::process
