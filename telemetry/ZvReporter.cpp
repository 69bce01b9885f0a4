/*
 * Callers queue events with report(), and a single worker thread drains the whole queue each time
 * it wakes. The thread is started lazily by flush(), shutdown() or the first-period timer that
 * init() sets. It wakes either on the auto-reset wake event or when its kSendPeriodMs wait times
 * out. Each drained batch becomes one pretty-printed JSON array, signed with an MD5 of the send
 * time and event count, and is handed to the installed poster with "timestamp" and "signature"
 * headers. Without init() there is no wake event, so _startThread() never starts anything. The
 * poster and clock sit behind their own lock, so they can be replaced while a batch is being
 * built.
 */
#include "telemetry/ZvReporter.h"

#include <cstdio>
#include <ctime>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "config/build_constants.h"
#include "config/outside_components.h"
#include "utility/log.h"
#include "utility/md5.h"
#include "utility/text.h"
#include "utility/usystem.h"

namespace telemetry {

namespace {

// The text is converted to UTF-8 and copied into the document's allocator, so the value stays
// valid after the local string is destroyed.
rapidjson::Value utf8Value(const std::wstring& text, rapidjson::Document::AllocatorType& allocator) {
    std::string bytes = utility::text::toUtf8(text);
    return rapidjson::Value(bytes.c_str(), static_cast<rapidjson::SizeType>(bytes.size()), allocator);
}

// Whole seconds from _time64 are scaled to milliseconds, and the tick count's last three digits
// are added; e.g. time 100 and tick 123456 give 100000 + 456 = 100456. The millisecond part is
// unrelated to where the current second began.
std::int64_t sendTimeMs() {
    return static_cast<std::int64_t>(_time64(nullptr)) * 1000 + GetTickCount() % 1000;
}

}  // namespace

// The UTF-8 text is computed now and captured by value. `name` is captured as a bare pointer and
// passed to StringRef, which stores the pointer without copying, so `name` must outlive the
// builder, as a string literal does.
PropertiesBuilder stringProperty(const char* name, const std::wstring& value) {
    std::string text = utility::text::toUtf8(value);
    return [name, text](rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator) {
        object.AddMember(rapidjson::StringRef(name),
                         rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator),
                         allocator);
    };
}

// makeEventId is called once per event, in queue order, so every object gets its own id. machineId
// fills both "vuz_mac" and "device_id". An empty deque serializes to "[]".
std::string buildReportBody(const std::deque<ReportEvent>& events, const std::wstring& openid,
                            const std::wstring& machineId, const std::function<std::wstring()>& makeEventId) {
    rapidjson::Document doc(rapidjson::kArrayType);
    auto& allocator = doc.GetAllocator();
    for (const ReportEvent& event : events) {
        rapidjson::Value object(rapidjson::kObjectType);
        object.AddMember("appId", 1, allocator);
        object.AddMember("eventId", utf8Value(makeEventId(), allocator), allocator);
        object.AddMember("eventKey", utf8Value(event.eventKey, allocator), allocator);
        object.AddMember("timestamp", static_cast<std::uint64_t>(event.timestamp), allocator);
        object.AddMember("vuz_version", utf8Value(config::kInstallerVersion, allocator), allocator);
        object.AddMember("vuz_mac", utf8Value(machineId, allocator), allocator);
        object.AddMember("device_id", utf8Value(machineId, allocator), allocator);
        object.AddMember("openid", utf8Value(openid, allocator), allocator);
        rapidjson::Value properties(rapidjson::kObjectType);
        // An event without a builder still gets an empty "properties" object.
        if (event.properties) event.properties(properties, allocator);
        object.AddMember("properties", properties, allocator);
        doc.PushBack(object, allocator);
    }
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The count is multiplied by 1024 before formatting; e.g. sendTime 5000 with 3 events formats the
// prefix followed by "5000" and "3072". substr(24) keeps the last 8 of the 32 hex digits.
std::string reportSignature(std::int64_t sendTime, int count) {
    char text[96] = {};
    utility::text::format(text, sizeof(text), "%s%I64d%d", kSignaturePrefix, sendTime, count * 1024);
    return utility::md5Hex(text).substr(24);
}

}  // namespace telemetry

ZvReporter& ZvReporter::instance() {
    static ZvReporter* reporter = new ZvReporter();  // lives until process end
    return *reporter;
}

ZvReporter::ZvReporter() = default;

// The wake event is auto-reset and starts unsignaled, so each SetEvent releases exactly one wait
// and then clears itself.
void ZvReporter::init(const std::wstring& openid, const std::wstring& machineId) {
    machineId_ = machineId;
    openid_ = openid;
    wakeEvent_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    {
        utility::LockGuard hold(lock_);
        threadStarted_ = false;
    }
    // Until a flush starts the thread, a timer of the calling thread's
    // message loop keeps the batches' period: what was queued goes out
    // after it even when nothing flushes.
    ::SetTimer(nullptr, 0, kSendPeriodMs, &ZvReporter::_onFirstPeriod);
}

