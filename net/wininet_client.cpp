#include "net/wininet_client.h"

#include <wininet.h>

#include <algorithm>
#include <new>
#include <vector>

#include "net/stall_limit.h"
#include "utility/log.h"
#include "utility/text.h"

namespace utility::detail {
void closeInternet(void* handle) { InternetCloseHandle(handle); }
}  // namespace utility::detail

namespace utility {

namespace {
// Reload, no cache write, async cache, ASCII transfer: what the installer
// has always asked WinInet for. Never a flag that lets a certificate for
// another host pass. Redirects are followed by request() itself, which
// keeps a request that began on https there on every version of WinInet.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_CACHE_ASYNC |
                                INTERNET_FLAG_TRANSFER_ASCII | INTERNET_FLAG_NO_AUTO_REDIRECT;
static_assert(kRequestFlags == 0x84200081, "request flags");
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

// Failures another attempt may get past: the line, not the certificate.
bool isNetworkError(DWORD error) {
    switch (error) {
        case ERROR_INTERNET_TIMEOUT:
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
        case ERROR_INTERNET_CANNOT_CONNECT:
        case ERROR_INTERNET_CONNECTION_ABORTED:
        case ERROR_INTERNET_CONNECTION_RESET:
        case ERROR_HTTP_INVALID_SERVER_RESPONSE:
        case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
            return true;
        default:
            return false;
    }
}

bool isRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A header of the answer as text; empty when it has none.
std::wstring headerText(HINTERNET request, DWORD info) {
    DWORD size = 0;
    HttpQueryInfoW(request, info, nullptr, &size, nullptr);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return L"";
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1);
    if (!HttpQueryInfoW(request, info, text.data(), &size, nullptr)) return L"";
    return std::wstring(text.data(), size / sizeof(wchar_t));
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
    if (!setTarget(url)) {
        sink->onHttpError(kStageUrl, GetLastError());
        return false;
    }
    headers = extraHeaders;
    return true;
}

bool CHttpClient::setTarget(const std::wstring& url) {
    wchar_t hostBuffer[256] = {};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = hostBuffer;
    parts.dwHostNameLength = 255;
    parts.dwUrlPathLength = 1;  // point into the URL: path, query and fragment
    if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return false;
    // Addresses come from the network: nothing but http and https.
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return false;
    }
    host = hostBuffer;
    port = parts.nPort;
    objectName = parts.lpszUrlPath ? parts.lpszUrlPath : L"";
    secure = url.size() >= 8 && _wcsnicmp(url.c_str(), L"https://", 8) == 0;
    url_ = url;
    return true;
}

bool CHttpClient::followRedirect(const std::wstring& location, int hop) {
    const char* const function = "utility::CHttpClient::request";
    if (hop >= kMaxRedirects) {
        writeLog(function, __LINE__, L"more than %d redirects refused", kMaxRedirects);
        sink->onHttpError(kStageRedirect, ERROR_HTTP_REDIRECT_FAILED);
        return false;
    }
    // Location may be relative to the address it answered.
    DWORD size = INTERNET_MAX_URL_LENGTH;
    std::vector<wchar_t> next(size + 1);
    if (!InternetCombineUrlW(url_.c_str(), location.c_str(), next.data(), &size, ICU_NO_ENCODE)) {
        sink->onHttpError(kStageRedirect, GetLastError());
        return false;
    }
    const std::wstring target(next.data(), size);
    if (secure && _wcsnicmp(target.c_str(), L"https://", 8) != 0) {
        writeLog(function, __LINE__, L"redirect from https to [%s] refused", target.c_str());
        sink->onHttpError(kStageRedirect, ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
        return false;
    }
    if (!setTarget(target)) {
        sink->onHttpError(kStageRedirect, GetLastError());
        return false;
    }
    return true;
}

void* CHttpClient::rootHandle() {
    utility::LockGuard hold(internetLock);
    return internet.get();
}

bool CHttpClient::request() {
    brokenByNetwork_ = false;
    answer_ = {};
    for (int hop = 0;; ++hop) {
        UniqueHInternet connection(InternetConnectW(rootHandle(), host.c_str(), port, nullptr, nullptr,
                                                    INTERNET_SERVICE_HTTP, 0, 1));
        if (!connection) {
            const DWORD error = GetLastError();
            brokenByNetwork_ = isNetworkError(error);
            sink->onHttpError(kStageConnect, error);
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
            const DWORD error = GetLastError();
            brokenByNetwork_ = isNetworkError(error);
            sink->onHttpError(kStageRequest, error);
            return false;
        }
        DWORD status = 0;
        DWORD size = sizeof(status);
        if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                            nullptr)) {
            sink->onHttpError(kStageStatus, GetLastError());
            return false;
        }
        if (isRedirect(status)) {
            const std::wstring location = headerText(request.get(), HTTP_QUERY_LOCATION);
            if (!location.empty()) {
                if (!followRedirect(location, hop)) return false;
                continue;
            }
        }
        return readAnswer(request.get(), status);
    }
}

