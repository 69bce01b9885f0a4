#pragma once
// The one logging path: writeLog -> sink (common::log) -> LogWriter thread.
// Logging never fails visibly and never blocks on the file except while the
// writer holds its lock.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "utility/lock.h"
#include "utility/unique_any.h"
#include "utility/worker_thread.h"

// Formats `format` (wide printf, MSVCRT semantics: %s takes a wide string)
// into 8192 UTF-16 units, cutting what does not fit, and hands it to the sink.
void writeLog(const char* function, int line, const wchar_t* format, ...);

namespace utility {

using LogSink = void (*)(const char* function, int line, const wchar_t* message);

// Support-library start-up: installs common::log as the sink and creates the
// main-thread dispatcher on the calling thread.
void initialize();
void setLogSink(LogSink sink);

// Creates the process-wide LogWriter for `path`; later calls change nothing.
void openLogFile(const std::wstring& path);

// Waits (bounded) until every line appended so far has reached the file.
// Called once at the end of a run so its last lines are not lost.
void flushLog();

}  // namespace utility

namespace common {

constexpr std::size_t kLineCapacity = 10240;
constexpr std::uint32_t kPendingThreshold = 10240;
constexpr long kCutAtBytes = 52428800;   // 50 MiB
constexpr long kKeepBytes = 2097152;     // 2 MiB

// Writes the line header into `out` and returns its length (0 if it did not
// fit). Pure, so the format is tested without a clock.
std::size_t formatHeader(char* out, std::size_t size, const SYSTEMTIME& time,
                         unsigned long threadId, const char* function, int line);

class LogWriter {
public:
    explicit LogWriter(const std::wstring& path);
    // The process-wide writer is never destroyed; this serves other owners.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void append(const char* line, std::size_t size);
    // Wakes the writer and waits until `pending` is on disk or `timeoutMs`
    // has passed.
    void flush(unsigned timeoutMs);

    static LogWriter* instance();

private:
    void threadMain();
    void writePending();
    void cutIfTooLarge();

    utility::Lock lock_;
    utility::Condition wake_;
    utility::Condition written_;
    std::string pending_;
    bool stop_ = false;
    bool flushRequested_ = false;
    std::wstring path_;
    utility::UniqueFileHandle file_;  // append-only: see openAppend
    utility::WorkerThread thread_;
};

void log(const char* function, int line, const wchar_t* message);

}  // namespace common
