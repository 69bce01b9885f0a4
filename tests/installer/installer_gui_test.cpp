// The real channel executable as a user meets it: started by name, its
// window found on the screen, the install button pressed with the mouse,
// the progress bar watched by its pixels, and the emulator stand-in
// started at the end. With ZV_SHOTS_DIR set, a screenshot of each stage
// goes there (scripts/run.sh uses this as its demonstration).
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/outside_components.h"
#include "support/screen_input.h"
#include "tests/installer/channel_windows.h"
#include "support/accessible_test_util.h"
#include "support/standin_client.h"
#include "support/test_support.h"
#include "tests/ui/cancel_reports.h"
#include "toolkit/draw/DpiScale.h"
#include "utility/process.h"
#include "utility/text.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"

namespace si = testing_support::standin;
using testing_support::pumpFor;
using testing_support::pumpUntil;

namespace {

constexpr wchar_t kChannel[] = L"zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe";
constexpr wchar_t kEmulatorKey[] = L"Software\\tolmq\\tolmq";
// Client points of the main layout (the pages start under the 40-pixel
// title bar): the install button, and the left end of the progress bar.
constexpr POINT kInstallButton{320, 256};
constexpr POINT kBarStart{62, 243};
constexpr int kBarLeft = 60, kBarWidth = 520;
using installer_test::kExitNo;
using installer_test::kExitYes;
using installer_test::mainWindowOf;
using installer_test::screenPoint;

DWORD clientPixel(HWND window, POINT client) { return testing_support::screenPixel(screenPoint(window, client)); }

std::string installerLog() {
    return testing_support::readFile(utility::ufile::getAppDataDir() + L"\\downloader\\downloader.log");
}

// The timeline's moments in `log` as written, each with its milliseconds
// since the process started.
std::vector<std::pair<std::string, unsigned long>> timelineOf(const std::string& log) {
    std::vector<std::pair<std::string, unsigned long>> moments;
    const std::string mark = "):timeline ";
    for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const std::string line = log.substr(at + mark.size(), log.find('\n', at) - at - mark.size());
        const std::size_t ms = line.rfind(" at ");  // "<moment> at <ms> ms, <kb> KB private"
        if (ms != std::string::npos) moments.emplace_back(line.substr(0, ms), std::stoul(line.substr(ms + 4)));
    }
    return moments;
}

std::size_t countBetween(const std::string& log, std::size_t from, std::size_t to, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = log.find(text, from); at < to; at = log.find(text, at + 1)) ++count;
    return count;
}

// Where a screen reader finds a shown control of that name; empty when none
// (or when the window's process did not answer: the test fails then).
RECT shownControl(HWND window, const wchar_t* name) {
    const a11y_test::Lookup found = a11y_test::lookUp(window, name);
    if (!found.answered && ::IsWindow(window)) ADD_FAILURE() << "the window's process did not answer a screen reader";
    return found.found ? found.row.screen : RECT{};
}
bool shows(HWND window, const wchar_t* name) {
    const RECT found = shownControl(window, name);
    return !::IsRectEmpty(&found);
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

int channel(DWORD rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }
// The bar's light blue-cyan fill, unlike anything of the artwork behind it.
bool isBarFill(DWORD rgb) { return channel(rgb, 0) > 200 && channel(rgb, 8) > 130 && channel(rgb, 16) < 140; }
bool isGold(DWORD rgb) { return channel(rgb, 16) > 200 && channel(rgb, 16) > channel(rgb, 0) + 60; }

// Filled width of the progress bar as the screen shows it.
int barFill(HWND window) {
    RECT bar{kBarLeft, kBarStart.y, kBarLeft + kBarWidth, kBarStart.y + 1};
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&bar), 2);
    std::vector<DWORD> row = testing_support::captureScreen(bar);
    int filled = 0;
    while (filled < static_cast<int>(row.size()) && isBarFill(row[filled])) ++filled;
    return filled;
}

// Saves the window's area of the screen as a BMP in ZV_SHOTS_DIR, if set.
void screenshot(HWND window, const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"ZV_SHOTS_DIR", folder, MAX_PATH)) return;
    RECT rc{};
    ::GetWindowRect(window, &rc);
    ::InflateRect(&rc, 20, 20);
    // A window as wide as the screen leaves no margin there.
    const RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::IntersectRect(&rc, &rc, &screen);
    std::vector<DWORD> pixels = testing_support::captureScreen(rc);
    const LONG width = rc.right - rc.left, height = rc.bottom - rc.top;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    const DWORD bytes = static_cast<DWORD>(pixels.size() * sizeof(DWORD));
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + bytes;
    std::string data(reinterpret_cast<const char*>(&file), sizeof(file));
    data.append(reinterpret_cast<const char*>(&info), sizeof(info));
    data.append(reinterpret_cast<const char*>(pixels.data()), bytes);
    std::wstring path = std::wstring(folder) + L"\\" + name + L".bmp";
    EXPECT_TRUE(testing_support::writeFile(path, data)) << path;
}

