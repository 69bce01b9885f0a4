/*
 * Gives the tests Windows fixtures and bounded waits: scoped temporary folders, over-long paths, a
 * nearly full drive, a screen DPI setting, junctions and host links, in-memory log capture and
 * child runs of this program. Every wait goes through pumpUntil, which pumps the thread's messages
 * and stores a heartbeat and the waiting source line in shared atomics. A detached watchdog thread
 * reads them once a second and, past the limit, ends the processes registered through watchProcess
 * and then this program. A gtest listener also beats at each test's start and end. LogCapture
 * swaps the log sink for one that appends to a mutex-guarded list.
 */
#include "support/test_support.h"

#include <shellapi.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/build_constants.h"
#include "utility/log.h"
#include "utility/text.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"

namespace testing_support {

namespace {
// Guards g_captured, to which captureSink may append from any thread that writes the log; lines()
// copies under the same lock.
std::mutex g_captureLock;
std::vector<std::wstring> g_captured;

// Each line is stored as the function's name, a tab, then the message, so contains() can match
// text from either part.
void captureSink(const char* function, int, const wchar_t* message) {
    std::lock_guard<std::mutex> hold(g_captureLock);
    g_captured.push_back(utility::text::fromUtf8(function) + L"\t" + message);
}
}  // namespace

// The name joins the process id with a counter bumped atomically, so concurrent test programs and
// several TempDirs in one run get distinct folders, e.g. zvtest_1234_1 then zvtest_1234_2; path_
// is set whether or not the folder could be made.
TempDir::TempDir() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    static LONG counter = 0;
    wchar_t name[64];
    swprintf(name, 64, L"zvtest_%lu_%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    path_ = std::wstring(base) + name;
    CreateDirectoryW(path_.c_str(), nullptr);
}

namespace {

// What the watchdog looks at: when a test last made progress, which test
// and where it waits.
std::atomic<DWORD> g_lastBeat{0};
// Holds a pointer only, which is enough because it comes from __builtin_FILE or a string literal,
// both alive for the whole run.
std::atomic<const char*> g_stepFile{nullptr};
// 0 marks a step that is not a source line (a test's start or end), which fire prints without a
// ":line" suffix.
std::atomic<int> g_stepLine{0};
// Guards g_currentTest and g_watched, which test threads write and the watchdog thread reads in
// fire.
std::mutex g_watchLock;
std::string g_currentTest;
std::vector<utility::UniqueHandle> g_watched;

// The watchdog subtracts this from GetTickCount as unsigned DWORDs, so the idle time stays right
// when the tick count wraps.
void beat() { g_lastBeat = GetTickCount(); }

void noteStep(const char* file, int line) {
    g_stepFile = file;
    g_stepLine = line;
    beat();
}

// With beats at each test's start and end, time spent outside any wait (set-up, or a blocking
// call) counts as idle from the last beat.
class WatchdogListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        {
            std::lock_guard<std::mutex> hold(g_watchLock);
            g_currentTest = std::string(test.test_suite_name()) + "." + test.name();
        }
        noteStep("the test's start", 0);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { noteStep("the test's end", 0); }
};

[[noreturn]] void fire(DWORD idleMs) {
    std::string test, step;
    {
        std::lock_guard<std::mutex> hold(g_watchLock);
        test = g_currentTest.empty() ? "the program" : g_currentTest;
        for (const utility::UniqueHandle& process : g_watched) TerminateProcess(process.get(), kWatchdogExit);
    }
    const char* file = g_stepFile.load();
    step = file ? file : "?";
    const std::size_t slash = step.find_last_of("/\\");
    if (slash != std::string::npos) step = step.substr(slash + 1);
    if (g_stepLine.load()) step += ":" + std::to_string(g_stepLine.load());
    std::fprintf(stderr,
                 "\nwatchdog: %s made no progress for %lu s; its last step was the wait at %s. Ended it and "
                 "the processes it started.\nThe installer's last log lines:\n%s\n",
                 test.c_str(), static_cast<unsigned long>(idleMs / 1000), step.c_str(), installerLogTail(12).c_str());
    // TerminateProcess runs no stdio clean-up, so anything still buffered would be lost without
    // these flushes.
    std::fflush(stdout);
    std::fflush(stderr);
    // Not ExitProcess: the stuck thread may hold a lock that the program's
    // orderly end would wait for.
    TerminateProcess(GetCurrentProcess(), kWatchdogExit);
    // Only reached if terminating itself has not yet taken effect; the endless sleep keeps the
    // [[noreturn]] promise.
    for (;;) Sleep(INFINITE);
}

// Deletes what `pattern` names (a folder, or "folder\*"), with everything in it.
void deleteAll(std::wstring pattern) {
    pattern.push_back(L'\0');  // SHFileOperation wants a double terminator
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = pattern.c_str();
    // FOF_NO_UI suppresses confirmations, progress and error boxes, so a deletion never waits for
    // a user; the result is not checked.
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}
}  // namespace

