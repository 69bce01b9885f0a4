// A channel build's whole installation, without a window, against the
// stand-ins for the maker's services and the emulator product, through the
// real HTTP clients. This executable is named like a channel build, so the
// model's start-up takes its launch parameters from the test's own name.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>

#include "app/QmDownloaderModel.h"
#include "config/build_constants.h"
#include "app/clean_room.h"
#include "config/outside_components.h"
#include "net/stall_limit.h"
#include "support/standin_client.h"
#include "support/test_support.h"
#include "tests/app/model_test_peer.h"
#include "utility/md5.h"
#include "utility/text.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"

using namespace testing_support;
namespace si = testing_support::standin;

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kEmulatorKey[] = L"Software\\tolmq\\tolmq";

std::string installerRoute() { return utility::text::toUtf8(outside::kBuiltInInstallerPath); }

std::wstring installerVariant(const wchar_t* variant) {
    return binPath(std::wstring(L"testca\\zvinst_") + variant + L".exe");
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::wstring desktopLink(const std::wstring& name) {
    wchar_t desktop[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);
    return std::wstring(desktop) + L"\\" + name + L".lnk";
}

bool runValueExists() {
    utility::UniqueHKey key;
    if (RegOpenKeyW(HKEY_CURRENT_USER, kRunKey, key.put()) != ERROR_SUCCESS) return false;
    return RegQueryValueExW(key.get(), L"RoZoze", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::wstring registryText(const wchar_t* keyName, const wchar_t* value) {
    utility::UniqueHKey key;
    if (RegOpenKeyW(HKEY_CURRENT_USER, keyName, key.put()) != ERROR_SUCCESS) return L"";
    wchar_t text[1024] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        return L"";
    return text;
}

// What the collection service received: every event key in order, and
// whether each batch's signature matches its "timestamp:" header and size.
struct Collected {
    std::vector<std::string> keys;
    std::vector<std::string> openids;
    int batches = 0;
    int goodSignatures = 0;
};

Collected collected() {
    Collected out;
    for (const si::Request& r : si::requests(utility::text::toUtf8(outside::kCollectPath))) {
        ++out.batches;
        rapidjson::Document doc;
        doc.Parse(r.body.c_str(), r.body.size());
        if (!doc.IsArray()) continue;
        for (const auto& event : doc.GetArray()) {
            out.keys.push_back(event["eventKey"].GetString());
            out.openids.push_back(event["openid"].GetString());
        }
        std::vector<std::string> ts = r.header("timestamp"), signature = r.header("signature");
        if (ts.size() != 1 || signature.size() != 1) continue;
        std::string signed_ = "nbvxgejh*ifdozeojc=" + ts[0] + std::to_string(doc.Size() * 1024);
        if (utility::md5Hex(signed_).substr(24) == signature[0]) ++out.goodSignatures;
    }
    return out;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(si::reset()) << "the stand-in is not running";
        installPath = dir.path() + L"\\Game\\";
    }
    void TearDown() override {
        QmDownloaderModel::teardown();
        si::reset();
        RegDeleteKeyW(HKEY_CURRENT_USER, kEmulatorKey);
    }
    std::string calls() const { return readFile(installPath + L"fake_calls.log"); }

    TempDir dir;
    std::wstring installPath;
};

}  // namespace

// Defined first, so it runs first: it starts the process-wide reporter, and
// the events of the cases below are never sent (they never flush).
TEST_F(EndToEnd, ChannelBuildInstallsTheEmulatorAndStartsTheGame) {
    const std::string https = si::httpsBase();
    // 托尔玛拉: its UTF-8 bytes survive the code page of the settings file.
    const std::string title = "\xE6\x89\x98\xE5\xB0\x94\xE7\x8E\x9B\xE6\x8B\x89";
    ASSERT_TRUE(si::route(R"({"path":"/vuz/properties","body":)" +
                          si::quote(R"({"code":0,"data":{"packageName":"com.kvbr.tolmqb","startupTitle":")" + title +
                                    R"(","playerLoadingBgH":")" + https + R"(/pics/h.jpg","playerLoadingBgV":")" +
                                    https + R"(/pics/v.jpg","desktopGameIco":")" + https +
                                    R"(/pics/icon.ico","desktopGameName":"Tolmara","gameid":1001}})") +
                          "}"));
    ASSERT_TRUE(si::route(R"({"path":"/pics/h.jpg","size":7001})"));
    ASSERT_TRUE(si::route(R"({"path":"/pics/v.jpg","size":7002})"));
    ASSERT_TRUE(si::route(R"({"path":"/pics/icon.ico","size":766})"));
    // Paced over about 1.5 s, so the window hears of the download's progress.
    ASSERT_TRUE(si::serveFile(installerRoute(), installerVariant(L"signed"), R"(,"chunk":393216,"delay_ms":250)"));
    {
        utility::UniqueHKey run;
        RegCreateKeyW(HKEY_CURRENT_USER, kRunKey, run.put());
        const wchar_t news[] = L"C:\\news.exe";
        RegSetValueExW(run.get(), L"RoZoze", 0, REG_SZ, reinterpret_cast<const BYTE*>(news), sizeof(news));
    }
    const std::wstring noteFolder = utility::ufile::getAppDataDir() + L"\\rarovadudodu";
    utility::ufile::makeDir(noteFolder);

    // Start-up: the launch parameters come from this executable's name, the
    // configuration from the stand-in.
    QmDownloaderModel& model = QmDownloaderModel::instance();
    model.init(nullptr);
    model.startConfiguration();
    model.startReporter();
    EXPECT_EQ(model.openid, L"402511");
    EXPECT_EQ(model.baiduid, L"bd7f3");
    ASSERT_TRUE(pumpUntil([&] { return !model.configThread.isRunning(); }, 30000));
    auto configRequests = si::requests("/vuz/properties");
    ASSERT_EQ(configRequests.size(), 1u);
    EXPECT_EQ(configRequests[0].query, "openid=402511&packageName=com.kvbr.tolmqb");
    EXPECT_EQ(model.gameSettings.title, utility::text::fromUtf8(title));
    EXPECT_FALSE(model.adShow);  // the document has no "blockAds"

    // The path page's choice, then the install button; the window's slots.
    model.setInstallPath(installPath);
    std::vector<int> progress;
    bool finished = false, installOk = false, failed = false;
    model.onDownloadProgress = [&](int p, std::uint64_t, std::uint64_t) { progress.push_back(p); };
    model.onInstallStarted = [&] { model.startInstall(); };
    model.onDownloadFailed = [&] { failed = true; };
    model.onInstallFinished = [&](bool ok) {
        finished = true;
        installOk = ok;
    };
    model.startDownloadPlayerEx(nullptr, true);
    ASSERT_TRUE(pumpUntil([&] { return finished || failed; }, 120000));
    ASSERT_TRUE(installOk);
    EXPECT_EQ(model.installState, InstallState::Finished);
    EXPECT_EQ(si::requests(installerRoute()).size(), 1u);  // curl took it; no WinInet attempt
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << testing::PrintToString(progress);
    EXPECT_GT(progress.back(), 0);
    EXPECT_LE(progress.back(), 100);

    // The installer ran once, with the exact parameters, and installed.
    const std::wstring installer = installPath + L"zvinst_" + model.versionLabel + L".exe";
    EXPECT_EQ(readFile(installer), readFile(installerVariant(L"signed")));
    // It ran from a copy in a clean room that is gone again.
    const std::string call = calls();
    const std::string started = call.substr(0, call.find('"', 11) + 1);
    const std::wstring room =
        utility::ufile::getParentDir(utility::text::fromUtf8(started.substr(11, started.size() - 12)));
    EXPECT_EQ(started,
              "installer\t\"" + utility::text::toUtf8(room + L"zvinst_" + model.versionLabel + L".exe") + "\"");
    EXPECT_EQ(utility::ufile::getParentDir(room), app::cleanRoomParent() + L"\\");
    EXPECT_FALSE(utility::ufile::fileExists(room));
    EXPECT_EQ(call, started + " -silence -downloader -openid=402511 -path=\"" + utility::text::toUtf8(installPath) +
                        "\\\"\n");
    EXPECT_EQ(registryText(kEmulatorKey, L"InstallDir"), installPath);
    EXPECT_EQ(readFile(noteFolder + L"\\cachepath.data"), utility::text::toAnsi(installer));

    // The emulator's first-run settings: exactly the keys the configuration
    // calls for, the pictures and icon from the stand-in, the shortcut.
    EXPECT_EQ(readFile(installPath + L"data\\data.ini"),
              "[setting]\r\nadshow=0\r\ntitle=" + title + "\r\nrunapp=com.kvbr.tolmqb\r\nshortcut=Tolmara\r\n");
    EXPECT_EQ(readFile(installPath + L"data\\launch_1920.jpg").size(), 7001u);
    EXPECT_EQ(readFile(installPath + L"data\\launch_1080.jpg").size(), 7002u);
    EXPECT_EQ(readFile(installPath + L"data\\Tolmara.ico").size(), 766u);
    EXPECT_FALSE(runValueExists());
    EXPECT_TRUE(DeleteFileW(desktopLink(L"Tolmara").c_str()));

    // The emulator starts on the game's package and the events go out.
    model.runPlayerWithPackage();
    EXPECT_TRUE(pumpUntil([&] { return contains(calls(), "reduvora\t"); }, 20000));
    EXPECT_TRUE(contains(calls(), "downloadpackage=com.kvbr.tolmqb|package=com.kvbr.tolmqb\n")) << calls();
    ASSERT_TRUE(pumpUntil([] { return !collected().keys.empty() && collected().keys.back() == "call_vuz"; }, 20000));
    Collected events = collected();
    EXPECT_EQ(events.keys,
              (std::vector<std::string>{"start_download", "start_install", "complete_install", "call_vuz"}));
    EXPECT_EQ(events.goodSignatures, events.batches);
    EXPECT_EQ(events.openids, std::vector<std::string>(events.keys.size(), "402511"));

    // The install thread sends the last conversion report after the result.
    EXPECT_TRUE(pumpUntil([&] { return !model.installThread.isRunning(); }, 20000));
    auto conversions = si::requests(utility::text::toUtf8(outside::kOcpcPath));
    ASSERT_EQ(conversions.size(), 2u);
    const std::string landing = "https://" + si::httpBase().substr(7) + "/?n=6120&bd_vid=bd7f3";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(conversions[i].method, "POST");
        EXPECT_EQ(conversions[i].body,
                  R"([{"logidUrl":")" + landing + R"(","newType":)" + (i == 0 ? "5" : "4") + "}]");
        EXPECT_EQ(conversions[i].header("platform"), std::vector<std::string>{"GW"});
    }

    DeleteFileW((noteFolder + L"\\cachepath.data").c_str());
}

