#include "net/curl_client.h"

// The progress function with doubles is the one the installer has always
// used; libcurl keeps it working.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#define SECURITY_WIN32
#include <security.h>
#include <schannel.h>

#include "net/server_certificate.h"
#include "net/stall_limit.h"
#include "utility/log.h"
#include "utility/text.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"

namespace utility::detail {
void curlEasyCleanup(void* handle) { curl_easy_cleanup(handle); }
void curlSlistFreeAll(curl_slist* list) { curl_slist_free_all(list); }
}  // namespace utility::detail

namespace devida {

int progressPercent(double downloaded, double total) {
    if (total > -0.1 && total < 0.1) return -1;
    double percent = downloaded / total * 100.0;
    if (!(percent < 99.0)) return 99;  // also catches NaN
    if (percent < 0.0) return 0;
    return static_cast<int>(percent);
}

}  // namespace devida

namespace {

// A body collected in one realloc'ed block, not NUL-terminated.
struct MemoryChunk {
    char* data = nullptr;
    std::size_t size = 0;
    MemoryChunk() = default;
    MemoryChunk(const MemoryChunk&) = delete;
    MemoryChunk& operator=(const MemoryChunk&) = delete;
    ~MemoryChunk() { std::free(data); }
};

std::size_t appendToChunk(const char* function, const char* piece, std::size_t itemSize,
                          std::size_t items, MemoryChunk* chunk) {
    std::size_t bytes = itemSize * items;
    std::size_t wanted = chunk->size + bytes;
    // An overflowing sum asks for the impossible, which fails below.
    if (wanted < chunk->size) wanted = std::numeric_limits<std::size_t>::max();
    void* grown = std::realloc(chunk->data, wanted);
    if (!grown) {
        writeLog(function, __LINE__, L"not enough memory error %d", static_cast<int>(GetLastError()));
        return 0;
    }
    chunk->data = static_cast<char*>(grown);
    std::memcpy(chunk->data + chunk->size, piece, bytes);
    chunk->size += bytes;
    return bytes;
}

std::size_t WriteMemoryCallback(char* piece, std::size_t size, std::size_t n, void* chunk) {
    return appendToChunk("DeVidaDownloader::WriteMemoryCallback", piece, size, n,
                         static_cast<MemoryChunk*>(chunk));
}

std::size_t WriteMemoryCallbackPost(char* piece, std::size_t size, std::size_t n, void* chunk) {
    return appendToChunk("DeVidaDownloader::WriteMemoryCallbackPost", piece, size, n,
                         static_cast<MemoryChunk*>(chunk));
}

// The answer's headers a continuation is judged by; a new status line (a
// redirect's next answer) starts them afresh.
struct AnswerHeaders {
    std::string etag, lastModified, contentRange;
};

struct FileTarget {
    CURL* curl = nullptr;
    HANDLE file = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    std::uint64_t written = 0;
    std::uint64_t maxBytes = 0;  // 0: no limit
    net::Resume* resume = nullptr;
    bool continuing = false;  // a Range was asked for
    bool decided = false;     // the answer was judged
    bool refused = false;     // the answer could not continue the file
    std::uint64_t base = 0;   // where the body starts in the file
    AnswerHeaders headers;
};

std::string trimmed(const char* text, std::size_t size) {
    std::size_t start = 0;
    while (start < size && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (size > start && (text[size - 1] == '\r' || text[size - 1] == '\n' || text[size - 1] == ' ')) --size;
    return std::string(text + start, size - start);
}

std::size_t HeaderCallback(char* line, std::size_t size, std::size_t n, void* target) {
    auto* out = static_cast<FileTarget*>(target);
    const std::size_t bytes = size * n;
    if (bytes >= 5 && std::memcmp(line, "HTTP/", 5) == 0) {
        out->headers = {};
        return bytes;
    }
    const char* colon = static_cast<const char*>(std::memchr(line, ':', bytes));
    if (!colon) return bytes;
    const std::string name = trimmed(line, static_cast<std::size_t>(colon - line));
    const std::string value = trimmed(colon + 1, bytes - static_cast<std::size_t>(colon + 1 - line));
    if (_stricmp(name.c_str(), "ETag") == 0)
        out->headers.etag = value;
    else if (_stricmp(name.c_str(), "Last-Modified") == 0)
        out->headers.lastModified = value;
    else if (_stricmp(name.c_str(), "Content-Range") == 0)
        out->headers.contentRange = value;
    return bytes;
}

// Judges the final answer before its first byte is kept: it continues the
// file, replaces it, or is refused (false).
bool takeAnswer(FileTarget* out) {
    out->decided = true;
    if (!out->resume) return true;
    net::Resume& resume = *out->resume;
    long status = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(out->curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(out->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    const std::string validator = net::validatorOf(out->headers.etag, out->headers.lastModified);
    if (out->continuing) {
        switch (net::judgeContinuation(resume, status, out->headers.contentRange, validator)) {
            case net::ContinuationAnswer::Append:
                out->base = resume.offset;
                return true;
            case net::ContinuationAnswer::Refused:
                writeLog("DeVidaDownloader::downloadFile", __LINE__,
                         L"continuation at %s refused: status %d, range [%s]",
                         utility::text::decimal(resume.offset).c_str(), static_cast<int>(status),
                         utility::text::fromUtf8(out->headers.contentRange).c_str());
                out->refused = true;
                return false;
            case net::ContinuationAnswer::FromStart:
                writeLog("DeVidaDownloader::downloadFile", __LINE__, L"whole file sent again: starting over");
                SetFilePointer(out->file, 0, nullptr, FILE_BEGIN);
                if (!SetEndOfFile(out->file)) return false;
                break;
        }
    }
    out->base = 0;
    resume.offset = 0;
    resume.total = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    resume.validator = validator;
    return true;
}

std::size_t WriteFileCallback(char* piece, std::size_t size, std::size_t n, void* target) {
    auto* out = static_cast<FileTarget*>(target);
    std::size_t bytes = size * n;
    if (out->cancelled->load()) return 0;
    if (!out->decided && !takeAnswer(out)) return 0;
    // A body without a length passes CURLOPT_MAXFILESIZE: it is counted here.
    if (out->maxBytes && bytes > out->maxBytes - std::min<std::uint64_t>(out->written, out->maxBytes)) {
        writeLog("DeVidaDownloader::WriteFileCallback", __LINE__, L"body longer than %s bytes refused",
                 utility::text::decimal(out->maxBytes).c_str());
        return 0;
    }
    DWORD written = 0;
    if (bytes > MAXDWORD || !WriteFile(out->file, piece, static_cast<DWORD>(bytes), &written, nullptr) ||
        written != bytes)
        return 0;
    out->written += bytes;
    if (out->resume) {
        out->resume->offset = out->base + out->written;
        out->resume->gained += bytes;
    }
    return bytes;
}

struct ProgressState {
    utility::Throttle throttle = devida::makeProgressThrottle();
    DeVidaDownloader::ProgressCallback callback;
    const std::atomic<bool>* cancelled = nullptr;
    const FileTarget* target = nullptr;
    net::ThroughputFloor floor{net::stallLimitMs(), net::kFloorBytesPerSecond, GetTickCount()};
    bool stalled = false;
};

// libcurl calls this about once a second even while nothing arrives, which
// is what lets a cancel or the throughput floor end a stalled transfer.
// Without a length the bytes still move: they are reported with percent 0
// and total 0. A continued file counts from its start.
int ProgressCallbackFunc(void* state, double total, double downloaded, double, double) {
    auto* progress = static_cast<ProgressState*>(state);
    if (progress->cancelled->load()) return 1;
    if (progress->floor.stalled(GetTickCount(), static_cast<std::uint64_t>(downloaded))) {
        writeLog("DeVidaDownloader::downloadFile", __LINE__, L"below %u bytes/s for %u ms: stalled",
                 static_cast<unsigned>(net::kFloorBytesPerSecond), static_cast<unsigned>(net::stallLimitMs()));
        progress->stalled = true;
        return 1;
    }
    // A continuation's counts mean nothing until its answer is judged.
    if (progress->target->continuing && !progress->target->decided) return 0;
    const double base = static_cast<double>(progress->target->base);
    if (total > 0.1) total += base;
    downloaded += base;
    int percent = devida::progressPercent(downloaded, total);
    if (percent < 0) {
        if (!(downloaded > 0)) return 0;
        percent = 0;
        total = 0;
    }
    if (!progress->throttle.due(GetTickCount())) return 0;
    if (progress->callback) progress->callback(percent, downloaded, total);
    return 0;
}

// Failures another attempt may get past: the line, not the server's answer
// or its certificate.
bool brokenByNetwork(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return true;
        default:
            return false;
    }
}

// The header list: our Content-Type line first, then the caller's lines.
utility::UniqueCurlSlist buildHeaders(const char* contentType, const std::vector<std::string>& lines) {
    utility::UniqueCurlSlist list(curl_slist_append(nullptr, contentType));
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown) {
            list.release();
            list.reset(grown);
        }
    }
    return list;
}

void freeCurlUrl(CURLU* url) { curl_url_cleanup(url); }
void freeCurlText(char* text) { curl_free(text); }
void freeCert(PCCERT_CONTEXT cert) { CertFreeCertificateContext(cert); }
using UniqueCurlUrl = utility::UniqueAny<CURLU*, freeCurlUrl>;
using UniqueCurlText = utility::UniqueAny<char*, freeCurlText>;
using UniqueCertContext = utility::UniqueAny<PCCERT_CONTEXT, freeCert>;

// The host the transfer's current request is for (after any redirect),
// without the brackets of an IPv6 address; empty when it cannot be read.
std::wstring currentHost(CURL* curl) {
    char* effective = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || !effective) return L"";
    UniqueCurlUrl url(curl_url());
    UniqueCurlText host;
    if (!url || curl_url_set(url.get(), CURLUPART_URL, effective, 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_HOST, host.put(), 0) != CURLUE_OK || !host)
        return L"";
    std::string name = host.get();
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    return utility::text::fromUtf8(name);
}

