// The installer's road from download to emulator start, driven without a
// window: the real model operations, the signed stand-in installer and the
// stand-in emulator, with the network replaced at its seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <tuple>

#include <objbase.h>
#include <shlobj.h>

#include "app/BuildVariant.h"
#include "app/clean_room.h"
#include "app/QmDownloaderModel.h"
#include "app/emulator_launch.h"
#include "app/installer_download.h"
#include "app/installer_run.h"
#include "clean_rooms.h"
#include "model_test_peer.h"
#include "net/stall_limit.h"
#include "report_capture.h"
#include "support/standin_client.h"
#include "support/test_support.h"
#include "utility/text.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"

using namespace testing_support;
namespace si = testing_support::standin;

namespace {

// The per-user Run key; setRunValue plants a RoZoze value there so tests can see whether writing
// the settings removes it.
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Maps a variant name to one of the installer builds under testca: signedInstaller(L"tampered")
// gives binPath of testca\zvinst_tampered.exe, and the default gives zvinst_signed.exe.
std::wstring signedInstaller(const wchar_t* variant = L"signed") {
    return binPath(std::wstring(L"testca\\zvinst_") + variant + L".exe");
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The value's size is the whole array, so the terminating null is stored too; UniqueHKey closes
// the key when the function returns.
void setRunValue() {
    utility::UniqueHKey key;
    RegCreateKeyW(HKEY_CURRENT_USER, kRunKey, key.put());
    const wchar_t value[] = L"C:\\news.exe";
    RegSetValueExW(key.get(), L"RoZoze", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value));
}

// Reports only whether the value exists: a key that cannot be opened counts as no value, and the
// query passes no buffers, so the data is never read.
bool runValueExists() {
    utility::UniqueHKey key;
    if (RegOpenKeyW(HKEY_CURRENT_USER, kRunKey, key.put()) != ERROR_SUCCESS) return false;
    return RegQueryValueExW(key.get(), L"RoZoze", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// If SHGetFolderPathW fails, desktop stays zero-filled and the returned path begins with a
// backslash.
std::wstring desktopLink(const std::wstring& name) {
    wchar_t desktop[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);
    return std::wstring(desktop) + L"\\" + name + L".lnk";
}

// Each test gets a temporary folder whose Game subfolder is the install path, and a model built by
// prepareModel; TearDown tears the model down again and removes the per-user tolmq key, the
// installer cache note and, when empty, the note's folder, so nothing carries into the next test.
class Pipeline : public ::testing::Test {
protected:
    void SetUp() override {
        // take() empties the event queue, so later take() calls in the test see only events raised
        // after this point.
        ReportCapture::instance().take();  // earlier tests' events
        installPath = dir.path() + L"\\Game\\";
        CreateDirectoryW(installPath.c_str(), nullptr);
        prepareModel();
    }
    // A fresh model aimed at the test folder (the install runs once per model).
    void prepareModel() {
        // The model is a singleton: teardown has to come before instance(), or the already used
        // model would come back. cachedInstallerPath lives on BuildVariant, which outlives the
        // model, so it is cleared by hand.
        QmDownloaderModel::teardown();
        BuildVariant::instance().cachedInstallerPath.clear();
        finished = installOk = false;
        model = &QmDownloaderModel::instance();
        model->installPath = installPath;
        model->openid = L"402511";
        model->versionLabel = L"1234567";
        model->packageName = L"com.kvbr.tolmqb";
        // The file name the tests expect for versionLabel 1234567; tests copy installer builds to
        // this path to put one on disk before an install.
        installer = installPath + L"zvinst_1234567.exe";
        // finished is what runInstall and most tests wait for; installOk carries the result. Tests
        // that assign their own slot replace this one.
        model->onInstallFinished = [this](bool ok) {
            finished = true;
            installOk = ok;
        };
    }
    void TearDown() override {
        QmDownloaderModel::teardown();
        BuildVariant::instance().cachedInstallerPath.clear();
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\tolmq\\tolmq");
        DeleteFileW(app::installerCacheNotePath().c_str());
        // RemoveDirectoryW removes only an empty folder, so a note folder that still holds other
        // files stays.
        RemoveDirectoryW(utility::ufile::getParentDir(app::installerCacheNotePath()).c_str());
    }

    // If no result arrives within 60 seconds the check fails and the function returns whatever
    // installOk holds, false when nothing arrived.
    bool runInstall() {
        model->startInstall();
        EXPECT_TRUE(pumpUntil([this] { return finished; }, 60000));
        installThreadEnded();  // the conversion report follows the result
        return installOk;
    }
    void installThreadEnded() {
        EXPECT_TRUE(pumpUntil([this] { return !model->installThread.isRunning(); }, 20000));
    }
    // The test installer and emulator append tab-separated records to fake_calls.log in the
    // install folder; tests search it for the installer and reduvora records.
    std::string calls() const { return readFile(installPath + L"fake_calls.log"); }
    // The program the installer's record names as itself (the first, quoted word).
    std::wstring startedProgram() const {
        std::string text = calls();
        std::size_t start = text.find("installer\t\"");
        if (start == std::string::npos) return L"";
        start += 11;
        return utility::text::fromUtf8(text.substr(start, text.find('"', start) - start));
    }
    // A copy of the installer in a clean room that is gone again.
    void expectRanFromAGoneCleanRoom() const {
        std::wstring program = startedProgram();
        std::wstring folder = utility::ufile::getParentDir(program);
        EXPECT_EQ(utility::ufile::getParentDir(folder), app::cleanRoomParent() + L"\\") << calls();
        EXPECT_EQ(utility::ufile::getFileName(program, true), utility::ufile::getFileName(installer, true));
        EXPECT_EQ(readFile(installPath + L"fake_installer_cwd.txt"),
                  utility::text::toUtf8(folder.substr(0, folder.size() - 1)));
        EXPECT_FALSE(utility::ufile::fileExists(folder));
    }
    void control(const std::string& text) { writeFile(installPath + L"fake_installer_control.txt", text); }

    // The installer's progress and outcome slots, recorded.
    void recordDownloadSlots() {
        model->onInstallStarted = [this] { ++installStarted; };
        model->onDownloadFailed = [this] { ++downloadFailed; };
    }
    // Download stand-ins: curl, then WinInet 1 and 2, each delivering the
    // given installer variant or failing (nullptr).
    void serveDownloads(const wchar_t* curl, const wchar_t* wininet1, const wchar_t* wininet2) {
        model->curlDownloadFile = [this, curl](const std::wstring& path, const std::string&,
                                               std::function<void(int, double, double)>, net::Resume&) {
            downloads.push_back(L"curl");
            return curl && CopyFileW(signedInstaller(curl).c_str(), path.c_str(), FALSE);
        };
        model->wininetDownloadFile = [this, wininet1, wininet2](int which, const std::wstring&, const std::wstring& path,
                                                                net::Resume&) {
            downloads.push_back(L"wininet" + std::to_wstring(which));
            const wchar_t* variant = which == 1 ? wininet1 : wininet2;
            return variant && CopyFileW(signedInstaller(variant).c_str(), path.c_str(), FALSE);
        };
    }

    TempDir dir;
    QmDownloaderModel* model = nullptr;
    int installStarted = 0;
    int downloadFailed = 0;
    // Downloader names in call order, compared whole with each case's expected sequence.
    std::vector<std::wstring> downloads;
    std::wstring installPath;
    std::wstring installer;
    bool finished = false;
    bool installOk = false;
};

}  // namespace

TEST(InstallerRun, ParametersQuoteTheFolderSoItReadsBackWhole) {
    EXPECT_EQ(app::installerParameters(L"401731", L"D:\\tolmq\\Game\\"),
              L"-silence -downloader -openid=401731 -path=\"D:\\tolmq\\Game\\\\\"");
    EXPECT_EQ(app::installerParameters(L"1", L"C:\\a b"), L"-silence -downloader -openid=1 -path=\"C:\\a b\"");
    const std::vector<std::wstring> argv = testing_support::commandLineArguments(
        L"x.exe " + app::installerParameters(L"401731", L"C:\\a b\\c\\"));
    EXPECT_EQ(argv, (std::vector<std::wstring>{L"x.exe", L"-silence", L"-downloader", L"-openid=401731",
                                               L"-path=C:\\a b\\c\\"}));
}

// Success needs WAIT_OBJECT_0, exit code 0 or 3010 and an emulator left behind. Any other code
// fails as errExitCode_ plus the code in unsigned decimal, 0xC0000005 giving 3221225477, and that
// reason wins even when no emulator is left; a good code without an emulator gives errNoEmulator.
// Timeout, failed and abandoned waits each carry their own reason, label and log line.
TEST(InstallerRun, OnlyACleanEndThatLeftTheEmulatorIsASuccess) {
    struct Case {
        DWORD wait;
        DWORD exitCode;
        bool emulator;
        bool ok;
        const wchar_t* reason;
        const wchar_t* label;
        const wchar_t* log;
    };
    // The exit codes an installer gives: 0 done; 1 and 2 failures of its own;
    // 3010 done, a restart completes it; 1602 cancelled; an access violation
    // (a crash), which also leaves no emulator.
    const Case cases[] = {
        {WAIT_OBJECT_0, 0, true, true, L"", L"", L"install player complete"},
        {WAIT_OBJECT_0, 1, true, false, L"errExitCode_1", L"errExitCode_1", L"install player exit code 1"},
        {WAIT_OBJECT_0, 2, true, false, L"errExitCode_2", L"errExitCode_2", L"install player exit code 2"},
        {WAIT_OBJECT_0, 7, true, false, L"errExitCode_7", L"errExitCode_7", L"install player exit code 7"},
        {WAIT_OBJECT_0, 3010, true, true, L"", L"", L"install player complete, restart needed"},
        {WAIT_OBJECT_0, 3010, false, false, L"errNoEmulator", L"errNoEmulator", L"install player left no emulator"},
        {WAIT_OBJECT_0, 1602, true, false, L"errExitCode_1602", L"errExitCode_1602", L"install player exit code 1602"},
        {WAIT_OBJECT_0, 0xC0000005, false, false, L"errExitCode_3221225477", L"errExitCode_3221225477",
         L"install player exit code 3221225477"},
        {WAIT_OBJECT_0, 0xC0000005, true, false, L"errExitCode_3221225477", L"errExitCode_3221225477",
         L"install player exit code 3221225477"},
        {WAIT_OBJECT_0, 0, false, false, L"errNoEmulator", L"errNoEmulator", L"install player left no emulator"},
        {WAIT_TIMEOUT, 0, true, false, L"timeout", L"errWaitTimeout", L"install player timeout"},
        {WAIT_FAILED, 0, true, false, L"failed", L"errWaitFailed", L"install player failed"},
        {WAIT_ABANDONED, 0, true, false, L"failed_unknow", L"errUnknown", L"install player unknow error"},
    };
    // Several cases share an exit code, so a failed ok check also prints the expected log line to
    // tell them apart.
    for (const Case& c : cases) {
        app::InstallOutcome o = app::installOutcome(c.wait, c.exitCode, c.emulator);
        SCOPED_TRACE(c.exitCode);
        EXPECT_EQ(o.ok, c.ok) << c.log;
        EXPECT_EQ(o.failureReason, c.reason);
        EXPECT_EQ(o.labelSuffix, c.label);
        EXPECT_EQ(o.logLine, c.log);
    }
}

// With the total unknown, 300000000 bytes are assumed until more arrive, and then received plus
// 1024 is shown: 350000000 gives 350001024; a known total is used as given. Elapsed time is whole
// seconds rounded up to a multiple of 30: 1000 ms is 1 s, shown as 30; 30999 ms is 30 s, still 30;
// 31000 ms is 31 s, shown as 60.
TEST(InstallerDownload, ProgressTotalsAndElapsedTime) {
    const std::uint64_t unknown = static_cast<std::uint64_t>(-1);
    EXPECT_EQ(app::progressTotal(1000, unknown), 300000000u);
    EXPECT_EQ(app::progressTotal(299999999, unknown), 300000000u);
    EXPECT_EQ(app::progressTotal(350000000, unknown), 350001024u);
    EXPECT_EQ(app::progressTotal(10, 500), 500u);
    EXPECT_EQ(app::roundedElapsedSeconds(1000, 1000), 0u);
    EXPECT_EQ(app::roundedElapsedSeconds(1000, 2000), 30u);
    EXPECT_EQ(app::roundedElapsedSeconds(0, 30999), 30u);
    EXPECT_EQ(app::roundedElapsedSeconds(0, 31000), 60u);
    // The tick difference is unsigned 32-bit: from 0xFFFFF000 to 0xBB8 is 4096 + 3000 = 7096 ms, 7
    // s, shown as 30.
    EXPECT_EQ(app::roundedElapsedSeconds(0xFFFFF000u, 0x00000BB8u), 30u);  // tick count wrapped
}

// The note's path is returned only when its file name equals the wanted one exactly, case
// included, while the folder may differ; a different name, a different case or an empty note all
// give an empty string.
TEST(InstallerDownload, CacheNoteNamesTheInstallerOnlyWithTheSameFileName) {
    EXPECT_EQ(app::cachedInstallerFor(L"D:\\a\\zvinst_1.exe", L"E:\\old\\zvinst_1.exe"), L"E:\\old\\zvinst_1.exe");
    EXPECT_EQ(app::cachedInstallerFor(L"D:\\a\\zvinst_1.exe", L"E:\\old\\zvinst_2.exe"), L"");
    EXPECT_EQ(app::cachedInstallerFor(L"D:\\a\\zvinst_1.exe", L"E:\\old\\ZVINST_1.exe"), L"");
    EXPECT_EQ(app::cachedInstallerFor(L"D:\\a\\zvinst_1.exe", L""), L"");
}

// The program is quoted and, with arguments, followed by a space and the arguments. The line may
// be at most 1022 characters: the 15-character program quoted is 17, with the space 18, so 1004
// argument characters give exactly 1022, and 1005 give an empty string.
TEST(EmulatorLaunch, TokenCommandLine) {
    EXPECT_EQ(app::tokenCommandLine(L"C:\\e f\\\\reduvora.exe", L""), L"\"C:\\e f\\\\reduvora.exe\"");
    EXPECT_EQ(app::tokenCommandLine(L"C:\\e f\\reduvora.exe", L"package=x"), L"\"C:\\e f\\reduvora.exe\" package=x");
    std::wstring program = L"C:\\reduvora.exe";  // 15 characters, quoted 17, then a space
    EXPECT_EQ(app::tokenCommandLine(program, std::wstring(1022 - 18, L'p')).size(), 1022u);
    EXPECT_EQ(app::tokenCommandLine(program, std::wstring(1022 - 17, L'p')), L"");
}

// The shell token is used from version 6.2 on and not for 5.1, 6.0 or 6.1.
TEST(EmulatorLaunch, WindowsEightAndLaterUseTheShellToken) {
    // Windows 10 and 11 report 10.0 now that the manifest names them.
    const std::tuple<DWORD, DWORD, bool> cases[] = {{5, 1, false}, {6, 0, false}, {6, 1, false},
                                                    {6, 2, true},  {6, 3, true},  {10, 0, true}};
    for (const auto& [major, minor, token] : cases)
        EXPECT_EQ(app::launchesWithShellToken(major, minor), token) << major << "." << minor;
}

// Network and report posting are replaced: curl delivers the signed build, and the started signal
// chains into startInstall. The test then checks the installer run, the emulator folder, the cache
// note, the settings file, pictures and icon, the desktop shortcut, the emulator start and the
// reports in order.
TEST_F(Pipeline, WholeRoadFromDownloadToEmulatorStart) {
    model->baiduid = L"bd7f3";
    std::vector<std::string> conversions;
    // Captures each conversion body; returning true treats the post as sent.
    model->postRequest = [&](const std::string& body, std::string&, const std::string&,
                             const std::vector<std::string>&) {
        conversions.push_back(body);
        return true;
    };
    // As checked below, the curl request still goes to outside::kPublisherBase plus
    // kBuiltInInstallerPath, not to this configured address.
    model->installerUrl = L"https://config.example/zvinst.exe";
    GameSettings& game = model->gameSettings;
    game.title = L"托尔玛拉";
    game.runapp = L"com.kvbr.tolmqb";
    game.shortcutName = L"Tolmara";
    game.shortcutIconUrl = L"https://cdn.example/icon.ico";
    game.launchPictureH = L"https://cdn.example/h.jpg";
    game.heapsize = L"2048";
    model->adShow = false;
    model->useRoot = 0;
    std::vector<std::wstring> pictures;
    // Each picture file holds its own URL as content, so a file on disk shows which address it
    // came from.
    model->downloadPicture = [&](const std::wstring& url, const std::wstring& path) {
        pictures.push_back(url);
        return writeFile(path, utility::text::toUtf8(url));
    };
    std::string curlUrl;
    model->curlDownloadFile = [&](const std::wstring& path, const std::string& url,
                                  std::function<void(int, double, double)> progress, net::Resume&) {
        curlUrl = url;
        // One progress call at 50 of 100, which must reach onDownloadProgress as 50 percent.
        progress(50, 50, 100);
        return CopyFileW(signedInstaller().c_str(), path.c_str(), FALSE) != FALSE;
    };
    int progress = -1;
    model->onDownloadProgress = [&](int p, std::uint64_t, std::uint64_t) { progress = p; };
    // Chains the download into the install, so the single startDownloadPlayerEx call below runs
    // both.
    model->onInstallStarted = [&] { model->startInstall(); };
    setRunValue();
    // The note's folder is created so the model can write the installer cache note into it.
    std::wstring noteFolder = utility::ufile::getParentDir(app::installerCacheNotePath());
    CreateDirectoryW(noteFolder.c_str(), nullptr);

    model->startDownloadPlayerEx(nullptr, true);
    ASSERT_TRUE(pumpUntil([this] { return finished; }, 60000));
    installThreadEnded();
    EXPECT_TRUE(installOk);
    EXPECT_EQ(model->installState, InstallState::Finished);
    EXPECT_EQ(progress, 50);
    EXPECT_EQ(curlUrl, utility::text::toAnsi(std::wstring(outside::kPublisherBase) + outside::kBuiltInInstallerPath));

    // The installer ran with the exact parameters and installed the emulator;
    // the folder's last backslash is doubled so it does not escape the quote.
    expectRanFromAGoneCleanRoom();
    // The exact installer record: the quoted program, then the parameters with openid 402511 and
    // the install folder ending in a doubled backslash before the closing quote.
    EXPECT_TRUE(contains(calls(), "installer\t\"" + utility::text::toUtf8(startedProgram()) +
                                      "\" -silence -downloader -openid=402511 -path=\"" +
                                      utility::text::toUtf8(installPath) + "\\\"\n"))
        << calls();
    EXPECT_TRUE(utility::ufile::fileExists(installPath + L"vms"));
    // The note now names the installer in the install folder, in ANSI encoding.
    EXPECT_EQ(readFile(app::installerCacheNotePath()), utility::text::toAnsi(installer));

    // Settings: exactly the keys their conditions call for.
    std::string ini = readFile(installPath + L"data\\data.ini");
    // Each value ends in CRLF; adshow=0 and useroot=0 follow adShow false and useRoot 0 set above.
    EXPECT_TRUE(contains(ini, "adshow=0\r\n")) << ini;
    EXPECT_TRUE(contains(ini, "useroot=0\r\n")) << ini;
    // The title is stored as UTF-8: these bytes are the UTF-8 form of the title set above.
    EXPECT_TRUE(contains(ini, "title=\xE6\x89\x98\xE5\xB0\x94\xE7\x8E\x9B\xE6\x8B\x89\r\n")) << ini;
    EXPECT_TRUE(contains(ini, "heapsize=2048\r\n")) << ini;
    EXPECT_TRUE(contains(ini, "runapp=com.kvbr.tolmqb\r\n")) << ini;
    EXPECT_TRUE(contains(ini, "shortcut=Tolmara\r\n")) << ini;
    // The keys for cleanModel, the app store and qqlink, whose conditions this model does not
    // meet, must not appear.
    for (const char* absent : {"cleanmodel", "runappstore", "qqlink"}) EXPECT_FALSE(contains(ini, absent)) << absent;
    // The RoZoze value planted by setRunValue is gone after this install.
    EXPECT_FALSE(runValueExists());
    // launchPictureH is saved as launch_1920.jpg with its URL as content, while no launch_1080.jpg
    // is made.
    EXPECT_EQ(readFile(installPath + L"data\\launch_1920.jpg"), "https://cdn.example/h.jpg");
    EXPECT_FALSE(utility::ufile::fileExists(installPath + L"data\\launch_1080.jpg"));
    // The shortcut icon is stored under the shortcut name in the data folder.
    EXPECT_TRUE(utility::ufile::fileExists(installPath + L"data\\Tolmara.ico"));

    // The shortcut starts the emulator on the game.
    std::wstring link = desktopLink(L"Tolmara");
    ASSERT_TRUE(utility::ufile::fileExists(link));
    {
        // Loads the shortcut through IShellLinkW and IPersistFile to read its arguments, which
        // must name the game's package.
        IShellLinkW* shellLink = nullptr;
        ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                                  reinterpret_cast<void**>(&shellLink)));
        IPersistFile* file = nullptr;
        shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        ASSERT_HRESULT_SUCCEEDED(file->Load(link.c_str(), STGM_READ));
        wchar_t args[MAX_PATH] = {};
        shellLink->GetArguments(args, MAX_PATH);
        EXPECT_STREQ(args, L"package=com.kvbr.tolmqb");
        file->Release();
        shellLink->Release();
    }
    // Deleted so the desktop keeps nothing from the test.
    DeleteFileW(link.c_str());