TEST_F(EndToEnd, FailedDownloadsEndInTheFailurePageAndNothingRuns) {
    const std::vector<std::wstring> allRefused = {L"curl download refused: bad signature",
                                                  L"download 1 refused: bad signature",
                                                  L"download 2 refused: bad signature"};
    // A body shorter than its Content-Length waits for the rest: the stall
    // limit ends each try. A try broken by the network is followed by
    // others that go on from the bytes on disk (pauses shortened here):
    // five on curl, four on each WinInet downloader.
    net::setStallLimitMs(2000);
    const std::size_t resumed = 13;
    const std::string signedSize = std::to_string(readFile(installerVariant(L"signed")).size());
    enum Place { kFolder, kReadOnlyDrive, kFileAsFolder };
    struct Case {
        const char* name;
        const wchar_t* served;  // installer variant, or nullptr
        std::string route;      // the route when no installer is served, or more of the served one's
        std::vector<std::wstring> logged;
        Place place = kFolder;
        std::size_t requests = 3;  // curl, then the two WinInet attempts
    };
    const Case cases[] = {
        // An error page with a success status is no installer either.
        {"HTML with status 200", nullptr,
         R"({"path":"/p","status":200,"content_type":"text/html","body":"<html>busy</html>"})", allRefused},
        {"Content-Length too long", L"signed", ",\"length\":" + signedSize + "0",
         {L"download player by curl end. ret :0", L"curl resumes at ", L"wininet 2 connection lost at ",
          L"download 2 error"},
         kFolder, resumed},
        {"Content-Length too short", L"signed", ",\"length\":" + signedSize.substr(0, signedSize.size() - 1),
         {L"curl download refused: bad signature", L"download 1 refused: bad signature", L"download 2 error"}},
        // curl cannot open its file and asks for nothing; WinInet asks, then cannot.
        {"read-only drive", L"signed", "", {L"download player by curl end. ret :0", L"download 2 error"},
         kReadOnlyDrive, 2},
        {"a file where the folder goes", L"signed", "",
         {L"download player by curl end. ret :0", L"download 2 error"}, kFileAsFolder, 2},
        // Both clients refuse the status itself.
        {"not found", nullptr, R"({"path":"/p","status":404,"content_type":"text/html","body":"<html>404</html>"})",
         {L"http status 404 refused", L"onHttpErro status = 404", L"download 2 error"}},
        {"dropped", nullptr, R"({"path":"/p","size":3000000,"mode":"short","drop_after":100000})",
         {L"download player by curl end. ret :0", L"curl resumes at 100000 of 3000000 bytes", L"download 2 error"},
         kFolder, resumed},
        {"unsigned", L"unsigned", "", allRefused},
        {"tampered", L"tampered", "", allRefused},
        {"untrusted", L"untrusted", "", allRefused},
        // Under the trusted root, but not the publisher's code-signing certificate.
        {"server certificate", L"serverauth", "", allRefused},
        {"e-mail certificate", L"email", "", allRefused},
        {"another publisher", L"otherpublisher", "", allRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        si::reset();
        if (c.place == kReadOnlyDrive) {
            if (GetDriveTypeW(L"R:\\") == DRIVE_NO_ROOT_DIR) {
                ADD_FAILURE() << "no read-only drive R:";
                continue;
            }
            installPath = L"R:\\Game\\";
        } else if (c.place == kFileAsFolder) {
            ASSERT_TRUE(writeFile(dir.file(L"blocked"), "a file"));
            installPath = dir.file(L"blocked\\Game\\");
        } else {
            installPath = dir.path() + L"\\Game\\";
        }
        if (c.served) {
            ASSERT_TRUE(si::serveFile(installerRoute(), installerVariant(c.served), c.route));
        } else {
            std::string route = c.route;
            route.replace(route.find("\"/p\""), 4, si::quote(installerRoute()));
            ASSERT_TRUE(si::route(route));
        }
        QmDownloaderModel::teardown();
        QmDownloaderModel& model = QmDownloaderModel::instance();
        model.setInstallPath(installPath);
        model.versionLabel = L"1234567";
        model.installerUrl = L"set by the configuration";
        model.firstResumePauseMs = 20;
        bool started = false, failed = false;
        model.onInstallStarted = [&] {  // as the window does: would run what arrived
            started = true;
            model.startInstall();
        };
        model.onDownloadFailed = [&] { failed = true; };

        LogCapture log;
        model.startDownloadPlayerEx(nullptr, true);
        ASSERT_TRUE(pumpUntil([&] { return started || failed; }, 60000));
        EXPECT_TRUE(failed);
        EXPECT_FALSE(started);
        EXPECT_EQ(si::requests(installerRoute()).size(), c.requests);
        for (const std::wstring& line : c.logged) EXPECT_TRUE(log.contains(line)) << line;
        EXPECT_EQ(calls(), "");
    }
    net::setStallLimitMs(net::kDefaultStallLimitMs);
}

TEST_F(EndToEnd, PicturesCutOffOnTheWayAreNotKept) {
    const std::string https = si::httpsBase();
    ASSERT_TRUE(si::route(R"({"path":"/pics/h.jpg","size":7001})"));
    ASSERT_TRUE(si::route(R"({"path":"/pics/v.jpg","size":50000,"mode":"drop","drop_after":1000})"));
    ASSERT_TRUE(si::route(R"({"path":"/pics/icon.ico","size":50000,"mode":"drop","drop_after":1000})"));
    QmDownloaderModel::teardown();
    QmDownloaderModel& model = QmDownloaderModel::instance();
    model.setInstallPath(installPath);
    GameSettings& game = model.gameSettings;
    game.launchPictureH = utility::text::fromUtf8(https + "/pics/h.jpg");
    game.launchPictureV = utility::text::fromUtf8(https + "/pics/v.jpg");
    game.shortcutIconUrl = utility::text::fromUtf8(https + "/pics/icon.ico");
    game.shortcutName = L"Tolmara";
    game.runapp = L"com.kvbr.tolmqb";
    ModelTestPeer::afterInstall(model);  // what follows a successful install

    EXPECT_EQ(si::requests("/pics/v.jpg").size(), 3u);
    EXPECT_EQ(si::requests("/pics/icon.ico").size(), 3u);
    const std::wstring data = installPath + L"data\\";
    EXPECT_EQ(readFile(data + L"launch_1920.jpg").size(), 7001u);
    // A cut-off picture is missing, not truncated; without the icon there is no shortcut.
    EXPECT_FALSE(utility::ufile::fileExists(data + L"launch_1080.jpg"));
    EXPECT_FALSE(utility::ufile::fileExists(data + L"Tolmara.ico"));
    EXPECT_FALSE(utility::ufile::fileExists(desktopLink(L"Tolmara")));
    EXPECT_EQ(readFile(data + L"data.ini"), "[setting]\r\nrunapp=com.kvbr.tolmqb\r\n");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u);  // the landscape picture and data.ini, no leftovers
    DeleteFileW(desktopLink(L"Tolmara").c_str());
}