std::wstring lowerCase(std::wstring text) {
    ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Lower-case names of the DLLs an executable imports.
std::set<std::wstring> importedDlls(const std::wstring& exe) {
    std::set<std::wstring> names;
    utility::UniqueHModule image(::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!image) return names;
    const BYTE* base = testing_support::imageResourceBase(image.get());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return names;
    for (auto* imp = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp)
        names.insert(lowerCase(utility::text::fromUtf8(reinterpret_cast<const char*>(base + imp->Name))));
    return names;
}

// Adds the lower-case names of the DLLs (and drivers) loaded in process `pid`.
// False when no snapshot could be taken: Wine reads the other process's
// module list as it stands and fails while that list is changing, so a
// failed one is taken again once.
bool addLoadedDlls(DWORD pid, std::set<std::wstring>& names) {
    utility::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
    if (!snapshot) snapshot.reset(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
    if (!snapshot) return false;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Module32FirstW(snapshot.get(), &entry); more; more = ::Module32NextW(snapshot.get(), &entry)) {
        const std::wstring name = lowerCase(entry.szModule);
        if (name.size() < 4 || name.compare(name.size() - 4, 4, L".exe") != 0) names.insert(name);
    }
    return true;
}

// The DLLs the import table names, which Windows takes only from the
// system folder, whatever lies beside the executable.
std::set<std::wstring> knownDlls() {
    std::set<std::wstring> names;
    std::wstringstream list(utility::text::fromUtf8(ZV_KNOWN_DLLS_VALUE));
    for (std::wstring name; std::getline(list, name, L',');) names.insert(name + L".dll");
    return names;
}

// The name as WINEDLLOVERRIDES takes it: without ".dll", other extensions kept.
std::wstring overrideName(const std::wstring& dll) {
    return dll.size() > 4 && dll.compare(dll.size() - 4, 4, L".dll") == 0 ? dll.substr(0, dll.size() - 4) : dll;
}

class InstallerGui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(si::reset()) << "the stand-in is not running";
        // Wine's settings for the program's name, as a run ended midway may
        // have left them.
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Wine\\AppDefaults\\") + kChannel).c_str());
        installPath_ = dir_.path() + L"\\Game\\";
        proposeFolder(installPath_);
        exe_ = dir_.file(kChannel);
        ASSERT_TRUE(::CopyFileW(testing_support::binPath(L"installer.exe").c_str(), exe_.c_str(), FALSE));
    }
    void TearDown() override {
        if (process_.get() && ::WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) {
            ::TerminateProcess(process_.get(), 1);
        }
        ::RegDeleteKeyW(HKEY_CURRENT_USER, kEmulatorKey);
        si::reset();
    }
    // The folder an earlier installation left, which the window proposes, on
    // a machine without an installer cached by an earlier run.
    void proposeFolder(const std::wstring& folder) {
        installPath_ = folder;
        utility::UniqueHKey key;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyW(HKEY_CURRENT_USER, kEmulatorKey, key.put()));
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key.get(), outside::kInstallDirValue, 0, REG_SZ,
                                                  reinterpret_cast<const BYTE*>(folder.c_str()),
                                                  static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))));
        ::DeleteFileW((utility::ufile::getAppDataDir() + L"\\rarovadudodu\\cachepath.data").c_str());
    }
    // The installer's address answers with that stand-in installer, or
    // with an error page.
    static bool serveInstaller(const wchar_t* variant, const std::string& more = "") {
        const std::string path = utility::text::toUtf8(outside::kBuiltInInstallerPath);
        if (!variant) return si::route(R"({"path":")" + path + R"(","status":404,"body":"<html>gone</html>"})");
        return si::serveFile(path, testing_support::binPath(std::wstring(L"testca\\zvinst_") + variant + L".exe"), more);
    }
    // Everything the collection service received, in one text.
    static std::string reports() {
        std::string all;
        for (const si::Request& r : si::requests(utility::text::toUtf8(outside::kCollectPath))) all += r.body;
        return all;
    }
    // Presses the install button of page 0 with the mouse until page 0 is
    // gone. Under Wine on a loaded machine the first click into a window that
    // has just been shown is now and then lost before it reaches the window
    // (the program logs no click at all); a user would simply click again. A
    // window whose controls a screen reader cannot read (as in the run with
    // DLLs planted beside the program) is clicked once.
    bool pressInstall(HWND window) {
        if (!until([&] { return shows(window, L"快速安装"); }, 5000)) {
            if (!running()) return false;
            testing_support::mouseClickAt(screenPoint(window, kInstallButton), nullptr);
            return true;
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            testing_support::mouseClickAt(screenPoint(window, kInstallButton), nullptr);
            if (until([&] { return !::IsWindow(window) || !shows(window, L"快速安装"); }, 5000)) return true;
        }
        return false;
    }
    bool running() const { return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
    // Waits as pumpUntil does while the installer runs: one that has ended
    // fails the wait at once, with its exit code and last log lines.
    bool until(const std::function<bool()>& done, DWORD timeoutMs, const char* file = __builtin_FILE(),
               int line = __builtin_LINE()) {
        bool ended = false;
        if (pumpUntil([&] { return done() || (ended = !running()); }, timeoutMs, file, line) && !ended) return true;
        if (ended && done()) return true;  // what it did before it ended
        if (ended)
            ADD_FAILURE_AT(file, line) << "the installer ended with exit code " << exitCode()
                                       << " while the test waited here; its last log lines:\n"
                                       << testing_support::installerLogTail(12);
        return false;
    }
    // Runs a copy of the channel build; its process id, or 0.
    DWORD launch(utility::UniqueHandle& process) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION child{};
        std::wstring line = L"\"" + exe_ + L"\"";
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir_.path().c_str(),
                              &startup, &child)) {
            return 0;
        }
        process.reset(child.hProcess);
        utility::UniqueHandle thread(child.hThread);
        testing_support::watchProcess(process.get());
        return child.dwProcessId;
    }
    // Starts the channel build and waits for its window (shown at `dpi`).
    HWND start(int dpi = SkinUI::kBaseDpi) {
        const DWORD pid = launch(process_);
        if (!pid) return nullptr;
        HWND window = nullptr;
        until([&] { return (window = mainWindowOf(pid)) != nullptr; }, 30000);
        if (window) {
            ::SetForegroundWindow(window);
            // Layered frames reach the screen on a timer.
            const POINT gold = SkinUI::ScaleBy(POINT{kInstallButton.x - 60, kInstallButton.y}, dpi);
            until([&] { return isGold(clientPixel(window, gold)); }, 5000);
        }
        return window;
    }
    // Presses the install button of `window` and waits until the installer
    // has started the emulator and ended, calling `meanwhile` as it goes.
    bool installWithOneClick(HWND window, const std::function<void()>& meanwhile) {
        if (!pressInstall(window)) return false;
        return pumpUntil(
                   [&] {
                       meanwhile();
                       return exitCode() != STILL_ACTIVE;
                   },
                   90000) &&
               exitCode() == 0 && calls().find("reduvora") != std::string::npos;
    }
    // The signed stand-in installer, served `chunk` bytes every 250 ms.
    static bool servePacedInstaller(int chunk) {
        return serveInstaller(L"signed", R"(,"chunk":)" + std::to_string(chunk) + R"(,"delay_ms":250)");
    }
    std::string calls() const { return testing_support::readFile(installPath_ + L"fake_calls.log"); }
    DWORD exitCode() const {
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(process_.get(), &code);
        return code;
    }

    testing_support::TempDir dir_;
    std::wstring installPath_;
    std::wstring exe_;
    utility::UniqueHandle process_;
};

}  // namespace

