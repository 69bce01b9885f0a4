#include "utility/system_dll.h"

#include <delayimp.h>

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

// Called by the thunks of the delay-load import libraries on a function's
// first call; it stands in for the runtime's helper, which would load the
// DLL by its bare name. A DLL or function missing from the system folder
// ends the program with the usual delay-load exception, as a missing
// import ends it at start.
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* entry) {
    BYTE* const base = reinterpret_cast<BYTE*>(&__ImageBase);
    const bool relative = (descriptor->grAttrs & dlattrRva) != 0;
    auto at = [&](ULONG_PTR address) { return relative ? base + address : reinterpret_cast<BYTE*>(address); };

    auto* module = reinterpret_cast<HMODULE*>(at(descriptor->rvaHmod));
    if (*module == nullptr) {
        const char* ascii = reinterpret_cast<const char*>(at(descriptor->rvaDLLName));
        wchar_t name[MAX_PATH] = {};
        for (size_t i = 0; i + 1 < MAX_PATH && ascii[i]; ++i) name[i] = static_cast<wchar_t>(ascii[i]);
        HMODULE loaded = utility::system_dll::load(name);
        if (!loaded) RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 0, nullptr);
        // Another thread may have got there first; either copy is the same DLL.
        if (InterlockedCompareExchangePointer(reinterpret_cast<void**>(module), loaded, nullptr) != nullptr)
            FreeLibrary(loaded);
    }
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(at(descriptor->rvaINT));
    const IMAGE_THUNK_DATA& wanted = names[entry - reinterpret_cast<FARPROC*>(at(descriptor->rvaIAT))];
    const char* proc = IMAGE_SNAP_BY_ORDINAL(wanted.u1.Ordinal)
                           ? MAKEINTRESOURCEA(IMAGE_ORDINAL(wanted.u1.Ordinal))
                           : reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(at(wanted.u1.AddressOfData))->Name;
    FARPROC found = GetProcAddress(*module, proc);
    if (!found) {
        writeLog("__delayLoadHelper2", __LINE__, L"function missing, error %lu", GetLastError());
        RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_PROC_NOT_FOUND), 0, 0, nullptr);
    }
    *entry = found;
    return found;
}
