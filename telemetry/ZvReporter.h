#pragma once
// Queues progress events and sends them in batches from its own thread.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include <rapidjson/document.h>

#include "telemetry/post_request.h"
#include "utility/lock.h"
#include "utility/unique_any.h"
#include "utility/worker_thread.h"

namespace telemetry {

// Fills an event's "properties" object later, on the reporter thread:
// capture copies only.
using PropertiesBuilder =
    std::function<void(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator)>;

// A builder that adds the one string property `name` = `value` (UTF-8).
PropertiesBuilder stringProperty(const char* name, const std::wstring& value);

// (windows.h turns the name into ReportEventW; inside this namespace that is harmless.)
struct ReportEvent {
    std::wstring eventKey;
    std::int64_t timestamp;  // whole seconds x 1000
    PropertiesBuilder properties;
};

// Prefix of the text whose MD5 signs a batch.
inline constexpr char kSignaturePrefix[] = "nbvxgejh*ifdozeojc=";

// The batch body: a pretty-printed JSON array (4 spaces, LF), one object per
// event. `makeEventId` gives each object its "eventId".
std::string buildReportBody(const std::deque<ReportEvent>& events, const std::wstring& openid,
                            const std::wstring& machineId, const std::function<std::wstring()>& makeEventId);
// Last 8 hex digits of MD5(prefix + sendTime + count * 1024).
std::string reportSignature(std::int64_t sendTime, int count);

}  // namespace telemetry

class ZvReporter {
public:
    using PropertiesBuilder = telemetry::PropertiesBuilder;

    static ZvReporter& instance();

    // The thread starts with the first flush, shutdown, or the end of the
    // first period on the calling thread's message loop: until then it would
    // only wait, through the download and its signature check, where under
    // Wine each thread holds about 1 MB.
    void init(const std::wstring& openid, const std::wstring& machineId);
    // The POST the batches go through; without one a batch is dropped.
    void setPoster(telemetry::PostRequest poster);
    // The send time of a batch in milliseconds; empty: the system clock.
    void setClock(std::function<std::int64_t()> clock);
    void report(const wchar_t* eventKey, PropertiesBuilder builder = {});
    void flush();
    // Flush, stop request, then at most 5000 ms for the thread.
    void shutdown();

private:
    ZvReporter();
    void _startThread();
    static void CALLBACK _onFirstPeriod(HWND, UINT, UINT_PTR timer, DWORD);
    static constexpr DWORD kSendPeriodMs = 300000;  // a batch goes out at least this often
    void _threadReport();
    std::int64_t _sendTime();

    std::deque<telemetry::ReportEvent> queue_;
    utility::WorkerThread thread_;
    utility::Lock lock_;  // the queue and threadStarted_
    bool threadStarted_ = false;
    utility::UniqueHandle wakeEvent_;
    std::wstring openid_;
    std::wstring machineId_;
    utility::Lock posterLock_;  // the poster and the clock
    telemetry::PostRequest poster_;
    std::function<std::int64_t()> clock_;
};
