// The game configuration: both documents as pure parsers, hostile input, and
// the configuration step end to end against the stand-in.
#include <gtest/gtest.h>

#include "config/build_constants.h"

#include "app/BuildVariant.h"
#include "config/outside_components.h"
#include "app/remote_config.h"
#include "support/standin_client.h"
#include "support/test_support.h"
#include "tests/app/model_test_peer.h"
#include "utility/text.h"
#include "utility/ufile.h"

using namespace testing_support;
namespace si = testing_support::standin;
using app::GameConfig;

namespace {

// Compares the listed members of GameConfig and its settings one by one, so a test can assert that
// a document left a configuration exactly as defaults() built it; a member not listed here is
// never compared.
bool sameConfig(const GameConfig& a, const GameConfig& b) {
    const GameSettings &x = a.settings, &y = b.settings;
    return a.packageName == b.packageName && a.adShow == b.adShow && a.runAppStore == b.runAppStore &&
           a.cleanModel == b.cleanModel && a.useRoot == b.useRoot && x.launchPictureH == y.launchPictureH &&
           x.launchPictureV == y.launchPictureV && x.title == y.title && x.runapp == y.runapp &&
           x.qqlink == y.qqlink && x.shortcutName == y.shortcutName && x.shortcutIconUrl == y.shortcutIconUrl &&
           x.heapsize == y.heapsize && x.installBgUrl == y.installBgUrl;
}

// A default-constructed configuration with the package name the model's own fetch tests also
// expect to find untouched; tests compare against it to show what a document changed.
GameConfig defaults() {
    GameConfig c;
    c.packageName = L"com.kvbr.tolmqb";
    return c;
}

}  // namespace

// The properties document keeps its settings under "data": one packageName fills
// config.packageName, settings.runapp and a single list entry, the integer gameid 1234 becomes the
// text L"1234", blockAds 0 turns adShow on, and cleanmodel 2 sets cleanModel.
TEST(PropertiesDocument, AppliesItsMembersAndBuildsTheEntry) {
    GameConfig config = defaults();
    std::vector<GamePackageEntry> list;
    std::string body = R"({"code":0,"data":{"packageName":"com.ex.game","installFileName":"\u6e38\u620f",
        "installApkUrl":"","playerLoadingBgV":"v.jpg","playerLoadingBgH":"h.jpg","startupTitle":"T",
        "desktopGameIco":"i.ico","desktopGameName":"N","generateIcon":1,"installBg":"bg.jpg",
        "resolution":"1280x720","gameid":1234,"cleanmodel":2,"blockAds":0,"xapk":1}})";
    // applied is returned once the body parsed and "data" was an object; each member is then
    // checked on its own.
    ASSERT_EQ(app::applyPropertiesDocument(body, config, list), app::PropertiesOutcome::applied);
    EXPECT_EQ(config.packageName, L"com.ex.game");
    EXPECT_EQ(config.settings.runapp, L"com.ex.game");
    EXPECT_EQ(config.settings.launchPictureV, L"v.jpg");
    EXPECT_EQ(config.settings.launchPictureH, L"h.jpg");
    EXPECT_EQ(config.settings.title, L"T");
    EXPECT_EQ(config.settings.shortcutIconUrl, L"i.ico");
    EXPECT_EQ(config.settings.shortcutName, L"N");
    EXPECT_EQ(config.settings.installBgUrl, L"bg.jpg");
    EXPECT_TRUE(config.cleanModel);
    EXPECT_TRUE(config.adShow);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].packageName, L"com.ex.game");
    EXPECT_EQ(list[0].gameName, L"\u6e38\u620f");
    EXPECT_EQ(list[0].resolution, L"1280x720");
    EXPECT_EQ(list[0].gameId, L"1234");
    // True because installApkUrl is empty; the next test shows a non-empty address clearing it.
    EXPECT_TRUE(list[0].fromAppStore);
    EXPECT_TRUE(list[0].xapk);
}

