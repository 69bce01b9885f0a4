// One table of misbehaving servers, run on both HTTP clients: each case is
// a file download that a caller continues attempt after attempt, as the
// installer does, and says what every attempt must end in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "net/curl_client.h"
#include "net/resume.h"
#include "net/stall_limit.h"
#include "net/wininet_client.h"
#include "support/standin_client.h"
#include "support/test_support.h"
#include "utility/text.h"
#include "utility/ufile.h"

using namespace testing_support;
namespace si = testing_support::standin;

namespace {

constexpr int kSize = 300000;
constexpr int kDropAt = 100000;

// The stand-in's generated content: byte i is i mod 256.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

// One attempt: ok, or broken by the network (another may go on), or
// failed for good.
enum class End { Ok, Broken, Failed };

struct Case {
    const char* name;
    // The route's members after its path, and the address (an https path of
    // the stand-in unless `url` says otherwise).
    std::string route;
    std::vector<End> attempts;
    // What the file holds at the end: the whole file, or nothing at all.
    bool whole;
    // Whether each request asked for the rest of the file.
    std::vector<bool> ranges;
    std::string url;
    // A reset: what it loses and whether a client resends the request
    // itself (WinInet does now and then) is up to the line. The attempts
    // only need to end whole, each failure broken; requests are not counted.
    bool lenient = false;
};

using Attempt = std::function<bool(const std::wstring& path, const std::string& url, net::Resume& resume)>;

std::string rangeOf(const si::Request& r) {
    const auto values = r.header("Range");
    return values.empty() ? "" : values[0];
}

void runTable(const Attempt& attempt) {
    // Closed cleanly after the bytes: a reset may lose what was on its way,
    // which the reset cases allow for.
    const std::string drops = "\"drops\":[" + std::to_string(kDropAt) + "],\"drop_close\":\"clean\"";
    const std::string reset = "\"drops\":[" + std::to_string(kDropAt) + "]";
    const std::string size = "\"size\":" + std::to_string(kSize);
    const Case cases[] = {
        {"a dropped connection continues where it broke", size + "," + drops,
         {End::Broken, End::Ok}, true, {false, true}},
        {"a connection reset mid-body goes on", size + "," + reset, {End::Broken, End::Ok}, true, {}, "", true},
        {"a connection reset before any answer tries again", size + ",\"reset_first\":1",
         {End::Broken, End::Ok}, true, {}, "", true},
        {"a short body (fewer bytes than announced) continues", size + ",\"length\":" + std::to_string(kSize) +
         ",\"mode\":\"short\",\"drop_after\":" + std::to_string(kDropAt),
         {End::Broken, End::Broken}, false, {false, true}},
        {"a 200 in answer to a Range starts the file over", size + "," + drops + ",\"ranges\":\"ignore\"",
         {End::Broken, End::Ok}, true, {false, true}},
        {"a 206 at the wrong offset is refused and the file starts over",
         size + "," + drops + ",\"ranges\":\"skew\"", {End::Broken, End::Broken, End::Ok}, true,
         {false, true, false}},
        {"a changed ETag sends the whole new file", size + "," + drops + ",\"etag\":\"changes\"",
         {End::Broken, End::Ok}, true, {false, true}},
        {"a changed ETag on a 206 that ignored If-Range is refused",
         size + "," + drops + ",\"etag\":\"changes\",\"if_range\":\"ignore\"",
         {End::Broken, End::Broken, End::Ok}, true, {false, true, false}},
        {"a trickle below the floor is a stall", size + ",\"mode\":\"trickle\",\"chunk\":1,\"delay_ms\":100",
         {End::Broken}, false, {false}},
        {"a redirect from https to http is refused",
         std::string("\"mode\":\"redirect\",\"to\":") + si::quote(si::httpBase() + "/plain"), {End::Failed}, false,
         {false}},
        {"a certificate for another host is refused", size, {End::Failed}, false, {}, si::wrongHostBase()},
    };
    const std::string whole = pattern(kSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(si::reset());
        ASSERT_TRUE(si::route("{\"path\":\"/f.bin\"," + c.route + "}"));
        ASSERT_TRUE(si::route("{\"path\":\"/plain\"," + size + "}"));
        TempDir dir;
        const std::wstring path = dir.file(L"f.bin");
        const std::string url = (c.url.empty() ? si::httpsBase() : c.url) + "/f.bin";
        net::Resume resume;
        LogCapture log;
        for (std::size_t i = 0; i < c.attempts.size(); ++i) {
            const bool ok = attempt(path, url, resume);
            const End end = ok ? End::Ok : resume.broken ? End::Broken : End::Failed;
            if (c.lenient) {
                EXPECT_NE(static_cast<int>(end), static_cast<int>(End::Failed)) << "attempt " << i + 1;
                if (ok) break;
                continue;
            }
            EXPECT_EQ(static_cast<int>(end), static_cast<int>(c.attempts[i]))
                << "attempt " << i + 1 << ": " << utility::text::toUtf8(log.lines().empty() ? L"" : log.lines().back());
        }
        const std::string got = readFile(path);
        if (c.whole) {
            EXPECT_TRUE(got == whole) << got.size() << " bytes";
            EXPECT_EQ(resume.offset, static_cast<std::uint64_t>(kSize));
        } else {
            EXPECT_LT(got.size(), static_cast<std::size_t>(kSize));
        }
        const auto seen = si::requests("/f.bin");
        if (c.lenient) continue;
        ASSERT_EQ(seen.size(), c.ranges.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE("request " + std::to_string(i + 1));
            const std::string range = rangeOf(seen[i]);
            ASSERT_EQ(!range.empty(), c.ranges[i]) << range;
            if (range.empty()) continue;
            // The rest from what arrived (a reset loses what was on its
            // way), naming the file it continues.
            const std::uint64_t from = std::strtoull(range.c_str() + 6, nullptr, 10);
            EXPECT_TRUE(range.compare(0, 6, "bytes=") == 0 && range.back() == '-') << range;
            EXPECT_GT(from, 0u);
            EXPECT_LE(from, static_cast<std::uint64_t>(kDropAt));
            EXPECT_EQ(seen[i].header("If-Range").size(), 1u);
        }
        EXPECT_TRUE(si::requests("/plain").empty()) << "plain http reached";
    }
}

class DownloadBehaviour : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(si::reset()) << "the stand-in is not running";
        net::setStallLimitMs(2000);
    }
    void TearDown() override {
        si::reset();
        net::setStallLimitMs(net::kDefaultStallLimitMs);
    }
};

}  // namespace