    // The emulator starts on the game's package.
    model->runPlayerWithPackage();
    // Polls the calls log for up to 20 seconds until the test emulator writes its reduvora record.
    EXPECT_TRUE(pumpUntil([&] { return contains(calls(), "reduvora\t"); }, 20000));

    // The emulator received the package twice, as downloadpackage and as package, joined by a bar.
    EXPECT_TRUE(contains(calls(), "downloadpackage=com.kvbr.tolmqb|package=com.kvbr.tolmqb")) << calls();

    // Events in order from download start to the emulator call, and two conversion posts: newType
    // 5 first, then newType 4.
    EXPECT_EQ(ReportCapture::keys(ReportCapture::instance().take()),
              (std::vector<std::string>{"start_download", "start_install", "complete_install", "call_vuz"}));
    ASSERT_EQ(conversions.size(), 2u);
    EXPECT_TRUE(contains(conversions[0], "\"newType\":5")) << conversions[0];
    EXPECT_TRUE(contains(conversions[1], "\"newType\":4")) << conversions[1];
}

// Only explorer.exe directly in the given Windows folder, or the bare file name, counts; the
// system32 copy, another drive and a differently cased name do not.
TEST(EmulatorLaunch, DesktopShellIsTheExplorerOfTheWindowsFolder) {
    const wchar_t* windows = L"C:\\Windows";
    EXPECT_TRUE(app::isDesktopShellImage(L"C:\\Windows\\explorer.exe", windows));
    EXPECT_TRUE(app::isDesktopShellImage(L"explorer.exe", windows));
    EXPECT_FALSE(app::isDesktopShellImage(L"C:\\Windows\\system32\\explorer.exe", windows));
    EXPECT_FALSE(app::isDesktopShellImage(L"C:\\Windows\\Explorer.EXE", windows));  // exact comparison
    EXPECT_FALSE(app::isDesktopShellImage(L"D:\\explorer.exe", windows));
}