// The pattern is the folder itself, so the folder goes along with its contents.
TempDir::~TempDir() { deleteAll(path_); }

void removeTree(const std::wstring& folder) { deleteAll(folder); }

// Each pass adds one level named by 60 copies of a letter cycling a..z with depth, so the path
// grows 61 characters a level: under of 20 characters and length 300 gives 5 levels (264 after 4,
// 325 after 5). The first failed CreateDirectoryW ends the loop with made_ false, and folders_
// keeps only the folders actually made.
LongFolder::LongFolder(const std::wstring& under, std::size_t length) : path_(under) {
    while (made_ && path_.size() < length) {
        path_ += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + folders_.size() % 26));
        made_ = CreateDirectoryW((L"\\\\?\\" + path_).c_str(), nullptr) != FALSE;
        if (made_) folders_.push_back(path_);
    }
}

// Only plain files in the deepest folder are deleted; removal then runs deepest first because
// RemoveDirectoryW needs an empty folder.
LongFolder::~LongFolder() {
    if (!folders_.empty()) {
        WIN32_FIND_DATAW found;
        std::wstring deepest = L"\\\\?\\" + folders_.back() + L"\\";
        HANDLE find = FindFirstFileW((deepest + L"*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((deepest + found.cFileName).c_str());
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
    }
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
}

// Bytes available to this caller; 0 on failure, which the fill loop reads as nothing left to fill.
std::uint64_t FullDrive::freeBytes() {
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(kRoot, &available, nullptr, nullptr)) return 0;
    return available.QuadPart;
}

FullDrive::FullDrive(std::uint64_t leaveFree) {
    // Only the tiny drive the test scripts map is ever emptied: a T: of any
    // other size is someone's real drive.
    ULARGE_INTEGER total{};
    if (GetDriveTypeW(kRoot) == DRIVE_NO_ROOT_DIR || !GetDiskFreeSpaceExW(kRoot, nullptr, &total, nullptr) ||
        total.QuadPart > kLargestDrive)
        return;
    // Set before anything is written, so the destructor empties the drive even when filling stops
    // early.
    claimed_ = true;
    deleteAll(std::wstring(kRoot) + L"*");
    utility::UniqueFileHandle file(CreateFileW((std::wstring(kRoot) + L"filler.bin").c_str(), GENERIC_WRITE, 0,
                                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    std::vector<char> block(65536, 'f');
    // Free space is read again after each flushed block, because cluster rounding makes space used
    // differ from bytes written. With 100000 bytes free and leaveFree 0, the pieces are 65536 and
    // then 34464; a failed or empty write (drive full) ends the loop.
    for (std::uint64_t free = freeBytes(); free > leaveFree; free = freeBytes()) {
        DWORD piece = static_cast<DWORD>(std::min<std::uint64_t>(block.size(), free - leaveFree));
        DWORD written = 0;
        if (!WriteFile(file.get(), block.data(), piece, &written, nullptr) || written == 0) break;
        FlushFileBuffers(file.get());
    }
    file.reset();
    // One block of slack above leaveFree still counts as filled, allowing for rounding to
    // clusters.
    usable_ = freeBytes() <= leaveFree + 65536;
}

FullDrive::~FullDrive() {
    if (claimed_) deleteAll(std::wstring(kRoot) + L"*");
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// True when the stream is still good after the write, so empty bytes on a file that opened also
// give true.
bool writeFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Only the outermost wait on a thread sets the step, so a wait inside a done() condition is
// reported as the wait that called it.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs, const char* file, int line) {
    // A wait inside another's condition is part of that step.
    static thread_local int depth = 0;
    if (depth == 0) noteStep(file, line);
    ++depth;
    // Restores the depth on every way out, including an exception thrown by done().
    utility::ScopeExit leave([] { --depth; });
    DWORD start = GetTickCount();
    for (;;) {
        // Beating on every pass means a long but live wait never trips the watchdog; only a call
        // that blocks this thread does.
        beat();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Messages are dispatched before done() is asked, so a handler that meets the condition is
        // seen in the same pass. The time-out is checked afterwards, so a condition met at the
        // deadline still wins and a timeoutMs of 0 still gets one check.
        if (done()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        // Sleeps at most 10 ms but wakes at once when input arrives, so polling stays cheap
        // without delaying messages.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void pumpFor(DWORD ms, const char* file, int line) {
    // done never holds, so this always pumps for the full time and returns after the time-out.
    pumpUntil([] { return false; }, ms, file, line);
}

// Later calls return at once, so there is one listener and one watchdog thread. The first beat
// starts the idle count from now.
void startWatchdog(DWORD limitMs) {
    static bool started = false;
    if (started) return;
    started = true;
    beat();
    ::testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener);
    // Checking once a second means the watchdog fires between limitMs and about a second later;
    // test_main passes 80000.
    std::thread([limitMs] {
        for (;;) {
            Sleep(1000);
            const DWORD idle = GetTickCount() - g_lastBeat.load();
            if (idle >= limitMs) fire(idle);
        }
    }).detach();
}

// A duplicate is kept so the entry stays valid after the caller closes its own handle, as runSelf
// does on returning.
void watchProcess(HANDLE process) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return;
    std::lock_guard<std::mutex> hold(g_watchLock);
    // Ended ones need no watching.
    g_watched.erase(std::remove_if(g_watched.begin(), g_watched.end(),
                                   [](const utility::UniqueHandle& p) {
                                       return WaitForSingleObject(p.get(), 0) == WAIT_OBJECT_0;
                                   }),
                    g_watched.end());
    g_watched.emplace_back(copy);
}

// A final newline is skipped so it does not count as an empty line, then the walk goes back count
// newlines. For "a\nb\nc\n" and count 2: from is 5, then 3, then 1, giving "b\nc\n". Fewer lines
// than count give the whole log; a missing log gives "".
std::string installerLogTail(std::size_t count) {
    const std::string log = readFile(utility::ufile::getAppDataDir() + config::kLogFolder + config::kLogFile);
    std::size_t from = log.size();
    if (from && log[from - 1] == '\n') --from;
    for (std::size_t lines = 0; from > 0 && lines < count; ++lines) {
        const std::size_t newline = log.rfind('\n', from - 1);
        from = newline == std::string::npos ? 0 : newline;
    }
    return log.substr(from ? from + 1 : 0);
}

// The worker captures done by reference and is always joined, so after the time-out abort must
// make call return or the join would block.
DWORD runBounded(const char* what, DWORD boundMs, const std::function<void()>& call,
                 const std::function<void()>& abort) {
    std::atomic<bool> done{false};
    const DWORD start = GetTickCount();
    std::thread worker([&] {
        call();
        done = true;
    });
    const bool inTime = pumpUntil([&] { return done.load(); }, boundMs);
    // Measured after the pumping ends, so it can pass boundMs by the length of one pumping pass.
    const DWORD took = GetTickCount() - start;
    if (!inTime) {
        ADD_FAILURE() << what << ": still running after " << boundMs << " ms";
        abort();
    }
    worker.join();
    return took;
}

// Clearing first means each capture sees only lines logged since it began; the sink is set for the
// whole process.
LogCapture::LogCapture() {
    std::lock_guard<std::mutex> hold(g_captureLock);
    g_captured.clear();
    utility::setLogSink(&captureSink);
}

// Puts back common::log, the standard sink, whatever sink was set before.
LogCapture::~LogCapture() { utility::setLogSink(&common::log); }

// Returns a copy, so callers iterate without holding the lock while other threads log.
std::vector<std::wstring> LogCapture::lines() const {
    std::lock_guard<std::mutex> hold(g_captureLock);
    return g_captured;
}

bool LogCapture::contains(const std::wstring& text) const {
    for (const auto& line : lines()) {
        if (line.find(text) != std::wstring::npos) return true;
    }
    return false;
}

std::wstring binPath(const std::wstring& name) {
    // Built on Linux, run under Wine: the Unix folder is reachable as Z:.
    std::wstring dir = utility::text::fromUtf8(ZV_BIN_DIR_VALUE);
    // E.g. a bin folder "/build/bin" and name "app.exe" give "Z:\build\bin\app.exe".
    for (wchar_t& c : dir) {
        if (c == L'/') c = L'\\';
    }
    return L"Z:" + dir + L"\\" + name;
}

// The link must not exist yet: it is made as an empty folder, then opened with backup semantics,
// which a folder handle needs, and without following a reparse point. On any failure the empty
// folder is removed again, leaving the path as it was.
bool makeJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    utility::UniqueFileHandle folder(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // The mount-point form of REPARSE_DATA_BUFFER (a kernel header's): the
    // NT name, then the printed name, each terminated.
    const std::wstring nt = L"\\??\\" + target;
    const USHORT ntBytes = static_cast<USHORT>(nt.size() * sizeof(wchar_t));
    const USHORT printBytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
    // The two names plus one wide terminator each. For target "C:\x": nt is 8 characters (16
    // bytes), print is 8 bytes, pathBytes 28, the buffer 44 bytes and the data length 36; the
    // terminators are the zeros the vector starts with.
    const USHORT pathBytes = static_cast<USHORT>(ntBytes + printBytes + 2 * sizeof(wchar_t));
    std::vector<BYTE> buffer(8 + 8 + pathBytes);
    auto put16 = [&](std::size_t at, USHORT value) { std::memcpy(&buffer[at], &value, sizeof(value)); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, sizeof(tag));
    put16(4, static_cast<USHORT>(8 + pathBytes));  // data length
    put16(8, 0);                                   // NT name offset
    put16(10, ntBytes);
    put16(12, static_cast<USHORT>(ntBytes + sizeof(wchar_t)));  // printed name offset
    put16(14, printBytes);
    std::memcpy(&buffer[16], nt.data(), ntBytes);
    std::memcpy(&buffer[16 + ntBytes + sizeof(wchar_t)], target.data(), printBytes);
    DWORD returned = 0;
    if (folder && DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                  static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr))
        return true;
    folder.reset();
    RemoveDirectoryW(link.c_str());
    return false;
}

namespace {

// The host's path of a Windows path under Wine; empty elsewhere.
std::string unixPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    // Looked up once; the export exists only under Wine, so elsewhere toUnix is null and every
    // path maps to "".
    static const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* unix = toUnix ? toUnix(path.c_str()) : nullptr;
    if (!unix) return "";
    std::string out = unix;
    // The returned name is freed with HeapFree on the process heap once it has been copied.
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

// Runs a host program under Wine, which hands back no process to wait for,
// and waits until `done` holds.
bool runOnHost(const std::wstring& program, const std::vector<std::string>& args, const std::function<bool()>& done) {
    // Each argument is wrapped in double quotes after the program's own words.
    std::wstring line = program;
    for (const std::string& arg : args) line += L" \"" + utility::text::fromUtf8(arg) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return false;
    utility::UniqueHandle process(started.hProcess), thread(started.hThread);
    // Success rests only on done holding within 10 s, not on an exit code; the process and thread
    // handles are closed on return by the wrappers.
    return pumpUntil(done, 10000);
}

}  // namespace

bool makeUnixLink(const std::wstring& link, const std::wstring& target) {
    const std::string to = unixPath(target), at = unixPath(link);
    // Both paths must map to host paths, which only happens under Wine.
    if (to.empty() || at.empty()) return false;
    return runOnHost(L"Z:\\bin\\ln -s", {to, at},
                     [&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

void removeUnixLink(const std::wstring& link) {
    const std::string at = unixPath(link);
    if (at.empty()) return;
    // FindFirstFileW looks up the name in its folder, so the wait ends when the link's own entry
    // is gone.
    runOnHost(L"Z:\\bin\\rm -f", {at}, [&] {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(link.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return true;
        FindClose(search);
        return false;
    });
}

std::vector<std::wstring> commandLineArguments(const std::wstring& line) {
    int count = 0;
    // The array from CommandLineToArgvW is freed as an HLOCAL by the wrapper; a failed split gives
    // an empty list.
    utility::UniqueHLocal argv(reinterpret_cast<HLOCAL>(CommandLineToArgvW(line.c_str(), &count)));
    if (!argv) return {};
    auto* args = static_cast<wchar_t**>(argv.get());
    return std::vector<std::wstring>(args, args + count);
}

ScreenDpi::ScreenDpi(int dpi) {
    ::RegCreateKeyW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", key_.put());
    DWORD size = sizeof(old_);
    had_ = ::RegQueryValueExW(key_.get(), L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
           ERROR_SUCCESS;
    const DWORD value = static_cast<DWORD>(dpi);
    ::RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// Puts the old value back, or deletes the value when there was none, so the registry ends as it
// began.
ScreenDpi::~ScreenDpi() {
    if (had_) ::RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof(old_));
    else ::RegDeleteValueW(key_.get(), L"LogPixels");
}

// STILL_ACTIVE is also returned when the child cannot be started. The child is registered with the
// watchdog, so a watchdog firing here ends it too, and it inherits the error mode set in main.
DWORD runSelf(const std::wstring& filter, DWORD timeoutMs) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + filter;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
        return STILL_ACTIVE;
    utility::UniqueHandle process(child.hProcess);
    watchProcess(process.get());
    utility::UniqueHandle thread(child.hThread);
    if (!pumpUntil([&] { return ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; }, timeoutMs))
        ::TerminateProcess(process.get(), STILL_ACTIVE);
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process.get(), &code);
    return code;
}

}  // namespace testing_support
