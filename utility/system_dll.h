#pragma once
// System DLLs for a program that runs elevated from a folder anyone may
// write to (a Downloads folder): nothing is ever looked up beside the
// executable. The entry point restricts the search first; every DLL that
// is not imported at start (see cmake/ZvDelayLoad.cmake) is loaded here, by
// its full path in the system folder.
#include <windows.h>

#include <string>

namespace utility::system_dll {

// The entry point's first call: loads by name, the program's own and those
// system DLLs make later, search the system folder only (on Windows 7
// without its 2011 loader update, at least no longer the current folder).
void restrictSearch();

// `file` ("taskkill.exe", "wininet.dll") in the system folder; for a 32-bit
// process on 64-bit Windows that is the 32-bit one.
std::wstring systemPath(const wchar_t* file);

// The system DLL `name` (a bare file name) loaded from the system folder,
// its own imports looked up there first; null, logged, when it is missing.
// Stays loaded for the life of the process: callers keep what they take.
HMODULE load(const wchar_t* name);

// Export `proc` of the system DLL `dll`; null, logged, when either is missing.
FARPROC address(const wchar_t* dll, const char* proc);

template <typename Function>
Function function(const wchar_t* dll, const char* proc) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address(dll, proc)));
}

}  // namespace utility::system_dll