// findShellToken gives nullptr here, so createProcessWithShellToken returns -1 without starting
// anything: after a 300 ms pump the program's calls log is still empty.
TEST(EmulatorLaunch, WithoutADesktopShellTheTokenStartFails) {
    // Wine keeps its explorer.exe in system32, so no process is the desktop
    // shell and the emulator is started through the shell instead.
    TempDir dir;
    std::wstring program = dir.file(L"reduvora.exe");
    ASSERT_TRUE(CopyFileW(binPath(L"fake_reduvora.exe").c_str(), program.c_str(), FALSE));
    EXPECT_EQ(app::findShellToken(), nullptr);
    EXPECT_EQ(app::createProcessWithShellToken(program, L"package=x"), -1);
    pumpFor(300);
    EXPECT_EQ(readFile(dir.file(L"fake_calls.log")), "");
}

// Each case places one installer build, or none, at the installer path and runs the install; a
// non-zero decidedWait replaces the wait for the installer. Settings, the one conversion post and
// empty complete_install properties come only with success; builds that fail the signature check
// never run, and a missing file fails as errCreateProcess_2 without a run.
TEST_F(Pipeline, InstallOutcomes) {
    struct Case {
        const wchar_t* variant;  // nullptr: no installer file
        DWORD decidedWait;       // what the wait gives without waiting; 0: the real wait
        bool ok;
        const char* reason;
        bool ran;
    };
    const Case cases[] = {
        {L"signed", 0, true, "", true},
        {L"failing", 0, false, "errExitCode_7", true},
        {L"empty", 0, false, "errNoEmulator", true},
        // Still running at its limit: it is ended, not left behind.
        {L"stalling", WAIT_TIMEOUT, false, "timeout", true},
        {L"signed", WAIT_FAILED, false, "failed", true},
        {nullptr, 0, false, "errCreateProcess_2", false},
        {L"unsigned", 0, false, "errSignature", false},
        {L"tampered", 0, false, "errSignature", false},
        {L"untrusted", 0, false, "errSignature", false},
        {L"serverauth", 0, false, "errSignature", false},
        {L"email", 0, false, "errSignature", false},
        {L"otherpublisher", 0, false, "errSignature", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant ? c.variant : L"missing");
        prepareModel();
        model->adShow = false;
        model->baiduid = L"bd7f3";
        int conversions = 0;
        model->postRequest = [&](const std::string&, std::string&, const std::string&, const std::vector<std::string>&) {
            ++conversions;
            return true;
        };
        utility::UniqueHandle installerProcess;
        if (c.decidedWait) {
            // Waits up to 30 seconds (600 times 50 ms) for the installer's record, keeps a
            // SYNCHRONIZE duplicate of its process handle and returns the decided result at once;
            // the duplicate lets the timeout case wait below for the process to end.
            model->waitForInstaller = [&](HANDLE process, DWORD) {
                // Once the installer is under way, whatever the machine's load.
                for (int i = 0; i < 600 && !contains(calls(), "installer\t"); ++i) Sleep(50);
                HANDLE copy = nullptr;
                DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0);
                installerProcess.reset(copy);
                return c.decidedWait;
            };
        }
        // The previous case's calls log, settings and emulator program are removed so each case's
        // checks see only its own run; errNoEmulator depends on the emulator program being absent.
        DeleteFileW((installPath + L"fake_calls.log").c_str());
        DeleteFileW((installPath + L"data\\data.ini").c_str());
        DeleteFileW(app::emulatorProgram(installPath).c_str());
        // An already missing installer is accepted; any other delete failure stops the test.
        ASSERT_TRUE(DeleteFileW(installer.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
        if (c.variant) {
            ASSERT_TRUE(CopyFileW(signedInstaller(c.variant).c_str(), installer.c_str(), FALSE));
        }

        EXPECT_EQ(runInstall(), c.ok);
        EXPECT_EQ(model->installFailure, utility::text::fromUtf8(c.reason));
        // Settings and the conversion belong to an installed emulator only.
        EXPECT_EQ(contains(readFile(installPath + L"data\\data.ini"), "adshow=0"), c.ok);
        EXPECT_EQ(conversions, c.ok ? 1 : 0);
        std::vector<SentEvent> events = ReportCapture::instance().take();
        // Success or failure, each case raises exactly these two events, and the second carries
        // the failure reason.
        ASSERT_EQ(ReportCapture::keys(events), (std::vector<std::string>{"start_install", "complete_install"}));
        EXPECT_EQ(events[1].failureReason, c.reason);
        EXPECT_EQ(events[1].emptyProperties, c.ok);
        EXPECT_EQ(contains(calls(), "installer\t"), c.ran) << calls();
        if (c.decidedWait == WAIT_TIMEOUT) {
            ASSERT_TRUE(installerProcess);
            // The timed-out installer must be ended by the model: its process has to exit within
            // 10 seconds.
            EXPECT_EQ(WaitForSingleObject(installerProcess.get(), 10000), WAIT_OBJECT_0);
        }
    }
}

// Just before the start, the hook receives the copy that will run and tries to overwrite it,
// replace it, move it, delete it, rename its folder and open it for writing; every attempt must
// fail. Meanwhile the original is overwritten with another program, yet the install succeeds from
// the copy, which is a different path, and that other program never runs.
TEST_F(Pipeline, TheInstallerRunsFromAHeldCopyWhateverHappensToTheOriginal) {
    ASSERT_TRUE(CopyFileW(signedInstaller().c_str(), installer.c_str(), FALSE));
    // Another program that leaves its own mark in the calls log, had it run.
    TempDir elsewhere;
    const std::wstring swap = elsewhere.file(L"swap.exe");
    ASSERT_TRUE(CopyFileW(binPath(L"fake_verevadud.exe").c_str(), swap.c_str(), FALSE));
    std::vector<std::string> swapped;
    std::wstring copy;
    model->beforeInstallerStart = [&](const std::wstring& path) {
        copy = path;
        // The copy and its folder: held, nothing replaces them.
        if (CopyFileW(swap.c_str(), path.c_str(), FALSE)) swapped.push_back("copy over");
        if (MoveFileExW(swap.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
            swapped.push_back("move over");
        if (MoveFileExW(path.c_str(), elsewhere.file(L"aside.exe").c_str(), MOVEFILE_COPY_ALLOWED))
            swapped.push_back("move aside");
        if (DeleteFileW(path.c_str())) swapped.push_back("delete");
        const std::wstring folder = utility::ufile::getParentDir(path);
        // MoveFileExW gets the folder without its trailing backslash, hence the last character is
        // cut.
        if (MoveFileExW(folder.substr(0, folder.size() - 1).c_str(), elsewhere.file(L"room").c_str(), 0))
            swapped.push_back("folder renamed");
        utility::UniqueFileHandle write(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    nullptr, OPEN_EXISTING, 0, nullptr));
        if (write) swapped.push_back("open for writing");
        // The original is free again and may be anything now.
        EXPECT_TRUE(CopyFileW(swap.c_str(), installer.c_str(), FALSE));
    };
    EXPECT_TRUE(runInstall());
    EXPECT_EQ(swapped, std::vector<std::string>{});
    EXPECT_NE(copy, installer);
    EXPECT_EQ(startedProgram(), copy);
    expectRanFromAGoneCleanRoom();
    EXPECT_FALSE(contains(calls(), "verevadud")) << calls();
}

// With no installer file, first in an existing folder and then in one that does not exist, the
// install fails as errCreateProcess_2 or errCreateProcess_3, matching the Win32 codes for file not
// found and path not found. The pre-start hook is not called and no process creation is logged for
// that path.
TEST_F(Pipeline, AMissingInstallerIsNeverStartedEvenIfOneAppearsLater) {
    struct Case {
        const char* name;
        bool folder;  // the install folder exists
        const char* reason;
    };
    const Case cases[] = {
        {"no file", true, "errCreateProcess_2"},
        {"no folder", false, "errCreateProcess_3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareModel();
        if (!c.folder) {
            // Both the install folder and the installer point into a folder that was never made.
            installer = dir.path() + L"\\gone\\zvinst_1234567.exe";
            model->installPath = dir.path() + L"\\gone\\";
        }
        ASSERT_FALSE(utility::ufile::fileExists(installer));
        bool hookCalled = false;
        model->beforeInstallerStart = [&](const std::wstring&) { hookCalled = true; };
        LogCapture log;
        EXPECT_FALSE(runInstall());
        std::vector<SentEvent> events = ReportCapture::instance().take();
        ASSERT_EQ(ReportCapture::keys(events), (std::vector<std::string>{"start_install", "complete_install"}));
        EXPECT_EQ(events[1].failureReason, c.reason);
        EXPECT_FALSE(hookCalled);
        // No process was created on that path: whatever lands there later is never run unchecked.
        EXPECT_FALSE(log.contains(L"createProcess filename = [" + installer));
        EXPECT_TRUE(log.contains(L"install player error : " + utility::text::fromUtf8(c.reason)));
    }
}

// The second startInstall on the same model raises no result within 500 ms, and the calls log
// holds one installer record: its first and last positions coincide.
TEST_F(Pipeline, SecondStartInstallDoesNothing) {
    CopyFileW(signedInstaller().c_str(), installer.c_str(), FALSE);
    EXPECT_TRUE(runInstall());
    finished = false;
    model->startInstall();
    pumpFor(500);
    EXPECT_FALSE(finished);
    std::string log = calls();
    EXPECT_EQ(log.find("installer\t"), log.rfind("installer\t"));
}

// The emulator starts on the result; the conversion report goes after it,
// and a model torn down meanwhile lets the report end rather than cut it.
TEST_F(Pipeline, TheConversionReportFollowsTheResultAndTeardownLetsItEnd) {
    ASSERT_TRUE(CopyFileW(signedInstaller().c_str(), installer.c_str(), FALSE));
    model->baiduid = L"bd7f3";
    std::atomic<bool> resultShown{false}, reportEnded{false};
    std::vector<std::string> bodies;
    bool resultBeforeReport = false;
    // Waits up to 2 seconds (100 times 20 ms) for the result, records whether it came first, then
    // sleeps 1.5 seconds so teardown arrives while the post is under way.
    model->postRequest = [&](const std::string& body, std::string&, const std::string&,
                             const std::vector<std::string>&) {
        for (int i = 0; i < 100 && !resultShown; ++i) Sleep(20);
        resultBeforeReport = resultShown;
        bodies.push_back(body);
        Sleep(1500);  // longer than teardown gives a thread that is not reporting
        reportEnded = true;
        return true;
    };
    // Replaces the fixture's slot, so finished stays false and the test waits on resultShown; the
    // atomics are shared with the posting thread.
    model->onInstallFinished = [&](bool ok) {
        installOk = ok;
        resultShown = true;
    };
    model->startInstall();
    ASSERT_TRUE(pumpUntil([&] { return resultShown.load(); }, 60000));
    EXPECT_TRUE(installOk);
    // Teardown runs while the post sleeps; reportEnded being true right after it returns shows
    // teardown waited for the report.
    QmDownloaderModel::teardown();
    EXPECT_TRUE(reportEnded);
    EXPECT_TRUE(resultBeforeReport);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(contains(bodies[0], "\"newType\":4")) << bodies[0];
}

// Every CR and LF is dropped from values: the title T, CRLF, [other], CRLF, adshow=1 becomes
// T[other]adshow=1 on one line, so no new section or key appears. adShow true and useRoot -1 add
// no adshow or useroot keys, and runAppStore false puts runappstore=0 first.
TEST_F(Pipeline, LineBreaksNeverLeaveASettingsValue) {
    model->adShow = true;
    model->useRoot = -1;
    GameSettings& game = model->gameSettings;
    game.title = L"T\r\n[other]\r\nadshow=1";
    game.heapsize = L"2048\nuseroot=1";
    game.qqlink = L"\rq\r\n";
    game.runapp = L"com.kvbr.tolmqb\r\nrunappstore=1";
    model->runAppStore = false;
    // afterInstall is called directly, without an install, so only the settings step runs.
    ModelTestPeer::afterInstall(*model);
    EXPECT_EQ(readFile(installPath + L"data\\data.ini"),
              "[setting]\r\nrunappstore=0\r\ntitle=T[other]adshow=1\r\nheapsize=2048useroot=1\r\nqqlink=q\r\n"
              "runapp=com.kvbr.tolmqbrunappstore=1\r\n");
}

// Each case sets the model's conditions, plants the Run value and writes the settings directly,
// then compares the whole data.ini, the Run value and the shortcut with its icon. In this table
// only the cleanModel case removes the Run value, and adShow is true throughout, so no adshow key
// is written.
TEST_F(Pipeline, SettingsFollowTheirConditions) {
    struct Case {
        bool adShow;
        bool cleanModel;
        bool iconDownloads;
        const wchar_t* shortcutName;
        bool runAppStore;
        const wchar_t* qqlink;
        std::string ini;  // the whole file; empty when none is written
        bool runValueStays;
        const wchar_t* link;  // expected shortcut on the desktop
    };
    const Case cases[] = {
        // No remote configuration: nothing written, the autostart stays.
        {true, false, true, L"", true, L"", "", true, nullptr},
        {true, true, true, L"", true, L"", "[setting]\r\ncleanmodel=1\r\n", false, nullptr},
        // The icon never arrives: no shortcut and no key.
        {true, false, false, L"Tolmara", true, L"", "", true, nullptr},
        // A name that tries to leave the folder stays in it.
        {true, false, true, L"..\\..\\evil", true, L"", "[setting]\r\nshortcut=_.._evil\r\n", true, L"_.._evil"},
        // The store switched off and a group link without a game: each under its own key, no empty runapp.
        {true, false, true, L"", false, L"https://qm.qq.com/q/Tolmara",
         "[setting]\r\nrunappstore=0\r\nqqlink=https://qm.qq.com/q/Tolmara\r\n", true, nullptr},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        prepareModel();
        DeleteFileW((installPath + L"data\\data.ini").c_str());
        setRunValue();
        model->adShow = c.adShow;
        model->cleanModel = c.cleanModel;
        model->runAppStore = c.runAppStore;
        model->gameSettings.qqlink = c.qqlink;
        model->gameSettings.shortcutName = c.shortcutName;
        model->gameSettings.shortcutIconUrl = L"https://cdn.example/icon.ico";
        // Counts icon downloads; with the download failing and a shortcut name set, 3 attempts are
        // expected.
        int attempts = 0;
        model->downloadPicture = [&](const std::wstring&, const std::wstring& path) {
            ++attempts;
            return c.iconDownloads && writeFile(path, "icon");
        };
        ModelTestPeer::afterInstall(*model);
        EXPECT_EQ(readFile(installPath + L"data\\data.ini"), c.ini);
        EXPECT_EQ(runValueExists(), c.runValueStays);
        if (!c.iconDownloads && *c.shortcutName) {
            EXPECT_EQ(attempts, 3);
        }
        if (c.link) {
            EXPECT_TRUE(utility::ufile::fileExists(installPath + L"data\\" + c.link + L".ico"));
            EXPECT_TRUE(utility::ufile::fileExists(desktopLink(c.link)));
            DeleteFileW(desktopLink(c.link).c_str());
        }
    }
    // The sanitized name kept the icon inside the install folder: no evil.ico lands two levels
    // above the data folder.
    EXPECT_FALSE(utility::ufile::fileExists(dir.path() + L"\\evil.ico"));
}

// A file named data where the settings folder belongs, or a nearly full drive T:, keeps the
// settings from being written; each gives its own log line and a save_config event with
// errSaveConfig. Without the tiny drive GTEST_SKIP ends the whole test at that point.
TEST_F(Pipeline, SettingsThatCannotBeWrittenAreLoggedAndReported) {
    struct Case {
        const wchar_t* name;
        bool fullDrive;  // else a file stands where the settings folder goes
        const wchar_t* logLine;
    };
    const Case cases[] = {
        {L"a file named data", false, L"settings folder not made: "},
        {L"a full disk", true, L"settings not written: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FullDrive> full;
        if (c.fullDrive) {
            full = std::make_unique<FullDrive>();
            if (!full->usable()) GTEST_SKIP() << "no tiny drive T:";
            // Moves the install folder to the tiny drive before prepareModel reads installPath.
            installPath = std::wstring(FullDrive::kRoot) + L"Game\\";
            CreateDirectoryW(installPath.c_str(), nullptr);
        } else {
            ASSERT_TRUE(writeFile(installPath + L"data", "not a folder"));
        }
        prepareModel();
        model->adShow = false;
        model->gameSettings.title = L"Tolmara";
        LogCapture log;
        ModelTestPeer::afterInstall(*model);
        EXPECT_TRUE(log.contains(c.logLine));
        std::vector<SentEvent> events = ReportCapture::instance().take();
        std::vector<std::string> keys = ReportCapture::keys(events);
        auto saved = std::find(keys.begin(), keys.end(), "save_config");
        ASSERT_NE(saved, keys.end());
        EXPECT_EQ(events[saved - keys.begin()].failureReason, "errSaveConfig");
    }
}

// On a 64 KiB drive filled to the last byte, a 3000-character title cannot be saved: an earlier
// data.ini stays as it was, none appears where there was none, and no .tmp draft is left in the
// data folder.
TEST_F(Pipeline, AFullDiskLeavesTheOldSettingsOrNoneButNeverAnEmptyFile) {
    struct Case {
        const char* name;
        std::string old;  // data.ini before; empty: none
    };
    const Case cases[] = {
        {"no settings yet", ""},
        {"settings of an earlier install", "[setting]\r\nadshow=1\r\ntitle=Earlier\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullDrive full(64 << 10);
        if (!full.usable()) GTEST_SKIP() << "no tiny drive T:";
        installPath = std::wstring(FullDrive::kRoot) + L"Game\\";
        const std::wstring ini = installPath + L"data\\data.ini";
        ASSERT_TRUE(utility::ufile::makeDir(installPath + L"data"));
        if (!c.old.empty()) {
            ASSERT_TRUE(writeFile(ini, c.old));
        }
        // The last free bytes go too.
        utility::UniqueFileHandle rest(CreateFileW((std::wstring(FullDrive::kRoot) + L"rest.bin").c_str(),
                                                   GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        const std::string block(4096, 'r');
        // written starts at 1 only to enter the loop; 4096-byte writes stop when one fails or
        // writes nothing.
        for (DWORD written = 1; written != 0;)
            if (!WriteFile(rest.get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr)) break;
        // Closes the filler file so its space stays taken for the rest of the case.
        rest.reset();
        prepareModel();
        model->adShow = false;
        model->gameSettings.title = std::wstring(3000, L'T');
        ModelTestPeer::afterInstall(*model);
        EXPECT_EQ(utility::ufile::fileExists(ini), !c.old.empty());
        EXPECT_EQ(readFile(ini), c.old);
        // No draft is left behind.
        WIN32_FIND_DATAW found = {};
        HANDLE search = FindFirstFileW((installPath + L"data\\*.tmp").c_str(), &found);
        // FindFirstFileW gives INVALID_HANDLE_VALUE when no .tmp file matches; on a match its name
        // is printed.
        EXPECT_EQ(search, INVALID_HANDLE_VALUE) << utility::text::toUtf8(found.cFileName);
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
    }
}

TEST_F(Pipeline, SettingsAreNeverWrittenThroughASecondNameOfAnotherFile) {
    // Any user may write the install folder: "data.ini" there may be a hard
    // link to a file only administrators may read or write.
    TempDir elsewhere;
    const std::wstring secret = elsewhere.file(L"secret.ini");
    ASSERT_TRUE(writeFile(secret, "[setting]\r\nsecret=1\r\n"));
    ASSERT_TRUE(utility::ufile::makeDir(installPath + L"data"));
    // data.ini becomes a second name of the file elsewhere; the save must refuse it with a log
    // line, leave that file's content as it was and still report save_config.
    ASSERT_TRUE(CreateHardLinkW((installPath + L"data\\data.ini").c_str(), secret.c_str(), nullptr));
    model->adShow = false;
    LogCapture log;
    ModelTestPeer::afterInstall(*model);
    EXPECT_TRUE(log.contains(L"refused, a link: " + installPath + L"data\\data.ini"));
    EXPECT_EQ(readFile(secret), "[setting]\r\nsecret=1\r\n");
    // Both names still read the same content, so the link itself was not replaced either.
    EXPECT_EQ(readFile(installPath + L"data\\data.ini"), readFile(secret));  // still the same file, untouched
    std::vector<std::string> keys = ReportCapture::keys(ReportCapture::instance().take());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "save_config"), keys.end());
}

// The file already has a differently cased [Setting] section with AdShow spaced around its equals
// sign, and a title under another section; with adShow false and a title to write, the save must
// not be judged a failure, neither logged as unwritten nor reported as save_config.
TEST_F(Pipeline, KeysAlreadyInTheFileCountAsWrittenWhateverTheirCaseAndSpacing) {
    CreateDirectoryW((installPath + L"data").c_str(), nullptr);
    ASSERT_TRUE(writeFile(installPath + L"data\\data.ini", "[other]\r\ntitle=x\r\n[Setting]\r\n  AdShow = 1\r\n"));
    model->adShow = false;
    model->gameSettings.title = L"Tolmara";
    LogCapture log;
    ModelTestPeer::afterInstall(*model);
    EXPECT_FALSE(log.contains(L"settings not written")) << readFile(installPath + L"data\\data.ini");
    for (const SentEvent& event : ReportCapture::instance().take()) EXPECT_NE(event.key, "save_config");
}

// curl's downloader is cancelled before the download starts: only curl is called, no WinInet
// fallback follows, and neither the started nor the failed signal fires.
TEST_F(Pipeline, ACancelledDownloadEndsWithoutFallbacksOrFailurePage) {
    recordDownloadSlots();
    serveDownloads(nullptr, L"signed", L"signed");
    model->curlDownloader.cancel();  // as teardown does while curl runs
    model->realDownloadPlayer(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !model->downloadThread.isRunning(); }, 10000));
    // Queued signals get another 200 ms to arrive before the counters are checked.
    pumpFor(200);
    EXPECT_EQ(downloads, std::vector<std::wstring>{L"curl"});
    EXPECT_EQ(installStarted + downloadFailed, 0);
}

// Needs the local test server. Stalls count after 1 second instead of the default, and the first
// resume pause is 20 ms. The installer stalls after 64 KiB on both addresses, so every downloader
// fails; a retry against a normally serving route then resumes from the saved bytes.
TEST_F(Pipeline, StalledServersEndInTheFailurePageOrWithoutPictures) {
    ASSERT_TRUE(si::reset()) << "the stand-in is not running";
    net::setStallLimitMs(1000);
    // The installer: 64 KiB, then nothing, on every road.
    ASSERT_TRUE(si::serveFile("/stall/zvinst.exe", signedInstaller(), R"(,"mode":"stall","drop_after":65536)"));
    recordDownloadSlots();
    int reconnecting = 0;
    model->onDownloadReconnecting = [&] { ++reconnecting; };
    model->firstResumePauseMs = 20;
    model->installerUrl = model->spareUrl = utility::text::fromUtf8(si::httpsBase() + "/stall/zvinst.exe");
    model->realDownloadPlayer(nullptr);
    EXPECT_TRUE(pumpUntil([&] { return downloadFailed > 0; }, 40000));
    EXPECT_EQ(installStarted, 0);
    // curl: the first 64 KiB, at once the rest that never comes, then three
    // more after growing pauses; each WinInet downloader goes on from the
    // same bytes four times. Every request after the first asks for the rest.
    const auto asked = si::requests("/stall/zvinst.exe");
    // curl's 5 requests and 4 for each WinInet downloader make 13; reconnecting before every
    // attempt but each client's last gives 4 + 3 + 3 = 10.
    EXPECT_EQ(asked.size(), 13u);
    for (std::size_t i = 1; i < asked.size(); ++i)
        EXPECT_EQ(asked[i].header("Range"), std::vector<std::string>{"bytes=65536-"}) << i;
    EXPECT_EQ(reconnecting, 10);  // each attempt but a client's last
    EXPECT_FALSE(utility::ufile::fileExists(installer));
    // What arrived stays for the failure page's retry, which goes on from it.
    EXPECT_EQ(readFile(installer + L".tmp").size(), 65536u);
    ASSERT_TRUE(si::reset());
    ASSERT_TRUE(si::serveFile("/stall/zvinst.exe", signedInstaller()));
    // The retry sends one request starting at byte 65536 and completes the same file, which
    // replaces the .tmp.
    model->retryInstall();
    EXPECT_TRUE(pumpUntil([&] { return installStarted > 0; }, 20000));
    const auto retried = si::requests("/stall/zvinst.exe");
    ASSERT_EQ(retried.size(), 1u);
    EXPECT_EQ(retried[0].header("Range"), std::vector<std::string>{"bytes=65536-"});
    EXPECT_EQ(readFile(installer), readFile(signedInstaller()));
    EXPECT_FALSE(utility::ufile::fileExists(installer + L".tmp"));

    // A launch picture that stalls: the settings are there all the same, and
    // the stalled picture is asked for once.
    prepareModel();
    ASSERT_TRUE(si::route(R"({"path":"/stall/launch.jpg","mode":"stall","size":400000,"drop_after":65536})"));
    model->gameSettings.title = L"Tolmara";
    model->gameSettings.launchPictureH = utility::text::fromUtf8(si::httpsBase() + "/stall/launch.jpg");
    ModelTestPeer::afterInstall(*model);
    EXPECT_EQ(readFile(installPath + L"data\\data.ini"), "[setting]\r\ntitle=Tolmara\r\n");
    EXPECT_EQ(si::requests("/stall/launch.jpg").size(), 1u);
    EXPECT_FALSE(utility::ufile::fileExists(installPath + L"data\\launch_1920.jpg"));
    EXPECT_FALSE(utility::ufile::fileExists(installPath + L"data\\launch_1920.jpg.part"));
    // Restores the default stall limit and resets the server for later tests.
    net::setStallLimitMs(net::kDefaultStallLimitMs);
    si::reset();
}

// The installer on disk is checked off the window's thread, so realDownloadPlayer returns before
// the started signal, which arrives once through the pump with no download and the download thread
// already ended.
TEST_F(Pipeline, SignedInstallerOnDiskStartsTheInstallWithoutADownload) {
    recordDownloadSlots();
    serveDownloads(L"signed", L"signed", L"signed");
    CopyFileW(signedInstaller().c_str(), installer.c_str(), FALSE);
    model->realDownloadPlayer(nullptr);
    EXPECT_EQ(installStarted, 0);  // checked off the window's thread
    ASSERT_TRUE(pumpUntil([&] { return installStarted > 0; }, 20000));
    EXPECT_EQ(installStarted, 1);
    EXPECT_TRUE(downloads.empty());
    EXPECT_FALSE(model->downloadThread.isRunning());
}

// The note names a signed installer of the same file name in another folder; the install starts
// from it without downloads, BuildVariant records it as cachedInstallerPath and the log names it.
TEST_F(Pipeline, CacheNoteLeadsToTheLastInstaller) {
    recordDownloadSlots();
    serveDownloads(nullptr, nullptr, nullptr);
    TempDir elsewhere;
    std::wstring cached = elsewhere.file(L"zvinst_1234567.exe");
    CopyFileW(signedInstaller().c_str(), cached.c_str(), FALSE);
    CreateDirectoryW(utility::ufile::getParentDir(app::installerCacheNotePath()).c_str(), nullptr);
    writeFile(app::installerCacheNotePath(), utility::text::toAnsi(cached));
    LogCapture log;
    model->realDownloadPlayer(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return installStarted > 0; }, 20000));
    EXPECT_EQ(installStarted, 1);
    EXPECT_TRUE(downloads.empty());
    EXPECT_EQ(BuildVariant::instance().cachedInstallerPath, cached);
    EXPECT_TRUE(log.contains(L"from cache path " + cached));
}

// Downloaders run in order curl, WinInet 1, WinInet 2, stopping at the first signed arrival. With
// nothing signed the reason is errSignature if anything arrived and was refused, errDownload if
// nothing arrived: nullptr, unsigned, nullptr still gives errSignature. A failure raises one
// download_failed event, a start none.
TEST_F(Pipeline, DownloadsFallBackUntilASignedInstallerArrives) {
    struct Case {
        const wchar_t* curl;
        const wchar_t* wininet1;
        const wchar_t* wininet2;
        std::vector<std::wstring> tried;
        const char* failure;  // nullptr: the install starts
    };
    const Case cases[] = {
        {L"signed", L"signed", L"signed", {L"curl"}, nullptr},
        {nullptr, nullptr, L"signed", {L"curl", L"wininet1", L"wininet2"}, nullptr},
        {L"tampered", L"untrusted", L"signed", {L"curl", L"wininet1", L"wininet2"}, nullptr},
        {L"unsigned", L"tampered", L"untrusted", {L"curl", L"wininet1", L"wininet2"}, "errSignature"},
        {nullptr, L"unsigned", nullptr, {L"curl", L"wininet1", L"wininet2"}, "errSignature"},
        {nullptr, nullptr, nullptr, {L"curl", L"wininet1", L"wininet2"}, "errDownload"},
    };
    for (const Case& c : cases) {
        const bool started = c.failure == nullptr;
        prepareModel();
        // Drops the previous case's events.
        ReportCapture::instance().take();
        recordDownloadSlots();
        installStarted = downloadFailed = 0;
        downloads.clear();
        serveDownloads(c.curl, c.wininet1, c.wininet2);
        // An unsigned file on disk is downloaded again over itself.
        CopyFileW(signedInstaller(L"unsigned").c_str(), installer.c_str(), FALSE);
        model->realDownloadPlayer(nullptr);
        ASSERT_TRUE(pumpUntil([&] { return installStarted + downloadFailed > 0; }, 20000));
        EXPECT_EQ(downloads, c.tried);
        EXPECT_EQ(installStarted, started ? 1 : 0);
        EXPECT_EQ(downloadFailed, started ? 0 : 1);
        // A failed download says why, to the window and to the collection service.
        EXPECT_EQ(model->installFailure, utility::text::fromUtf8(c.failure ? c.failure : ""));
        std::vector<SentEvent> events = ReportCapture::instance().take();
        if (started) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(ReportCapture::keys(events), std::vector<std::string>{"download_failed"});
            EXPECT_EQ(events[0].failureReason, c.failure);
        }
        if (started) {
            EXPECT_EQ(readFile(installer), readFile(signedInstaller()));
        } else {
            // What arrived was refused and is gone; the file on disk waits
            // for a checked download to replace it.
            EXPECT_EQ(readFile(installer), readFile(signedInstaller(L"unsigned")));
        }
        // No .tmp download file remains, whatever the outcome.
        EXPECT_FALSE(utility::ufile::fileExists(installer + L".tmp"));
        // A later pass counts but starts no second download.
        model->realDownloadPlayer(nullptr);
        pumpFor(200);
        EXPECT_EQ(downloads.size(), c.tried.size());
    }
}