// Runs from the message loop of the thread that called init(). Killing the timer first makes it
// fire only once; flush() then starts the thread and wakes it.
void CALLBACK ZvReporter::_onFirstPeriod(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    instance().flush();
}

// threadStarted_ is tested and set under lock_, so concurrent callers start at most one thread. If
// the start fails, the runable is destroyed but threadStarted_ stays true, so no later call tries
// again.
void ZvReporter::_startThread() {
    utility::LockGuard hold(lock_);
    if (threadStarted_ || !wakeEvent_) return;
    threadStarted_ = true;
    utility::Runable* work = utility::makeRunable(this, &ZvReporter::_threadReport);
    if (!thread_.start(work)) utility::Runable::destroy(work);
}

void ZvReporter::setPoster(telemetry::PostRequest poster) {
    utility::LockGuard hold(posterLock_);
    poster_ = std::move(poster);
}

void ZvReporter::setClock(std::function<std::int64_t()> clock) {
    utility::LockGuard hold(posterLock_);
    clock_ = std::move(clock);
}

// The clock is copied under the lock and called outside it, so a slow clock never holds
// posterLock_ while setPoster or setClock wait.
std::int64_t ZvReporter::_sendTime() {
    std::function<std::int64_t()> clock;
    {
        utility::LockGuard hold(posterLock_);
        clock = clock_;
    }
    return clock ? clock() : telemetry::sendTimeMs();
}

// A null key becomes an empty key. The event's timestamp is taken here, at report time, in whole
// seconds scaled to milliseconds; it differs from the batch's send time.
void ZvReporter::report(const wchar_t* eventKey, PropertiesBuilder builder) {
    telemetry::ReportEvent event{eventKey ? eventKey : L"", static_cast<std::int64_t>(_time64(nullptr)) * 1000,
                      std::move(builder)};
    utility::LockGuard hold(lock_);
    queue_.push_back(std::move(event));
}

// If the event is set before the new thread reaches its wait, the signal stays pending and that
// first wait returns at once.
void ZvReporter::flush() {
    _startThread();
    if (wakeEvent_) SetEvent(wakeEvent_.get());
}

void ZvReporter::shutdown() {
    // Started before the stop request, which a start would clear: a queue
    // never flushed still goes out.
    _startThread();
    // Stop request first: a thread woken by the flush before the request was
    // set would go back to its five-minute wait and be terminated.
    thread_.requestStop();
    // This wakes the thread. It posts whatever is queued, then sees the stop request and returns.
    flush();
    thread_.stop(5000);
}

// The URL is built once per thread. Each cycle waits, drains, posts and only then checks for a
// stop, so a stop requested during the wait still sends the final batch.
void ZvReporter::_threadReport() {
    const std::string url =
        utility::text::toAnsi(std::wstring(outside::kCollectBase) + outside::kCollectPath);
    for (;;) {
        writeLog("ZvReporter::_threadReport", __LINE__, L"waitfor event");
        // The return value is ignored, so a timeout after kSendPeriodMs also sends whatever is
        // queued.
        WaitForSingleObject(wakeEvent_.get(), kSendPeriodMs);
        writeLog("ZvReporter::_threadReport", __LINE__, L"event comming");

        int count = 0;
        std::string body;
        {
            utility::LockGuard hold(lock_);
            // The count is read under the same lock as the drain, so the signature's count always
            // matches the events in the body.
            count = static_cast<int>(queue_.size());
            body = telemetry::buildReportBody(queue_, openid_, machineId_, &utility::usystem::createGuidString);
            // The drained events are not put back, so a failed post or a missing poster loses
            // them.
            queue_.clear();
        }

        // An empty queue gives "[]", two bytes, so no post is made for it.
        if (body.size() < 6) {
            writeLog("ZvReporter::_threadReport", __LINE__, L"no body");
        } else {
            // Read once: the server checks the signature against the header's time.
            std::int64_t ts = _sendTime();
            char timestamp[64] = {};
            utility::text::format(timestamp, sizeof(timestamp), "timestamp: %I64d", ts);
            std::vector<std::string> headers = {timestamp,
                                                "signature: " + telemetry::reportSignature(ts, count)};
            writeLog("ZvReporter::_threadReport", __LINE__, L"post report quest");
            telemetry::PostRequest poster;
            {
                utility::LockGuard hold(posterLock_);
                poster = poster_;
            }
            std::string response;
            // Without a poster nothing is sent, and the logged response stays empty.
            if (poster) poster(body, response, url, headers);
            writeLog("ZvReporter::_threadReport", __LINE__, L"report ret:%s",
                     utility::text::fromUtf8(response).c_str());
        }
        // The stop flag is checked only after a full cycle, so shutdown's flush always gets one
        // more pass.
        if (thread_.isStopRequested()) return;
    }
}
