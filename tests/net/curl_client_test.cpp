// The libcurl client against the stand-in over real loopback sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <thread>

#include "net/curl_client.h"
#include "net/stall_limit.h"
#include "support/standin_client.h"
#include "support/test_support.h"
#include "utility/text.h"
#include "utility/ufile.h"

using namespace testing_support;
namespace si = testing_support::standin;

namespace {

const std::string kNotFoundPage = "<html><body><h1>404 Not Found</h1></body></html>";

class CurlClient : public ::testing::Test {
protected:
    // Resetting clears the routes and recorded requests left by an earlier test, so every count of
    // requests below starts from zero; a failed reset means the test server is not running.
    void SetUp() override { ASSERT_TRUE(si::reset()) << "the stand-in is not running"; }
    void TearDown() override {
        si::reset();
        // The stall limit is set through a free function outside this fixture, so it is put back
        // here; otherwise the 2000 ms limit set in the stall test would carry into the tests after
        // it.
        net::setStallLimitMs(net::kDefaultStallLimitMs);
    }
    // Each test gets a fresh client from the fixture; tests that need parallel transfers build
    // their own on their own threads.
    DeVidaDownloader curl;
};

// Builds a route description that answers the path with status 404 and an HTML page; quote turns
// the page into a JSON string so its quotes and slashes stay inside the body.
std::string route404(const std::string& path) {
    return "{\"path\":\"" + path + "\",\"status\":404,\"content_type\":\"text/html\",\"body\":" +
           si::quote(kNotFoundPage) + "}";
}

}  // namespace

// Totals of 0, 0.05 and -0.05 report -1 (unknown), while 0.2 counts as known. The result is capped
// at 99: 505/1000 truncates 50.5 to 50, and 1000/1000, 2000/1000 and 1/0.2 all report 99.
TEST(CurlProgress, PercentNeverReachesHundredAndUnknownTotalsReportNothing) {
    struct Case {
        double downloaded, total;
        int percent;
    } cases[] = {
        {0, 0, -1},       {5, 0.05, -1},  {5, -0.05, -1}, {0, 1000, 0},      {505, 1000, 50},
        {999, 1000, 99}, {1000, 1000, 99}, {2000, 1000, 99}, {1, 0.2, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(devida::progressPercent(c.downloaded, c.total), c.percent) << c.downloaded << "/" << c.total;
}

TEST(CurlProgress, ReportsAtMostOncePerSecondAndTheFirstAtOnce) {
    utility::Throttle throttle = devida::makeProgressThrottle();
    // The first call is due at once, whatever the tick; 5500 is only 500 ms after it.
    EXPECT_TRUE(throttle.due(5000));
    EXPECT_FALSE(throttle.due(5500));
    EXPECT_FALSE(throttle.due(6000));  // exactly 1000 ms is not enough
    // 6001 is 1001 ms after 5000, the first gap over the second.
    EXPECT_TRUE(throttle.due(6001));
    // The tick count wraps after 49.7 days; the difference stays right.
    utility::Throttle wrapping = devida::makeProgressThrottle();
    EXPECT_TRUE(wrapping.due(0xFFFFFF00u));
    // With 32-bit wrap, 0x100 − 0xFFFFFF00 is 0x200, or 512 ms, so this is not due and the last
    // report stays at 0xFFFFFF00.
    EXPECT_FALSE(wrapping.due(0x100));
    // 0x400 − 0xFFFFFF00 wraps to 0x500, or 1280 ms, which is over 1000, so this is due.
    EXPECT_TRUE(wrapping.due(0x400));
}

TEST_F(CurlClient, MemoryGetRefusesErrorPagesKeepsQueriesAndSendsItsHeaderLines) {
    ASSERT_TRUE(si::route(route404("/vuz/properties")));
    LogCapture log;
    std::string result = "untouched";
    // The two extra header lines show both forms a caller may pass, with and without a space after
    // the colon.
    EXPECT_FALSE(curl.downloadMemory(si::httpsBase() + "/vuz/properties?openid=12345&packageName=a.b",
                                     result, {"platform:GW", "X-Second: 2"}));
    // A refused transfer must leave the caller's string as it was, not filled with the error page.
    EXPECT_EQ(result, "untouched");
    EXPECT_TRUE(log.contains(L"DeVidaDownloader::downloadMemory start"));
    EXPECT_TRUE(log.contains(L"http status 404 refused"));
    EXPECT_TRUE(log.contains(L"curl download error "));

    auto seen = si::requests("/vuz/properties");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].scheme, "https");
    EXPECT_EQ(seen[0].query, "openid=12345&packageName=a.b");
    // A GET still carries this form Content-Type line, which the header-order checks below place
    // first.
    EXPECT_EQ(seen[0].header("Content-Type"), std::vector<std::string>{"application/x-www-form-urlencoded"});
    EXPECT_EQ(seen[0].header("platform"), std::vector<std::string>{"GW"});
    EXPECT_EQ(seen[0].header("X-Second"), std::vector<std::string>{"2"});
    // No User-Agent line is sent at all.
    EXPECT_TRUE(seen[0].header("User-Agent").empty());
    // Our Content-Type line comes first, the caller's lines after it in order.
    std::vector<std::string> names;
    for (const auto& h : seen[0].headers) names.push_back(h.first);
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("Content-Type"), at("platform"));
    EXPECT_LT(at("platform"), at("X-Second"));
}

