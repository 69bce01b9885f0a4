#include "utility/system_dll.h"

#include <delayimp.h>

#include <cstring>
#include <cwchar>

#include "utility/log.h"

namespace utility::system_dll {

void restrictSearch() {
    // Resolved here: Windows 7 has it only with KB2533623.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
}

namespace {
// `file`, a bare name, in the system folder; false when it is not a bare
// name or does not fit.
bool inSystemFolder(const wchar_t* file, wchar_t (&path)[MAX_PATH]) {
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    if (folder == 0 || wcspbrk(file, L"\\/:") != nullptr || folder + 1 + wcslen(file) >= MAX_PATH) return false;
    path[folder] = L'\\';
    wcscpy(path + folder + 1, file);
    return true;
}
}  // namespace

std::wstring systemPath(const wchar_t* file) {
    wchar_t path[MAX_PATH] = {};
    return inSystemFolder(file, path) ? path : L"";
}

HMODULE load(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    // With a full path, the altered search puts the DLL's own folder where
    // the executable's would be for the DLL's own imports.
    HMODULE module = inSystemFolder(name, path) ? LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr;
    if (!module)
        writeLog("utility::system_dll::load", __LINE__, L"%s not loaded, error %lu", name, GetLastError());
    return module;
}

FARPROC address(const wchar_t* dll, const char* proc) {
    HMODULE module = load(dll);
    FARPROC found = module ? GetProcAddress(module, proc) : nullptr;
    if (module && !found)
        writeLog("utility::system_dll::address", __LINE__, L"%s has no %hs", dll, proc);
    return found;
}

}  // namespace utility::system_dll

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {
// Stand-ins for the delay-loaded functions Windows XP lacks, all of which
// can run there before the box that refuses it shows (the configuration
// request starts first). Each fails as the function itself may, and the
// caller gives up on its own request, in place of the program ending. On
// XP a literal address is then never taken for one: libcurl hands the name
// to the resolver, and the certificate check matches it as a name, which
// fails closed.
INT WINAPI notAnAddress(INT, const void*, PVOID) { return 0; }
PCSTR WINAPI noAddressText(INT, const VOID*, PSTR, size_t) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}
LONG WINAPI noRandomBytes(void*, PUCHAR, ULONG, ULONG) { return static_cast<LONG>(0xC00000BBL); }  // not supported

FARPROC standIn(const char* dll, const char* proc) {
    static const struct {
        const char* dll;
        const char* proc;
        FARPROC function;
    } kStandIns[] = {
        {"ws2_32.dll", "inet_pton", reinterpret_cast<FARPROC>(&notAnAddress)},
        {"ws2_32.dll", "InetPtonW", reinterpret_cast<FARPROC>(&notAnAddress)},
        {"ws2_32.dll", "inet_ntop", reinterpret_cast<FARPROC>(&noAddressText)},
        {"bcrypt.dll", "BCryptGenRandom", reinterpret_cast<FARPROC>(&noRandomBytes)},
    };
    if (IS_INTRESOURCE(proc)) return nullptr;
    for (const auto& s : kStandIns) {
        if (_stricmp(s.dll, dll) == 0 && strcmp(s.proc, proc) == 0) {
            writeLog("__delayLoadHelper2", __LINE__, L"%hs has no %hs: its stand-in fails each call", dll, proc);
            return s.function;
        }
    }
    return nullptr;
}
}  // namespace

// Called by the thunks of the delay-load import libraries on a function's
// first call; it stands in for the runtime's helper, which would load the
// DLL by its bare name. A DLL or function missing from the system folder
// ends the program with the usual delay-load exception, as a missing
// import ends it at start, unless it has a stand-in above.
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* entry) {
    BYTE* const base = reinterpret_cast<BYTE*>(&__ImageBase);
    const bool relative = (descriptor->grAttrs & dlattrRva) != 0;
    auto at = [&](ULONG_PTR address) { return relative ? base + address : reinterpret_cast<BYTE*>(address); };

    const char* ascii = reinterpret_cast<const char*>(at(descriptor->rvaDLLName));
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(at(descriptor->rvaINT));
    const IMAGE_THUNK_DATA& wanted = names[entry - reinterpret_cast<FARPROC*>(at(descriptor->rvaIAT))];
    const char* proc = IMAGE_SNAP_BY_ORDINAL(wanted.u1.Ordinal)
                           ? MAKEINTRESOURCEA(IMAGE_ORDINAL(wanted.u1.Ordinal))
                           : reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(at(wanted.u1.AddressOfData))->Name;
    auto* module = reinterpret_cast<HMODULE*>(at(descriptor->rvaHmod));
    if (*module == nullptr) {
        wchar_t name[MAX_PATH] = {};
        for (size_t i = 0; i + 1 < MAX_PATH && ascii[i]; ++i) name[i] = static_cast<wchar_t>(ascii[i]);
        HMODULE loaded = utility::system_dll::load(name);
        if (!loaded) {
            if (FARPROC replacement = standIn(ascii, proc)) return *entry = replacement;
            RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 0, nullptr);
        }
        // Another thread may have got there first; either copy is the same DLL.
        if (InterlockedCompareExchangePointer(reinterpret_cast<void**>(module), loaded, nullptr) != nullptr)
            FreeLibrary(loaded);
    }
    FARPROC found = GetProcAddress(*module, proc);
    if (!found) found = standIn(ascii, proc);
    if (!found) {
        writeLog("__delayLoadHelper2", __LINE__, L"function missing, error %lu", GetLastError());
        RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_PROC_NOT_FOUND), 0, 0, nullptr);
    }
    *entry = found;
    return found;
}

