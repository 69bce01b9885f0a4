#include "net/wininet_client.h"

#include <wininet.h>

#include <new>
#include <vector>

#include "net/stall_limit.h"
#include "utility/log.h"

namespace utility::detail {
void closeInternet(void* handle) { InternetCloseHandle(handle); }
}  // namespace utility::detail

namespace utility {

namespace {
// Reload, no cache write, ignore a certificate's host name, async cache,
// ASCII transfer: what the installer has always asked WinInet for.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_CACHE_ASYNC |
                                INTERNET_FLAG_TRANSFER_ASCII;
static_assert(kRequestFlags == 0x84001081, "request flags");
// Each request is one transfer: the server is asked to close its connection
// after it, so no idle connection waits in WinInet's pool (Wine's WinInet
// keeps a thread alive for as long as one does).
constexpr wchar_t kRequestHeaders[] = L"Content-Type: application/x-www-form-urlencoded\r\nConnection: close";
// Connecting, sending and each read wait at most the stall limit: a server
// that goes quiet fails the request instead of holding the thread.
void limitStall(HINTERNET handle) {
    DWORD ms = net::stallLimitMs();
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(handle, option, &ms, sizeof(ms));
    // The connect time-out holds for each try: one try keeps it the limit.
    DWORD retries = 1;
    InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof(retries));
}
}  // namespace

bool CHttpClient::open(const std::wstring& url, const std::wstring& extraHeaders, IHttpClientSink* requestSink) {
    sink = requestSink;
    HINTERNET root = InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!root) {
        sink->onHttpError(kStageOpen, GetLastError());
        return false;
    }
    limitStall(root);
    {
        utility::LockGuard hold(internetLock);
        internet.reset(root);
    }
    wchar_t hostBuffer[256] = {};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = hostBuffer;
    parts.dwHostNameLength = 255;
    parts.dwUrlPathLength = 1;  // point into the URL: path, query and fragment
    if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) {
        sink->onHttpError(kStageUrl, GetLastError());
        return false;
    }
    // Addresses come from the network: nothing but http and https.
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        sink->onHttpError(kStageUrl, ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return false;
    }
    host = hostBuffer;
    port = parts.nPort;
    objectName = parts.lpszUrlPath ? parts.lpszUrlPath : L"";
    headers = extraHeaders;
    secure = url.size() >= 8 && _wcsnicmp(url.c_str(), L"https://", 8) == 0;
    return true;
}

void* CHttpClient::rootHandle() {
    utility::LockGuard hold(internetLock);
    return internet.get();
}

bool CHttpClient::request() {
    UniqueHInternet connection(InternetConnectW(rootHandle(), host.c_str(), port, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 1));
    if (!connection) {
        sink->onHttpError(kStageConnect, GetLastError());
        return false;
    }
    const wchar_t* acceptTypes[] = {L"*/*", nullptr};
    DWORD flags = kRequestFlags | (secure ? INTERNET_FLAG_SECURE : 0);
    limitStall(connection.get());
    UniqueHInternet request(HttpOpenRequestW(connection.get(), L"GET", objectName.c_str(), L"HTTP/1.1",
                                             nullptr, acceptTypes, flags, 1));
    if (request) limitStall(request.get());
    if (!request || !HttpSendRequestW(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                                      nullptr, 0)) {
        sink->onHttpError(kStageRequest, GetLastError());
        return false;
    }
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
        sink->onHttpError(kStageStatus, GetLastError());
        return false;
    }
    DWORD length32 = 0;
    size = sizeof(length32);
    std::int64_t length = -1;
    if (HttpQueryInfoW(request.get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length32, &size,
                       nullptr))
        length = length32;
    if (!sink->onHttpRecvHeader(length, status)) return false;

    std::vector<char> buffer(kReadBlock);
    std::int64_t read = 0;
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request.get(), buffer.data(), kReadBlock, &got)) return false;
        if (got == 0) {
            // Wine's WinInet ends a body cut short by the server like a
            // complete one; a body shorter than announced is a failed read.
            if (length > 0 && read < length) return false;
            sink->onHttpComplete();
            return true;
        }
        read += got;
        if (!sink->onHttpRecvData(buffer.data(), got)) return false;
    }
}