// Each row is one data object wrapped as {"data": ...}. adShow turns on only for the integer
// blockAds 0, so a missing member, 1, the string "0" or 0.0 all leave it false, although
// defaults() starts it as true. An entry is added only for a non-empty packageName.
TEST(PropertiesDocument, AdsAppStoreFlagAndEntryRules) {
    struct Case {
        const char* data;
        bool adShow;
        std::size_t entries;
        bool fromAppStore;
    } cases[] = {
        {R"({"packageName":"p"})", false, 1, true},                      // no "blockAds": no ads
        {R"({"packageName":"p","blockAds":0})", true, 1, true},
        {R"({"packageName":"p","blockAds":1})", false, 1, true},
        {R"({"packageName":"p","blockAds":"0"})", false, 1, true},       // a string is not an integer
        {R"({"packageName":"p","blockAds":0.0})", false, 1, true},
        {R"({"packageName":"p","installApkUrl":"https://x/a.apk"})", false, 1, false},
        {R"({"startupTitle":"only","blockAds":0})", true, 0, true},     // no package: no entry
        {R"({"packageName":"","blockAds":0})", true, 0, true},
    };
    for (const Case& c : cases) {
        GameConfig config = defaults();
        std::vector<GamePackageEntry> list;
        // For the first row this builds {"data":{"packageName":"p"}}, so only the data object
        // differs between rows.
        std::string body = std::string(R"({"data":)") + c.data + "}";
        ASSERT_EQ(app::applyPropertiesDocument(body, config, list), app::PropertiesOutcome::applied) << c.data;
        EXPECT_EQ(config.adShow, c.adShow) << c.data;
        ASSERT_EQ(list.size(), c.entries) << c.data;
        if (c.entries) {
            EXPECT_EQ(list[0].fromAppStore, c.fromAppStore) << c.data;
        }
    }
    // "data" without a package still applies its other members.
    GameConfig config = defaults();
    std::vector<GamePackageEntry> list;
    // The outcome is not checked here; startupTitle is taken while packageName keeps its default
    // because the data object names no package.
    app::applyPropertiesDocument(R"({"data":{"startupTitle":"only"}})", config, list);
    EXPECT_EQ(config.settings.title, L"only");
    EXPECT_EQ(config.packageName, L"com.kvbr.tolmqb");
}

// A body that does not parse, lacks "data", or carries a non-object "data" returns its own outcome
// and must leave both the configuration and the list as they were.
TEST(PropertiesDocument, HostileDocumentsLeaveTheDefaults) {
    // Balanced brackets, 200000 deep: the body is well-formed JSON whose "data" is an array, so
    // the expected outcome is dataNotObject, not a parse failure.
    std::string deep = R"({"data":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
    // Never closed, so the whole body fails to parse and counts as notObject like any other text
    // that is not valid JSON.
    std::string deepInside =
        R"({"data":{"x":)" + std::string(100000, '[');  // deep and truncated
    // Invalid UTF-8, a UTF-8-encoded surrogate and text after the closing brace are all parse
    // failures, reported as notObject like an empty body or an HTML page.
    struct Case {
        std::string body;
        app::PropertiesOutcome outcome;
    } cases[] = {
        {"", app::PropertiesOutcome::notObject},
        {"<html>404</html>", app::PropertiesOutcome::notObject},
        {"[1,2]", app::PropertiesOutcome::notObject},
        {R"({"data":{"packageName":"com.ex)", app::PropertiesOutcome::notObject},  // truncated
        {"{\"data\":{\"packageName\":\"com.\xff\xfe\"}}", app::PropertiesOutcome::notObject},  // bad UTF-8
        {"{\"data\":{\"packageName\":\"com.\xed\xa0\x80\"}}", app::PropertiesOutcome::notObject},  // surrogate
        {R"({"code":0})", app::PropertiesOutcome::noData},
        {R"({"data":"text"})", app::PropertiesOutcome::dataNotObject},
        {deep, app::PropertiesOutcome::dataNotObject},
        {deepInside, app::PropertiesOutcome::notObject},
        {std::string(R"({"data":{"packageName":"a"}} trailing)"), app::PropertiesOutcome::notObject},
    };
    for (const Case& c : cases) {
        GameConfig config = defaults();
        std::vector<GamePackageEntry> list;
        // substr(0, 60) keeps the message short for the 200000-character bodies.
        EXPECT_EQ(app::applyPropertiesDocument(c.body, config, list), c.outcome) << c.body.substr(0, 60);
        // defaults() is rebuilt for the comparison, so any member a rejected body touched fails
        // here.
        EXPECT_TRUE(sameConfig(config, defaults())) << c.body.substr(0, 60);
        EXPECT_TRUE(list.empty());
    }

    // Members of the wrong type or of absurd length are ignored one by one.
    GameConfig config = defaults();
    std::vector<GamePackageEntry> list;
    // One character past app::kMaxConfigText, so startupTitle is dropped for its length while the
    // members after it are still read.
    std::string huge(app::kMaxConfigText + 1, 'x');
    // Every member but desktopGameName has the wrong JSON type: packageName a number, installBg an
    // array, gameid a string where an integer is read, cleanmodel a boolean.
    std::string body = R"({"data":{"packageName":7,"startupTitle":")" + huge +
                       R"(","installBg":["a"],"gameid":"12","cleanmodel":true,"desktopGameName":"kept"}})";
    EXPECT_EQ(app::applyPropertiesDocument(body, config, list), app::PropertiesOutcome::applied);
    GameConfig expected = defaults();
    // No integer blockAds is given, so applying this data object turns adShow off even though
    // shortcutName is the only member taken.
    expected.adShow = false;
    expected.settings.shortcutName = L"kept";
    EXPECT_TRUE(sameConfig(config, expected));
    EXPECT_TRUE(list.empty());
}

