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

}  // namespace utility::process
