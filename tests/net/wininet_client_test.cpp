// The WinInet client and downloader against the stand-in over real loopback
// sockets, HTTPS trusted through the test prefix's root store.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "net/wininet_client.h"
#include "net/stall_limit.h"
#include "support/standin_client.h"
#include "support/test_support.h"
#include "utility/text.h"
#include "utility/ufile.h"

using namespace testing_support;
namespace si = testing_support::standin;
using utility::CHttpDownloader;

namespace {

std::wstring wide(const std::string& s) { return utility::text::fromUtf8(s); }

// Records each progress report and returns `answer` to the downloader. A test that sets it to
// false sees the download fail after exactly one call, with no file left behind.
struct ProgressLog : CHttpDownloader::IHttpDownloadSink {
    std::atomic<int> calls{0};
    std::uint64_t lastReceived = 0, lastTotal = 0;
    bool answer = true;
    // A received count and a total arrive with every report. When the server gives no length, the
    // total is CHttpDownloader::kUnknownTotal rather than zero.
    bool onHttpProgress(const char*, DWORD, std::uint64_t received, std::uint64_t total) override {
        ++calls;
        lastReceived = received;
        lastTotal = total;
        return answer;
    }
};

class WinInetClient : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(si::reset()) << "the stand-in is not running"; }
    // Some tests lower the stall limit to 2000 ms through net::setStallLimitMs. TearDown puts the
    // default back so the shorter limit does not carry into tests that run later.
    void TearDown() override {
        si::reset();
        net::setStallLimitMs(net::kDefaultStallLimitMs);
    }
    CHttpDownloader downloader;
    TempDir dir;
};

}  // namespace

// The body starts out holding "held:", so the expected "held:{...}" shows that downloadToMemory
// adds to what the string already holds. The requested address ends in "#frag", but the expected
// query stops before it, so the fragment never reaches the server.
TEST_F(WinInetClient, MemoryDownloadOverHttpsAppendsAndKeepsTheQuery) {
    ASSERT_TRUE(si::route(R"({"path":"/vuz/properties","body":"{\"data\":{}}"})"));
    std::string body = "held:";
    ASSERT_TRUE(downloader.downloadToMemory(body, wide(si::httpsBase() + "/vuz/properties?openid=123&packageName=x.y#frag")));
    EXPECT_EQ(body, "held:{\"data\":{}}");
    auto seen = si::requests("/vuz/properties");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].scheme, "https");
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].query, "openid=123&packageName=x.y");
    EXPECT_EQ(seen[0].header("Content-Type"), std::vector<std::string>{"application/x-www-form-urlencoded"});
    // No idle connection is left pooled after a one-off transfer.
    EXPECT_EQ(seen[0].header("Connection"), std::vector<std::string>{"close"});
    EXPECT_EQ(seen[0].body, "");
    // One downloader serves download after download.
    body.clear();
    // The same downloader object, after body.clear(), now fetches over plain http. This shows that
    // one earlier transfer leaves nothing behind that blocks the next.
    ASSERT_TRUE(downloader.downloadToMemory(body, wide(si::httpBase() + "/vuz/properties")));
    EXPECT_EQ(body, "{\"data\":{}}");
}

// A 404 must fail both kinds of download. The file download must keep the earlier file's bytes
// rather than truncate them, and the memory download must leave an empty string empty.
TEST_F(WinInetClient, AnErrorStatusFailsAndLeavesAnExistingFileAlone) {
    ASSERT_TRUE(si::route(R"({"path":"/gone","status":404,"content_type":"text/html","body":"<html>no</html>"})"));
    std::wstring path = dir.file(L"kept.bin");
    ASSERT_TRUE(writeFile(path, "previous download"));
    LogCapture log;
    EXPECT_FALSE(downloader.downloadToFile(wide(si::httpsBase() + "/gone"), path, nullptr));
    EXPECT_TRUE(log.contains(L"onHttpErro status = 404"));
    EXPECT_EQ(readFile(path), "previous download");
    std::string body;
    EXPECT_FALSE(downloader.downloadToMemory(body, wide(si::httpsBase() + "/gone")));
    EXPECT_EQ(body, "");
}

