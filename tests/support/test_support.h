#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "utility/unique_any.h"

namespace testing_support {

// A fresh folder under %TEMP%, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// Nested 60-character folders under `under` until the path is at least
// `length` characters, made through "\\?\" as Windows allows. The
// destructor removes them and the files put into the deepest one (TempDir's
// clean-up stops at MAX_PATH).
class LongFolder {
public:
    LongFolder(const std::wstring& under, std::size_t length);
    ~LongFolder();
    LongFolder(const LongFolder&) = delete;
    LongFolder& operator=(const LongFolder&) = delete;
    bool made() const { return made_; }
    const std::wstring& path() const { return path_; }  // without the prefix

private:
    std::vector<std::wstring> folders_;
    std::wstring path_;
    bool made_ = true;
};

// The tiny drive T: (4 MiB, mapped by scripts/test.sh) filled up by one
// file until `leaveFree` bytes are left; the destructor empties the drive.
// usable() is false where the drive is absent: such tests skip themselves.
class FullDrive {
public:
    explicit FullDrive(std::uint64_t leaveFree = 0);
    ~FullDrive();
    FullDrive(const FullDrive&) = delete;
    FullDrive& operator=(const FullDrive&) = delete;
    bool usable() const { return usable_; }
    static std::uint64_t freeBytes();
    static constexpr wchar_t kRoot[] = L"T:\\";
    static constexpr std::uint64_t kLargestDrive = 8u << 20;

private:
    bool claimed_ = false;
    bool usable_ = false;
};

std::string readFile(const std::wstring& path);
// Removes the folder with everything in it.
void removeTree(const std::wstring& folder);
bool writeFile(const std::wstring& path, const std::string& bytes);

// Runs the calling thread's message loop until `done` or the time-out.
// Each wait is the test's current step for the watchdog, named by the line
// that waits.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs, const char* file = __builtin_FILE(),
               int line = __builtin_LINE());
void pumpFor(DWORD ms, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Ends this test program when a test makes no progress (no wait of it
// looks again, no test starts or ends) for `limitMs`: it prints the test,
// the step it was on and the installer's last log lines, ends the
// processes handed to watchProcess and exits with kWatchdogExit. A call
// that never returns then costs a bounded time, not the suite's time-out.
void startWatchdog(DWORD limitMs);
constexpr UINT kWatchdogExit = 86;  // also as the low byte a shell sees
// A process this test started, ended by the watchdog if it fires.
void watchProcess(HANDLE process);
// The last `count` lines of the installer's log (%APPDATA%\downloader).
std::string installerLogTail(std::size_t count);

// Runs `call` on a thread of its own and waits at most `boundMs` for it. A
// call still running then fails the test with `what` in seconds instead of
// the suite's time-out, and `abort` makes it return before this does.
// Returns the milliseconds the call took (up to the bound).
DWORD runBounded(const char* what, DWORD boundMs, const std::function<void()>& call,
                 const std::function<void()>& abort);

// Captures writeLog lines in memory while alive (restores the standard sink).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::wstring> lines() const;
    bool contains(const std::wstring& text) const;
};

// A junction (a folder's mount point) at the new, empty folder `link`
// leading to the folder `target`; false where the file system refuses one.
bool makeJunction(const std::wstring& link, const std::wstring& target);

// Under Wine: a Unix symbolic link at `link` (which must not exist) leading
// to the folder or file `target`, made by the host's ln. Wine 8 makes no
// junction, but reports such a link to a folder as a reparse point by name
// (not through a handle, whose information follows it). False elsewhere.
bool makeUnixLink(const std::wstring& link, const std::wstring& target);
// Removes such a link (Windows cannot: it reaches for what it leads to).
void removeUnixLink(const std::wstring& link);

// Windows path of a file in the build's bin folder.
std::wstring binPath(const std::wstring& name);

// The mapped image of a module loaded with LOAD_LIBRARY_AS_IMAGE_RESOURCE,
// whose handle carries flag bits in its low bits.
inline const BYTE* imageResourceBase(HMODULE module) {
    return reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(module) & ~ULONG_PTR(3));
}

// The screen's DPI as Wine takes it: HKCU\Control Panel\Desktop\LogPixels,
// read when a process starts (a program started after it is set sees it,
// running ones keep theirs; see scripts/wine-env.sh). Put back when the
// object goes.
class ScreenDpi {
public:
    explicit ScreenDpi(int dpi);
    ~ScreenDpi();
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

private:
    utility::UniqueHKey key_;
    DWORD old_ = 0;
    bool had_ = false;
};

// Runs this test program again with the gtest filter `filter`, pumping this
// thread's messages meanwhile; its exit code, or STILL_ACTIVE when it had
// to be ended after `timeoutMs`.
DWORD runSelf(const std::wstring& filter, DWORD timeoutMs);

// A command line split as a started program reads it (CommandLineToArgvW).
std::vector<std::wstring> commandLineArguments(const std::wstring& line);

}  // namespace testing_support