// Windows XP's kernel32 lacks the functions below, and the loader refuses a
// program that imports any of them before its first line, so the refusal
// box for old systems could never show. The program's own code and the
// threads runtime call them through their import entries, which are
// defined here instead of in the import library: each starts at a function
// that looks the export up on the first call, falls back when kernel32 has
// none, and puts what it found into the entry for later calls.
namespace utility::system_dll::xp {

void WINAPI acquireSpinning(PSRWLOCK lock) {
    while (InterlockedCompareExchangePointer(&lock->Ptr, lock, nullptr) != nullptr) Sleep(1);
}

void WINAPI releaseSpinning(PSRWLOCK lock) { InterlockedExchangePointer(&lock->Ptr, nullptr); }

BOOL WINAPI sleepBriefly(PCONDITION_VARIABLE, PSRWLOCK lock, DWORD timeoutMs, ULONG) {
    releaseSpinning(lock);
    Sleep(timeoutMs < 10 ? timeoutMs : 10);
    acquireSpinning(lock);
    return TRUE;
}

void WINAPI wakeNone(PCONDITION_VARIABLE) {}

ULONGLONG widenedTickCount(ULONGLONG last, DWORD now) {
    const ULONGLONG wraps = (last >> 32) + (now < static_cast<DWORD>(last) ? 1 : 0);
    return (wraps << 32) | now;
}

ULONGLONG WINAPI tickCountWidened() {
    static ULONGLONG last;
    ULONGLONG seen = __atomic_load_n(&last, __ATOMIC_ACQUIRE);
    for (;;) {
        const ULONGLONG next = widenedTickCount(seen, GetTickCount());
        if (__atomic_compare_exchange_n(&last, &seen, next, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return next;
    }
}

}  // namespace utility::system_dll::xp

namespace {
using namespace utility::system_dll::xp;

template <typename Function>
Function kernel32Export(Function& entry, const char* name, Function fallback) {
    auto found = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
    if (!found) found = fallback;
    // Another thread may look it up at the same time; both find the same.
    __atomic_store_n(&entry, found, __ATOMIC_RELEASE);
    return found;
}

DWORD WINAPI finalPathUnknown(HANDLE, LPWSTR, DWORD, DWORD) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

void WINAPI firstAcquireSRWLockExclusive(PSRWLOCK);
void WINAPI firstReleaseSRWLockExclusive(PSRWLOCK);
BOOL WINAPI firstSleepConditionVariableSRW(PCONDITION_VARIABLE, PSRWLOCK, DWORD, ULONG);
void WINAPI firstWakeConditionVariable(PCONDITION_VARIABLE);
void WINAPI firstWakeAllConditionVariable(PCONDITION_VARIABLE);
ULONGLONG WINAPI firstGetTickCount64();
DWORD WINAPI firstGetFinalPathNameByHandleW(HANDLE, LPWSTR, DWORD, DWORD);

}  // namespace

// The import entries, under the names the compiler gives calls to these
// functions (stdcall, 32-bit), and beside each the stub the import library
// would give a direct call: a jump through the entry, a reference the
// optimiser across files cannot see, hence "used".
#define ZV_IMPORT(name, bytes)                                                              \
    extern "C" {                                                                            \
    __attribute__((used, externally_visible)) decltype(&name) zv##name asm(                 \
        "__imp__" #name "@" #bytes) = first##name;                                          \
    __attribute__((naked, used)) void zvStub##name() asm("_" #name "@" #bytes);             \
    void zvStub##name() { asm("jmp *__imp__" #name "@" #bytes); }                           \
    }
ZV_IMPORT(AcquireSRWLockExclusive, 4)
ZV_IMPORT(ReleaseSRWLockExclusive, 4)
ZV_IMPORT(SleepConditionVariableSRW, 16)
ZV_IMPORT(WakeConditionVariable, 4)
ZV_IMPORT(WakeAllConditionVariable, 4)
ZV_IMPORT(GetTickCount64, 0)
ZV_IMPORT(GetFinalPathNameByHandleW, 16)
#undef ZV_IMPORT

namespace {

void WINAPI firstAcquireSRWLockExclusive(PSRWLOCK lock) {
    kernel32Export(zvAcquireSRWLockExclusive, "AcquireSRWLockExclusive", &acquireSpinning)(lock);
}
void WINAPI firstReleaseSRWLockExclusive(PSRWLOCK lock) {
    kernel32Export(zvReleaseSRWLockExclusive, "ReleaseSRWLockExclusive", &releaseSpinning)(lock);
}
BOOL WINAPI firstSleepConditionVariableSRW(PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD ms, ULONG flags) {
    return kernel32Export(zvSleepConditionVariableSRW, "SleepConditionVariableSRW", &sleepBriefly)(condition, lock,
                                                                                                   ms, flags);
}
void WINAPI firstWakeConditionVariable(PCONDITION_VARIABLE condition) {
    kernel32Export(zvWakeConditionVariable, "WakeConditionVariable", &wakeNone)(condition);
}
void WINAPI firstWakeAllConditionVariable(PCONDITION_VARIABLE condition) {
    kernel32Export(zvWakeAllConditionVariable, "WakeAllConditionVariable", &wakeNone)(condition);
}
ULONGLONG WINAPI firstGetTickCount64() {
    return kernel32Export(zvGetTickCount64, "GetTickCount64", &tickCountWidened)();
}
DWORD WINAPI firstGetFinalPathNameByHandleW(HANDLE file, LPWSTR path, DWORD size, DWORD flags) {
    return kernel32Export(zvGetFinalPathNameByHandleW, "GetFinalPathNameByHandleW", &finalPathUnknown)(file, path,
                                                                                                       size, flags);
}

}  // namespace
