// Downloads one URL to a temporary file through each HTTP client and prints
// the rates: net_bench <url> <expected bytes>.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/curl_client.h"
#include "net/wininet_client.h"
#include "utility/text.h"
#include "utility/ufile.h"

namespace {

std::wstring tempFile(const wchar_t* name) {
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

void report(const char* client, bool ok, const std::wstring& path, std::uint64_t expected, double seconds) {
    std::uint64_t size = 0;
    utility::ufile::getFileSize(path, size);
    // A download counts only if the client reported success and the file has exactly the expected
    // size; otherwise the rate shows 0. For example, 52428800 bytes in 2.5 s is 50 MiB over 2.5 s,
    // so 20.0 MiB/s.
    bool complete = ok && size == expected;
    std::printf("%-28s %8.1f MiB/s  %s (%llu bytes in %.2f s)\n", client,
                complete ? size / 1048576.0 / seconds : 0.0, complete ? "ok" : "FAILED",
                static_cast<unsigned long long>(size), seconds);
    // Removed after each report, so no bench file stays in the temp folder.
    DeleteFileW(path.c_str());
}

double secondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: net_bench <url> <expected bytes>\n");
        return 2;
    }
    std::string url = argv[1];
    // strtoull gives 0 for text that is not a number, and any download that wrote bytes is then
    // reported FAILED.
    std::uint64_t expected = std::strtoull(argv[2], nullptr, 10);
    LARGE_INTEGER start;

    std::wstring curlPath = tempFile(L"zv_bench_curl.bin");
    // The timer starts right before each download, so building the path and, for WinInet,
    // constructing the downloader stay out of the figure.
    QueryPerformanceCounter(&start);
    bool ok = DeVidaDownloader().downloadFile(curlPath, url, nullptr);
    report("libcurl (DeVidaDownloader)", ok, curlPath, expected, secondsSince(start));

    std::wstring inetPath = tempFile(L"zv_bench_wininet.bin");
    utility::CHttpDownloader downloader;
    QueryPerformanceCounter(&start);
    ok = downloader.downloadToFile(utility::text::fromUtf8(url), inetPath, nullptr);
    report("WinInet (CHttpDownloader)", ok, inetPath, expected, secondsSince(start));
    return 0;
}
