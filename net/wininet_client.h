#pragma once
// The WinInet HTTP client: one blocking GET whose stages go to a sink, the
// two sinks that ship with it (memory, file with progress) and the downloader
// with its one-way cancel flag. Everything runs on the caller's thread except
// `cancel`, which may come from any thread. An HTTPS server's certificate
// must name the host; a request that began on https follows no redirect to
// plain http (redirects are followed here, at most five). A body slower than
// the throughput floor (net/resume.h) fails the request.
#include <windows.h>

#include <cstdint>
#include <string>

#include "net/resume.h"
#include "utility/ufile.h"
#include "utility/lock.h"
#include "utility/unique_any.h"
#include "utility/worker_thread.h"

namespace utility {

class CHttpClient {
public:
    class IHttpClientSink {
    public:
        // A step failed before the body was read (stage codes below).
        virtual void onHttpError(DWORD stage, DWORD error) = 0;
        // The status line arrived; length is -1 when the server sent none.
        virtual bool onHttpRecvHeader(std::int64_t length, DWORD status) = 0;
        virtual bool onHttpRecvData(const char* data, DWORD bytes) = 0;
        virtual void onHttpComplete() = 0;

    protected:
        ~IHttpClientSink() = default;
    };

    // kStageRedirect: a redirect that is refused (off https, too many, not
    // http or https) or cannot be read.
    enum ErrorStage : DWORD {
        kStageOpen = 0, kStageUrl = 1, kStageConnect = 2, kStageRequest = 6, kStageStatus = 7, kStageRedirect = 8
    };

    static constexpr DWORD kReadBlock = 32768;
    static constexpr int kMaxRedirects = 5;

    // The final answer's headers that a continuation is judged by.
    struct Answer {
        std::string etag, lastModified, contentRange;
    };

    CHttpClient() = default;
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // `sink` is not owned and must outlive the request.
    bool open(const std::wstring& url, const std::wstring& headers, IHttpClientSink* sink);
    // True only when the body was read to the end and every sink call agreed.
    bool request();
    // Safe from any thread: a blocked WinInet call on the requesting thread
    // then returns with an error.
    void close();

    const std::wstring& hostName() const { return host; }
    const Answer& answer() const { return answer_; }
    // The last request failed by the network (a connection that failed,
    // dropped or stalled, a short body), not by the server's answer or its
    // certificate: another attempt may get further.
    bool brokenByNetwork() const { return brokenByNetwork_; }

protected:
    utility::Lock internetLock;  // `internet` is closed from other threads by cancel
    UniqueHInternet internet;
    std::wstring host;
    std::uint16_t port = 0;
    std::wstring objectName;
    std::wstring headers;
    bool secure = false;
    IHttpClientSink* sink = nullptr;

private:
    void* rootHandle();
    // Splits `url` into host, port and object name; http and https only.
    bool setTarget(const std::wstring& url);
    // Takes the next address from a redirect's Location; false (reported
    // to the sink) when it is refused.
    bool followRedirect(const std::wstring& location, int hop);
    // The final answer: its headers to the sink, then the body.
    bool readAnswer(void* request, DWORD status);
    std::wstring url_;
    Answer answer_;
    bool brokenByNetwork_ = false;
};

class CHttpDownloader : public CHttpClient {
public:
    // The total a progress sink gets when the server sent no length.
    static constexpr std::uint64_t kUnknownTotal = static_cast<std::uint64_t>(-1);

    class IHttpDownloadSink {
    public:
        // A block of the body; false aborts the download. `total` is the
        // server's length, or kUnknownTotal.
        virtual bool onHttpProgress(const char* data, DWORD bytes, std::uint64_t received,
                                    std::uint64_t total) = 0;

    protected:
        ~IHttpDownloadSink() = default;
    };

    // Appends the body to `destination` (callers clear it first).
    bool downloadToMemory(std::string& destination, const std::wstring& url);
    // `progress` may be null. The file is closed afterwards in every case,
    // and removed when the download failed after creating it. With `resume`
    // the caller keeps the partial file instead: a file that holds exactly
    // resume->offset bytes of a download that can continue is continued
    // (net/resume.h), any other is emptied; `resume` then says where the
    // file stands, whether the network broke the attempt and what it added.
    // Progress counts the whole file's bytes.
    bool downloadToFile(const std::wstring& url, const std::wstring& path, IHttpDownloadSink* progress,
                        net::Resume* resume = nullptr);
    // One way: every later download of this object stops at its first block.
    void cancel();
    bool isCancelled() const { return cancelFlag.isStopRequested(); }

private:
    // Never started: only its stop request is used, as the cancel flag.
    WorkerThread cancelFlag;
};

class CHttpDownload2MemSink : public CHttpClient::IHttpClientSink {
public:
    CHttpDownload2MemSink(std::string& destination, const WorkerThread& cancelFlag)
        : destination_(destination), cancelFlag_(cancelFlag) {}
    void onHttpError(DWORD stage, DWORD error) override;
    bool onHttpRecvHeader(std::int64_t length, DWORD status) override;
    bool onHttpRecvData(const char* data, DWORD bytes) override;
    void onHttpComplete() override;

private:
    std::string& destination_;
    const WorkerThread& cancelFlag_;
};

class CHttpDownload2FileSink : public CHttpClient::IHttpClientSink {
public:
    // `answer` and `resume` (may be null) are not owned.
    CHttpDownload2FileSink(const std::wstring& path, const WorkerThread& cancelFlag,
                           CHttpDownloader::IHttpDownloadSink* progress, const CHttpClient::Answer& answer,
                           net::Resume* resume)
        : path_(path), cancelFlag_(cancelFlag), progress_(progress), answer_(answer), resume_(resume),
          continuing_(resume && resume->canContinue()) {}
    void onHttpError(DWORD stage, DWORD error) override;
    bool onHttpRecvHeader(std::int64_t length, DWORD status) override;
    bool onHttpRecvData(const char* data, DWORD bytes) override;
    void onHttpComplete() override;
    void closeFile() { file_.close(); }
    bool createdFile() const { return created_; }
    // The answer could not continue the file.
    bool refusedContinuation() const { return refused_; }

private:
    ufile::FileHandle file_;
    std::wstring path_;
    const WorkerThread& cancelFlag_;
    CHttpDownloader::IHttpDownloadSink* progress_;
    std::uint64_t received_ = 0;
    std::uint64_t total_ = 0;
    bool created_ = false;
    const CHttpClient::Answer& answer_;
    net::Resume* resume_;
    bool continuing_;
    bool refused_ = false;
};

}  // namespace utility
