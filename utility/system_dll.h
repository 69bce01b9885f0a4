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

// What Windows XP runs in place of the kernel32 functions it lacks (the
// program and its libraries call them through import entries defined in
// system_dll.cpp). They keep a program that only shows the box for old
// systems correct, not fast: the lock spins with a short sleep, and a wait
// on a condition lets the lock go for a few milliseconds and reports a
// wake, which every waiter must expect anyway (Condition::waitFor checks its
// predicate and deadline); a wake does nothing.
namespace xp {
void WINAPI acquireSpinning(PSRWLOCK lock);
void WINAPI releaseSpinning(PSRWLOCK lock);
BOOL WINAPI sleepBriefly(PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD timeoutMs, ULONG flags);
void WINAPI wakeNone(PCONDITION_VARIABLE condition);
// GetTickCount64 from GetTickCount's 32 bits, widened by counting their
// wraps, seen as long as some call comes at least every 49 days.
ULONGLONG WINAPI tickCountWidened();
// `last` (wraps in the high half, the last reading in the low) moved on to
// the reading `now`.
ULONGLONG widenedTickCount(ULONGLONG last, DWORD now);
}  // namespace xp

}  // namespace utility::system_dll