TEST_F(InstallerGui, OneClickInstallsTheEmulatorAndStartsTheGame) {
    ASSERT_TRUE(servePacedInstaller(131072));  // about 4 s, so the bar is seen to move
    const std::size_t logStart = installerLog().size();
    HWND window = start();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(isGold(clientPixel(window, POINT{kInstallButton.x - 60, kInstallButton.y})));
    screenshot(window, L"1-install-page");

    ASSERT_TRUE(pressInstall(window));
    // The progress page: the bar starts at 3 % and grows with the download.
    ASSERT_TRUE(until([&] { return barFill(window) > 0; }, 20000));
    int first = barFill(window);
    screenshot(window, L"2-downloading");
    ASSERT_TRUE(until([&] { return barFill(window) > first + 20; }, 20000)) << first;
    EXPECT_LE(barFill(window), kBarWidth * 64 / 100 + 2);  // the download fills 63 % at most
    ASSERT_TRUE(pumpUntil([&] { return calls().find("installer") != std::string::npos || exitCode() != STILL_ACTIVE; },
                          30000));
    if (::IsWindowVisible(window)) screenshot(window, L"3-installing");

    // The channel names a package: the emulator starts on it at once and
    // the installer ends without a finished page.
    // The last look of the window before the emulator takes over.
    DWORD lastShot = 0;
    ASSERT_TRUE(until(
        [&] {
            if (::IsWindowVisible(window) && ::GetTickCount() - lastShot >= 100) {
                screenshot(window, L"4-last-page");
                lastShot = ::GetTickCount();
            }
            return calls().find("reduvora") != std::string::npos;
        },
        60000))
        << calls();
    EXPECT_NE(std::string::npos, calls().find("com.kvbr.tolmqb")) << calls();
    ASSERT_TRUE(pumpUntil([&] { return exitCode() != STILL_ACTIVE; }, 30000));
    EXPECT_EQ(0u, exitCode());
    EXPECT_EQ(1u, si::requests(utility::text::toUtf8(outside::kBuiltInInstallerPath)).size());

    // The log splits the user's waits into their phases, in order; the
    // first frame is pushed as the window is being shown.
    const std::string log = installerLog().substr(logStart);
    const auto moments = timelineOf(log);
    std::vector<std::string> names;
    for (const auto& moment : moments) names.push_back(moment.first);
    EXPECT_EQ(names, (std::vector<std::string>{"process start", "model init", "window created",
                                               "first paint", "window shown", "click", "download start",
                                               "download end", "signature checked", "clean room ready",
                                               "installer started", "installer ended", "settings written",
                                               "emulator started"}))
        << log;
    for (std::size_t i = 1; i < moments.size(); ++i) EXPECT_LE(moments[i - 1].second, moments[i].second) << names[i];
    // The network work starts once the window is up: loading its libraries
    // alongside the window's creation held the window up.
    EXPECT_LT(log.find("):timeline window shown"), log.find("):start get player url")) << log;
    // The taskkills start with the download and have all ended before the
    // installer is copied out to run.
    const std::size_t downloadStart = log.find("):timeline download start");
    const std::size_t roomReady = log.find("):timeline clean room ready");
    ASSERT_LT(downloadStart, roomReady);
    EXPECT_EQ(5u, countBetween(log, downloadStart, roomReady, "\\taskkill.exe], param = [/F /IM ")) << log;
    EXPECT_EQ(5u, countBetween(log, downloadStart, roomReady, "):execute exitcode = ") +
                      countBetween(log, downloadStart, roomReady, "):execute timeout!!!"))
        << log;
}