// A package name failing app::isAndroidPackageName is dropped on its own: packageName, runapp and
// the list keep their prior state, a log line reports the rejection, and startupTitle still
// applies.
TEST(PropertiesDocument, APackageNameThatIsNoAndroidPackageNameIsLeftOut) {
    struct Case {
        // Raw JSON text with its quotes and escapes, pasted unparsed into the body below.
        std::string json;  // the member's JSON text
        bool taken;
    };
    const Case cases[] = {
        {R"("com.ex.game_2")", true},
        {R"("com.ex\" -path=\"C:\\evil")", false},
        {R"("com.ex|downloadapkurl=http://evil/a.apk")", false},
        {R"("com.ex;S.package=b")", false},
        {R"("com.ex\r\nrunappstore=0")", false},
        {R"("com ex")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        GameConfig config = defaults();
        std::vector<GamePackageEntry> list;
        LogCapture log;
        std::string body = R"({"data":{"packageName":)" + c.json + R"(,"startupTitle":"kept"}})";
        ASSERT_EQ(app::applyPropertiesDocument(body, config, list), app::PropertiesOutcome::applied);
        EXPECT_EQ(config.settings.title, L"kept");  // the rest of the document still counts
        if (c.taken) {
            EXPECT_EQ(config.packageName, L"com.ex.game_2");
            EXPECT_EQ(config.settings.runapp, L"com.ex.game_2");
            ASSERT_EQ(list.size(), 1u);
        } else {
            EXPECT_EQ(config.packageName, defaults().packageName);
            EXPECT_EQ(config.settings.runapp, defaults().settings.runapp);
            EXPECT_TRUE(list.empty());
            EXPECT_TRUE(log.contains(L"packageName is no package name, ignored: "));
        }
    }
}

// In the data document each entry's app_package_name and the top-level runapp go through the same
// check. An entry whose only member was a rejected name is removed. One that also has a download
// address stays, with an empty package name: three results give two entries.
TEST(DataDocument, PackageNamesThatAreNoAndroidPackageNamesAreLeftOut) {
    GameConfig config = defaults();
    std::vector<GamePackageEntry> list;
    std::string body = R"({"result":[
        {"app_download_url":"https://x/g.apk","app_package_name":"com.a\" |package=com.evil"},
        {"app_package_name":"com.b|x"},
        {"app_package_name":"com.c"}],
      "runapp":"com.a;S.package=evil","title":"t"})";
    app::applyDataDocument(body, config, list);
    ASSERT_EQ(list.size(), 2u);  // an entry with nothing else that counts is dropped
    EXPECT_EQ(list[0].downloadUrl, L"https://x/g.apk");
    // The rejected name is cleared; the entry itself is kept for its download address.
    EXPECT_EQ(list[0].packageName, L"");
    EXPECT_EQ(list[1].packageName, L"com.c");
    // runapp holds ';', so it keeps its default while title still changes.
    EXPECT_EQ(config.settings.runapp, defaults().settings.runapp);
    EXPECT_EQ(config.settings.title, L"t");
}

