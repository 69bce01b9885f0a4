#include "utility/log.h"
#include "utility/log_stream.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <vector>

#include "utility/dispatcher.h"
#include "utility/text.h"

namespace {

std::atomic<utility::LogSink> g_sink{nullptr};
std::atomic<common::LogWriter*> g_writer{nullptr};

using utility::UniqueFileHandle;

// Append-only access (FILE_APPEND_DATA without FILE_WRITE_DATA): each
// WriteFile lands whole at the current end of the file, so the lines of
// other installers appending at the same time never tear ours. Deny nothing:
// they open the same file.
UniqueFileHandle openAppend(const std::wstring& path) {
    return UniqueFileHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Empties the file (or creates it) and writes `size` bytes; true on success.
bool rewriteWith(const std::wstring& path, const char* data, DWORD size) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return size == 0 || (WriteFile(file.get(), data, size, &written, nullptr) && written == size);
}

bool readAt(HANDLE file, LONGLONG offset, char* out, DWORD size, DWORD& got) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    got = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, out, size, &got, nullptr);
}

}  // namespace

void writeLog(const char* function, int line, const wchar_t* format, ...) {
    utility::LogSink sink = g_sink.load();
    if (!sink) return;
    wchar_t message[8192];  // always terminated by the formatter
    va_list args;
    va_start(args, format);
    utility::text::formatList(message, 8192, format, args);
    va_end(args);
    sink(function, line, message);
}

namespace utility {

void setLogSink(LogSink sink) { g_sink.store(sink); }

void initialize() {
    setLogSink(&common::log);
    MainThreadDispatcher::create();
}

void openLogFile(const std::wstring& path) {
    if (path.empty() || g_writer.load()) return;
    g_writer.store(new common::LogWriter(path));  // lives until process end
}

void flushLog() {
    if (common::LogWriter* writer = g_writer.load()) writer->flush(2000);
}

}  // namespace utility

namespace common {

std::size_t formatHeader(char* out, std::size_t size, const SYSTEMTIME& t,
                         unsigned long threadId, const char* function, int line) {
    // msvcrt's formatter: std::snprintf would bring mingw's into the installer.
    int n = utility::text::format(out, size, "%02d-%02d\t%02d:%02d:%02d.%03d\t%04d\t%s\t(%d):", t.wMonth,
                                   t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                                   static_cast<int>(threadId), function ? function : "", line);
    return n > 0 ? static_cast<std::size_t>(n) : 0;  // -1 when cut
}

LogWriter* LogWriter::instance() { return g_writer.load(); }

LogWriter::LogWriter(const std::wstring& path) : path_(path) {
    thread_.start(utility::makeRunable(this, &LogWriter::threadMain));
}

LogWriter::~LogWriter() {
    {
        utility::LockGuard hold(lock_);
        stop_ = true;
        wake_.wakeAll();
    }
    thread_.stop(INFINITE);
}

void LogWriter::append(const char* line, std::size_t size) {
    utility::LockGuard hold(lock_);
    if (pending_.size() > kPendingThreshold) return;  // dropped: writer is behind
    pending_.append(line, size);
    if (pending_.size() >= kPendingThreshold) wake_.wakeOne();
}

void LogWriter::flush(unsigned timeoutMs) {
    utility::LockGuard hold(lock_);
    if (pending_.empty()) return;
    flushRequested_ = true;
    wake_.wakeOne();
    written_.waitFor(hold, timeoutMs, [this] { return pending_.empty(); });
}

void LogWriter::threadMain() {
    {
        utility::LockGuard hold(lock_);
        file_ = openAppend(path_);
        unsigned char bom[2] = {};
        DWORD got = 0;
        if (file_ && readAt(file_.get(), 0, reinterpret_cast<char*>(bom), 2, got) && got == 2 &&
            bom[0] == 0xFF && bom[1] == 0xFE) {
            // A UTF-16 log of an older format: start afresh.
            file_.reset();
            if (rewriteWith(path_, nullptr, 0)) file_ = openAppend(path_);
        }
    }
    utility::LockGuard hold(lock_);
    for (;;) {
        wake_.waitFor(hold, 500, [this] {
            return stop_ || flushRequested_ || pending_.size() >= kPendingThreshold;
        });
        if (!pending_.empty()) writePending();
        flushRequested_ = false;
        written_.wakeAll();
        if (stop_) break;
    }
    file_.reset();
}

void LogWriter::writePending() {
    if (file_) {
        // One call for the whole batch: a split write could let another
        // process's lines in between. Wine appends in two steps (find the
        // end, write there) that another process can come between, so every
        // writer also holds a lock on one byte far past any log's end, which
        // blocks no write.
        OVERLAPPED pastEnd = {};
        pastEnd.OffsetHigh = 0x40000000;
        bool locked = LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &pastEnd) != FALSE;
        DWORD written = 0;
        WriteFile(file_.get(), pending_.data(), static_cast<DWORD>(pending_.size()), &written, nullptr);
        if (locked) UnlockFileEx(file_.get(), 0, 1, 0, &pastEnd);
        cutIfTooLarge();
    }
    pending_.clear();
}

void LogWriter::cutIfTooLarge() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_.get(), &size) || size.QuadPart < kCutAtBytes) return;
    std::vector<char> tail(kKeepBytes, 0);
    DWORD got = 0;
    bool read = readAt(file_.get(), size.QuadPart - kKeepBytes, tail.data(), kKeepBytes, got);
    file_.reset();
    if (read) rewriteWith(path_, tail.data(), got);
    // Back to append-only, so lines of other processes are never overwritten.
    file_ = openAppend(path_);
}

LogStream::LogStream(const char* function, int line, LogWriter* writer) : writer_(writer) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    used_ = formatHeader(area_, sizeof(area_), now, GetCurrentThreadId(), function, line);
    failed_ = used_ == 0;
}

LogStream& LogStream::write(const char* data, std::size_t size) {
    if (failed_) return *this;
    if (size > sizeof(area_) - used_) {
        failed_ = true;
        return *this;
    }
    std::memcpy(area_ + used_, data, size);
    used_ += size;
    return *this;
}

LogStream::~LogStream() {
    *this << "\r\n";
    if (!failed_ && writer_) writer_->append(area_, used_);
}

void log(const char* function, int line, const wchar_t* message) {
    // Room for the largest message writeLog makes, so the stream alone
    // decides whether a line fits.
    char utf8[8192 * 3 + 1];  // only the converted bytes are read
    int length = static_cast<int>(std::wcslen(message));
    int bytes = WideCharToMultiByte(CP_UTF8, 0, message, length, utf8, sizeof(utf8) - 1, nullptr,
                                    nullptr);
    LogStream stream(function, line);
    stream.write(utf8, bytes > 0 ? bytes : 0);
}

}  // namespace common