int brightness(DWORD rgb) { return channel(rgb, 16) + channel(rgb, 8) + channel(rgb, 0); }

// How many pixels of `row` lie between `outside` and `inside` (more than a
// fifth of the way from either): the width of the edge's blur.
int blurredPixels(const std::vector<DWORD>& row, DWORD outside, DWORD inside) {
    const int low = brightness(outside), high = brightness(inside), span = high - low;
    int between = 0;
    for (DWORD pixel : row) {
        const int at = (brightness(pixel) - low) * 100 / (span == 0 ? 1 : span);
        if (at > 20 && at < 80) ++between;
    }
    return between;
}

// The installer declares itself DPI-aware and draws its skin at the
// screen's scaling itself: the window grows with the DPI, the install
// button's edge and the title's strokes stay a step of one or two pixels
// (Windows stretching a 96-DPI bitmap smears them over three or four).
TEST_F(InstallerGui, PageZeroIsDrawnSharpAtEveryScaling) {
    for (int dpi : {96, 144, 192}) {
        SCOPED_TRACE(dpi);
        testing_support::ScreenDpi screen(dpi);
        HWND window = start(dpi);
        ASSERT_NE(nullptr, window);
        RECT client{};
        ::GetClientRect(window, &client);
        EXPECT_EQ(SkinUI::ScaleBy(640, dpi), client.right);
        EXPECT_EQ(SkinUI::ScaleBy(400, dpi), client.bottom);
        ASSERT_TRUE(until([&] { return shows(window, L"快速安装"); }, 5000));
        screenshot(window, (L"page0-" + std::to_wstring(dpi) + L"dpi").c_str());
        // Activated after its first frame, it still ends up in front.
        EXPECT_TRUE(until([&] { return ::GetForegroundWindow() == window; }, 3000));

        // The button's left edge on the row through its centre, below its
        // text: the artwork's own one-pixel step, twice as wide at most.
        const RECT button = shownControl(window, L"快速安装");
        const LONG y = (button.top + button.bottom) / 2 + SkinUI::ScaleBy(8, dpi);
        const LONG slack = SkinUI::ScaleBy(4, dpi);
        const std::vector<DWORD> edge =
            testing_support::captureScreen(RECT{button.left - slack, y, button.left + slack, y + 1});
        EXPECT_GT(brightness(edge.back()), brightness(edge.front()) + 150);
        EXPECT_LE(blurredPixels(edge, edge.front(), edge.back()), dpi == 96 ? 0 : 1);

        // The first stroke of the title "Tolmara", light on the dark sky, on
        // the row through the middle of its text: from where it starts to
        // rise to its brightest pixel.
        const RECT title = shownControl(window, L"Tolmara");
        const LONG middle = (title.top + title.bottom) / 2;
        const std::vector<DWORD> row =
            testing_support::captureScreen(RECT{title.left, middle, title.right, middle + 1});
        ASSERT_FALSE(row.empty());
        const int sky = brightness(row.front());
        std::size_t ink = 0;
        while (ink < row.size() && brightness(row[ink]) < sky + 300) ++ink;
        ASSERT_LT(ink, row.size()) << "no stroke found";
        std::size_t rise = ink, peak = ink;
        while (rise > 1 && brightness(row[rise - 1]) > sky + 20) --rise;
        while (peak + 1 < row.size() && brightness(row[peak + 1]) >= brightness(row[peak])) ++peak;
        const std::vector<DWORD> side(row.begin() + rise - 1, row.begin() + peak + 1);
        EXPECT_LE(blurredPixels(side, side.front(), side.back()), 1);

        ::TerminateProcess(process_.get(), 0);
        ::WaitForSingleObject(process_.get(), 5000);
    }
}

TEST_F(InstallerGui, OlderSystemsGetTheIncompatibilityNoticeThatEndsTheRun) {
    // Wine reports Windows XP to this program name.
    const std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + kChannel;
    // Left behind, it would make every later run of this name an old system.
    utility::ScopeExit removeKey([&] { ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str()); });
    {
        utility::UniqueHKey appKey;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyW(HKEY_CURRENT_USER, key.c_str(), appKey.put()));
        const wchar_t version[] = L"winxp";
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(appKey.get(), L"Version", 0, REG_SZ,
                                                  reinterpret_cast<const BYTE*>(version), sizeof(version)));
    }
    const DWORD pid = launch(process_);
    ASSERT_NE(0u, pid);
    HWND window = nullptr, box = nullptr;
    ASSERT_TRUE(until(
        [&] {
            window = mainWindowOf(pid);
            box = ::FindWindowW(L"MessageBoxWindow", nullptr);
            return window && box && ::IsWindowVisible(box);
        },
        30000));
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(656, client.right);  // the older systems' layout
    EXPECT_FALSE(::IsWindowEnabled(window));
    pumpFor(500);
    screenshot(box, L"older-system");
    // The box's one button, centred in its button bar.
    testing_support::mouseClickAt(screenPoint(box, POINT{216, 228}), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return exitCode() != STILL_ACTIVE; }, 20000));
    EXPECT_EQ(0u, exitCode());
}

