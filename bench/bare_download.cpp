// The floor of the installer's download: a plain program that downloads one
// file over HTTPS into a file and ends, nothing else.
//   bare_download.exe curl|wininet <url> <file> [shaped]
// "curl" takes the installer's own libcurl client (its options, speed cap
// and server check), "wininet" a bare WinInet request, as its fallback asks.
// "shaped" first builds what the installer's shape needs before any of its
// own code or artwork: COM, a shown 640 x 400 layered window with its 32-bit
// frame, and the three threads that live through a download (log writer,
// reporter, download worker), here idle. Under Wine each thread and each
// loaded system DLL costs resident memory of its own, so this is the lowest
// figure an installer built that way can reach.
#include <windows.h>
#include <objbase.h>
#include <wininet.h>

#include <process.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "net/curl_client.h"
#include "utility/system_dll.h"
#include "utility/text.h"
#include "utility/unique_any.h"

namespace {

// The installer's own WinInet client asks for the same (the stand-in's
// certificate names no host).
constexpr DWORD kFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_IGNORE_CERT_CN_INVALID;

unsigned __stdcall idle(void* stop) {
    ::WaitForSingleObject(static_cast<HANDLE>(stop), INFINITE);
    return 0;
}

// Stays alive until the process ends; what it holds is the point.
bool buildShape(HANDLE stop) {
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) || !utility::system_dll::load(L"oleacc.dll")) return false;
    const int w = 640, h = 400;
    HWND window = ::CreateWindowExW(WS_EX_LAYERED, L"STATIC", L"shaped", WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                                    nullptr, nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP frame = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = ::CreateCompatibleDC(nullptr);
    if (!window || !frame || !memory) return false;
    std::fill_n(static_cast<DWORD*>(bits), w * h, 0xFF30A5F0u);
    ::SelectObject(memory, frame);
    POINT origin{0, 0};
    SIZE size{w, h};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::UpdateLayeredWindow(window, nullptr, &origin, &size, memory, &origin, 0, &blend, ULW_ALPHA);
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    for (int i = 0; i < 3; ++i) {
        utility::UniqueHandle thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, idle, stop, 0, nullptr)));
        if (!thread) return false;
    }
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    return true;
}

bool wininetDownload(const wchar_t* url, const wchar_t* path) {
    utility::UniqueHInternet internet(InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    utility::UniqueHInternet request(internet ? InternetOpenUrlW(internet.get(), url, nullptr, 0, kFlags, 0)
                                              : nullptr);
    utility::UniqueFileHandle file(
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!request || !file) return false;
    std::vector<char> block(32768);
    for (;;) {
        DWORD got = 0, written = 0;
        if (!InternetReadFile(request.get(), block.data(), static_cast<DWORD>(block.size()), &got)) return false;
        if (got == 0) return true;
        if (!WriteFile(file.get(), block.data(), got, &written, nullptr) || written != got) return false;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool curl = argc > 1 && std::wstring(argv[1]) == L"curl";
    if (argc < 4 || (!curl && std::wstring(argv[1]) != L"wininet")) {
        std::fprintf(stderr, "usage: bare_download curl|wininet <url> <file> [shaped]\n");
        return 2;
    }
    utility::UniqueHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (argc > 4 && (!stop || !buildShape(stop.get()))) return 1;
    const bool ok = curl ? DeVidaDownloader().downloadFile(argv[3], utility::text::toAnsi(argv[2]), nullptr)
                         : wininetDownload(argv[2], argv[3]);
    return ok ? 0 : 1;
}