// The command line's package= field goes through the same check. An invalid value leaves
// packageName empty, but the entry and its apkurl are still added.
TEST(CommandLineGame, APackageNameThatIsNoAndroidPackageNameIsLeftOut) {
    struct Case {
        const wchar_t* line;
        const wchar_t* package;
    };
    const Case cases[] = {
        {L"name=G|package=com.example.game|apkurl=https://h.example/g.apk", L"com.example.game"},
        {L"name=G|package=com.a;S.package=evil|apkurl=https://h.example/g.apk", L""},
        {L"name=G|package=com.a\" -x|apkurl=https://h.example/g.apk", L""},
    };
    for (const Case& c : cases) {
        auto model = ModelTestPeer::make();
        ModelTestPeer::applyCommandLine(*model, c.line);
        // Exactly one entry per line, whether or not the package was taken.
        ASSERT_EQ(model->gamePackages.size(), 1u) << testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ(model->gamePackages[0].packageName, c.package);
        EXPECT_EQ(model->gamePackages[0].downloadUrl, L"https://h.example/g.apk");
    }
}

// In the data document "result" holds the entries and the other top-level members set settings and
// flags. {"gameid":"88"} is enough for an entry, a bare gamename with xapk is not, and a
// non-object element is skipped, so five elements give three entries.
TEST(DataDocument, EntriesThenSettings) {
    GameConfig config = defaults();
    std::vector<GamePackageEntry> list;
    std::string body = R"({"result":[
        {"app_download_url":"https://x/g.apk","app_package_name":"com.a","gamename":"\u6e38","game_slt_url":"i.png",
         "resolution":"1920x1080","gameid":"77","xapk":"1","from_appstore":"0"},
        {"gameid":"88"},
        {"gamename":"nothing that counts","xapk":"1"},
        "not an object",
        {"app_package_name":"com.b","xapk":1,"from_appstore":"1"}],
      "launch_h":"h","launch_V":"v","title":"t","runapp":"r","qqlink":"q","shortcutname":"s",
      "shortcuturl":"u","heapsize":"2048","ad":0,"cleanmodel":1,"runappstore":0,"root":true})";
    app::applyDataDocument(body, config, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].downloadUrl, L"https://x/g.apk");
    EXPECT_EQ(list[0].packageName, L"com.a");
    EXPECT_EQ(list[0].gameName, L"\u6e38");
    EXPECT_EQ(list[0].iconUrl, L"i.png");
    EXPECT_EQ(list[0].resolution, L"1920x1080");
    EXPECT_EQ(list[0].gameId, L"77");
    EXPECT_TRUE(list[0].xapk);
    // from_appstore "0" gives false, and "1" in the third entry gives true.
    EXPECT_FALSE(list[0].fromAppStore);
    EXPECT_EQ(list[1].gameId, L"88");
    EXPECT_EQ(list[2].packageName, L"com.b");
    EXPECT_FALSE(list[2].xapk);  // flags are the text "1" only
    EXPECT_TRUE(list[2].fromAppStore);
    const GameSettings& s = config.settings;
    // The eight settings are joined into one comparison, h+v+t+r+q+s+u+2048; a value read into the
    // wrong field shifts the letters. The key launch_V with a capital V is what fills
    // launchPictureV.
    EXPECT_EQ(s.launchPictureH + s.launchPictureV + s.title + s.runapp + s.qqlink + s.shortcutName +
                  s.shortcutIconUrl + s.heapsize,
              L"hvtrqsu2048");
    // Here the integer ad 0 turns adShow off, the opposite sense of blockAds 0 in the properties
    // document.
    EXPECT_FALSE(config.adShow);
    EXPECT_TRUE(config.cleanModel);
    EXPECT_FALSE(config.runAppStore);
    // root true is stored as the integer 1; the next block shows false stored as 0.
    EXPECT_EQ(config.useRoot, 1);

    GameConfig other = defaults();
    app::applyDataDocument(R"({"root":false,"ad":"1"})", other, list);
    EXPECT_EQ(other.useRoot, 0);
    EXPECT_TRUE(other.adShow);  // "1" as text is ignored, the default stays

    // Each body must leave both the configuration and a fresh list untouched: empty and non-JSON
    // text, a top-level array, an object cut off after its result array, and a title with an
    // invalid UTF-8 sequence, which rejects the whole document and not just that member.
    for (const char* hostile : {"", "garbage", "[{\"gameid\":\"1\"}]", "{\"result\":[{\"gameid\":\"1\"}]",
                                "{\"title\":\"\xc3\x28\"}"}) {
        GameConfig c = defaults();
        std::vector<GamePackageEntry> l;
        app::applyDataDocument(hostile, c, l);
        EXPECT_TRUE(sameConfig(c, defaults())) << hostile;
        EXPECT_TRUE(l.empty()) << hostile;
    }
}

