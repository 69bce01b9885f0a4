/*
 * Starts other programs in three ways: through ShellExecuteW, directly with CreateProcessW, or
 * directly and then awaited. create builds the command line with buildCommandLine and returns the
 * process handle. started wraps that handle for execute and startEndingProcesses, and awaitSuccess
 * turns a wait into a pass or fail. Ending processes runs the system folder's taskkill once per
 * image; awaitRuns then waits for every run under one shared deadline and closes them.
 */
#include "utility/process.h"

#include <shellapi.h>

#include <vector>

#include "utility/log.h"
#include "utility/system_dll.h"
#include "utility/unique_any.h"
#include "utility/usystem.h"

namespace utility::process {

bool shell(const std::wstring& filename, const std::wstring& param, bool runas, bool show) {
    writeLog("utility::process::shell", __LINE__,
             L"shell filename = [%s], param = [%s], runas = %d, show = %d", filename.c_str(),
             param.c_str(), runas ? 1 : 0, show ? 1 : 0);
    // The elevation verb is used only on Vista or later; older systems always get "open".
    const wchar_t* verb = (runas && usystem::isVistaOrLater()) ? L"runas" : L"open";
    HINSTANCE r = ShellExecuteW(nullptr, verb, filename.c_str(), param.c_str(), nullptr,
                                show ? SW_SHOW : SW_HIDE);
    // Read straight after the call, because the writeLog below may change the last error.
    DWORD error = GetLastError();
    writeLog("utility::process::shell", __LINE__, L"shellEx ret . lastError = %d",
             static_cast<int>(error));
    // ShellExecuteW reports success with a value above 32; 32 or below is an error code.
    if (reinterpret_cast<INT_PTR>(r) > 32) return true;
    writeLog("utility::process::shell", __LINE__, L"shellEx failed!!! lastError = %d",
             static_cast<int>(error));
    return false;
}

std::wstring buildCommandLine(const std::wstring& filename, const std::wstring& param) {
    std::wstring line = L"\"" + filename + L"\"";
    if (!param.empty()) line += L" " + param;
    return line;
}

std::wstring quoteArgument(const std::wstring& arg, bool always) {
    if (!always && !arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: then each is doubled and
        // one more escapes the quote itself.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE create(const std::wstring& filename, const std::wstring& param, bool show, DWORD* processId,
              const std::wstring& currentDir) {
    writeLog("utility::process::create", __LINE__,
             L"createProcess filename = [%s], param = [%s], show = %d", filename.c_str(),
             param.c_str(), show ? 1 : 0);
    std::wstring line = buildCommandLine(filename, param);
    // CreateProcessW may write into its command-line buffer, so it gets a writable,
    // null-terminated copy and not the string's own storage.
    std::vector<wchar_t> mutableLine(line.begin(), line.end());
    mutableLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show ? SW_SHOW : SW_HIDE;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        nullptr, currentDir.empty() ? nullptr : currentDir.c_str(), &startup, &info)) {
        DWORD error = GetLastError();
        writeLog("utility::process::create", __LINE__, L"createProcess failed!!! lastError = %d",
                 static_cast<int>(error));
        // Restored because the writeLog above may have overwritten it.
        SetLastError(error);  // callers report it too
        return nullptr;
    }
    // The thread handle is closed when this goes out of scope; only the process handle goes to the
    // caller.
    UniqueHandle thread(info.hThread);
    if (processId) *processId = info.dwProcessId;
    return info.hProcess;
}

namespace {

UniqueHandle started(const std::wstring& filename, const std::wstring& param, bool show) {
    UniqueHandle process(create(filename, param, show));
    if (!process)
        writeLog("utility::process::execute", __LINE__, L"execute failed!!! last error = %d",
                 static_cast<int>(GetLastError()));
    return process;
}

// True only for exit code 0 within `timeout`.
bool awaitSuccess(HANDLE process, DWORD timeout) {
    switch (WaitForSingleObject(process, timeout)) {
    case WAIT_OBJECT_0: {
        // Preset to a nonzero value, so a failed GetExitCodeProcess counts as failure.
        DWORD code = static_cast<DWORD>(-1);
        GetExitCodeProcess(process, &code);
        writeLog("utility::process::execute", __LINE__, L"execute exitcode = %d lastError = %d",
                 static_cast<int>(code), static_cast<int>(GetLastError()));
        return code == 0;
    }
    case WAIT_TIMEOUT:
        writeLog("utility::process::execute", __LINE__, L"execute timeout!!!");
        return false;
    default:
        writeLog("utility::process::execute", __LINE__, L"execute failed!!! lastError = %d",
                 static_cast<int>(GetLastError()));
        return false;
    }
}

}  // namespace

bool execute(const std::wstring& filename, const std::wstring& param, bool show, DWORD timeout) {
    UniqueHandle process = started(filename, param, show);
    if (!process) return false;
    // With timeout 0, a started program counts as success without waiting.
    return timeout == 0 || awaitSuccess(process.get(), timeout);
}

Runs startEndingProcesses(const std::vector<std::wstring>& images, bool tree) {
    Runs runs;
    const std::wstring taskkill = system_dll::systemPath(L"taskkill.exe");
    for (const std::wstring& image : images)
        runs.push_back(started(taskkill, L"/F /IM " + quoteArgument(image) + (tree ? L" /T" : L""), false));
    return runs;
}

bool awaitRuns(Runs& runs, DWORD timeout) {
    // One deadline for all runs: with timeout 2000, if the first run takes 1500 ms, the second
    // gets 500; once the time is spent, each later run is only polled with 0. Unsigned subtraction
    // keeps this right across a GetTickCount wrap.
    const DWORD began = GetTickCount();
    bool allSucceeded = true;
    for (UniqueHandle& run : runs) {
        const DWORD spent = GetTickCount() - began;
        // The null check comes first, so a run that never started is not waited on. allSucceeded
        // comes last, so every later run is still awaited after an earlier one fails.
        allSucceeded = run && awaitSuccess(run.get(), spent < timeout ? timeout - spent : 0) && allSucceeded;
        run.reset();
    }
    runs.clear();
    return allSucceeded;
}

bool endProcesses(const std::wstring& image, bool tree) {
    Runs runs = startEndingProcesses({image}, tree);
    return awaitRuns(runs, kEndProcessesWaitMs);
}

}  // namespace utility::process
