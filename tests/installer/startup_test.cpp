// Runs the real installer executable under a channel name and reads what it
// logged, as a user's machine would see it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/build_constants.h"
#include "app/launch_params.h"
#include "support/standin_client.h"
#include "support/test_support.h"
#include "tests/installer/channel_windows.h"
#include "utility/text.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"
#include "utility/usystem.h"
#include "utility/window_ipc.h"

using namespace testing_support;

namespace {

std::wstring logPath() { return utility::ufile::getAppDataDir() + L"\\downloader\\downloader.log"; }

std::uint64_t logSize() {
    std::uint64_t size = 0;
    utility::ufile::getFileSize(logPath(), size);
    return size;
}

// Copies the installer to `channelName` in `dir`, runs it, and returns its
// exit code; `log` receives the lines this run added. A copy that opens its
// main window is closed as another program closes a window and the user
// confirms, once `closeWhen` (if any) holds.
DWORD runChannel(const TempDir& dir, const std::wstring& channelName, std::string& log,
                 const std::function<void()>& whileRunning = {}, const std::function<bool()>& closeWhen = {},
                 DWORD* mainThread = nullptr) {
    std::wstring exe = dir.file(channelName);
    EXPECT_TRUE(CopyFileW(binPath(L"installer.exe").c_str(), exe.c_str(), FALSE));
    std::uint64_t before = logSize();
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::wstring line = L"\"" + exe + L"\"";
    EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               dir.path().c_str(), &si, &pi));
    utility::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    watchProcess(process.get());
    if (mainThread) *mainThread = pi.dwThreadId;
    HWND window = nullptr;
    pumpUntil([&] { return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0 ||
                           (window = installer_test::mainWindowOf(pi.dwProcessId)) != nullptr; }, 60000);
    if (window) {
        if (closeWhen) pumpUntil(closeWhen, 30000);
        EXPECT_TRUE(installer_test::closeAndConfirm(pi.dwProcessId, window));
    }
    // One left running would hold the single-instance lock for the tests after.
    if (!pumpUntil([&] { return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; }, 60000))
        TerminateProcess(process.get(), 12345);
    if (whileRunning) whileRunning();
    DWORD code = 12345;
    GetExitCodeProcess(process.get(), &code);
    log = readFile(logPath()).substr(before);
    return code;
}

bool has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