namespace {

// The fixture for the fetch step against the si HTTP server. Each test starts from a reset server
// and its own model. Every background path the model hands to onBackgroundPicture is recorded with
// the id of the thread that called it, and the build language is restored afterwards.
class ConfigFetch : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops early when the server cannot be reset, since every route below depends on it.
        ASSERT_TRUE(si::reset()) << "the stand-in is not running";
        savedLanguage = BuildVariant::instance().language;
        // Recording GetCurrentThreadId lets a test require that the callback ran on the test's own
        // thread.
        model->onBackgroundPicture = [this](const std::wstring& path) {
            pictures.push_back(path);
            slotThreads.push_back(GetCurrentThreadId());
        };
    }
    void TearDown() override {
        BuildVariant::instance().language = savedLanguage;
        si::reset();
    }
    // The expected save location of the background for an openid: the app-data folder, a fixed
    // subfolder, then <openid>_bg.jpg.
    std::wstring picturePath(const std::wstring& openid) {
        return utility::ufile::getAppDataDir() + L"\\rarovadudodu\\" + openid + L"_bg.jpg";
    }
    std::wstring savedLanguage;
    // Built when the fixture object is constructed, before SetUp, so SetUp can install the
    // callback on it.
    ModelTestPeer::Owned model = ModelTestPeer::make();
    // The fetch on this thread; the picture arrives through its queue.
    void fetch() {
        // Runs the fetch synchronously on this thread, then pumps this thread's messages briefly
        // so a picture posted to its queue reaches the callback.
        ModelTestPeer::getPackageByOpenID(*model);
        pumpFor(50);
    }
    std::vector<std::wstring> pictures;
    std::vector<DWORD> slotThreads;
};

// A route description telling the server to answer /vuz/properties with body, encoded as a JSON
// string by si::quote.
std::string propertiesRoute(const std::string& body) {
    return R"({"path":"/vuz/properties","body":)" + si::quote(body) + "}";
}

}  // namespace