// An edition built in another language (ZV_LANGUAGE=tr): its window speaks
// Turkish to a screen reader, also in its caption and on the page a failed
// download leaves, and it asks the international configuration service.
TEST_F(InstallerGui, ATurkishEditionShowsItsLanguageAndAsksTheInternationalService) {
    ASSERT_TRUE(::CopyFileW(testing_support::binPath(L"installer_tr.exe").c_str(), exe_.c_str(), FALSE));
    ASSERT_TRUE(serveInstaller(nullptr));
    HWND window = start();
    ASSERT_NE(nullptr, window);
    screenshot(window, L"edition-tr");
    EXPECT_TRUE(a11y_test::lookUp(window, L"Yükle", ROLE_SYSTEM_PUSHBUTTON).found);
    EXPECT_TRUE(a11y_test::lookUp(window, L"Okudum ve kabul ediyorum:", ROLE_SYSTEM_CHECKBUTTON).found);
    wchar_t caption[64] = {};
    ::GetWindowTextW(window, caption, 64);
    EXPECT_STREQ(L"Tolmara Kurulumu", caption);
    EXPECT_TRUE(until([] { return !si::requests("/player_files/openidconfig/402511.data").empty(); }, 20000));
    EXPECT_TRUE(si::requests("/vuz/properties").empty());

    testing_support::mouseClickAt(screenPoint(window, kInstallButton), nullptr);
    EXPECT_TRUE(until([&] { return shows(window, L"İndirme başarısız"); }, 60000));
    EXPECT_TRUE(shows(window, L"Yükleyiciyi indir"));
    pumpFor(300);
    screenshot(window, L"edition-tr-download-failed");
}

// The Arabic edition (ZV_LANGUAGE=ar) reads right to left: its window is
// mirrored, its first page in Arabic.
TEST_F(InstallerGui, AnArabicEditionReadsRightToLeft) {
    ASSERT_TRUE(::CopyFileW(testing_support::binPath(L"installer_ar.exe").c_str(), exe_.c_str(), FALSE));
    HWND window = start();
    ASSERT_NE(nullptr, window);
    pumpFor(300);
    screenshot(window, L"edition-ar");
    const RECT install = shownControl(window, L"تثبيت");
    const RECT licence = shownControl(window, L"لقد قرأت ووافقت على");
    RECT frame{};
    ::GetWindowRect(window, &frame);
    ASSERT_FALSE(::IsRectEmpty(&install));
    ASSERT_FALSE(::IsRectEmpty(&licence));
    EXPECT_GT(licence.left, (frame.left + frame.right) / 2);  // the licence row starts at the right
}

TEST_F(InstallerGui, ASecondCopyBringsTheFirstWindowBack) {
    HWND window = start();
    ASSERT_NE(nullptr, window);
    ::PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(until([&] { return ::IsIconic(window) != FALSE; }, 5000));

    utility::UniqueHandle secondProcess;
    ASSERT_NE(0u, launch(secondProcess));
    ASSERT_TRUE(pumpUntil([&] { return ::WaitForSingleObject(secondProcess.get(), 0) == WAIT_OBJECT_0; }, 30000));
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(secondProcess.get(), &code);
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(until([&] { return !::IsIconic(window) && ::IsWindowVisible(window); }, 5000));
    EXPECT_EQ(STILL_ACTIVE, exitCode());
    ASSERT_TRUE(installer_test::closeAndConfirm(::GetProcessId(process_.get()), window));
    EXPECT_TRUE(pumpUntil([&] { return exitCode() != STILL_ACTIVE; }, 20000));
}

