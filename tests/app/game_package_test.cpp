/*
 * Tests the pure decisions of game package handling: how the first catalog entry chooses between
 * downloading the package here and passing a launch parameter to the emulator, how a game name
 * becomes a file path inside the install folder, how console arguments are built or refused, and
 * how download progress is throttled before it reaches a GamePackageProgress sink. Each table
 * pairs one input with its exact expected output, and an empty expected string means the input is
 * refused.
 */
#include <gtest/gtest.h>

#include "app/game_package.h"
#include "app/game_package_install.h"
#include "support/test_support.h"

namespace {

// Fixes the game name and icon URL, so only the URL, package, game id and store flag vary between
// cases; the app store case's expected parameter carries those fixed values.
GamePackageEntry entry(const std::wstring& url, const std::wstring& package, const std::wstring& gameId,
                       bool fromAppStore) {
    GamePackageEntry e;
    e.downloadUrl = url;
    e.packageName = package;
    e.gameName = L"托尔玛拉";
    e.iconUrl = L"https://cdn.example/t.png";
    e.gameId = gameId;
    e.fromAppStore = fromAppStore;
    return e;
}

}  // namespace

TEST(GamePackage, FirstEntryDecidesHowTheGameArrives) {
    const std::wstring url = L"https://dl.example/t.apk";
    const std::wstring pkg = L"com.kvbr.tolmqb";
    struct Case {
        const char* what;
        GamePackageEntry e;
        bool downloadHere;
        std::wstring parameter;
    };
    // No URL or game id, but an apkValue, which then fills the apk= field instead of leaving it
    // empty.
    GamePackageEntry withApk = entry(L"", pkg, L"", false);
    withApk.apkValue = L"v1";
    // The order of cases shows the precedence: the app store flag beats a game id, a game id beats
    // a URL, and a package with no URL launches by package; whenever downloadHere is true the
    // parameter is empty.
    const Case cases[] = {
        {"app store, even with a game id", entry(url, pkg, L"77", true), false,
         L"apk=|show=true|package=com.kvbr.tolmqb|downloadapkurl=https://dl.example/t.apk"
         L";S.package=com.kvbr.tolmqb;S.appname=托尔玛拉;S.appicon=https://cdn.example/t.png;S.appsize=96"},
        {"game id", entry(L"", pkg, L"77", false), false,
         L"apk=|show=true|package=com.kvbr.tolmqb|downloadgameid=77"},
        {"game id wins over a URL", entry(url, pkg, L"77", false), false,
         L"apk=|show=true|package=com.kvbr.tolmqb|downloadgameid=77"},
        {"package without URL", entry(L"", pkg, L"", false), false,
         L"apk=|show=true|package=com.kvbr.tolmqb|downloadpackage=com.kvbr.tolmqb"},
        {"apk value", withApk, false, L"apk=v1|show=true|package=com.kvbr.tolmqb|downloadpackage=com.kvbr.tolmqb"},
        {"package with URL", entry(url, pkg, L"", false), true, L""},
        {"neither package nor URL", entry(L"", L"", L"", false), true, L""},
        {"URL only", entry(url, L"", L"", false), true, L""},
    };
    for (const Case& c : cases) {
        const app::FirstEntryLaunch launch = app::firstEntryLaunch(c.e);
        EXPECT_EQ(launch.downloadHere, c.downloadHere) << c.what;
        EXPECT_EQ(launch.parameter, c.parameter) << c.what;
    }
}