void CHttpClient::close() {
    UniqueHInternet closing;
    {
        utility::LockGuard hold(internetLock);
        closing.reset(internet.release());
    }
}

bool CHttpDownloader::downloadToMemory(std::string& destination, const std::wstring& url) {
    close();
    CHttpDownload2MemSink memorySink(destination, cancelFlag);
    // Checked again after open: a cancel that came before it closed nothing.
    bool ok = !isCancelled() && open(url, kRequestHeaders, &memorySink) && !isCancelled() && request();
    close();
    sink = nullptr;
    return ok;
}

bool CHttpDownloader::downloadToFile(const std::wstring& url, const std::wstring& path,
                                     IHttpDownloadSink* progress) {
    close();
    CHttpDownload2FileSink fileSink(path, cancelFlag, progress);
    bool ok = !isCancelled() && open(url, kRequestHeaders, &fileSink) && !isCancelled() && request();
    close();
    fileSink.closeFile();
    sink = nullptr;
    // What this download wrote is removed when it failed: a partial file
    // must not fill the disk or pass for a whole one. A file it never
    // opened (refused before the body) is left as it was.
    if (!ok && fileSink.createdFile()) ufile::removeFile(path);
    return ok;
}

void CHttpDownloader::cancel() {
    cancelFlag.requestStop();
    close();
    cancelFlag.stop(2000);
}

void CHttpDownload2MemSink::onHttpError(DWORD, DWORD) {}

bool CHttpDownload2MemSink::onHttpRecvHeader(std::int64_t, DWORD status) {
    if (status >= 200 && status < 300) return true;
    writeLog("utility::CHttpDownload2MemSink::onHttpRecvHeader", __LINE__, L"onHttpErro status = %d",
             static_cast<int>(status));
    return false;
}

bool CHttpDownload2MemSink::onHttpRecvData(const char* data, DWORD bytes) {
    if (cancelFlag_.isStopRequested()) return false;
    // A body too large for memory fails the download instead of the process.
    try {
        destination_.append(data, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CHttpDownload2MemSink::onHttpComplete() {}

void CHttpDownload2FileSink::onHttpError(DWORD stage, DWORD error) {
    file_.close();
    writeLog("utility::CHttpDownload2FileSink::onHttpError", __LINE__, L"onHttpErro %d, %d",
             static_cast<int>(stage), static_cast<int>(error));
}

bool CHttpDownload2FileSink::onHttpRecvHeader(std::int64_t length, DWORD status) {
    if (status < 200 || status >= 300) {
        writeLog("utility::CHttpDownload2FileSink::onHttpRecvHeader", __LINE__, L"onHttpErro status = %d",
                 static_cast<int>(status));
        return false;
    }
    total_ = length > 0 ? static_cast<std::uint64_t>(length) : CHttpDownloader::kUnknownTotal;
    received_ = 0;
    if (!file_.create(path_)) {
        writeLog("utility::CHttpDownload2FileSink::onHttpRecvHeader", __LINE__,
                 L"onHttpErro create file error  %d", static_cast<int>(GetLastError()));
        return false;
    }
    created_ = true;
    return true;
}

bool CHttpDownload2FileSink::onHttpRecvData(const char* data, DWORD bytes) {
    if (cancelFlag_.isStopRequested()) return false;
    received_ += bytes;
    if (progress_ && !progress_->onHttpProgress(data, bytes, received_, total_)) return false;
    return file_.write(data, bytes);
}

void CHttpDownload2FileSink::onHttpComplete() { file_.close(); }

}  // namespace utility
