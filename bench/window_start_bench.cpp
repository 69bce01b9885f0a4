// Start to first paint and peak private memory of the installer's window,
// beside a bare Win32 window program in the same run:
//   window_start_bench.exe <channel exe> <bare exe> <rounds> [install [<bare download exe> <url> [<folder>]]]
// With "install" it also clicks the install button and follows whole
// installations (the stand-ins must serve them), emptying the install
// folder before each, and downloads the same installer plainly; medians of
// `rounds` runs each.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "utility/unique_any.h"

namespace {

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

DWORD screenPixel(POINT pt) {
    HDC screen = ::GetDC(nullptr);
    COLORREF c = ::GetPixel(screen, pt.x, pt.y);
    ::ReleaseDC(nullptr, screen);
    return c;
}

// Gold of both windows' first paint: the bare fill, the install button.
bool isGold(COLORREF c) { return GetRValue(c) > 200 && GetRValue(c) > GetBValue(c) + 60; }

HWND windowOf(DWORD pid, const wchar_t* className) {
    for (HWND w = ::FindWindowW(className, nullptr); w; w = ::FindWindowExW(nullptr, w, className, nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner == pid && ::IsWindowVisible(w)) return w;
    }
    return nullptr;
}

SIZE_T peakPrivate(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    return counters.PeakPagefileUsage;
}

// Under Wine every thread costs about 1 MB of resident memory of its own
// (its Unix-side stacks), whatever its Windows stack size; on Windows a few
// pages. The thread count explains much of a Wine figure.
int threadCount(DWORD pid) {
    utility::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry))
        count += entry.th32OwnerProcessID == pid;
    return count;
}

struct Run {
    double firstPaintMs = -1;
    SIZE_T peakBytes = 0;
    int peakThreads = 0;
};

// Starts `exe`, waits for its window of `className` to show gold at the
// client point, optionally clicks there and follows the run to its end.
Run measure(const std::wstring& exe, const wchar_t* className, POINT client, bool install) {
    Run run;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    std::wstring line = L"\"" + exe + L"\"";
    const double start = nowMs();
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
        return run;
    }
    HWND window = nullptr;
    POINT screen{};
    while (nowMs() - start < 30000) {
        if (!window && (window = windowOf(child.dwProcessId, className))) {
            screen = client;
            ::ClientToScreen(window, &screen);
        }
        if (window && isGold(screenPixel(screen))) {
            run.firstPaintMs = nowMs() - start;
            break;
        }
        ::Sleep(1);
    }
    if (window && install) {
        INPUT inputs[3] = {};
        inputs[0].type = inputs[1].type = inputs[2].type = INPUT_MOUSE;
        inputs[0].mi.dx = (screen.x * 65536 + 65535) / ::GetSystemMetrics(SM_CXSCREEN);
        inputs[0].mi.dy = (screen.y * 65536 + 65535) / ::GetSystemMetrics(SM_CYSCREEN);
        inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        ::SendInput(3, inputs, sizeof(INPUT));
        while (::WaitForSingleObject(child.hProcess, 50) == WAIT_TIMEOUT && nowMs() - start < 120000) {
            run.peakBytes = std::max(run.peakBytes, peakPrivate(child.hProcess));
            run.peakThreads = std::max(run.peakThreads, threadCount(child.dwProcessId));
        }
    }
    run.peakBytes = std::max(run.peakBytes, peakPrivate(child.hProcess));
    if (window) ::PostMessageW(window, WM_CLOSE, 1, 0);
    if (::WaitForSingleObject(child.hProcess, 10000) != WAIT_OBJECT_0) ::TerminateProcess(child.hProcess, 1);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    return run;
}

// Peak private memory of a plain WinInet download of `url` (bare_download.exe),
// `shaped` with the installer's window, COM and threads but none of its code.
SIZE_T bareDownloadPeak(const std::wstring& exe, const std::wstring& url, bool shaped) {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring file = std::wstring(folder) + L"bare_download.bin";
    std::wstring line = L"\"" + exe + L"\" \"" + url + L"\" \"" + file + L"\"" + (shaped ? L" shaped" : L"");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) return 0;
    SIZE_T peak = 0;
    while (::WaitForSingleObject(child.hProcess, 50) == WAIT_TIMEOUT) peak = std::max(peak, peakPrivate(child.hProcess));
    peak = std::max(peak, peakPrivate(child.hProcess));
    DWORD code = 1;
    ::GetExitCodeProcess(child.hProcess, &code);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    ::DeleteFileW(file.c_str());
    return code == 0 ? peak : 0;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::pair<double, double> spread(const std::vector<double>& values) {
    if (values.empty()) return {-1, -1};
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {*low, *high};
}