TEST_F(CurlClient, PostSendsTheBodyWithExactlyOneContentTypeLine) {
    ASSERT_TRUE(si::route(R"({"path":"/collection/biz/upload","body":"{\"code\":0}"})"));
    // The escaped high bytes check that the body passes through byte for byte, without
    // re-encoding.
    const std::string body = "[{\"event\":\"start\",\"name\":\"\xE4\xB8\xAD\"}]";
    std::string response;
    ASSERT_TRUE(curl.postRequest(body, response, si::httpsBase() + "/collection/biz/upload", {}));
    EXPECT_EQ(response, "{\"code\":0}");
    auto seen = si::requests("/collection/biz/upload");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[0].header("Content-Type"), std::vector<std::string>{"application/json;charset=UTF-8"});
    // libcurl's own lines plus ours: nothing else.
    std::vector<std::string> names;
    for (const auto& h : seen[0].headers) names.push_back(h.first);
    // Exact names and order: a second Content-Type line or any extra header would fail this
    // comparison.
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "Accept", "Content-Type", "Content-Length"}));
}

TEST_F(CurlClient, AnErrorStatusOrNoServerFailsTheFileAndRemovesIt) {
    TempDir dir;
    std::wstring path = dir.file(L"page.html");
    LogCapture log;
    // An error page is not the file: the transfer fails, logged with its status.
    for (const char* status : {"400", "404", "500"}) {
        // Old content is written first, so a leftover file after the failure would show up.
        ASSERT_TRUE(writeFile(path, "old content"));
        ASSERT_TRUE(si::route(std::string(R"({"path":"/download/release/missing.exe","status":)") + status +
                              R"(,"body":"<html>no</html>"})"));
        EXPECT_FALSE(curl.downloadFile(path, si::httpsBase() + "/download/release/missing.exe", nullptr)) << status;
        // The error page must not stay behind under the file's name, nor may the old content.
        EXPECT_FALSE(utility::ufile::fileExists(path)) << status;
        EXPECT_TRUE(log.contains(L"http status " + utility::text::fromUtf8(status) + L" refused")) << status;
    }

    // Nothing listens on port 1: the transfer fails and its emptied file goes.
    ASSERT_TRUE(writeFile(path, "old content"));
    // Port 1 on loopback refuses the connection, so this fails before any HTTP status exists.
    EXPECT_FALSE(curl.downloadFile(path, "http://127.0.0.1:1/x.exe", nullptr));
    EXPECT_FALSE(utility::ufile::fileExists(path));
    EXPECT_TRUE(log.contains(L"download error "));
    EXPECT_TRUE(log.contains(L"curl download file error "));

    // A destination that cannot be created downloads nothing.
    std::size_t before = si::requests("/download/").size();
    EXPECT_FALSE(curl.downloadFile(dir.file(L"no\\such\\folder\\x.exe"),
                                   si::httpsBase() + "/download/release/missing.exe", nullptr));
    // Error 3 is the Windows code for a path whose folder does not exist.
    EXPECT_TRUE(log.contains(L"openfile error path : " + dir.file(L"no\\such\\folder\\x.exe") + L". 3"));
    // The request count is unchanged: the file is opened before any request goes out, so its
    // failure sends nothing.
    EXPECT_EQ(si::requests("/download/").size(), before);
}

