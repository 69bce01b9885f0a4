// The emulator starts as the ordinary desktop user: with a copy of the
// desktop shell's token on Windows 8 and later, through the shell otherwise.
#include "app/emulator_launch.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <vector>

#include "app/QmDownloaderModel.h"
#include "app/timeline.h"
#include "telemetry/ZvReporter.h"
#include "utility/log.h"
#include "utility/process.h"
#include "utility/system_dll.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"
#include "utility/usystem.h"
#include "utility/windows_version.h"

namespace app {

std::wstring emulatorProgram(const std::wstring& installPath) { return installPath + L"\\" + outside::kEmulatorExe; }

std::wstring tokenCommandLine(const std::wstring& program, const std::wstring& parameter) {
    std::wstring line = utility::process::buildCommandLine(program, parameter);
    // Over kMaxTokenCommandLine characters the result is empty, so createProcessWithShellToken
    // returns -1 and runPlayer falls back to the shell start. A line of 1023 characters is refused
    // and one of 1022 is kept.
    return line.size() > kMaxTokenCommandLine ? L"" : line;
}

std::wstring getProcessImagePath(DWORD processId) {
    utility::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process) return L"";
    HMODULE module = nullptr;
    DWORD needed = 0;
    // With room for one module, EnumProcessModules fills in the first module listed, the process's
    // own executable, whose path is then read. Any failure gives an empty string, and the caller
    // then uses the snapshot's bare name.
    if (!EnumProcessModules(process.get(), &module, sizeof(module), &needed)) return L"";
    wchar_t path[MAX_PATH] = {};
    if (!GetModuleFileNameExW(process.get(), module, path, MAX_PATH)) return L"";
    return path;
}

bool launchesWithShellToken(DWORD major, DWORD minor) {
    // Worked: 6.1 gives false, 6.2 gives true, and 10.0 gives true through major > 6 whatever the
    // minor.
    return major > 6 || (major == 6 && minor >= 2);
}

bool isDesktopShellImage(const std::wstring& image, const std::wstring& windowsDir) {
    return image == windowsDir + L"\\explorer.exe" || image == L"explorer.exe";
}

HANDLE findShellToken() {
    // The shell runs from the system's own Windows folder, also where a
    // terminal server gives each user a Windows folder of their own.
    const std::wstring windows = utility::usystem::systemWindowsFolder();
    utility::UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return nullptr;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        utility::UniqueHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID));
        // A process that cannot be opened is passed over before its image is looked at, so only a
        // shell that can be opened is ever picked.
        if (!process) continue;
        std::wstring image = getProcessImagePath(entry.th32ProcessID);
        if (image.empty()) image = entry.szExeFile;
        if (!isDesktopShellImage(image, windows)) continue;
        // The first shell in snapshot order decides, token or not.
        utility::UniqueHandle token;
        // Once a shell is matched, any failure here ends the search with null instead of trying a
        // later shell. The original token handle closes on return, and only the duplicate leaves.
        if (!OpenProcessToken(process.get(), TOKEN_DUPLICATE, token.put())) return nullptr;
        HANDLE copy = nullptr;
        if (!DuplicateTokenEx(token.get(), 0xF01FF, nullptr, SecurityImpersonation, TokenPrimary, &copy))
            return nullptr;
        return copy;
    }
    return nullptr;
}

int createProcessWithShellToken(const std::wstring& program, const std::wstring& parameter) {
    std::wstring line = tokenCommandLine(program, parameter);
    if (line.empty()) return -1;
    utility::UniqueHandle token(findShellToken());
    if (!token) return -1;
    using CreateWithToken = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                          LPSTARTUPINFOW, LPPROCESS_INFORMATION);
    auto create = utility::system_dll::function<CreateWithToken>(L"advapi32.dll", "CreateProcessWithTokenW");
    if (!create) return -1;
    // The function's command-line parameter is a writable LPWSTR, so the string is copied into a
    // null-terminated buffer. With no application name given, the program is found from this line
    // alone.
    std::vector<wchar_t> mutableLine(line.begin(), line.end());
    mutableLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!create(token.get(), LOGON_WITH_PROFILE, nullptr, mutableLine.data(), 0, nullptr, nullptr, &startup, &info))
        return -1;
    // Both handles close at once and nothing waits for the emulator, so 0 only means that the
    // process was created.
    utility::UniqueHandle thread(info.hThread);
    utility::UniqueHandle process(info.hProcess);
    return 0;
}

}  // namespace app

void QmDownloaderModel::runPlayerWithPackage() {
    // With packageName "com.x" the parameter reads "downloadpackage=com.x|package=com.x"; with no
    // name, the emulator starts with no parameter.
    if (packageName.empty())
        runPlayer(L"");
    else
        runPlayer(L"downloadpackage=" + packageName + L"|package=" + packageName);
}

void QmDownloaderModel::runPlayer(const std::wstring& parameter) {
    const utility::windows_version::Version version = utility::windows_version::reported();
    const std::wstring program = app::emulatorProgram(installPath);
    // Asked to open a program that is not there, the shell shows whatever
    // else has that name (a folder window, a search): start nothing.
    if (!utility::ufile::fileExists(program)) {
        writeLog("QmDownloaderModel::runPlayer", __LINE__, L"runPlayer no emulator at %s", program.c_str());
        return;
    }
    // One argument however the game's names read (they come from the network).
    const std::wstring argument = parameter.empty() ? parameter : utility::process::quoteArgument(parameter);
    if (!app::launchesWithShellToken(version.major, version.minor)) {
        utility::process::shell(program, argument, true, false);
    } else {
        writeLog("QmDownloaderModel::runPlayer", __LINE__, L"runPlayer no amdin %s", parameter.c_str());
        // A -1 covers every failure, from an over-long line to a missing shell or function. The
        // last error is logged before the shell start is tried instead.
        if (app::createProcessWithShellToken(program, argument) == -1) {
            writeLog("QmDownloaderModel::runPlayer", __LINE__, L"runPlayer no amdin error %d",
                     static_cast<int>(GetLastError()));
            utility::process::shell(program, argument, true, false);
        }
    }
    // This is reached on both paths once the program exists, whether or not the start succeeded,
    // because the shell call's result is not checked.
    app::timeline(L"emulator started");
    ZvReporter::instance().report(L"call_vuz");
    ZvReporter::instance().flush();
}