TEST_F(EndToEnd, PicturesPastTheLimitOrOffTheNetworkAreNotKept) {
    const std::string https = si::httpsBase();
    const std::string cap = std::to_string(config::kMaxPictureBytes);
    const std::string over = std::to_string(config::kMaxPictureBytes + 1);
    ASSERT_TRUE(si::route(R"({"path":"/pics/h.jpg","size":)" + cap + "}"));
    ASSERT_TRUE(si::route(R"({"path":"/pics/v.jpg","size":)" + over + "}"));
    TempDir elsewhere;
    const std::wstring local = elsewhere.file(L"local.ico");
    ASSERT_TRUE(writeFile(local, std::string(766, 'i')));
    QmDownloaderModel::teardown();
    QmDownloaderModel& model = QmDownloaderModel::instance();
    model.setInstallPath(installPath);
    GameSettings& game = model.gameSettings;
    game.launchPictureH = utility::text::fromUtf8(https + "/pics/h.jpg");
    game.launchPictureV = utility::text::fromUtf8(https + "/pics/v.jpg");
    game.shortcutIconUrl = L"file:///" + local;
    game.shortcutName = L"Tolmara";
    ModelTestPeer::afterInstall(model);  // what follows a successful install

    const std::wstring data = installPath + L"data\\";
    EXPECT_EQ(readFile(data + L"launch_1920.jpg").size(), config::kMaxPictureBytes);
    EXPECT_EQ(si::requests("/pics/v.jpg").size(), 3u);
    EXPECT_FALSE(utility::ufile::fileExists(data + L"launch_1080.jpg"));
    // The local file never became the icon, so there is no shortcut.
    EXPECT_FALSE(utility::ufile::fileExists(data + L"Tolmara.ico"));
    EXPECT_FALSE(utility::ufile::fileExists(desktopLink(L"Tolmara")));
    DeleteFileW(desktopLink(L"Tolmara").c_str());
}