// Whether a line written by thread `thread` holds `text`. This test process
// logs into the same file, so lines any process could write need the writer.
bool hasFromThread(const std::string& log, DWORD thread, const std::string& text) {
    char id[16];
    snprintf(id, sizeof(id), "\t%04lu\t", static_cast<unsigned long>(thread));
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find(id) != std::string::npos && line.find(text) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

TEST(Startup, ChannelNameRunLogsTheModelAndExitsCleanly) {
    TempDir dir;
    std::string log;
    DWORD mainThread = 0;
    ASSERT_EQ(runChannel(dir, L"ZAVENOR5(64)_com.kvbr.tolmqb_9_x.exe", log, {}, {}, &mainThread), 0u);

    // The start-of-run marker spans three lines.
    EXPECT_TRUE(has(log, "\twWinMain\t(")) << log;
    EXPECT_TRUE(has(log, "):\r\n\r\n start run\r\n")) << log;
    EXPECT_TRUE(has(log, "):downloader start. version is : 3.0 " + std::string(55, '*') + "\r\n")) << log;
    EXPECT_TRUE(has(log, "\tQmDownloaderModel::init\t(")) << log;
    EXPECT_TRUE(has(log, "):QmDownloaderModel::exe filename= ZAVENOR5(64)_com.kvbr.tolmqb_9_x\r\n")) << log;
    EXPECT_TRUE(has(log, "):model. type: ZAVENOR5(64), package:com.kvbr.tolmqb, openID:9 baiduid \r\n")) << log;
    EXPECT_TRUE(has(log, "):openid is 9, package is com.kvbr.tolmqb\r\n")) << log;
    // Build type 5 chose its own sub-folder.
    EXPECT_TRUE(has(log, "moravel\\Zavenor64\\\r\n")) << log;
    EXPECT_TRUE(has(log, "):CCmdLine::popupExistPwnd not exist\r\n")) << log;
    // Shut-down always ends stray copies of the download tool.
    EXPECT_TRUE(hasFromThread(log, mainThread, "param = [/F /IM devida.exe /T]")) << log;
}

TEST(Startup, ChannelNameIsReadWholeUnderAPathLongerThanMaxPath) {
    // Wine's CreateProcessW looks the program up in a MAX_PATH buffer and
    // cannot start it from such a folder, so the real installer is loaded as
    // a module from there and its path read as start-up reads its own.
    TempDir dir;
    LongFolder folder(dir.path(), 600);
    ASSERT_TRUE(folder.made()) << GetLastError();
    const std::wstring exe = folder.path() + L"\\zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe";
    ASSERT_GT(exe.size(), 2u * MAX_PATH);
    ASSERT_TRUE(CopyFileW(binPath(L"installer.exe").c_str(), (L"\\\\?\\" + exe).c_str(), FALSE)) << GetLastError();
    HMODULE module = LoadLibraryExW((L"\\\\?\\" + exe).c_str(), nullptr, 0);
    ASSERT_NE(module, nullptr) << GetLastError();

    std::wstring path = utility::ufile::getModulePath(module);
    FreeLibrary(module);
    if (path.compare(0, 4, L"\\\\?\\") == 0) path.erase(0, 4);
    EXPECT_EQ(utility::text::toLower(path), utility::text::toLower(exe));
    app::ExeNameParams params = app::parseExeName(app::exeBaseName(path));
    EXPECT_TRUE(params.applies);
    EXPECT_EQ(params.openid, L"402511");
    EXPECT_EQ(params.packageName, L"com.kvbr.tolmqb");
    // This test's own short path reads as before.
    EXPECT_EQ(utility::text::toLower(utility::ufile::getExePath()), utility::text::toLower(binPath(L"installer_tests.exe")));
}

TEST(Startup, SecondCopyRaisesTheFirstAndQuits) {
    // This process plays the running first copy: it holds the mutex and
    // listens on the IPC window.
    utility::UniqueHandle mutex(utility::usystem::createMutex(config::kInstanceName, false, true));
    ASSERT_TRUE(mutex);
    struct Listener : utility::IWindowIPCHandle {
        std::vector<UINT> messages;
        LRESULT onHandleWindowIPC(UINT message, WPARAM, LPARAM) override {
            messages.push_back(message);
            return 0;
        }
    } listener;
    utility::WindowIPC ipc;
    ASSERT_TRUE(ipc.create(config::kInstanceName, &listener));

    TempDir dir;
    std::string log;
    ASSERT_EQ(runChannel(dir, L"zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe", log,
                         [&] { pumpUntil([&] { return !listener.messages.empty(); }, 5000); }),
              0u);
    EXPECT_TRUE(has(log, "):QmDownloaderModel::popupExistPwnd exist\r\n")) << log;
    EXPECT_TRUE(has(log, "\tQmDownloaderImpl::entrance\t(")) << log;
    EXPECT_TRUE(has(log, "):It's exist\r\n")) << log;
    EXPECT_FALSE(has(log, "player, create main window")) << log;
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0], config::WM_IPC_ACTIVATE);
    DestroyWindow(ipc.hwnd());
}

TEST(Startup, SecondCopyWithoutListenerQuietlyQuits) {
    // Mutex taken but the first copy has not created its IPC window yet.
    utility::UniqueHandle mutex(utility::usystem::createMutex(config::kInstanceName, false, true));
    ASSERT_TRUE(mutex);
    TempDir dir;
    std::string log;
    ASSERT_EQ(runChannel(dir, L"zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe", log), 0u);
    EXPECT_TRUE(has(log, "):It's exist\r\n")) << log;
}

TEST(Startup, AChannelBuildFetchesItsConfigurationAndBackground) {
    namespace si = testing_support::standin;
    ASSERT_TRUE(si::reset()) << "the stand-in is not running";
    ASSERT_TRUE(si::route(R"({"path":"/vuz/properties","body":)" +
                          si::quote(R"({"data":{"packageName":"com.ex.channel","installBg":")" + si::httpsBase() +
                                    R"(/pics/channel_bg.jpg"}})") +
                          "}"));
    ASSERT_TRUE(si::route(R"({"path":"/pics/channel_bg.jpg","size":8000,"content_type":"image/jpeg"})"));
    std::wstring folder = utility::ufile::getAppDataDir() + L"\\rarovadudodu";
    std::wstring picture = folder + L"\\402511_bg.jpg";
    DeleteFileW(picture.c_str());

    TempDir dir;
    std::string log;
    // The window stays until the picture has arrived.
    ASSERT_EQ(runChannel(dir, L"zavenor9_com.kvbr.tolmqb_402511_bd7f3_2.exe", log, {},
                         [&] { return readFile(picture).size() == 8000u; }),
              0u);
    auto seen = si::requests("/vuz/properties");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].query, "openid=402511&packageName=com.kvbr.tolmqb");
    EXPECT_TRUE(has(log, "):get config sucess {\"data\":{\"packageName\":\"com.ex.channel\"")) << log;
    EXPECT_TRUE(has(log, "):package is com.ex.channel\r\n")) << log;
    EXPECT_TRUE(has(log, "):start download bg " + si::httpsBase() + "/pics/channel_bg.jpg\r\n")) << log;
    EXPECT_EQ(readFile(picture).size(), 8000u);
    si::reset();
}