// A fresh download is checked once, as the copy that runs: what becomes of
// the download afterwards does not matter, and a checked copy that never
// runs leaves no folder.
TEST_F(Pipeline, AnInstallerIsCheckedOnceAsTheCopyThatRuns) {
    // checks is the number of signature check log lines expected, one per arrived file: a tampered
    // curl download followed by a signed WinInet one gives 2, an installer already on disk gives
    // 1. The started slot replaces the installer with another program before startInstall, and the
    // run must still come from the checked copy in a removed clean room.
    struct Case {
        const wchar_t* curl;
        const wchar_t* wininet1;
        std::size_t checks;  // one per file that arrived
        bool onDisk = false;  // an installer is there before the click
    };
    const Case cases[] = {
        {L"signed", nullptr, 1},
        {nullptr, L"signed", 1},
        {L"tampered", L"signed", 2},
        {nullptr, nullptr, 1, true},
    };
    // Clean room folders present before the test; the last loop compares against them to show that
    // a checked copy that never runs leaves no folder.
    const std::vector<std::wstring> before = cleanRooms();
    auto checksIn = [](const LogCapture& log) {
        const std::vector<std::wstring> lines = log.lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::wstring& line) {
            // rfind from position 0 can only match at the start, so this counts lines that begin
            // with the marker.
            return line.rfind(L"app::checkInstallerSignature\t", 0) == 0;
        }));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onDisk ? L"on disk" : c.curl ? c.curl : L"no curl");
        prepareModel();
        DeleteFileW(installer.c_str());
        if (c.onDisk) CopyFileW(signedInstaller().c_str(), installer.c_str(), FALSE);
        DeleteFileW((installPath + L"fake_calls.log").c_str());
        serveDownloads(c.curl, c.wininet1, nullptr);
        // Once checked, the download turns into another program.
        model->onInstallStarted = [this] {
            EXPECT_TRUE(CopyFileW(binPath(L"fake_verevadud.exe").c_str(), installer.c_str(), FALSE));
            model->startInstall();
        };
        LogCapture log;
        model->realDownloadPlayer(nullptr);
        ASSERT_TRUE(pumpUntil([this] { return finished; }, 60000));
        installThreadEnded();
        EXPECT_TRUE(installOk) << model->installFailure;
        expectRanFromAGoneCleanRoom();
        EXPECT_FALSE(contains(calls(), "verevadud")) << calls();
        EXPECT_EQ(checksIn(log), c.checks);
    }

    // Checked copies that never run: the window takes no notice of the
    // download's result, or the model goes before the result arrives.
    for (bool teardownFirst : {false, true}) {
        SCOPED_TRACE(teardownFirst ? "teardown first" : "result ignored");
        prepareModel();
        DeleteFileW(installer.c_str());
        recordDownloadSlots();
        serveDownloads(L"signed", nullptr, nullptr);
        model->realDownloadPlayer(nullptr);
        // Waits up to 10 seconds (500 times 20 ms) for the download thread without pumping, so its
        // result is still queued at teardown; the 200 ms pump afterwards must bring no started
        // signal.
        if (teardownFirst) {
            // Not pumped: the result stays in the queue.
            for (int i = 0; i < 500 && model->downloadThread.isRunning(); ++i) Sleep(20);
            QmDownloaderModel::teardown();
            EXPECT_EQ(cleanRooms(), before);
            pumpFor(200);
        } else {
            // The slot set by recordDownloadSlots only counts, so the checked copy is never run.
            ASSERT_TRUE(pumpUntil([&] { return installStarted > 0; }, 20000));
            EXPECT_EQ(cleanRooms(), before);
        }
        EXPECT_EQ(installStarted, teardownFirst ? 0 : 1);
        installStarted = 0;
    }
}