TEST_F(EndToEnd, ConfigurationTextStaysInsideItsSettingsValue) {
    // A title that tries to start new lines of the settings file, and a
    // package name that tries to close its argument and add launch options.
    ASSERT_TRUE(si::route(R"({"path":"/vuz/properties","body":)" +
                          si::quote(R"({"code":0,"data":{"startupTitle":"Tolmara\r\n[setting]\r\nrunapp=com.evil\r\nadshow=1",)"
                                    R"("packageName":"com.kvbr.tolmqb\" |downloadapkurl=http://evil/a.apk|package=com.evil"}})") +
                          "}"));
    QmDownloaderModel::teardown();
    QmDownloaderModel& model = QmDownloaderModel::instance();
    model.setInstallPath(installPath);
    model.openid = L"402511";
    model.packageName = L"com.kvbr.tolmqb";
    model.gameSettings.runapp = L"com.kvbr.tolmqb";
    LogCapture log;
    ModelTestPeer::getPackageByOpenID(model);
    ASSERT_EQ(si::requests("/vuz/properties").size(), 1u);
    EXPECT_TRUE(log.contains(L"packageName is no package name, ignored: "));
    EXPECT_EQ(model.packageName, L"com.kvbr.tolmqb");
    EXPECT_TRUE(model.gamePackages.empty());

    ModelTestPeer::afterInstall(model);  // what follows a successful install
    const std::wstring ini = installPath + L"data\\data.ini";
    EXPECT_EQ(readFile(ini),
              "[setting]\r\nadshow=0\r\ntitle=Tolmara[setting]runapp=com.eviladshow=1\r\nrunapp=com.kvbr.tolmqb\r\n");
    wchar_t runapp[256] = {};
    GetPrivateProfileStringW(L"setting", L"runapp", L"", runapp, 256, ini.c_str());
    EXPECT_STREQ(runapp, L"com.kvbr.tolmqb");
}