TEST_F(WinInetClient, FileDownloadReportsProgressWithTheServersLengthOrAnUnknownTotal) {
    ASSERT_TRUE(si::route(R"({"path":"/sized","size":300000})"));
    ASSERT_TRUE(si::route(R"({"path":"/unsized","mode":"no_length","size":11000000})"));
    ProgressLog progress;
    std::wstring path = dir.file(L"sized.bin");
    ASSERT_TRUE(downloader.downloadToFile(wide(si::httpsBase() + "/sized"), path, &progress));
    EXPECT_EQ(progress.lastTotal, 300000u);
    EXPECT_EQ(progress.lastReceived, 300000u);
    EXPECT_GE(progress.calls, 1);
    std::string content = readFile(path);
    ASSERT_EQ(content.size(), 300000u);
    EXPECT_EQ(static_cast<unsigned char>(content[257]), 1u);  // the generated pattern

    // The no_length route sends 11000000 bytes with no announced length. The count that is
    // reported must still reach the full 11000000.
    ProgressLog unsized;
    ASSERT_TRUE(downloader.downloadToFile(wide(si::httpsBase() + "/unsized"), dir.file(L"unsized.bin"), &unsized));
    EXPECT_EQ(unsized.lastTotal, utility::CHttpDownloader::kUnknownTotal);
    EXPECT_EQ(unsized.lastReceived, 11000000u);
    EXPECT_EQ(readFile(dir.file(L"unsized.bin")).size(), 11000000u);
}

TEST_F(WinInetClient, AFailedDownloadLeavesNoPartialFile) {
    // A refusing sink, a dropped connection, a server that stalls and a disk
    // that fills up: each fails, and what was written is gone again.
    net::setStallLimitMs(2000);
    ASSERT_TRUE(si::route(R"({"path":"/sized","size":300000})"));
    ProgressLog refusing;
    refusing.answer = false;
    EXPECT_FALSE(downloader.downloadToFile(wide(si::httpsBase() + "/sized"), dir.file(L"a.bin"), &refusing));
    // A single call shows that the downloader stops at the first refusal and reads no more of the
    // 300000 bytes.
    EXPECT_EQ(refusing.calls, 1);
    EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"a.bin")));

    // The connection drops after 100000 of 300000 bytes. The download must count as failed, and
    // the partial file must be removed.
    ASSERT_TRUE(si::route(R"({"path":"/drop","mode":"drop","size":300000,"drop_after":100000})"));
    EXPECT_FALSE(downloader.downloadToFile(wide(si::httpsBase() + "/drop"), dir.file(L"b.bin"), nullptr));
    EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"b.bin")));

    // 64 KiB, then nothing: over after the stall limit, not when the server lets go.
    ASSERT_TRUE(si::route(R"({"path":"/stall","mode":"stall","size":1048576,"drop_after":65536})"));
    // Bounded apart from the limit under test: a limit that is not applied
    // fails here in seconds.
    ProgressLog progress;
    bool result = true;
    // The stand-in lets go too: a blocked read need not notice a cancel.
    const auto cancel = [&] {
        downloader.cancel();
        si::control("release");
    };
    // The stall limit is 2000 ms, so it should end this transfer within about two seconds. The
    // bound of 10000 ms stays far above that. The check against 1500 ms allows for timer slack and
    // still catches a download that gives up early. The last received count of 65536 equals the
    // route's drop_after.
    DWORD took = runBounded("stalled download", 10000, [&] {
        result = downloader.downloadToFile(wide(si::httpsBase() + "/stall"), dir.file(L"c.bin"), &progress);
    }, cancel);
    EXPECT_FALSE(result);
    EXPECT_GE(took, 1500u);
    EXPECT_EQ(progress.lastReceived, 65536u);
    EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"c.bin")));
    // A server that never answers at all ends the same way.
    ASSERT_TRUE(si::route(R"({"path":"/silent","mode":"silent"})"));
    std::string body;
    runBounded("silent server", 10000, [&] {
        result = downloader.downloadToMemory(body, wide(si::httpsBase() + "/silent"));
    }, cancel);
    EXPECT_FALSE(result);

    // FullDrive gives a drive of 65536 bytes, and the 1048576-byte file cannot fit on it. A write
    // failure part way through must still remove what was written. The skip comes last, so the
    // checks above still count on machines without that drive.
    FullDrive full(65536);
    if (!full.usable()) GTEST_SKIP() << "no tiny drive T:";
    ASSERT_TRUE(si::route(R"({"path":"/big","size":1048576})"));
    const std::wstring onFullDrive = std::wstring(FullDrive::kRoot) + L"big.bin";
    EXPECT_FALSE(downloader.downloadToFile(wide(si::httpsBase() + "/big"), onFullDrive, nullptr));
    EXPECT_FALSE(utility::ufile::fileExists(onFullDrive));
}

TEST_F(WinInetClient, RedirectsFromHttpToHttpsAreFollowed) {
    ASSERT_TRUE(si::route(R"({"path":"/final","body":"arrived"})"));
    ASSERT_TRUE(si::route(R"({"path":"/hop","mode":"redirect","hops":2,"hop_scheme":"https","to":"/final"})"));
    std::string body;
    ASSERT_TRUE(downloader.downloadToMemory(body, wide(si::httpBase() + "/hop")));
    EXPECT_EQ(body, "arrived");
    auto finals = si::requests("/final");
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].scheme, "https");
}