// Windows looks for a DLL beside the executable before the system folder
// unless it is one of the KnownDLLs; a native-first override makes Wine do
// so for that DLL. Wine reads a program's overrides from its AppDefaults key
// when the process starts (WINEDLLOVERRIDES set here would not reach it).
class NativeFirst {
public:
    NativeFirst(const std::wstring& program, const std::vector<std::wstring>& dlls)
        : key_(std::wstring(L"Software\\Wine\\AppDefaults\\") + program) {
        utility::UniqueHKey overrides;
        ok_ = ::RegCreateKeyW(HKEY_CURRENT_USER, (key_ + L"\\DllOverrides").c_str(), overrides.put()) == ERROR_SUCCESS;
        const wchar_t order[] = L"native,builtin";
        for (const std::wstring& dll : dlls)
            ok_ = ok_ && ::RegSetValueExW(overrides.get(), overrideName(dll).c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(order), sizeof(order)) == ERROR_SUCCESS;
    }
    ~NativeFirst() { ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
    explicit operator bool() const { return ok_; }

private:
    std::wstring key_;
    bool ok_ = false;
};

// Left out, where Wine loads from the program's folder what Windows does not
// (a WINEDEBUG=+loaddll,+module trace shows each):
// - kernel32 and msvcrt, which the build allows alone in the import table:
//   Wine has no KnownDLLs and would take them before the first line;
// - kernelbase, which Wine's kernel32 imports as the process starts
//   (Windows 7 on maps it from the KnownDLLs; Vista has none);
// - secur32, crypt32 and bcrypt, which Wine's wininet and secur32 delay-load
//   by name, and imagehlp and dbghelp, which its wintrust delay-loads: Wine
//   resolves those with its default path, the program's folder first,
//   whatever SetDefaultDllDirectories said; Windows searches the system
//   folder alone once the entry point has restricted the search.
TEST_F(InstallerGui, NoDllPlantedBesideTheExecutableIsLoaded) {
    const std::string route = utility::text::toUtf8(outside::kBuiltInInstallerPath);
    const std::wstring signedInstaller = testing_support::binPath(L"testca\\zvinst_signed.exe");
    const std::wstring cacheNote = utility::ufile::getAppDataDir() + L"\\rarovadudodu\\cachepath.data";
    const std::wstring planter = testing_support::binPath(L"planted.dll");

    // The probe works: a program in that folder whose import is taken from
    // there leaves the mark.
    {
        const std::wstring control = dir_.file(L"zv_control.exe");
        ASSERT_TRUE(::CopyFileW(testing_support::binPath(L"exit_with.exe").c_str(), control.c_str(), FALSE));
        ASSERT_TRUE(::CopyFileW(planter.c_str(), dir_.file(L"msvcrt.dll").c_str(), FALSE));
        NativeFirst nativeFirst(L"zv_control.exe", {L"msvcrt.dll"});
        ASSERT_TRUE(nativeFirst);
        STARTUPINFOW startup{sizeof(startup)};
        PROCESS_INFORMATION info{};
        std::wstring line = L"\"" + control + L"\" 0 0";
        ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir_.path().c_str(),
                                     &startup, &info));
        utility::UniqueHandle process(info.hProcess), thread(info.hThread);
        EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(process.get(), 20000));
        EXPECT_TRUE(utility::ufile::fileExists(dir_.file(L"msvcrt.dll.loaded")));
        ::DeleteFileW(dir_.file(L"msvcrt.dll").c_str());
        ::DeleteFileW(dir_.file(L"msvcrt.dll.loaded").c_str());
    }

    // Every DLL a whole installation loads: the imports, and what the
    // process holds while it downloads, checks, installs and starts.
    ASSERT_TRUE(si::serveFile(route, signedInstaller));
    std::set<std::wstring> loaded = importedDlls(exe_);
    ASSERT_FALSE(loaded.empty());
    HWND window = start();
    ASSERT_NE(nullptr, window);
    const DWORD pid = ::GetProcessId(process_.get());
    int samples = 0, taken = 0;
    ASSERT_TRUE(installWithOneClick(window, [&] {
        ++samples;
        taken += addLoadedDlls(pid, loaded);
    })) << calls();
    for (const wchar_t* later : {L"wininet.dll", L"crypt32.dll", L"wintrust.dll", L"msimg32.dll"})
        EXPECT_EQ(1u, loaded.count(later)) << testing::PrintToString(later) << ", " << taken << " of " << samples
                                           << " module snapshots taken, error " << ::GetLastError();
    // And what a trace of a whole installation (WINEDEBUG=+loaddll) shows
    // besides: DLLs held only for a moment, or by a thread that has ended,
    // escape the samples.
    for (const wchar_t* traced :
         {L"bcrypt.dll", L"combase.dll", L"crypt32.dll", L"dbghelp.dll", L"dnsapi.dll", L"imagehlp.dll", L"imm32.dll",
          L"iphlpapi.dll", L"kerberos.dll", L"mpr.dll", L"msimg32.dll", L"msv1_0.dll", L"netapi32.dll", L"nsi.dll",
          L"ole32.dll", L"oleacc.dll", L"oleaut32.dll", L"psapi.dll", L"rpcrt4.dll", L"rsaenh.dll", L"schannel.dll",
          L"sechost.dll", L"secur32.dll", L"shcore.dll", L"shell32.dll", L"shlwapi.dll", L"ucrtbase.dll",
          L"uxtheme.dll", L"version.dll", L"win32u.dll", L"wininet.dll", L"wintrust.dll", L"ws2_32.dll"})
        loaded.insert(traced);

    // The same installation again with a planted DLL under each other name,
    // all native-first: a DLL that were loaded would leave its mark.
    std::set<std::wstring> known = knownDlls();
    known.insert({L"kernelbase.dll", L"secur32.dll", L"crypt32.dll", L"bcrypt.dll", L"imagehlp.dll", L"dbghelp.dll"});
    std::vector<std::wstring> planted;
    for (const std::wstring& name : loaded) {
        if (known.count(name)) continue;
        planted.push_back(name);
        ASSERT_TRUE(::CopyFileW(planter.c_str(), dir_.file(name).c_str(), FALSE));
    }
    ASSERT_TRUE(si::reset());
    ASSERT_TRUE(si::serveFile(route, signedInstaller));
    ::DeleteFileW(cacheNote.c_str());
    ::DeleteFileW((installPath_ + L"fake_calls.log").c_str());
    NativeFirst nativeFirst(kChannel, planted);
    ASSERT_TRUE(nativeFirst);
    window = start();
    // A planted DLL that were loaded would fail its load: look at the marks
    // whatever became of the run.
    EXPECT_TRUE(window && installWithOneClick(window, [] {})) << calls();
    ASSERT_FALSE(planted.empty());
    for (const std::wstring& name : planted)
        EXPECT_FALSE(utility::ufile::fileExists(dir_.file(name + L".loaded"))) << utility::text::toUtf8(name);
}