// Runs on each new connection before its request is sent. Schannel under
// Wine checks no server certificate at all, so the chain and the host name
// are judged here with the system's own engine, as WinInet does; on Windows
// Schannel has already made the same check.
int checkServerBeforeRequest(void* handle, char*, char*, int, int) {
    CURL* curl = static_cast<CURL*>(handle);
    const char* scheme = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_SCHEME, &scheme) != CURLE_OK || !scheme) return CURL_PREREQFUNC_ABORT;
    if (_stricmp(scheme, "https") != 0) return CURL_PREREQFUNC_OK;
    std::wstring host = currentHost(curl);
    curl_tlssessioninfo* tls = nullptr;
    UniqueCertContext cert;
    if (curl_easy_getinfo(curl, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK && tls &&
        tls->backend == CURLSSLBACKEND_SCHANNEL && tls->internals)
        QueryContextAttributesW(static_cast<CtxtHandle*>(tls->internals), SECPKG_ATTR_REMOTE_CERT_CONTEXT,
                                reinterpret_cast<void*>(cert.put()));
    long error = cert ? net::verifyServerCertificate(cert.get(), host) : static_cast<long>(SEC_E_NO_CREDENTIALS);
    if (error == 0) return CURL_PREREQFUNC_OK;
    writeLog("DeVidaDownloader::checkServerBeforeRequest", __LINE__, L"server certificate of [%s] refused (0x%08X)",
             host.c_str(), static_cast<unsigned>(error));
    return CURL_PREREQFUNC_ABORT;
}