TEST_F(CurlClient, FiveRedirectsAreFollowedToAFileSixOnlyInMemory) {
    ASSERT_TRUE(si::route(R"({"path":"/final","body":"the body"})"));
    ASSERT_TRUE(si::route(R"({"path":"/five","mode":"redirect","hops":5,"to":"/final"})"));
    // Six hops, the first one from plain HTTP to HTTPS.
    ASSERT_TRUE(si::route(R"({"path":"/six","mode":"redirect","hops":6,"hop_scheme":"https","to":"/final"})"));
    TempDir dir;
    // Five hops are the most a file download follows.
    EXPECT_TRUE(curl.downloadFile(dir.file(L"five"), si::httpBase() + "/five", nullptr));
    EXPECT_EQ(readFile(dir.file(L"five")), "the body");
    // The sixth hop is one too many for a file download, while the memory GET and POST below
    // follow it to the end.
    EXPECT_FALSE(curl.downloadFile(dir.file(L"six"), si::httpBase() + "/six", nullptr));

    std::string result;
    EXPECT_TRUE(curl.downloadMemory(si::httpBase() + "/six", result, {}));
    EXPECT_EQ(result, "the body");
    std::string response;
    EXPECT_TRUE(curl.postRequest("{}", response, si::httpBase() + "/six", {}));
    EXPECT_EQ(response, "the body");
    auto hops = si::requests("/six");
    // Each hop is recorded as its own request under the route, so a six-hop chain yields at least
    // six.
    ASSERT_GE(hops.size(), 6u);
    EXPECT_EQ(hops[0].scheme, "http");
    // The route's hop_scheme moves the chain from plain HTTP to HTTPS after the first hop, so the
    // client followed a change of scheme.
    EXPECT_EQ(hops[1].scheme, "https");
}

TEST_F(CurlClient, ASilentServerEndsOnlyTheMemoryGetAfterEightSeconds) {
    ASSERT_TRUE(si::route(R"({"path":"/silent","mode":"silent"})"));
    const std::string url = si::httpsBase() + "/silent";
    TempDir dir;
    std::atomic<bool> postDone{false}, fileDone{false};
    // Each of the two threads uses its own client, so the three transfers run at once without
    // sharing a handle.
    std::thread post([&] {
        DeVidaDownloader own;
        std::string response;
        own.postRequest("{}", response, url, {});
        postDone = true;
    });
    std::thread file([&] {
        DeVidaDownloader own;
        own.downloadFile(dir.file(L"silent.bin"), url, nullptr);
        fileDone = true;
    });
    DWORD start = GetTickCount();
    std::string result = "untouched";
    EXPECT_FALSE(curl.downloadMemory(url, result, {}));
    // Unsigned subtraction of tick counts stays right across a wrap.
    DWORD elapsed = GetTickCount() - start;
    // The window of 7.5 to 11 s around the eight-second limit leaves room for timer and start-up
    // slack.
    EXPECT_GE(elapsed, 7500u);
    EXPECT_LE(elapsed, 11000u);
    EXPECT_EQ(result, "untouched");
    Sleep(1500);
    // 1.5 s after the memory GET gave up, the POST and file download are still waiting, so only
    // the memory GET has that time limit.
    EXPECT_FALSE(postDone);
    EXPECT_FALSE(fileDone);
    // The server lets go: the waiting operations return.
    ASSERT_TRUE(si::control("release"));
    post.join();
    file.join();
}

