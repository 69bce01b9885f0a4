// The floor of the installer's memory: a plain program that downloads one
// file over HTTPS with WinInet into a file and ends, nothing else.
//   bare_download.exe <url> <file> [shaped]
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
#include <vector>

#include "utility/system_dll.h"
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
        HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, idle, stop, 0, nullptr));
        if (!thread) return false;
        ::CloseHandle(thread);
    }
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bare_download <url> <file> [shaped]\n");
        return 2;
    }
    utility::UniqueHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (argc > 3 && (!stop || !buildShape(stop.get()))) return 1;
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