// The cn path: one request to /vuz/properties with the openid and the default package name, the
// document applied to the model, and the background saved into a folder the fetch has to create,
// then announced on this thread.
TEST_F(ConfigFetch, PropertiesAreFetchedAppliedAndTheBackgroundShown) {
    BuildVariant::instance().language = L"cn";
    model->openid = L"12345";
    // A fresh machine: the picture's folder is not there yet. One the machine
    // already has is put aside meanwhile and back afterwards.
    std::wstring folder = utility::ufile::getParentDir(picturePath(L"12345"));
    folder.pop_back();  // the folder itself, not a place inside it
    // The tick count gives the aside name a new suffix per run.
    const std::wstring aside = folder + L".aside" + std::to_wstring(GetTickCount());
    const bool putAside = MoveFileW(folder.c_str(), aside.c_str()) != FALSE;
    // ERROR_FILE_NOT_FOUND means there was no folder to move; any other failure stops the test,
    // because the fetch would then not start without the folder.
    ASSERT_TRUE(putAside || GetLastError() == ERROR_FILE_NOT_FOUND) << GetLastError();
    // Runs on every exit, a failed ASSERT included: if a folder was moved aside, the one the fetch
    // created is removed and the original moved back.
    utility::ScopeExit putBack([&] {
        if (!putAside) return;
        removeTree(folder);
        MoveFileW(aside.c_str(), folder.c_str());
    });
    std::string doc = R"({"data":{"packageName":"com.ex.game","startupTitle":"\u6807\u9898","blockAds":0,"installBg":")" +
                      si::httpsBase() + R"(/pics/bg.jpg","gameid":1234}})";
    ASSERT_TRUE(si::route(propertiesRoute(doc)));
    // 5121 bytes, one more than the 5120 the next test shows being refused, so this picture is
    // shown.
    ASSERT_TRUE(si::route(R"({"path":"/pics/bg.jpg","size":5121,"content_type":"image/jpeg"})"));
    LogCapture log;
    // On its own thread, as at start-up: the window's slot is never read
    // there (the window sets it meanwhile), only on this thread's queue.
    ModelTestPeer::startConfigThread(*model);
    // Polls up to 3000 times with Sleep(10), about 30 s, without pumping, so anything the thread
    // posts to this thread stays queued and pictures must still be empty.
    for (int i = 0; i < 3000 && model->configThread.isRunning(); ++i) Sleep(10);  // without pumping
    ASSERT_FALSE(model->configThread.isRunning());
    EXPECT_TRUE(pictures.empty());
    // Pumping delivers the queued picture; slotThreads must then hold this thread's id exactly
    // once.
    pumpFor(50);
    EXPECT_EQ(slotThreads, std::vector<DWORD>{GetCurrentThreadId()});

    auto seen = si::requests("/vuz/properties");
    ASSERT_EQ(seen.size(), 1u);  // WinInet served it; no fallback
    // The query carries the model's package name from before the document replaced it.
    EXPECT_EQ(seen[0].query, "openid=12345&packageName=com.kvbr.tolmqb");
    EXPECT_EQ(model->packageName, L"com.ex.game");
    EXPECT_EQ(model->gameSettings.title, L"\u6807\u9898");
    EXPECT_TRUE(model->adShow);
    ASSERT_EQ(model->gamePackages.size(), 1u);
    EXPECT_EQ(model->gamePackages[0].gameId, L"1234");
    // Log texts are matched exactly as the model writes them, spelling included.
    EXPECT_TRUE(log.contains(L"start get openid : 12345 's config"));
    EXPECT_TRUE(log.contains(L"get config sucess {\"data\""));
    EXPECT_TRUE(log.contains(L"calc json"));
    EXPECT_TRUE(log.contains(L"ad suport 1"));
    EXPECT_TRUE(log.contains(L"package is com.ex.game"));
    EXPECT_TRUE(log.contains(L"start download bg " + utility::text::fromUtf8(si::httpsBase()) + L"/pics/bg.jpg"));
    ASSERT_EQ(pictures, std::vector<std::wstring>{picturePath(L"12345")});
    // The saved file holds all 5121 bytes the route served.
    EXPECT_EQ(readFile(pictures[0]).size(), 5121u);
}

// At 5120 bytes the picture is still downloaded (one request) but never handed to the callback.
TEST_F(ConfigFetch, APictureOf5120BytesIsNotShown) {
    model->openid = L"123";
    ASSERT_TRUE(si::route(propertiesRoute(R"({"data":{"installBg":")" + si::httpsBase() + R"(/pics/small.jpg"}})")));
    ASSERT_TRUE(si::route(R"({"path":"/pics/small.jpg","size":5120})"));
    fetch();
    EXPECT_EQ(si::requests("/pics/small.jpg").size(), 1u);
    EXPECT_TRUE(pictures.empty());
}