TEST_F(CurlClient, ProgressIsThrottledAndCountsBytesWithoutALength) {
    // 400000 bytes over about 2.5 s.
    ASSERT_TRUE(si::route(R"({"path":"/sized","size":400000,"chunk":40000,"delay_ms":250})"));
    ASSERT_TRUE(si::route(R"({"path":"/unsized","mode":"no_length","size":400000,"chunk":40000,"delay_ms":250})"));
    TempDir dir;
    struct Call {
        int percent;
        double downloaded, total;
        DWORD tick;
    };
    std::vector<Call> calls;
    auto record = [&](int p, double d, double t) { calls.push_back({p, d, t, GetTickCount()}); };
    ASSERT_TRUE(curl.downloadFile(dir.file(L"sized"), si::httpsBase() + "/sized", record));
    ASSERT_GE(calls.size(), 2u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_LE(calls[i].percent, 99);
        EXPECT_EQ(calls[i].total, 400000.0);
        if (i > 0) {
            // 900 rather than 1000 ms leaves room for tick granularity between the callback and
            // GetTickCount.
            EXPECT_GE(calls[i].tick - calls[i - 1].tick, 900u);
        }
    }
    EXPECT_EQ(readFile(dir.file(L"sized")).size(), 400000u);

    calls.clear();
    // Plain HTTP: Wine's Schannel reports a receive error for a TLS body that
    // ends with the connection, even after a clean close_notify.
    // Without a length the bytes are still reported, with percent and total 0.
    ASSERT_TRUE(curl.downloadFile(dir.file(L"unsized"), si::httpBase() + "/unsized", record));
    ASSERT_GE(calls.size(), 1u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // With no Content-Length, percent and total stay 0 while downloaded must rise with every
        // report.
        EXPECT_EQ(calls[i].percent, 0);
        EXPECT_EQ(calls[i].total, 0.0);
        EXPECT_GT(calls[i].downloaded, i > 0 ? calls[i - 1].downloaded : 0.0);
    }
    EXPECT_EQ(readFile(dir.file(L"unsized")).size(), 400000u);
}

TEST_F(CurlClient, AConnectionDroppedMidBodyFailsBothGets) {
    // The server sends 50000 of the 200000 bytes it promised, then closes the connection.
    ASSERT_TRUE(si::route(R"({"path":"/drop","mode":"drop","size":200000,"drop_after":50000})"));
    TempDir dir;
    EXPECT_FALSE(curl.downloadFile(dir.file(L"drop"), si::httpsBase() + "/drop", nullptr));
    // Whatever stayed on disk is at most the bytes that arrived.
    EXPECT_LE(readFile(dir.file(L"drop")).size(), 50000u);
    std::string result = "untouched";
    // The memory GET goes over plain HTTP, so the failure comes from the short body rather than
    // from TLS.
    EXPECT_FALSE(curl.downloadMemory(si::httpBase() + "/drop", result, {}));
    EXPECT_EQ(result, "untouched");
}

TEST_F(CurlClient, ACertificateNoOneTrustsStopsEveryTransfer) {
    // Self-signed and expired; reached directly or through a redirect from
    // the trusted server.
    ASSERT_TRUE(si::route(R"({"path":"/cert","body":"over untrusted TLS"})"));
    // The redirect comes from the trusted server but points at the untrusted host's base, so
    // following it must still fail the certificate check.
    ASSERT_TRUE(si::route(R"({"path":"/hop","mode":"redirect","to":)" + si::quote(si::untrustedBase() + "/cert") + "}"));
    for (const std::string& url : {si::untrustedBase() + "/cert", si::httpsBase() + "/hop"}) {
        SCOPED_TRACE(url);
        LogCapture log;
        std::string result = "untouched", response = "untouched";
        EXPECT_FALSE(curl.downloadMemory(url, result, {}));
        EXPECT_EQ(result, "untouched");
        EXPECT_FALSE(curl.postRequest("{}", response, url, {}));
        EXPECT_EQ(response, "untouched");
        TempDir dir;
        EXPECT_FALSE(curl.downloadFile(dir.file(L"cert.txt"), url, nullptr));
        // The file read must come back empty, so nothing fetched over that connection was kept.
        EXPECT_EQ(readFile(dir.file(L"cert.txt")), "");
        EXPECT_TRUE(log.contains(L"curl download error ")) << "the memory transfers log their refusal";
    }
    // The TLS handshake failed before any request reached the server.
    EXPECT_TRUE(si::requests("/cert").empty());
}

TEST_F(CurlClient, TheTrustedServerStillServesEveryTransfer) {
    // The same path on the trusted server succeeds for all three calls, so the failures above come
    // from the certificate, not from the route.
    ASSERT_TRUE(si::route(R"({"path":"/cert","body":"over trusted TLS"})"));
    const std::string url = si::httpsBase() + "/cert";
    std::string result, response;
    EXPECT_TRUE(curl.downloadMemory(url, result, {}));
    EXPECT_EQ(result, "over trusted TLS");
    EXPECT_TRUE(curl.postRequest("{}", response, url, {}));
    EXPECT_EQ(response, "over trusted TLS");
    TempDir dir;
    EXPECT_TRUE(curl.downloadFile(dir.file(L"cert.txt"), url, nullptr));
    EXPECT_EQ(readFile(dir.file(L"cert.txt")), "over trusted TLS");
}

