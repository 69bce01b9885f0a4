// The real channel executable as a user meets it: started by name, its
// window found on the screen, the install button pressed with the mouse,
// the progress bar watched by its pixels, and the emulator stand-in
// started at the end. With ZV_SHOTS_DIR set, a screenshot of each stage
// goes there (scripts/run.sh uses this as its demonstration).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/outside_components.h"
#include "support/screen_input.h"
#include "tests/toolkit/accessible_test_util.h"
#include "support/standin_client.h"
#include "support/test_support.h"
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

HWND mainWindowOf(DWORD pid) {
    for (HWND w = ::FindWindowW(L"updateMainframe", nullptr); w;
         w = ::FindWindowExW(nullptr, w, L"updateMainframe", nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner == pid && ::IsWindowVisible(w)) return w;
    }
    return nullptr;
}

POINT screenPoint(HWND window, POINT client) {
    ::ClientToScreen(window, &client);
    return client;
}

DWORD clientPixel(HWND window, POINT client) { return testing_support::screenPixel(screenPoint(window, client)); }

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

class InstallerGui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(si::reset()) << "the stand-in is not running";
        installPath_ = dir_.path() + L"\\Game\\";
        // The folder an earlier installation left: the window proposes it.
        utility::UniqueHKey key;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyW(HKEY_CURRENT_USER, kEmulatorKey, key.put()));
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key.get(), outside::kInstallDirValue, 0, REG_SZ,
                                                  reinterpret_cast<const BYTE*>(installPath_.c_str()),
                                                  static_cast<DWORD>((installPath_.size() + 1) * sizeof(wchar_t))));
        // A fresh machine: no installer cached by an earlier run.
        ::DeleteFileW((utility::ufile::getAppDataDir() + L"\\rarovadudodu\\cachepath.data").c_str());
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
        return child.dwProcessId;
    }
    // Starts the channel build and waits for its window.
    HWND start() {
        const DWORD pid = launch(process_);
        if (!pid) return nullptr;
        HWND window = nullptr;
        pumpUntil([&] { return (window = mainWindowOf(pid)) != nullptr; }, 30000);
        if (window) {
            ::SetForegroundWindow(window);
            // Layered frames reach the screen on a timer.
            pumpUntil([&] { return isGold(clientPixel(window, POINT{kInstallButton.x - 60, kInstallButton.y})); },
                      5000);
        }
        return window;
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
    // A paced download (about 4 s), so the bar is seen to move.
    const std::wstring installer = testing_support::binPath(L"testca\\zvinst_signed.exe");
    ASSERT_TRUE(si::serveFile(utility::text::toUtf8(outside::kBuiltInInstallerPath), installer,
                              R"(,"chunk":131072,"delay_ms":250)"));
    HWND window = start();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(isGold(clientPixel(window, POINT{kInstallButton.x - 60, kInstallButton.y})));
    screenshot(window, L"1-install-page");

    testing_support::mouseClickAt(screenPoint(window, kInstallButton), nullptr);
    // The progress page: the bar starts at 3 % and grows with the download.
    ASSERT_TRUE(pumpUntil([&] { return barFill(window) > 0; }, 20000));
    int first = barFill(window);
    screenshot(window, L"2-downloading");
    ASSERT_TRUE(pumpUntil([&] { return barFill(window) > first + 20; }, 20000)) << first;
    EXPECT_LE(barFill(window), kBarWidth * 64 / 100 + 2);  // the download fills 63 % at most
    ASSERT_TRUE(pumpUntil([&] { return calls().find("installer") != std::string::npos || exitCode() != STILL_ACTIVE; },
                          30000));
    if (::IsWindowVisible(window)) screenshot(window, L"3-installing");

    // The channel names a package: the emulator starts on it at once and
    // the installer ends without a finished page.
    // The last look of the window before the emulator takes over.
    DWORD lastShot = 0;
    ASSERT_TRUE(pumpUntil(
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
}

TEST_F(InstallerGui, OlderSystemsGetTheIncompatibilityNoticeThatEndsTheRun) {
    // Wine reports Windows XP to this program name.
    const std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + kChannel;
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
    ASSERT_TRUE(pumpUntil(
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
    ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

// An edition built in another language (ZV_LANGUAGE=tr): its window speaks
// Turkish to a screen reader and it asks the international configuration
// service.
TEST_F(InstallerGui, ATurkishEditionShowsItsLanguageAndAsksTheInternationalService) {
    ASSERT_TRUE(::CopyFileW(testing_support::binPath(L"installer_tr.exe").c_str(), exe_.c_str(), FALSE));
    HWND window = start();
    ASSERT_NE(nullptr, window);
    screenshot(window, L"edition-tr");
    a11y_test::Com<IAccessible> client = a11y_test::clientOf(window);
    ASSERT_TRUE(client);
    EXPECT_TRUE(a11y_test::findObject(client.get(), L"Yükle", ROLE_SYSTEM_PUSHBUTTON));
    EXPECT_TRUE(a11y_test::findObject(client.get(), L"Okudum ve kabul ediyorum:", ROLE_SYSTEM_CHECKBUTTON));
    EXPECT_TRUE(pumpUntil([] { return !si::requests("/player_files/openidconfig/402511.data").empty(); }, 20000));
    EXPECT_TRUE(si::requests("/vuz/properties").empty());
    ::PostMessageW(window, WM_CLOSE, 1, 0);
    EXPECT_TRUE(pumpUntil([&] { return exitCode() != STILL_ACTIVE; }, 20000));
}

TEST_F(InstallerGui, ASecondCopyBringsTheFirstWindowBack) {
    HWND window = start();
    ASSERT_NE(nullptr, window);
    ::PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(pumpUntil([&] { return ::IsIconic(window) != FALSE; }, 5000));

    utility::UniqueHandle secondProcess;
    ASSERT_NE(0u, launch(secondProcess));
    ASSERT_TRUE(pumpUntil([&] { return ::WaitForSingleObject(secondProcess.get(), 0) == WAIT_OBJECT_0; }, 30000));
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(secondProcess.get(), &code);
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(pumpUntil([&] { return !::IsIconic(window) && ::IsWindowVisible(window); }, 5000));
    EXPECT_EQ(STILL_ACTIVE, exitCode());
    ::PostMessageW(window, WM_CLOSE, 1, 0);
    EXPECT_TRUE(pumpUntil([&] { return exitCode() != STILL_ACTIVE; }, 20000));
}