// Here only openid decides whether the fetch runs: "123" and "12345" send a request, "1234" and
// the empty id do not. Either way the model logs the default package.
TEST_F(ConfigFetch, OnlyLongOpenidsOr123AreFetched) {
    BuildVariant::instance().language = L"cn";
    struct Case {
        const wchar_t* openid;
        bool fetched;
    } cases[] = {{L"123", true}, {L"1234", false}, {L"12345", true}, {L"", false}};
    for (const Case& c : cases) {
        // Resetting per case keeps the request list to this openid's requests alone.
        si::reset();
        auto own = ModelTestPeer::make();
        own->openid = c.openid;
        LogCapture log;
        ModelTestPeer::getPackageByOpenID(*own);
        EXPECT_EQ(!si::requests("/vuz/properties").empty(), c.fetched) << c.openid;
        EXPECT_TRUE(log.contains(L"package is com.kvbr.tolmqb")) << c.openid;
    }
}

// A 404 HTML page: each client requests it once and refuses the status, the page text never
// reaches the log, and the model keeps its default package, an empty package list and adShow true.
TEST_F(ConfigFetch, AnErrorPageFallsBackToCurlAndLeavesTheDefaults) {
    BuildVariant::instance().language = L"cn";
    model->openid = L"55555";
    ASSERT_TRUE(si::route(R"({"path":"/vuz/properties","status":404,"content_type":"text/html","body":"<html>gone</html>"})"));
    LogCapture log;
    fetch();
    // Both clients refuse the 404: nothing of the page is taken.
    EXPECT_EQ(si::requests("/vuz/properties").size(), 2u);
    EXPECT_TRUE(log.contains(L"onHttpErro status = 404"));
    EXPECT_TRUE(log.contains(L"http status 404 refused"));
    EXPECT_FALSE(log.contains(L"gone"));
    EXPECT_EQ(model->packageName, L"com.kvbr.tolmqb");
    EXPECT_TRUE(model->gamePackages.empty());
    EXPECT_TRUE(model->adShow);
}

// /vuz/properties redirects to the si::untrustedBase server, whose certificate both clients
// reject. Neither request reaches /vuz/elsewhere, no JSON is parsed (no "calc json" line), and no
// package or picture is taken.
TEST_F(ConfigFetch, NothingFromAServerWithABadCertificateIsApplied) {
    BuildVariant::instance().language = L"cn";
    model->openid = L"54321";
    // The run starts without a saved picture for this openid.
    DeleteFileW(picturePath(L"54321").c_str());
    const std::string untrusted = si::untrustedBase();
    // The service sends both clients on to a server whose certificate no one trusts.
    ASSERT_TRUE(si::route(R"({"path":"/vuz/properties","mode":"redirect","to":)" +
                          si::quote(untrusted + "/vuz/elsewhere") + "}"));
    ASSERT_TRUE(si::route(R"({"path":"/vuz/elsewhere","body":)" +
                          si::quote(R"({"data":{"packageName":"com.evil.game","installBg":")" + untrusted +
                                    R"(/pics/bg.jpg"}})") +
                          "}"));
    LogCapture log;
    fetch();
    EXPECT_EQ(si::requests("/vuz/properties").size(), 2u);  // WinInet, then libcurl
    EXPECT_TRUE(si::requests("/vuz/elsewhere").empty());
    EXPECT_FALSE(log.contains(L"calc json"));
    EXPECT_EQ(model->packageName, L"com.kvbr.tolmqb");
    EXPECT_TRUE(model->gamePackages.empty());
    EXPECT_TRUE(pictures.empty());
}

// The document itself comes from si::httpsBase and is applied, so installBgUrl holds the address
// on the rejected server, but no picture request arrives there and nothing is shown.
TEST_F(ConfigFetch, ABackgroundPictureFromAServerWithABadCertificateIsNotShown) {
    model->openid = L"123";
    DeleteFileW(picturePath(L"123").c_str());
    ASSERT_TRUE(si::route(propertiesRoute(R"({"data":{"installBg":")" + si::untrustedBase() + R"(/pics/bg.jpg"}})")));
    ASSERT_TRUE(si::route(R"({"path":"/pics/bg.jpg","size":50000})"));
    fetch();
    EXPECT_EQ(model->gameSettings.installBgUrl, utility::text::fromUtf8(si::untrustedBase() + "/pics/bg.jpg"));
    EXPECT_TRUE(si::requests("/pics/bg.jpg").empty());
    EXPECT_TRUE(pictures.empty());
}