// "file:///C:/x/y" for a Windows path.
std::string fileUrl(const std::wstring& path) {
    std::string url = "file:///" + utility::text::toUtf8(path);
    for (char& c : url)
        if (c == '\\') c = '/';
    return url;
}

TEST_F(CurlClient, OnlyHttpAndHttpsAreSpokenAlsoAfterARedirect) {
    TempDir dir;
    const std::wstring secret = dir.file(L"secret.txt");
    ASSERT_TRUE(writeFile(secret, "a local secret"));
    const std::string local = fileUrl(secret);
    ASSERT_TRUE(si::route(R"({"path":"/to-file","mode":"redirect","to":)" + si::quote(local) + "}"));
    ASSERT_TRUE(si::route(R"({"path":"/to-dict","mode":"redirect","to":"dict://127.0.0.1/d:x"})"));
    const std::string urls[] = {local, "FILE:///" + local.substr(8), si::httpBase() + "/to-file",
                                si::httpsBase() + "/to-file", si::httpsBase() + "/to-dict"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        std::string result = "untouched", response = "untouched";
        EXPECT_FALSE(curl.downloadMemory(url, result, {}));
        EXPECT_EQ(result, "untouched");
        EXPECT_FALSE(curl.postRequest("{}", response, url, {}));
        EXPECT_EQ(response, "untouched");
        EXPECT_FALSE(curl.downloadFile(dir.file(L"copy.txt"), url, nullptr));
        EXPECT_EQ(readFile(dir.file(L"copy.txt")), "");
    }
    // The local file is still unchanged after every attempt.
    EXPECT_EQ(readFile(secret), "a local secret");
}

TEST_F(CurlClient, AFileDownloadLongerThanItsLimitFails) {
    const std::uint64_t limit = 100000;
    struct Case {
        const char* route;
        bool ok;
    };
    // The first case sits exactly at the limit and passes; one byte more fails, whether the length
    // is announced or only found while the body arrives.
    const Case cases[] = {
        {R"({"path":"/f","size":100000})", true},
        {R"({"path":"/f","size":100001})", false},                        // refused by its length
        {R"({"path":"/f","size":100001,"mode":"no_length"})", false},     // refused while it arrives
        {R"({"path":"/f","size":3000000,"mode":"no_length","chunk":65536})", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // Resetting between cases drops the last route, since every case reuses the path /f.
        si::reset();
        ASSERT_TRUE(si::route(c.route));
        const std::wstring path = dir.file(L"f.bin");
        // Plain HTTP: Wine's Schannel fails any TLS body that ends with the connection.
        EXPECT_EQ(curl.downloadFile(path, si::httpBase() + "/f", nullptr, limit), c.ok);
        // Even a refused download never leaves more than the limit on disk.
        EXPECT_LE(readFile(path).size(), limit);
        // Without a limit the same body arrives whole.
        EXPECT_TRUE(curl.downloadFile(path, si::httpBase() + "/f", nullptr));
        // At least the limit arrives with no limit given, so the failures above come from the
        // limit alone.
        EXPECT_GE(readFile(path).size(), limit);
    }
}

TEST_F(CurlClient, AnAnswerThatIsNotHttpFails) {
    // Control bytes followed by a blank line: the reply has no HTTP status line at all.
    ASSERT_TRUE(si::route(R"({"path":"/garbage","mode":"garbage","body":"\u0001\u0002garbage\r\n\r\nnot http"})"));
    std::string result = "untouched";
    EXPECT_FALSE(curl.downloadMemory(si::httpBase() + "/garbage", result, {}));
    EXPECT_EQ(result, "untouched");
    TempDir dir;
    // The file download goes over HTTPS, so the non-HTTP reply is also tried through TLS.
    EXPECT_FALSE(curl.downloadFile(dir.file(L"garbage"), si::httpsBase() + "/garbage", nullptr));
}

TEST_F(CurlClient, AStalledCancelledOrDiskFullDownloadLeavesNoPartialFile) {
    // Lowered from the default so the stall ends within the 10 s bound; TearDown restores it.
    net::setStallLimitMs(2000);
    TempDir dir;
    // 64 KiB, then nothing: over after the stall limit, not when the server lets go.
    ASSERT_TRUE(si::route(R"({"path":"/stall","mode":"stall","size":1048576,"drop_after":65536})"));
    // Bounded apart from the limit under test: a limit that is not applied
    // fails here in seconds.
    // The stand-in lets go too: a blocked read need not notice a cancel.
    const auto cancel = [&] {
        // The cancel alone may not wake a read that is already blocked, so the server is released
        // as well.
        curl.cancel();
        si::control("release");
    };
    bool result = true;
    DWORD took = runBounded("stalled download", 10000, [&] {
        result = curl.downloadFile(dir.file(L"stall.bin"), si::httpsBase() + "/stall", nullptr);
    }, cancel);
    EXPECT_FALSE(result);
    // At least 1500 ms shows the transfer waited near the 2000 ms stall limit instead of failing
    // at once.
    EXPECT_GE(took, 1500u);
    // No partial file is left, though 64 KiB arrived before the stall.
    EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"stall.bin")));
    // A POST without a time limit of its own ends the same way.
    ASSERT_TRUE(si::route(R"({"path":"/silent","mode":"silent"})"));
    std::string response;
    runBounded("silent POST", 10000, [&] {
        result = curl.postRequest("{}", response, si::httpsBase() + "/silent", {});
    }, [] { si::control("release"); });
    EXPECT_FALSE(result);

    // Cancelled from another thread while it trickles (about 10 s otherwise).
    ASSERT_TRUE(si::route(R"({"path":"/slow","size":100000,"chunk":1000,"delay_ms":100})"));
    std::atomic<bool> done{false};
    result = true;
    std::thread worker([&] {
        result = curl.downloadFile(dir.file(L"slow.bin"), si::httpsBase() + "/slow", nullptr);
        done = true;
    });
    // One second in, the 100 chunks of 1000 bytes every 100 ms (about 10 s) are still arriving.
    Sleep(1000);
    DWORD start = GetTickCount();
    curl.cancel();
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 5000));
    // Ending within 3 s of the cancel shows the cancel stopped it, not the end of the body.
    EXPECT_LT(GetTickCount() - start, 3000u);
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"slow.bin")));

    FullDrive full(65536);
    // Skips when no tiny drive T: is available.
    if (!full.usable()) GTEST_SKIP() << "no tiny drive T:";
    // A fresh client is used because the fixture's client was cancelled above.
    DeVidaDownloader fresh;
    ASSERT_TRUE(si::route(R"({"path":"/big","size":1048576})"));
    const std::wstring onFullDrive = std::wstring(FullDrive::kRoot) + L"big.bin";
    EXPECT_FALSE(fresh.downloadFile(onFullDrive, si::httpBase() + "/big", nullptr));
    EXPECT_FALSE(utility::ufile::fileExists(onFullDrive));
    // The space is free again afterwards, so the partial file that filled the drive was removed.
    EXPECT_GE(FullDrive::freeBytes(), 65536u);
}