void setCommonOptions(CURL* curl, const std::string& url) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Configuration, pictures and the installer come from here: a server's
    // certificate must chain to the system's roots and name its host.
    // Revocation is not asked for, so machines without a way to the CAs'
    // lists still work.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NO_REVOKE));
    // Addresses come from the network: no other scheme, not even by redirect
    // (libcurl is also built without FILE).
    // A transfer that began on https stays on it: a redirect to plain http
    // would hand the document to anyone on the way.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    const bool secure = _strnicmp(url.c_str(), "https://", 8) == 0;
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, checkServerBeforeRequest);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, curl);
    // A server that sends nothing for the stall limit ends the transfer;
    // libcurl counts the low-speed time in whole seconds.
    const std::uint32_t stallMs = net::stallLimitMs();
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(stallMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<std::uint32_t>(1, stallMs / 1000)));
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An error page is no installer, picture or document: a status of 400
    // or more fails the transfer before its body is taken.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
}

// The failure's line; a refused status names itself.
void logFailure(const char* function, CURL* curl, CURLcode code, const wchar_t* format) {
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        writeLog(function, __LINE__, L"http status %d refused", static_cast<int>(status));
    }
    writeLog(function, __LINE__, format, utility::text::fromAnsi(curl_easy_strerror(code)).c_str());
}

// The shared road of downloadMemory and postRequest.
bool performToMemory(const char* function, CURL* curl, curl_write_callback write, std::string& out) {
    MemoryChunk chunk;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &chunk);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, devida::kMemoryTimeoutMs);
    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        logFailure(function, curl, code, L"curl download error %s");
        return false;
    }
    writeLog(function, __LINE__, L"curl download sucess %d", static_cast<int>(chunk.size));
    out.assign(chunk.data ? chunk.data : "", chunk.size);
    return true;
}

// Logs the start and creates the operation's own easy handle.
utility::UniqueCurl beginTransfer(const char* function, const wchar_t* startLine) {
    writeLog(function, __LINE__, L"%s", startLine);
    utility::UniqueCurl curl(curl_easy_init());
    if (!curl) writeLog(function, __LINE__, L"curl init error");
    return curl;
}

}  // namespace