TEST_F(InstallerGui, AFailedInstallStaysOnItsFailurePageAndCountsNoSuccess) {
    struct Case {
        const wchar_t* name;
        const wchar_t* served;   // stand-in installer variant; nullptr: an error page
        const wchar_t* heading;  // of the failure page the user must see
        const char* report;      // the event that says which failure
        const char* reason;
    };
    const Case cases[] = {
        {L"install-failed", L"failing", L"安装失败", "complete_install", "errExitCode_7"},
        {L"no-emulator", L"empty", L"安装失败", "complete_install", "errNoEmulator"},
        {L"download-refused", L"unsigned", L"下载失败", "download_failed", "errSignature"},
        {L"download-failed", nullptr, L"下载失败", "download_failed", "errDownload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(si::reset());
        proposeFolder(dir_.path() + L"\\" + c.name + L"\\");
        ASSERT_TRUE(serveInstaller(c.served));
        HWND window = start();
        ASSERT_NE(nullptr, window);
        ASSERT_TRUE(pressInstall(window));

        // The failure page stays, with its way out: a retry and help.
        ASSERT_TRUE(pumpUntil([&] { return shows(window, c.heading) || exitCode() != STILL_ACTIVE; }, 60000));
        ASSERT_EQ(STILL_ACTIVE, exitCode());
        pumpFor(300);
        const RECT retry = shownControl(window, L"重试");
        ASSERT_FALSE(::IsRectEmpty(&retry));
        EXPECT_TRUE(isGold(testing_support::screenPixel(POINT{retry.left + 8, (retry.top + retry.bottom) / 2})));
        EXPECT_TRUE(shows(window, L"联系客服") || shows(window, L"联系客服>>"));
        screenshot(window, c.name);

        // Leaving: the failure is the reason, and nothing counted as a success.
        testing_support::keyPress(VK_ESCAPE, window);
        ASSERT_TRUE(pumpUntil([&] { return exitCode() != STILL_ACTIVE; }, 30000));
        const std::string sent = reports();
        EXPECT_EQ(1u, count(sent, std::string("\"eventKey\": \"") + c.report + "\"")) << sent;
        EXPECT_EQ(1u, count(sent, std::string("\"failure_reason\": \"") + c.reason + "\"")) << sent;
        EXPECT_EQ(1u, count(sent, std::string("\"cancel_reason\": \"") + c.reason + "\"")) << sent;
        EXPECT_EQ(count(sent, "complete_install"), std::string(c.report) == "complete_install" ? 1u : 0u) << sent;
        for (const si::Request& r : si::requests(utility::text::toUtf8(outside::kOcpcPath)))
            EXPECT_EQ(std::string::npos, r.body.find("\"newType\":4")) << r.body;
        EXPECT_EQ(std::string::npos, calls().find("reduvora")) << calls();
    }
}

// The retry button starts over: after a failed download or a failed
// install the new download asks before a close, as the first one did, and
// goes on to install.
TEST_F(InstallerGui, ARetryAfterAFailureAsksBeforeClosingAndInstalls) {
    const struct {
        const wchar_t* name;
        const wchar_t* served;  // nullptr: an error page
    } failures[] = {{L"download-failed", nullptr}, {L"install-failed", L"failing"}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(utility::text::toUtf8(failure.name));
        ASSERT_TRUE(si::reset());
        proposeFolder(dir_.path() + L"\\retry-" + failure.name + L"\\");
        ASSERT_TRUE(serveInstaller(failure.served));
        HWND window = start();
        ASSERT_NE(nullptr, window);
        const DWORD pid = ::GetProcessId(process_.get());
        ASSERT_TRUE(pressInstall(window));
        ASSERT_TRUE(until([&] { return shows(window, L"重试"); }, 60000));

        // The service is back with a good installer; the failed one is gone
        // from the folder, so the retry downloads anew.
        ASSERT_TRUE(si::reset());
        ASSERT_TRUE(servePacedInstaller(65536));
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW((installPath_ + L"*.exe").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            utility::ScopeExit endSearch([search] { ::FindClose(search); });
            do {
                EXPECT_TRUE(::DeleteFileW((installPath_ + found.cFileName).c_str()));
            } while (::FindNextFileW(search, &found));
        }
        const RECT retry = shownControl(window, L"重试");
        testing_support::mouseClickAt(POINT{(retry.left + retry.right) / 2, (retry.top + retry.bottom) / 2}, nullptr);
        ASSERT_TRUE(until([&] { return barFill(window) > 0; }, 20000));

        // Leaving during the new download asks; declined, it goes on.
        testing_support::keyPress(VK_ESCAPE, window);
        HWND box = nullptr;
        ASSERT_TRUE(until([&] { return (box = mainWindowOf(pid, L"DownloaderBox")) != nullptr; }, 10000));
        pumpFor(300);
        testing_support::mouseClickAt(screenPoint(box, kExitNo), nullptr);
        ASSERT_TRUE(until([&] { return !::IsWindow(box); }, 5000));
        ASSERT_TRUE(until([&] { return calls().find("reduvora") != std::string::npos; }, 60000)) << calls();
        ASSERT_TRUE(pumpUntil([&] { return exitCode() != STILL_ACTIVE; }, 30000));
        EXPECT_EQ(0u, exitCode());
        const std::string path = utility::text::toUtf8(outside::kBuiltInInstallerPath);
        EXPECT_EQ(1u, si::requests(path).size());
    }
}

// Another program's close (taskkill without /f) during the download asks as
// the close button does: declined, the download goes on and nothing is
// reported; confirmed, the run ends with one "downloading" cancellation.
TEST_F(InstallerGui, TaskkillDuringTheDownloadAsksBeforeTheRunEnds) {
    ASSERT_TRUE(servePacedInstaller(16384));  // long enough to be asked twice
    HWND window = start();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(pressInstall(window));
    ASSERT_TRUE(until([&] { return barFill(window) > 0; }, 20000));
    const std::wstring pid = L"/pid " + std::to_wstring(::GetProcessId(process_.get()));

    ASSERT_TRUE(utility::process::execute(L"taskkill", pid, false, 20000));
    HWND box = nullptr;
    ASSERT_TRUE(until([&] { return (box = mainWindowOf(::GetProcessId(process_.get()), L"DownloaderBox")) != nullptr; },
                          10000));
    pumpFor(500);
    screenshot(box, L"exit-box");
    EXPECT_EQ(STILL_ACTIVE, exitCode());
    EXPECT_FALSE(::IsWindowEnabled(window));
    testing_support::mouseClickAt(screenPoint(box, kExitNo), nullptr);
    ASSERT_TRUE(until([&] { return !::IsWindow(box); }, 5000));
    EXPECT_TRUE(until([&] { return ::IsWindowEnabled(window) != FALSE; }, 5000));
    const int before = barFill(window);
    EXPECT_TRUE(until([&] { return barFill(window) > before; }, 20000)) << before;  // still downloading

    ASSERT_TRUE(utility::process::execute(L"taskkill", pid, false, 20000));
    ASSERT_TRUE(until([&] { return (box = mainWindowOf(::GetProcessId(process_.get()), L"DownloaderBox")) != nullptr; },
                          10000));
    pumpFor(300);
    testing_support::mouseClickAt(screenPoint(box, kExitYes), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return exitCode() != STILL_ACTIVE; }, 20000));
    EXPECT_EQ(0u, exitCode());
    EXPECT_EQ(std::vector<std::string>{"downloading"}, ui_test::cancelReasons());
}

