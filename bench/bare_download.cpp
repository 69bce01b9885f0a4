// The floor of the installer's memory: a plain program that downloads one
// file over HTTPS with WinInet into a file and ends, nothing else.
//   bare_download.exe <url> <file>
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <vector>

#include "utility/unique_any.h"

// The installer's own WinInet client asks for the same (the stand-in's
// certificate names no host).
constexpr DWORD kFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_IGNORE_CERT_CN_INVALID;

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bare_download <url> <file>\n");
        return 2;
    }
    utility::UniqueHInternet internet(InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    utility::UniqueHInternet request(internet ? InternetOpenUrlW(internet.get(), argv[1], nullptr, 0,
                                                                 kFlags, 0)
                                              : nullptr);
    utility::UniqueFileHandle file(
        CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!request || !file) return 1;
    std::vector<char> block(32768);
    for (;;) {
        DWORD got = 0, written = 0;
        if (!InternetReadFile(request.get(), block.data(), static_cast<DWORD>(block.size()), &got)) return 1;
        if (got == 0) return 0;
        if (!WriteFile(file.get(), block.data(), got, &written, nullptr) || written != got) return 1;
    }
}