// Deletes what an earlier round installed into `folder`.
void emptyFolder(const std::wstring& folder) {
    std::wstring from = folder;
    while (!from.empty() && from.back() == L'\\') from.pop_back();
    from.push_back(L'\0');  // the list ends with a second null
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    ::SHFileOperationW(&op);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_start_bench <channel exe> <bare exe> <rounds> [install <bare download exe> <url> <install folder>]\n");
        return 2;
    }
    const int rounds = std::max(1, _wtoi(argv[3]));
    const bool install = argc > 4 && std::wstring(argv[4]) == L"install";
    std::vector<double> bare, installer;
    SIZE_T barePeak = 0, installerPeak = 0;
    for (int i = 0; i < rounds; ++i) {
        Run b = measure(argv[2], L"ZvBareWindow", POINT{320, 200}, false);
        Run s = measure(argv[1], L"updateMainframe", POINT{260, 256}, false);
        if (b.firstPaintMs >= 0) bare.push_back(b.firstPaintMs);
        if (s.firstPaintMs >= 0) installer.push_back(s.firstPaintMs);
        barePeak = std::max(barePeak, b.peakBytes);
        installerPeak = std::max(installerPeak, s.peakBytes);
    }
    double b = median(bare), s = median(installer);
    std::printf("start to first paint, median of %d: bare window %.1f ms, installer %.1f ms, ratio %.2f\n", rounds, b, s,
                b > 0 ? s / b : 0.0);
    std::printf("peak private memory with the window open: bare window %.1f MB, installer %.1f MB, ratio %.2f\n",
                barePeak / 1048576.0, installerPeak / 1048576.0,
                barePeak ? static_cast<double>(installerPeak) / static_cast<double>(barePeak) : 0.0);
    if (install) {
        // Each round installs afresh: an installer left in the folder would
        // be used without a download.
        std::vector<double> wholePeaks, downloads, shapedDownloads;
        int peakThreads = 0;
        for (int i = 0; i < rounds; ++i) {
            if (argc > 7) emptyFolder(argv[7]);
            Run whole = measure(argv[1], L"updateMainframe", POINT{260, 256}, true);
            if (whole.peakBytes) wholePeaks.push_back(static_cast<double>(whole.peakBytes));
            peakThreads = std::max(peakThreads, whole.peakThreads);
            if (argc > 6) {
                if (SIZE_T bytes = bareDownloadPeak(argv[5], argv[6], false)) downloads.push_back(static_cast<double>(bytes));
                if (SIZE_T bytes = bareDownloadPeak(argv[5], argv[6], true)) shapedDownloads.push_back(static_cast<double>(bytes));
            }
        }
        const double whole = median(wholePeaks), download = median(downloads), shaped = median(shapedDownloads);
        std::printf("peak private memory through a whole installation, median of %d: installer %.1f MB "
                    "(%.1f to %.1f), at most %d threads\n",
                    rounds, whole / 1048576.0, spread(wholePeaks).first / 1048576.0,
                    spread(wholePeaks).second / 1048576.0, peakThreads);
        if (argc > 6) {
            std::printf("peak private memory of a bare WinInet download of the same installer, median: %.1f MB "
                        "(%.1f to %.1f); whole installation / bare download: %.2f (goal: at most 1.5)\n",
                        download / 1048576.0, spread(downloads).first / 1048576.0,
                        spread(downloads).second / 1048576.0, download > 0 ? whole / download : 0.0);
            std::printf("the same download shaped like the installer (COM, accessibility, layered 640x400 window, "
                        "three idle threads; none of its code or artwork), median: %.1f MB, %.2f x the bare "
                        "download; the installer is %.2f x this shape\n",
                        shaped / 1048576.0, download > 0 ? shaped / download : 0.0, shaped > 0 ? whole / shaped : 0.0);
        }
    }
    return 0;
}