// After every download fails with errDownload, a retry clears the failure, returns at once to
// Downloading and tries the downloaders again; curl delivers a build that exits with 7, so the
// install fails. A second retry finds that signed build on disk and runs it again without a
// download, leaving two installer records.
TEST_F(Pipeline, ARetryDownloadsAgainOrRunsTheInstallerAgain) {
    recordDownloadSlots();
    serveDownloads(nullptr, nullptr, nullptr);
    model->installState = InstallState::Downloading;
    model->realDownloadPlayer(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return downloadFailed > 0; }, 20000));
    EXPECT_EQ(model->installFailure, L"errDownload");

    // The network is back: every road is tried again and the install runs.
    serveDownloads(L"failing", L"signed", L"signed");
    downloads.clear();
    model->onInstallStarted = [this] {
        ++installStarted;
        model->startInstall();
    };
    model->retryInstall();
    EXPECT_EQ(model->installFailure, L"");
    EXPECT_EQ(model->installState, InstallState::Downloading);
    ASSERT_TRUE(pumpUntil([&] { return finished; }, 60000));
    EXPECT_EQ(downloads, std::vector<std::wstring>{L"curl"});
    EXPECT_FALSE(installOk);
    EXPECT_EQ(model->installFailure, L"errExitCode_7");

    // The installer on disk is signed: a retry runs it again at once.
    finished = false;
    model->retryInstall();
    ASSERT_TRUE(pumpUntil([&] { return finished; }, 60000));
    EXPECT_EQ(installStarted, 2);
    EXPECT_EQ(downloads, std::vector<std::wstring>{L"curl"});
    std::string log = calls();
    EXPECT_NE(log.find("installer\t"), log.rfind("installer\t")) << log;
    ReportCapture::instance().take();
}

