#pragma once
// Queues progress events and sends them in batches from its own thread.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include <rapidjson/document.h>

#include "utility/unique_any.h"
#include "utility/worker_thread.h"

class ZvReporter {
public:
    // Fills an event's "properties" object later, on the reporter thread:
    // capture copies only.
    using PropertiesBuilder =
        std::function<void(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator)>;

    static ZvReporter& instance();

    void init(const std::wstring& openid, const std::wstring& machineId);
    void report(const wchar_t* eventKey, PropertiesBuilder builder = {});
    void flush();
    // Flush, stop request, then at most 5000 ms for the thread.
    void shutdown();

private:
    struct ReportEvent {
        std::wstring eventKey;
        std::int64_t timestamp;
        PropertiesBuilder properties;
    };

    ZvReporter();
    void _threadReport();

    std::deque<ReportEvent> queue_;
    utility::WorkerThread thread_;
    CRITICAL_SECTION lock_;
    utility::UniqueHandle wakeEvent_;
    std::wstring openid_;
    std::wstring machineId_;
};