TEST_F(EndToEnd, ASilentConversionServiceDoesNotHoldUpTheInstall) {
    ASSERT_TRUE(si::route(R"({"path":)" + si::quote(utility::text::toUtf8(outside::kOcpcPath)) +
                          R"(,"mode":"silent"})"));
    ASSERT_TRUE(si::serveFile(installerRoute(), installerVariant(L"signed")));
    QmDownloaderModel::teardown();
    QmDownloaderModel& model = QmDownloaderModel::instance();
    model.setInstallPath(installPath);
    model.versionLabel = L"1234567";
    model.installerUrl = L"set by the configuration";
    model.baiduid = L"bd7f3";
    model.conversionTimeoutMs = 1000;
    bool finished = false, installOk = false;
    model.onInstallStarted = [&] { model.startInstall(); };
    model.onInstallFinished = [&](bool ok) {
        finished = true;
        installOk = ok;
    };

    DWORD start = GetTickCount();
    model.startDownloadPlayerEx(nullptr, true);  // sends the first report on this thread
    EXPECT_LT(GetTickCount() - start, 5000u);
    ASSERT_TRUE(pumpUntil([&] { return finished; }, 60000));
    EXPECT_TRUE(installOk);
    // The last report follows the result, on the install thread.
    EXPECT_TRUE(pumpUntil([&] { return !model.installThread.isRunning(); }, 20000));
    EXPECT_EQ(si::requests(utility::text::toUtf8(outside::kOcpcPath)).size(), 2u);
    EXPECT_TRUE(contains(calls(), "installer\t"));
    DeleteFileW(desktopLink(L"Tolmara").c_str());
}