// Each failure is matched by the stage number in the downloader's log text: 1 for an address that
// cannot be parsed, and 6 for a send that fails.
TEST_F(WinInetClient, FailuresBeforeTheBodyReachTheFileSinkWithTheirStage) {
    LogCapture log;
    EXPECT_FALSE(downloader.downloadToFile(L"not a url", dir.file(L"x.bin"), nullptr));
    EXPECT_TRUE(log.contains(L"onHttpErro 1, "));
    // Nothing listens on port 1: WinInet connects lazily, so sending fails.
    EXPECT_FALSE(downloader.downloadToFile(L"http://127.0.0.1:1/x.bin", dir.file(L"x.bin"), nullptr));
    EXPECT_TRUE(log.contains(L"onHttpErro 6, "));
    EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"x.bin")));
}

TEST_F(WinInetClient, OnlyHttpAndHttpsAddressesAreOpened) {
    const std::wstring secret = dir.file(L"secret.txt");
    ASSERT_TRUE(writeFile(secret, "a local secret"));
    for (const std::wstring& url : {L"file:///" + secret, L"FILE://" + secret, std::wstring(L"ftp://127.0.0.1/x.bin")}) {
        LogCapture log;
        std::string body;
        EXPECT_FALSE(downloader.downloadToMemory(body, url));
        EXPECT_EQ(body, "");
        EXPECT_FALSE(downloader.downloadToFile(url, dir.file(L"copy.txt"), nullptr));
        EXPECT_TRUE(log.contains(L"onHttpErro 1, ")) << testing::PrintToString(url);  // refused at the address
        EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"copy.txt")));
    }
}

TEST_F(WinInetClient, CancelEndsARunningDownloadAndEveryLaterOne) {
    // About 10 s of trickle unless cancelled.
    ASSERT_TRUE(si::route(R"({"path":"/slow","size":100000,"chunk":1000,"delay_ms":100})"));
    std::atomic<bool> done{false};
    bool result = true;
    std::thread worker([&] {
        result = downloader.downloadToFile(wide(si::httpsBase() + "/slow"), dir.file(L"slow.bin"), nullptr);
        done = true;
    });
    // The one-second pause lets the worker's transfer get under way, so the cancel meets a running
    // download rather than one not yet started.
    Sleep(1000);
    DWORD start = GetTickCount();
    downloader.cancel();
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 5000));
    // GetTickCount values are unsigned DWORDs, so this difference stays correct even across a wrap
    // of the tick count.
    EXPECT_LT(GetTickCount() - start, 5000u);
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(downloader.isCancelled());

    EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"slow.bin")));

    // A later download asks nothing and leaves its destination alone.
    ASSERT_TRUE(si::route(R"({"path":"/small","body":"small body"})"));
    std::wstring path = dir.file(L"later.bin");
    ASSERT_TRUE(writeFile(path, "previous"));
    EXPECT_FALSE(downloader.downloadToFile(wide(si::httpsBase() + "/small"), path, nullptr));
    EXPECT_EQ(si::requests("/small").size(), 0u);
    EXPECT_EQ(readFile(path), "previous");
    std::string body;
    EXPECT_FALSE(downloader.downloadToMemory(body, wide(si::httpsBase() + "/small")));
    EXPECT_EQ(body, "");
}

TEST_F(WinInetClient, ACertificateNoOneTrustsIsRefused) {
    ASSERT_TRUE(si::route(R"({"path":"/cert","body":"over untrusted TLS"})"));
    LogCapture log;
    // The untrusted port serves a certificate that no one trusts. The log must show the send
    // stage, 6, with the code the downloader reports, and neither download path may keep anything.
    EXPECT_FALSE(downloader.downloadToFile(wide(si::untrustedBase() + "/cert"), dir.file(L"cert.txt"), nullptr));
    EXPECT_TRUE(log.contains(L"onHttpErro 6, 120")) << utility::text::toUtf8(log.lines().back());
    EXPECT_FALSE(utility::ufile::fileExists(dir.file(L"cert.txt")));
    std::string body;
    EXPECT_FALSE(downloader.downloadToMemory(body, wide(si::untrustedBase() + "/cert")));
    EXPECT_EQ(body, "");
}

TEST_F(WinInetClient, AnAnswerThatIsNotHttpEndsPromptly) {
    ASSERT_TRUE(si::route(R"({"path":"/garbage","mode":"garbage","body":"\u0001\u0002garbage\r\n\r\nnot http"})"));
    std::string body;
    DWORD start = GetTickCount();
    // Wine's WinInet takes such an answer as HTTP/0.9 and may hand its bytes
    // back as a body; callers check what they got (the configuration parser
    // rejects it, the installer's signature check refuses it). It must not hang.
    downloader.downloadToMemory(body, wide(si::httpBase() + "/garbage"));
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_LT(body.size(), 64u);
}