TEST_F(DownloadBehaviour, Curl) {
    runTable([](const std::wstring& path, const std::string& url, net::Resume& resume) {
        return DeVidaDownloader().downloadFile(path, url, nullptr, 0, &resume);
    });
}

TEST_F(DownloadBehaviour, WinInet) {
    runTable([](const std::wstring& path, const std::string& url, net::Resume& resume) {
        return utility::CHttpDownloader().downloadToFile(utility::text::fromUtf8(url), path, nullptr, &resume);
    });
}

// A continued download reports the whole file's bytes: what a window shows
// never falls back when a download resumes.
TEST_F(DownloadBehaviour, ProgressCountsFromTheStartOfTheFileAfterAResume) {
    ASSERT_TRUE(si::route("{\"path\":\"/f.bin\",\"size\":" + std::to_string(kSize) + ",\"drops\":[" +
                          std::to_string(kDropAt) + "],\"chunk\":20000,\"delay_ms\":50}"));
    TempDir dir;
    net::Resume resume;
    std::vector<double> seen;
    DeVidaDownloader curl;
    const auto record = [&](int, double done, double total) {
        seen.push_back(done);
        EXPECT_EQ(total, static_cast<double>(kSize));
    };
    EXPECT_FALSE(curl.downloadFile(dir.file(L"f.bin"), si::httpsBase() + "/f.bin", record, 0, &resume));
    ASSERT_TRUE(resume.broken);
    const std::size_t before = seen.size();
    EXPECT_TRUE(curl.downloadFile(dir.file(L"f.bin"), si::httpsBase() + "/f.bin", record, 0, &resume));
    ASSERT_GT(seen.size(), before);
    EXPECT_GE(seen[before], static_cast<double>(kDropAt));
    EXPECT_EQ(resume.gained, static_cast<std::uint64_t>(kSize - kDropAt));
}