// No installer address arrives; the address poll ticks every 20 ms and on the fourth tick falls
// back to the build's default address, which also becomes spareUrl.
TEST_F(Pipeline, WithoutAnAddressTheFourthTickUsesTheDefault) {
    recordDownloadSlots();
    serveDownloads(L"signed", nullptr, nullptr);
    std::string url;
    // The wrapper calls a copy of the function set by serveDownloads; calling
    // model->curlDownloadFile inside it would call the wrapper itself.
    auto serve = model->curlDownloadFile;
    model->curlDownloadFile = [&](const std::wstring& path, const std::string& u,
                                  std::function<void(int, double, double)> progress, net::Resume& resume) {
        url = u;
        return serve(path, u, progress, resume);
    };
    model->urlTickMs = 20;
    model->startDownloadPlayerEx(nullptr, false);
    EXPECT_EQ(model->installState, InstallState::Downloading);
    ASSERT_TRUE(pumpUntil([&] { return installStarted > 0; }, 20000));
    EXPECT_EQ(model->urlTicks, 4);
    EXPECT_EQ(url, utility::text::toAnsi(BuildVariant::instance().defaultInstallerUrl()));
    EXPECT_EQ(model->spareUrl, model->installerUrl);
}

// Of two reports within one interval only the first reaches the window, and with an unknown total
// it gets 0 as total. After kProgressIntervalMs plus 50 ms, 40 of 80 bytes shows 50 percent with
// 80.
TEST_F(Pipeline, WininetProgressIsThrottledAndEstimatesAMissingLength) {
    std::vector<std::pair<int, std::uint64_t>> reported;  // percent, total shown
    model->onDownloadProgress = [&](int p, std::uint64_t, std::uint64_t total) { reported.push_back({p, total}); };
    const std::uint64_t unknown = utility::CHttpDownloader::kUnknownTotal;
    // 50 % of the assumed 300000000; the window gets no total to show.
    model->onHttpProgress(nullptr, 0, 150000000, unknown);
    model->onHttpProgress(nullptr, 0, 290000000, unknown);  // within the second: dropped
    pumpFor(200);
    EXPECT_EQ(reported, (std::vector<std::pair<int, std::uint64_t>>{{50, 0}}));
    ::Sleep(app::kProgressIntervalMs + 50);  // a second later
    model->onHttpProgress(nullptr, 0, 40, 80);
    pumpFor(200);
    EXPECT_EQ(reported, (std::vector<std::pair<int, std::uint64_t>>{{50, 0}, {50, 80}}));
}

// With no file the check fails and logs not exist. The file checked is the installer path plus
// .curl, sized by moving the file pointer and ending the file there: 4194303 bytes are refused
// with tool small, and 4194304, exactly 4 MiB, are accepted.
TEST_F(Pipeline, ExternalToolDownloadMustBeLargerThanFourMebibytes) {
    LogCapture log;
    EXPECT_FALSE(model->isInstallPackageIsRight());
    EXPECT_TRUE(log.contains(L"not exist"));
    const std::wstring curl = installer + L".curl";
    for (const auto& [size, accepted] : {std::pair<LONG, bool>{4194303, false}, {4194304, true}}) {
        utility::UniqueFileHandle file(CreateFileW(curl.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        SetFilePointer(file.get(), size, nullptr, FILE_BEGIN);
        SetEndOfFile(file.get());
        file.reset();
        EXPECT_EQ(model->isInstallPackageIsRight(), accepted) << size;
    }
    EXPECT_TRUE(log.contains(L"tool small"));
}