TEST_F(InstallerGui, ADownloadThatDropsTwiceSaysItReconnectsAndInstalls) {
    // Dropped twice on the way; each continuation waits 3 s for its answer,
    // as over a line that has just come back.
    ASSERT_TRUE(serveInstaller(L"signed", R"(,"chunk":131072,"delay_ms":250,"drops":[700000,1500000],)"
                                          R"("range_delay_ms":3000)"));
    const std::size_t logStart = installerLog().size();
    HWND window = start();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(pressInstall(window));

    // The page says what happens, and what it showed never falls back.
    int shownMost = 0, fellBack = 0, reconnectingSeen = 0;
    bool wasReconnecting = false;
    const auto watch = [&] {
        const int fill = barFill(window);
        if (fill < shownMost - 1) ++fellBack;
        shownMost = std::max(shownMost, fill);
        const bool reconnecting = shows(window, L"连接中断，正在重新连接…");
        if (reconnecting && !wasReconnecting) {
            ++reconnectingSeen;
            if (reconnectingSeen == 1) screenshot(window, L"2-reconnecting");
        }
        wasReconnecting = reconnecting;
    };
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (::IsWindowVisible(window) && calls().find("installer") == std::string::npos) watch();
            return calls().find("reduvora") != std::string::npos || exitCode() != STILL_ACTIVE;
        },
        90000))
        << calls();
    EXPECT_EQ(reconnectingSeen, 2);
    EXPECT_EQ(fellBack, 0);
    EXPECT_GT(shownMost, 0);
    ASSERT_TRUE(pumpUntil([&] { return exitCode() != STILL_ACTIVE; }, 30000));
    EXPECT_EQ(0u, exitCode());
    EXPECT_NE(std::string::npos, calls().find("reduvora")) << calls();

    // Three requests: the whole file, then twice the rest of the same file.
    const auto asked = si::requests(utility::text::toUtf8(outside::kBuiltInInstallerPath));
    ASSERT_EQ(3u, asked.size());
    EXPECT_TRUE(asked[0].header("Range").empty());
    for (std::size_t i = 1; i < asked.size(); ++i) {
        ASSERT_EQ(1u, asked[i].header("Range").size()) << i;
        EXPECT_EQ(1u, asked[i].header("If-Range").size()) << i;
    }
    const std::string log = installerLog().substr(logStart);
    EXPECT_EQ(2u, count(log, "curl resumes at ")) << log;
    EXPECT_EQ(1u, count(log, "timeline signature checked")) << log;
}