TEST_F(ConfigFetch, ABackgroundPictureOffTheNetworkOrPastTheLimitIsNotShown) {
    TempDir dir;
    const std::wstring local = dir.file(L"local.jpg");
    ASSERT_TRUE(writeFile(local, std::string(50000, 'x')));
    std::string localUrl = "file:///" + utility::text::toUtf8(local);
    for (char& ch : localUrl)
        if (ch == '\\') ch = '/';
    const std::string cap = std::to_string(config::kMaxPictureBytes);
    const std::string over = std::to_string(config::kMaxPictureBytes + 1);
    struct Case {
        std::string address;  // the picture's address, or its route on the stand-in
        std::string route;
        bool shown;
    };
    const Case cases[] = {
        {localUrl, "", false},
        {"/pics/cap.jpg", R"({"path":"/pics/cap.jpg","size":)" + cap + "}", true},
        {"/pics/over.jpg", R"({"path":"/pics/over.jpg","size":)" + over + "}", false},
        {"/pics/over.jpg", R"({"path":"/pics/over.jpg","mode":"no_length","size":)" + over + "}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route.empty() ? c.address : c.route);
        si::reset();
        pictures.clear();
        model->openid = L"123";
        DeleteFileW(picturePath(L"123").c_str());
        // Server routes get the https base in front; the local address is used as it is.
        std::string address = c.route.empty() ? c.address : si::httpsBase() + c.address;
        ASSERT_TRUE(si::route(propertiesRoute(R"({"data":{"installBg":")" + address + R"("}})")));
        if (!c.route.empty()) {
            ASSERT_TRUE(si::route(c.route));
        }
        fetch();
        EXPECT_EQ(pictures.size(), c.shown ? 1u : 0u);
        // Checked in every case, so a refused over-limit download must not leave a larger file
        // behind.
        EXPECT_LE(readFile(picturePath(L"123")).size(), config::kMaxPictureBytes);
    }
    EXPECT_EQ(readFile(local).size(), 50000u);
}

// With language en the model reads /player_files/openidconfig/<openid>.data through the
// data-document rules: the entry and title arrive, root false gives useRoot 0, and packageName
// keeps its default.
TEST_F(ConfigFetch, OtherLanguagesReadTheDataDocument) {
    BuildVariant::instance().language = L"en";
    model->openid = L"402511";
    ASSERT_TRUE(si::route(R"({"path":"/player_files/openidconfig/402511.data",
        "body":"{\"result\":[{\"app_package_name\":\"com.d\",\"gameid\":\"9\"}],\"title\":\"D\",\"root\":false}"})"));
    fetch();
    ASSERT_EQ(model->gamePackages.size(), 1u);
    EXPECT_EQ(model->gamePackages[0].packageName, L"com.d");
    EXPECT_EQ(model->gameSettings.title, L"D");
    EXPECT_EQ(model->useRoot, 0);
    EXPECT_EQ(model->packageName, L"com.kvbr.tolmqb");
}

// With gamePackages already holding an entry, as a command-line game adds one, the config thread
// still sets installerUrl and spareUrl and a digits-only versionLabel, but sends no request under
// /vuz/.
TEST_F(ConfigFetch, TheThreadSetsTheInstallerAddressAndSkipsTheFetchForCommandLineGames) {
    model->openid = L"12345";
    GamePackageEntry fromCommandLine;
    fromCommandLine.downloadUrl = L"https://x/a.apk";
    model->gamePackages.push_back(fromCommandLine);
    ModelTestPeer::threadGetPlayerUrl(*model);
    // Both addresses are expected to be the publisher base followed by the built-in installer
    // path.
    std::wstring builtIn = std::wstring(outside::kPublisherBase) + outside::kBuiltInInstallerPath;
    EXPECT_EQ(model->installerUrl, builtIn);
    EXPECT_EQ(model->spareUrl, builtIn);
    ASSERT_FALSE(model->versionLabel.empty());
    EXPECT_EQ(model->versionLabel.find_first_not_of(L"0123456789"), std::wstring::npos);
    EXPECT_TRUE(si::requests("/vuz/").empty());
}