bool CHttpClient::readAnswer(void* request, DWORD status) {
    answer_.etag = text::toUtf8(headerText(request, HTTP_QUERY_ETAG));
    answer_.lastModified = text::toUtf8(headerText(request, HTTP_QUERY_LAST_MODIFIED));
    answer_.contentRange = text::toUtf8(headerText(request, HTTP_QUERY_CONTENT_RANGE));
    DWORD length32 = 0;
    DWORD size = sizeof(length32);
    std::int64_t length = -1;
    if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length32, &size, nullptr))
        length = length32;
    // No status line at all: Wine's WinInet takes a connection reset before
    // the answer for an empty one.
    if (status == 0) brokenByNetwork_ = true;
    if (!sink->onHttpRecvHeader(length, status)) return false;

    // Each read takes what has arrived (a blocking read may otherwise wait
    // to fill its whole block from a trickle), so the floor is judged as
    // the bytes come; a wait for the next byte ends at the stall limit.
    std::vector<char> buffer(kReadBlock);
    std::int64_t read = 0;
    net::ThroughputFloor floor(net::stallLimitMs(), net::kFloorBytesPerSecond, GetTickCount());
    for (;;) {
        DWORD available = 0, got = 0;
        if (!InternetQueryDataAvailable(request, &available, 0, 0) ||
            (available > 0 && !InternetReadFile(request, buffer.data(), std::min(available, kReadBlock), &got))) {
            brokenByNetwork_ = true;
            return false;
        }
        if (got == 0) {
            // Wine's WinInet ends a body cut short by the server like a
            // complete one; a body shorter than announced is a failed read.
            if (length > 0 && read < length) {
                writeLog("utility::CHttpClient::request", __LINE__, L"body ended after %s of %s bytes",
                         text::decimal(static_cast<std::uint64_t>(read)).c_str(),
                         text::decimal(static_cast<std::uint64_t>(length)).c_str());
                brokenByNetwork_ = true;
                return false;
            }
            sink->onHttpComplete();
            return true;
        }
        read += got;
        if (floor.stalled(GetTickCount(), static_cast<std::uint64_t>(read))) {
            writeLog("utility::CHttpClient::request", __LINE__, L"below %u bytes/s for %u ms: stalled",
                     static_cast<unsigned>(net::kFloorBytesPerSecond), static_cast<unsigned>(net::stallLimitMs()));
            brokenByNetwork_ = true;
            return false;
        }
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
                                     IHttpDownloadSink* progress, net::Resume* resume) {
    close();
    std::wstring requestHeaders = kRequestHeaders;
    if (resume) {
        resume->broken = false;
        resume->gained = 0;
        // A continuation needs the file exactly as the last attempt left it.
        std::uint64_t onDisk = 0;
        if (!resume->canContinue() || !ufile::getFileSize(path, onDisk) || onDisk != resume->offset)
            resume->startOver();
        if (resume->canContinue())
            for (const std::string& line : net::continuationHeaders(*resume))
                requestHeaders += L"\r\n" + text::fromUtf8(line);
    }
    CHttpDownload2FileSink fileSink(path, cancelFlag, progress, answer(), resume);
    bool ok = !isCancelled() && open(url, requestHeaders, &fileSink) && !isCancelled() && request();
    close();
    fileSink.closeFile();
    sink = nullptr;
    if (ok) return true;
    if (resume) {
        // The partial file stays for the next attempt; a refused
        // continuation starts it over.
        if (fileSink.refusedContinuation()) resume->startOver();
        resume->broken = !isCancelled() && (fileSink.refusedContinuation() || brokenByNetwork());
        return false;
    }
    // What this download wrote is removed when it failed: a partial file
    // must not fill the disk or pass for a whole one. A file it never
    // opened (refused before the body) is left as it was.
    if (fileSink.createdFile()) ufile::removeFile(path);
    return false;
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
    const char* const function = "utility::CHttpDownload2FileSink::onHttpRecvHeader";
    const std::string validator = net::validatorOf(answer_.etag, answer_.lastModified);
    bool append = false;
    if (continuing_) {
        switch (net::judgeContinuation(*resume_, static_cast<long>(status), answer_.contentRange, validator)) {
            case net::ContinuationAnswer::Append:
                append = true;
                break;
            case net::ContinuationAnswer::FromStart:
                writeLog(function, __LINE__, L"whole file sent again: starting over");
                break;
            case net::ContinuationAnswer::Refused:
                writeLog(function, __LINE__, L"continuation at %s refused: status %d, range [%s]",
                         text::decimal(resume_->offset).c_str(), static_cast<int>(status),
                         text::fromUtf8(answer_.contentRange).c_str());
                refused_ = true;
                return false;
        }
    } else if (status < 200 || status >= 300) {
        writeLog(function, __LINE__, L"onHttpErro status = %d", static_cast<int>(status));
        return false;
    }
    if (append) {
        received_ = resume_->offset;
        total_ = resume_->total;
    } else {
        received_ = 0;
        total_ = length > 0 ? static_cast<std::uint64_t>(length) : CHttpDownloader::kUnknownTotal;
        if (resume_) {
            resume_->offset = 0;
            resume_->total = length > 0 ? static_cast<std::uint64_t>(length) : 0;
            resume_->validator = validator;
        }
    }
    if (!(append ? file_.openAppend(path_) : file_.create(path_))) {
        writeLog(function, __LINE__, L"onHttpErro create file error  %d", static_cast<int>(GetLastError()));
        return false;
    }
    created_ = true;
    return true;
}

bool CHttpDownload2FileSink::onHttpRecvData(const char* data, DWORD bytes) {
    if (cancelFlag_.isStopRequested()) return false;
    received_ += bytes;
    if (progress_ && !progress_->onHttpProgress(data, bytes, received_, total_)) return false;
    if (!file_.write(data, bytes)) return false;
    if (resume_) {
        resume_->offset = received_;
        resume_->gained += bytes;
    }
    return true;
}

void CHttpDownload2FileSink::onHttpComplete() { file_.close(); }

}  // namespace utility
