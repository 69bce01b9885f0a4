#include "telemetry/ZvReporter.h"

#include <ctime>

#include "utility/log.h"

ZvReporter& ZvReporter::instance() {
    static ZvReporter* reporter = new ZvReporter();  // lives until process end
    return *reporter;
}

ZvReporter::ZvReporter() { InitializeCriticalSection(&lock_); }

void ZvReporter::init(const std::wstring& openid, const std::wstring& machineId) {
    machineId_ = machineId;
    openid_ = openid;
    wakeEvent_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    thread_.start(utility::makeRunable(this, &ZvReporter::_threadReport));
}

void ZvReporter::report(const wchar_t* eventKey, PropertiesBuilder builder) {
    ReportEvent event{eventKey ? eventKey : L"", static_cast<std::int64_t>(_time64(nullptr)) * 1000,
                      std::move(builder)};
    EnterCriticalSection(&lock_);
    queue_.push_back(std::move(event));
    LeaveCriticalSection(&lock_);
}

void ZvReporter::flush() {
    if (wakeEvent_) SetEvent(wakeEvent_.get());
}

void ZvReporter::shutdown() {
    flush();
    thread_.requestStop();
    thread_.stop(5000);
}

void ZvReporter::_threadReport() {
    for (;;) {
        writeLog("ZvReporter::_threadReport", __LINE__, L"waitfor event");
        WaitForSingleObject(wakeEvent_.get(), 300000);
        writeLog("ZvReporter::_threadReport", __LINE__, L"event comming");
        std::deque<ReportEvent> batch;
        EnterCriticalSection(&lock_);
        batch.swap(queue_);
        LeaveCriticalSection(&lock_);
        if (batch.empty()) writeLog("ZvReporter::_threadReport", __LINE__, L"no body");
        if (thread_.isStopRequested()) return;
    }
}
