/*
 * Tests the telemetry reporter in two layers: pure functions that build the JSON report body and
 * its signature, and the ZvReporter singleton that queues reported events and posts them from its
 * own thread. Every reporter test shares one process-wide Captured record. startReporter fills it
 * in once by installing a fake poster and calling init, so each test counts posts relative to a
 * baseline it reads first. Tests that call shutdown call init again at their end. The hanging-post
 * test leaves behind a poster that never returns, so test order matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <rapidjson/document.h>

#include <windows.h>
#include <tlhelp32.h>

#include "config/outside_components.h"
#include "support/test_support.h"
#include "telemetry/ZvReporter.h"
#include "utility/text.h"
#include "utility/unique_any.h"

using namespace testing_support;

// The id source is a counter, so the ids come out as ID-1, ID-2, ID-3 and the body can be compared
// byte for byte with the stored file.
TEST(ReportBody, ThreeEventsMatchTheGoldenLayout) {
    std::deque<telemetry::ReportEvent> events;
    // Each event is a key, a millisecond time and an optional callable that adds properties. An
    // empty callable adds nothing.
    events.push_back({L"start_download", 1700000000000, {}});
    events.push_back({L"complete_install", 1700000000000,
                      [](rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator) {
                          object.AddMember("failure_reason", "timeout", allocator);
                      }});
    // This event is 1000 ms after the other two, so the stored layout also covers events from
    // different seconds.
    events.push_back({L"call_vuz", 1700000001000, {}});
    int next = 0;
    std::string body = telemetry::buildReportBody(events, L"402511", L"2-c66c56a5a14b38fefa1beb46a6040a17",
                                                  [&] { return L"ID-" + std::to_wstring(++next); });
    EXPECT_EQ(body, readFile(binPath(L"testdata\\report_body_three_events.json")));
    // Even with no events the body is a valid JSON array, never an empty string.
    EXPECT_EQ(telemetry::buildReportBody({}, L"1", L"2", [] { return L""; }), "[]");
}

TEST(ReportBody, SignatureIsTheTailOfTheMd5OfPrefixTimeAndCount) {
    EXPECT_EQ(std::string(telemetry::kSignaturePrefix), "nbvxgejh*ifdozeojc=");
    // md5("nbvxgejh*ifdozeojc=17000000004563072") = b461261c0c9001acce760d6073e66ce9
    EXPECT_EQ(telemetry::reportSignature(1700000000456, 3), "73e66ce9");
    // A one-millisecond change in the time must change the signature, so the whole millisecond
    // value is signed.
    EXPECT_NE(telemetry::reportSignature(1700000000457, 3), "73e66ce9");
}

namespace {

// headers[i] belongs to bodies[i], while url keeps only the latest post's target. The poster
// notifies arrived after each post, so tests can wait on a predicate instead of sleeping.
struct Captured {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> bodies;
    std::vector<std::vector<std::string>> headers;
    std::string url;

    // Tests take this count before acting and compare against it afterwards, because the record
    // keeps the posts of every earlier test.
    std::size_t sent() {
        std::lock_guard<std::mutex> hold(lock);
        return bodies.size();
    }
};

Captured& startReporter() {
    // The function-local static runs this lambda once per process, and the Captured is never
    // deleted, so the poster can keep its pointer for as long as the reporter lives. setPoster
    // comes before init, so any post after init goes to the fake, which records the post under the
    // lock, answers "ok" and returns success.
    static Captured* captured = [] {
        auto* c = new Captured();
        ZvReporter::instance().setPoster([c](const std::string& body, std::string& response,
                                             const std::string& url, const std::vector<std::string>& headers) {
            std::lock_guard<std::mutex> hold(c->lock);
            c->bodies.push_back(body);
            c->headers.push_back(headers);
            c->url = url;
            response = "ok";
            c->arrived.notify_all();
            return true;
        });
        ZvReporter::instance().init(L"402511", L"machine-1");
        return c;
    }();
    return *captured;
}

int threadsOfThisProcess() {
    // The snapshot lists the threads of every process, so each entry is filtered by owner id. The
    // bool comparison adds 1 or 0.
    utility::UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = snapshot && Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    return count;
}

// Prefix match, so the name includes the ": ". For example, "timestamp: 1700000000456" with the
// name "timestamp: " yields "1700000000456". An empty result means no header matched.
std::string headerValue(const std::vector<std::string>& headers, const std::string& name) {
    for (const std::string& h : headers)
        if (h.compare(0, name.size(), name) == 0) return h.substr(name.size());
    return "";
}

}  // namespace

TEST(Reporter, FlushSendsOneSignedBatchInReportingOrder) {
    Captured& c = startReporter();
    // The baseline is needed because earlier tests have already posted through the same record.
    const std::size_t before = c.sent();
    LogCapture log;
    ZvReporter::instance().report(L"start_install");
    ZvReporter::instance().report(L"complete_install",
                                  [](rapidjson::Value& o, rapidjson::Document::AllocatorType& a) {
                                      o.AddMember("failure_reason", "timeout", a);
                                  });
    ZvReporter::instance().flush();
    std::unique_lock<std::mutex> hold(c.lock);
    // wait_for releases the lock while it waits. The size predicate guards against spurious
    // wakeups and against a notify that came before this wait.
    ASSERT_TRUE(c.arrived.wait_for(hold, std::chrono::seconds(10), [&] { return c.bodies.size() > before; }));
    // The URL is the collect base, converted to ANSI, followed by the upload path.
    EXPECT_EQ(c.url, utility::text::toAnsi(outside::kCollectBase) + "/collection/biz/upload");

    rapidjson::Document doc;
    doc.Parse(c.bodies.back().c_str());
    ASSERT_TRUE(doc.IsArray());
    ASSERT_EQ(doc.Size(), 2u);
    EXPECT_STREQ(doc[0]["eventKey"].GetString(), "start_install");
    EXPECT_STREQ(doc[1]["eventKey"].GetString(), "complete_install");
    EXPECT_TRUE(doc[0]["properties"].ObjectEmpty());
    EXPECT_STREQ(doc[1]["properties"]["failure_reason"].GetString(), "timeout");
    EXPECT_STREQ(doc[0]["vuz_mac"].GetString(), "machine-1");
    EXPECT_STREQ(doc[0]["openid"].GetString(), "402511");
    // Reported within the same second (or a tick apart): whole seconds, distinct ids.
    std::uint64_t t0 = doc[0]["timestamp"].GetUint64(), t1 = doc[1]["timestamp"].GetUint64();
    // Event timestamps are cut to whole seconds, so two events reported back to back are at most
    // one second apart.
    EXPECT_EQ(t0 % 1000, 0u);
    EXPECT_LE(t1 - t0, 1000u);
    std::string id0 = doc[0]["eventId"].GetString(), id1 = doc[1]["eventId"].GetString();
    // Each id has a fixed 36-character form, and no two events share one.
    EXPECT_EQ(id0.size(), 36u);
    EXPECT_NE(id0, id1);

    const auto& headers = c.headers.back();
    // Only two headers are sent: the time and its signature.
    ASSERT_EQ(headers.size(), 2u);
    std::string ts = headerValue(headers, "timestamp: ");
    ASSERT_FALSE(ts.empty());
    // The signature is recomputed from the header's own time and the body's event count of 2, so
    // the two headers must agree with each other and with the body.
    EXPECT_EQ(headerValue(headers, "signature: "), telemetry::reportSignature(std::stoll(ts), 2));
    // Nothing below reads Captured, so the lock is released before the log wait.
    hold.unlock();
    // The fake poster's "ok" response must reach the reporter's log.
    EXPECT_TRUE(pumpUntil([&] { return log.contains(L"report ret:ok"); }, 5000));
}

TEST(Reporter, FlushWithNothingQueuedSendsNothing) {
    Captured& c = startReporter();
    const std::size_t before = c.sent();
    LogCapture log;
    ZvReporter::instance().flush();
    // Flushing an empty queue logs "no body" instead of posting.
    EXPECT_TRUE(pumpUntil([&] { return log.contains(L"no body"); }, 5000));
    EXPECT_EQ(c.sent(), before);
}

TEST(Reporter, TheSignatureSignsTheTimeInTheHeader) {
    Captured& c = startReporter();
    // Each reading a second later than the one before: a signature made from
    // a reading of its own cannot match the header.
    const std::int64_t first = 1700000000456;
    // The atomic sits behind a shared_ptr, so the clock stays valid after the test ends and can be
    // read from the reporter's thread without a race. fetch_add returns the old value, so the
    // readings go 1700000000456, 1700000001456, and so on.
    auto next = std::make_shared<std::atomic<std::int64_t>>(first);
    ZvReporter::instance().setClock([next] { return next->fetch_add(1000); });
    ZvReporter::instance().report(L"clock_check");
    ZvReporter::instance().flush();
    std::unique_lock<std::mutex> hold(c.lock);
    // The match is by content, because bodies from earlier tests are still in the vector.
    auto sent = [&] { return !c.bodies.empty() && c.bodies.back().find("clock_check") != std::string::npos; };
    const bool arrived = c.arrived.wait_for(hold, std::chrono::seconds(10), sent);
    // The real clock is restored before the ASSERT, so a failed wait does not leave the fake clock
    // in place for later tests.
    ZvReporter::instance().setClock({});
    ASSERT_TRUE(arrived);

    rapidjson::Document doc;
    doc.Parse(c.bodies.back().c_str());
    ASSERT_TRUE(doc.IsArray());
    const std::string ts = headerValue(c.headers.back(), "timestamp: ");
    ASSERT_FALSE(ts.empty());
    const std::int64_t time = std::stoll(ts);
    // The header's time is a reading of this clock...
    EXPECT_GE(time, first);
    // next is always one step past the last reading handed out, so a time below it was one of
    // those readings.
    EXPECT_LT(time, next->load());
    // Unlike the whole-second event timestamps, the header keeps the raw reading, including its
    // 456 ms.
    EXPECT_EQ((time - first) % 1000, 0);
    // ...and the signature signs that very reading.
    EXPECT_EQ(headerValue(c.headers.back(), "signature: "),
              telemetry::reportSignature(time, static_cast<int>(doc.Size())));
}

TEST(Reporter, ShutdownSendsTheQueueAndEndsPromptly) {
    Captured& c = startReporter();
    pumpFor(200);  // let the thread settle into its wait
    const std::size_t before = c.sent();
    ZvReporter::instance().report(L"user_cancel");
    DWORD start = GetTickCount();
    ZvReporter::instance().shutdown();
    // Shutdown must post the queue and return within 2 s.
    EXPECT_LT(GetTickCount() - start, 2000u);
    // Exactly one more post: the queued event is sent during shutdown.
    EXPECT_EQ(c.sent(), before + 1);
    ZvReporter::instance().init(L"402511", L"machine-1");  // for the tests after this one
}

TEST(Reporter, NoThreadWaitsBeforeTheFirstFlushYetShutdownSendsTheQueue) {
    Captured& c = startReporter();
    // The thread count taken next must not include a reporter thread left running by earlier
    // tests.
    ZvReporter::instance().shutdown();  // ends whatever thread an earlier test started
    const int before = threadsOfThisProcess();
    ZvReporter::instance().init(L"402511", L"machine-1");
    ZvReporter::instance().report(L"start_download");
    pumpFor(100);
    // Reporting alone, with no flush, must not start a thread.
    EXPECT_EQ(threadsOfThisProcess(), before);
    const std::size_t sent = c.sent();
    DWORD start = GetTickCount();
    ZvReporter::instance().shutdown();
    EXPECT_LT(GetTickCount() - start, 2000u);
    // Shutdown still posts the queued event even though no thread ever ran.
    EXPECT_EQ(c.sent(), sent + 1);
    ZvReporter::instance().init(L"402511", L"machine-1");  // for the tests after this one
}

// Last of the reporter's tests: it ends the reporter thread.
TEST(Reporter, ShutdownIsBoundedWhenTheFinalPostHangs) {
    // Only the one-time setup is wanted here. The poster is replaced just below.
    startReporter();
    // The event is manual-reset and never signalled, so the poster blocks for good.
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ZvReporter::instance().setPoster([never](const std::string&, std::string&, const std::string&,
                                             const std::vector<std::string>&) {
        WaitForSingleObject(never, INFINITE);
        return false;
    });
    ZvReporter::instance().report(L"user_cancel");
    DWORD start = GetTickCount();
    ZvReporter::instance().shutdown();
    DWORD elapsed = GetTickCount() - start;
    // The bounds show that shutdown stops waiting for the post after about five seconds, with a
    // margin for the coarse resolution of GetTickCount.
    EXPECT_GE(elapsed, 4900u);
    EXPECT_LT(elapsed, 7000u);
}
