// What a writeLog call costs its caller while several threads log at once,
// beside the same lines written with fprintf + fflush per line.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "utility/log.h"

namespace {

// Four threads at 20000 lines each, so every figure is a mean over 80000 calls.
constexpr int kThreads = 4;
constexpr int kLinesPerThread = 20000;

double nowUs() {
    // The counter frequency is read once, on the first call. Initialising a function-local static
    // is thread-safe, which matters because every worker calls this.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

// Runs `body(thread, line)` on kThreads threads; returns mean microseconds per call.
template <typename F>
double perCall(F body) {
    std::vector<double> spent(kThreads, 0.0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread times its own loop and writes only its own slot of spent, so no lock is
        // needed. Summing the per-thread times and dividing by all calls gives the cost one caller
        // sees, not the wall time of the run.
        threads.emplace_back([&spent, &body, t] {
            double start = nowUs();
            for (int i = 0; i < kLinesPerThread; ++i) body(t, i);
            spent[t] = nowUs() - start;
        });
    }
    for (auto& th : threads) th.join();
    double total = 0;
    for (double s : spent) total += s;
    return total / (kThreads * kLinesPerThread);
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = temp;
    std::wstring logPath = dir + L"zv_bench_writelog.log";
    std::wstring basePath = dir + L"zv_bench_fprintf.log";
    DeleteFileW(logPath.c_str());
    DeleteFileW(basePath.c_str());

    utility::initialize();
    utility::openLogFile(logPath);
    const wchar_t* url = L"https://download.zavenor.example/download/release/zvinst9.0.exe";

    double writeLogUs = perCall([&](int t, int i) {
        writeLog("bench::writeLog", __LINE__, L"thread %d line %d url %s progress %d", t, i, url, i % 100);
    });
    // Called before the baseline starts, so that the log's remaining work does not overlap the
    // fprintf timing.
    utility::flushLog();

    std::FILE* file = _wfopen(basePath.c_str(), L"ab");
    double fprintfUs = perCall([&](int t, int i) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        // The baseline builds a timestamped line with thread id, function and line number by hand,
        // and the fflush after each line pushes it to the file. All four threads share one FILE,
        // whose stream lock serialises them.
        std::fprintf(file, "%02d-%02d\t%02d:%02d:%02d.%03d\t%04d\t%s\t(%d):thread %d line %d url %ls progress %d\r\n",
                     now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                     static_cast<int>(GetCurrentThreadId()), "bench::fprintf", __LINE__, t, i, url, i % 100);
        std::fflush(file);
    });
    std::fclose(file);

    std::printf("threads %d, lines per thread %d\n", kThreads, kLinesPerThread);
    std::printf("writeLog          %8.2f us per call\n", writeLogUs);
    std::printf("fprintf + fflush  %8.2f us per call (baseline)\n", fprintfUs);
    // Below 1 means a writeLog call costs its caller less than a flushed fprintf of a comparable
    // line.
    std::printf("ratio writeLog / baseline: %.3f\n", writeLogUs / fprintfUs);
    DeleteFileW(logPath.c_str());
    DeleteFileW(basePath.c_str());
    return 0;
}
