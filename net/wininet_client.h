#pragma once
// The WinInet HTTP client: one blocking GET whose stages go to a sink, the
// two sinks that ship with it (memory, file with progress) and the downloader
// with its one-way cancel flag. Everything runs on the caller's thread except
// `cancel`, which may come from any thread.
#include <windows.h>

#include <cstdint>
#include <string>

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

    enum ErrorStage : DWORD { kStageOpen = 0, kStageUrl = 1, kStageConnect = 2, kStageRequest = 6, kStageStatus = 7 };

    static constexpr DWORD kReadBlock = 32768;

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
    // and removed when the download failed after creating it.
    bool downloadToFile(const std::wstring& url, const std::wstring& path, IHttpDownloadSink* progress);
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
    CHttpDownload2FileSink(const std::wstring& path, const WorkerThread& cancelFlag,
                           CHttpDownloader::IHttpDownloadSink* progress)
        : path_(path), cancelFlag_(cancelFlag), progress_(progress) {}
    void onHttpError(DWORD stage, DWORD error) override;
    bool onHttpRecvHeader(std::int64_t length, DWORD status) override;
    bool onHttpRecvData(const char* data, DWORD bytes) override;
    void onHttpComplete() override;
    void closeFile() { file_.close(); }
    bool createdFile() const { return created_; }

private:
    ufile::FileHandle file_;
    std::wstring path_;
    const WorkerThread& cancelFlag_;
    CHttpDownloader::IHttpDownloadSink* progress_;
    std::uint64_t received_ = 0;
    std::uint64_t total_ = 0;
    bool created_ = false;
};

}  // namespace utility