TEST(GamePackage, FilePathKeepsNetworkNamesInTheFolder) {
    struct Case {
        const wchar_t* gameName;
        bool xapk;
        const wchar_t* path;
    };
    // Expected paths are the folder, a backslash, the cleaned name and the extension, so the
    // folder's trailing backslash doubles; separators and quotes become underscores, NUL gets a
    // leading underscore, and a name of .. or an empty name gives an empty path.
    const Case cases[] = {
        {L"托尔玛拉", false, L"D:\\tolmq\\Game\\\\托尔玛拉.apk"},
        {L"托尔玛拉", true, L"D:\\tolmq\\Game\\\\托尔玛拉.xapk"},
        {L"..\\..\\Windows\\evil", false, L"D:\\tolmq\\Game\\\\_.._Windows_evil.apk"},
        {L"C:\\x\" & calc", false, L"D:\\tolmq\\Game\\\\_x_ & calc.apk"},
        {L"NUL", true, L"D:\\tolmq\\Game\\\\_NUL.xapk"},
        {L"..", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        GamePackageEntry e;
        e.gameName = c.gameName;
        e.xapk = c.xapk;
        // Printing the name makes it clear which case failed, even with non-ASCII names.
        EXPECT_EQ(app::packageFilePath(L"D:\\tolmq\\Game\\", e), c.path) << testing::PrintToString(std::wstring(c.gameName));
    }
}

TEST(GamePackage, ConsoleArgumentsRefuseWhatCouldLeaveTheirPlace) {
    // Accepted resolutions use ASCII digits with x, X, * or a comma; shell operators, a second
    // option, a quote, full-width digits or an empty value give an empty string.
    const std::pair<const wchar_t*, const wchar_t*> resolutions[] = {
        {L"1280x720", L"modify --index 0 --resolution 1280x720"},
        {L"1920*1080,320", L"modify --index 0 --resolution 1920*1080,320"},
        {L"1280 X 720", L"modify --index 0 --resolution 1280 X 720"},
        {L"1280x720 && calc", L""},
        {L"1280x720 --index 1", L""},
        {L"1280x720\"", L""},
        {L"１２８０x720", L""},
        {L"", L""},
    };
    for (const auto& [resolution, arguments] : resolutions)
        EXPECT_EQ(app::resolutionArguments(resolution), arguments) << testing::PrintToString(std::wstring(resolution));

    // The path goes in quotes, so a path containing a quote, or ending in a backslash that would
    // stand before the closing quote, is refused.
    const std::pair<const wchar_t*, const wchar_t*> paths[] = {
        {L"D:\\tolmq\\Game\\\\托尔玛拉.apk",
         L"installapk --index 0 --filename \"D:\\tolmq\\Game\\\\托尔玛拉.apk\" --wait --hide"},
        {L"D:\\My Games\\a.xapk", L"installapk --index 0 --filename \"D:\\My Games\\a.xapk\" --wait --hide"},
        {L"D:\\a\" --index 1 \"b.apk", L""},
        {L"D:\\a\\", L""},
        {L"", L""},
    };
    for (const auto& [path, arguments] : paths)
        EXPECT_EQ(app::installApkArguments(path), arguments) << testing::PrintToString(std::wstring(path));
}

namespace {

// Records every packageDownloadProgress call in order and ignores the other callbacks, so the test
// sees exactly what passed the throttle.
struct ShownProgress : app::GamePackageProgress {
    struct Step {
        int started, count;
        std::uint64_t downloaded, total;
        bool operator==(const Step& o) const {
            return started == o.started && count == o.count && downloaded == o.downloaded && total == o.total;
        }
    };
    std::vector<Step> steps;
    void packageDownloadProgress(int started, int count, std::uint64_t downloaded, std::uint64_t total) override {
        steps.push_back({started, count, downloaded, total});
    }
    void packageFallbackProgress(int) override {}
    void packagesInstalling() override {}
    void emulatorStarted() override {}
};

}  // namespace

TEST(GamePackage, DownloadProgressIsThrottledButTheLastBlockAlwaysShows) {
    ShownProgress shown;
    app::GamePackageInstall install(shown);
    const std::uint64_t unknown = utility::CHttpDownloader::kUnknownTotal;
    // The first report is shown; the second arrives within the same second and is dropped, and the
    // third is complete, so it shows at once.
    install.onHttpProgress(nullptr, 0, 1000, 4000);
    install.onHttpProgress(nullptr, 0, 2000, 4000);  // within the second: dropped
    install.onHttpProgress(nullptr, 0, 4000, 4000);  // complete: shown at once
    // Without a length: against 10 MiB, or what arrived once it is more.
    install.onHttpProgress(nullptr, 0, 20000000, unknown);
    install.onHttpProgress(nullptr, 0, 5, unknown);  // within the second: dropped
    // Pumps messages for 200 ms before comparing, so reports posted to this thread have arrived.
    testing_support::pumpFor(200);
    using Step = ShownProgress::Step;
    EXPECT_EQ(shown.steps,
              (std::vector<Step>{{0, 0, 1000, 4000}, {0, 0, 4000, 4000}, {0, 0, 20000000, 20000000}}));
    // Stops the install before it goes out of scope together with the sink it reports to.
    install.cancel();
}
