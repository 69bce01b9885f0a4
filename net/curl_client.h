#pragma once
// The general HTTPS client on libcurl's easy interface. Every operation is
// blocking and uses its own easy handle for exactly one transfer. An HTTP
// status of 400 or more fails the transfer (logged with the status).
// Reentrant: operations may run at once on different threads. HTTPS servers
// must show a certificate the system trusts for their host name (Schannel and
// the system's roots; revocation is not checked). Only http and https are
// spoken, and a transfer that began on https follows no redirect off it. A
// transfer that receives nothing for the stall limit (net/stall_limit.h)
// fails; a file download also fails below the throughput floor
// (net/resume.h).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/resume.h"
#include "utility/throttle.h"

class DeVidaDownloader {
public:
    // (percent 0..99, downloaded bytes, total bytes); may be empty. Without a
    // length from the server: percent 0 and total 0, the bytes still counted.
    using ProgressCallback = std::function<void(int percent, double downloaded, double total)>;

    // GET into `result` (body bytes unchanged). On false `result` is untouched.
    // `url` is in the ANSI code page; `headers` are complete header lines.
    bool downloadMemory(const std::string& url, std::string& result,
                        const std::vector<std::string>& headers);
    // POST `body` (UTF-8 JSON) and collect the answer in `response`. Without
    // `timeoutMs` the whole transfer has no limit (only the connection has).
    bool postRequest(const std::string& body, std::string& response, const std::string& url,
                     const std::vector<std::string>& headers, long timeoutMs = 0);
    // GET into the file at `path`, emptied first. On false the file is
    // removed: a partial download must not fill the disk or pass for a whole
    // one. A body longer than `maxBytes` (0: no limit) fails.
    // With `resume` the caller keeps the partial file instead: a file that
    // holds exactly resume->offset bytes of a download that can continue is
    // continued (net/resume.h), any other is emptied; `resume` then says
    // where the file stands, whether the network broke the attempt and what
    // it added. Progress counts the whole file's bytes.
    bool downloadFile(const std::wstring& path, const std::string& url, ProgressCallback progress,
                      std::uint64_t maxBytes = 0, net::Resume* resume = nullptr);
    // Safe from any thread, one way: a file download of this object in
    // progress ends within about a second, later ones at once.
    void cancel() { cancelled = true; }
    bool isCancelled() const { return cancelled; }

private:
    std::atomic<bool> cancelled{false};
};

namespace devida {

constexpr long kMemoryTimeoutMs = 8000;
constexpr long kMaxRedirects = 5;
constexpr long long kMaxRecvSpeed = 20971520;  // 20 MiB/s
constexpr std::uint32_t kProgressIntervalMs = 1000;

// Percent for a progress report, or -1 while the total is unknown. Never 100:
// completion is the operation's true result.
int progressPercent(double downloaded, double total);

// The throttle of the progress reports: the first at once, then each after
// more than kProgressIntervalMs.
inline utility::Throttle makeProgressThrottle() { return utility::Throttle(kProgressIntervalMs + 1); }

}  // namespace devida