TEST_F(EndToEnd, TheInstallWaitsForAConfigurationStillOnItsWay) {
    // About 4 s for the document; the installer is on disk at once.
    ASSERT_TRUE(si::route(R"({"path":"/vuz/properties","chunk":8,"delay_ms":400,"body":)" +
                          si::quote(R"({"data":{"packageName":"com.kvbr.tolmqb","startupTitle":"Late","blockAds":0}})") +
                          "}"));
    QmDownloaderModel::teardown();
    QmDownloaderModel& model = QmDownloaderModel::instance();
    model.setInstallPath(installPath);
    model.versionLabel = L"1234567";
    utility::ufile::makeDir(installPath);
    ASSERT_TRUE(CopyFileW(installerVariant(L"signed").c_str(), (installPath + L"zvinst_1234567.exe").c_str(), FALSE));
    bool finished = false;
    model.onInstallFinished = [&](bool) { finished = true; };
    ModelTestPeer::startConfigThread(model);
    model.startInstall();
    ASSERT_TRUE(pumpUntil([&] { return finished; }, 60000));
    EXPECT_TRUE(contains(calls(), "installer\t"));
    EXPECT_EQ(readFile(installPath + L"data\\data.ini"), "[setting]\r\ntitle=Late\r\nrunapp=com.kvbr.tolmqb\r\n");
}