bool DeVidaDownloader::downloadMemory(const std::string& url, std::string& result,
                                      const std::vector<std::string>& headers) {
    const char* const function = "DeVidaDownloader::downloadMemory";
    utility::UniqueCurl curl = beginTransfer(function, L"DeVidaDownloader::downloadMemory start");
    if (!curl) return false;
    utility::UniqueCurlSlist list = buildHeaders("Content-Type: application/x-www-form-urlencoded", headers);
    setCommonOptions(curl.get(), url);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, devida::kMemoryTimeoutMs);
    return performToMemory(function, curl.get(), WriteMemoryCallback, result);
}

bool DeVidaDownloader::postRequest(const std::string& body, std::string& response, const std::string& url,
                                   const std::vector<std::string>& headers, long timeoutMs) {
    const char* const function = "DeVidaDownloader::postRequest";
    utility::UniqueCurl curl = beginTransfer(function, L"DeVidaDownloader::postRequest start");
    if (!curl) return false;
    utility::UniqueCurlSlist list = buildHeaders("Content-Type:application/json;charset=UTF-8", headers);
    setCommonOptions(curl.get(), url);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    if (timeoutMs > 0) curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
    return performToMemory(function, curl.get(), WriteMemoryCallbackPost, response);
}

bool DeVidaDownloader::downloadFile(const std::wstring& path, const std::string& url,
                                    ProgressCallback progress, std::uint64_t maxBytes, net::Resume* resume) {
    const char* const function = "DeVidaDownloader::downloadFile";
    utility::UniqueCurl curl = beginTransfer(function, L"DeVidaDownloader::downloadfile start");
    if (!curl) return false;
    if (resume) {
        resume->broken = false;
        resume->gained = 0;
    }
    // A continuation needs the file exactly as the last attempt left it.
    std::uint64_t onDisk = 0;
    const bool continuing = resume && resume->canContinue() && utility::ufile::getFileSize(path, onDisk) &&
                            onDisk == resume->offset;
    if (resume && !continuing) resume->startOver();
    utility::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               continuing ? OPEN_EXISTING : CREATE_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        writeLog(function, __LINE__, L"openfile error path : %s. %d", path.c_str(),
                 static_cast<int>(GetLastError()));
        return false;
    }
    FileTarget target;
    target.curl = curl.get();
    target.file = file.get();
    target.cancelled = &cancelled;
    target.maxBytes = maxBytes;
    target.resume = resume;
    target.continuing = continuing;
    utility::UniqueCurlSlist ifRange;
    if (continuing) {
        SetFilePointer(file.get(), 0, nullptr, FILE_END);
        const std::vector<std::string> lines = net::continuationHeaders(*resume);
        const std::string range = std::to_string(resume->offset) + "-";
        curl_easy_setopt(curl.get(), CURLOPT_RANGE, range.c_str());
        ifRange.reset(curl_slist_append(nullptr, lines[1].c_str()));
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, ifRange.get());
    }
    ProgressState state;
    state.callback = std::move(progress);
    state.cancelled = &cancelled;
    state.target = &target;
    setCommonOptions(curl.get(), url);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteFileCallback);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &target);
    if (maxBytes) curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, devida::kMaxRedirects);
    curl_easy_setopt(curl.get(), CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(devida::kMaxRecvSpeed));
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_PROGRESSFUNCTION, ProgressCallbackFunc);
    curl_easy_setopt(curl.get(), CURLOPT_PROGRESSDATA, &state);
    CURLcode code = curl_easy_perform(curl.get());
    // An answer without a body (an empty file) is judged at its end.
    if (code == CURLE_OK && !target.decided && !takeAnswer(&target)) code = CURLE_WRITE_ERROR;
    if (code != CURLE_OK) logFailure(function, curl.get(), code, L"download error %s");
    file.reset();
    if (code != CURLE_OK) {
        writeLog(function, __LINE__, L"curl download file error %s",
                 utility::text::fromAnsi(curl_easy_strerror(code)).c_str());
        if (!resume) {
            utility::ufile::removeFile(path);
        } else if (!cancelled) {
            // A refused continuation (also an error status such as 416 in
            // answer to it) starts the file over on the next attempt.
            if (continuing && code == CURLE_HTTP_RETURNED_ERROR) target.refused = true;
            if (target.refused) resume->startOver();
            resume->broken = target.refused || state.stalled || brokenByNetwork(code);
        }
        return false;
    }
    // The average rate shows in the log whether the speed cap held.
    curl_off_t speed = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_SPEED_DOWNLOAD_T, &speed);
    writeLog(function, __LINE__, L"curl download  file sucess, %s bytes/s", utility::text::decimal(speed).c_str());
    return true;
}