TEST_F(CurlClient, FileDownloadsAreCappedAt20MiBPerSecond) {
    ASSERT_TRUE(si::route(R"({"path":"/big","size":41943040})"));  // 40 MiB
    TempDir dir;
    LogCapture log;
    DWORD start = GetTickCount();
    ASSERT_TRUE(curl.downloadFile(dir.file(L"big"), si::httpBase() + "/big", nullptr));
    // 40 MiB at 20 MiB/s takes at least 2 s; 1700 ms leaves room for timer slack.
    EXPECT_GE(GetTickCount() - start, 1700u);
    std::uint64_t size = 0;
    EXPECT_TRUE(utility::ufile::getFileSize(dir.file(L"big"), size));
    EXPECT_EQ(size, 41943040u);
    // libcurl's own average, free of the set-up time around the transfer:
    // loopback here is far faster than the cap, so only the cap keeps it under.
    const std::wstring mark = L"file sucess, ";
    long long speed = -1;
    for (const std::wstring& line : log.lines()) {
        std::size_t at = line.find(mark);
        // Reads the number that follows the mark; the last matching line wins.
        if (at != std::wstring::npos) speed = std::wcstoll(line.c_str() + at + mark.size(), nullptr, 10);
    }
    EXPECT_GT(speed, 0);
    // Allows 5% (one twentieth) over the cap for libcurl's own rate control.
    EXPECT_LE(speed, devida::kMaxRecvSpeed + devida::kMaxRecvSpeed / 20) << speed << " bytes/s";
}
