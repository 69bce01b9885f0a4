// Where the user waits, each figure beside a baseline measured in the same run:
//   window_start_bench.exe <channel exe> <bare window exe> <rounds>
//       [install <bare download exe> <url> <install folder>]
// Start to first paint of the installer's window beside a bare Win32 window.
// With "install" (the stand-ins must serve the installation, `url` being the
// emulator installer's address): click to emulator started beside a bare
// download of the same installer by the same client plus that installer run
// alone into the emptied folder, and the peak private memory of a whole
// installation beside the bare download shaped like the installer.
//   window_start_bench.exe <channel exe> <bare exe> <rounds>
//       resume <install folder> <stand-in http base> <installer name> <installer unix path> <size>
// With "resume": click to emulator started with the installer's connection
// dropped at 25, 50 and 75 % beside the same installation over a clean
// link, the bytes the stand-in served for it, and how long a 1 byte/s
// trickle holds the download before it resumes or fails.
// Each figure is the median of `rounds` alternated rounds after a warm-up
// round (Wine's first start of each program, cold caches); a round with a
// failed run or a figure far from the others is measured again instead of
// being averaged in.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "net/curl_client.h"
#include "utility/text.h"
#include "utility/ufile.h"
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

int screenDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi;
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

struct Child {
    utility::UniqueHandle process;
    DWORD pid = 0;
};

Child start(std::wstring line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    Child child;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return child;
    utility::UniqueHandle thread(info.hThread);
    child.process.reset(info.hProcess);
    child.pid = info.dwProcessId;
    return child;
}

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// Closes the window the way a user would, then makes sure the process is gone.
void finish(Child& child, HWND window) {
    if (window && ::IsWindow(window)) ::PostMessageW(window, WM_CLOSE, 1, 0);
    if (::WaitForSingleObject(child.process.get(), 10000) != WAIT_OBJECT_0) ::TerminateProcess(child.process.get(), 1);
}

// The program's window of `className` once gold shows at `client` (a point
// of the 640 x 400 window, moved with the window's scaling), with the time
// from `started` to then; no window after 30 s.
struct Painted {
    HWND window = nullptr;
    POINT screen{};
    double ms = -1;
};

Painted waitForPaint(const Child& child, const wchar_t* className, POINT client, double started) {
    Painted painted;
    while (nowMs() - started < 30000) {
        if (!painted.window && (painted.window = windowOf(child.pid, className))) {
            RECT area{};
            ::GetClientRect(painted.window, &area);
            const LONG width = area.right > 0 ? area.right : 640;
            painted.screen = POINT{::MulDiv(client.x, width, 640), ::MulDiv(client.y, width, 640)};
            ::ClientToScreen(painted.window, &painted.screen);
        }
        if (painted.window && isGold(screenPixel(painted.screen))) {
            painted.ms = nowMs() - started;
            return painted;
        }
        if (::WaitForSingleObject(child.process.get(), 1) == WAIT_OBJECT_0) break;
    }
    painted.window = nullptr;
    return painted;
}

// Start to first paint and peak private memory with the window open.
struct Opened {
    double firstPaintMs = -1;
    double peakBytes = -1;
};

Opened openWindow(const std::wstring& exe, const wchar_t* className, POINT client) {
    Opened opened;
    // Started straight after the previous program had ended, a program
    // reached its first line 30-45 ms late under Wine about every other
    // time, which with alternated rounds fell on the installer in every
    // other round. A quarter of a second apart, no start was late.
    ::Sleep(250);
    const double started = nowMs();
    Child child = start(quoted(exe));
    if (!child.process) return opened;
    Painted painted = waitForPaint(child, className, client, started);
    opened.firstPaintMs = painted.ms;
    opened.peakBytes = static_cast<double>(peakPrivate(child.process.get()));
    finish(child, painted.window);
    return opened;
}

void click(POINT screen) {
    INPUT inputs[3] = {};
    inputs[0].type = inputs[1].type = inputs[2].type = INPUT_MOUSE;
    inputs[0].mi.dx = (screen.x * 65536 + 65535) / ::GetSystemMetrics(SM_CXSCREEN);
    inputs[0].mi.dy = (screen.y * 65536 + 65535) / ::GetSystemMetrics(SM_CYSCREEN);
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(3, inputs, sizeof(INPUT));
}

std::string readFile(const std::wstring& path) {
    utility::UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                                 FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string text;
    if (!file) return text;
    char block[4096];
    DWORD got = 0;
    while (::ReadFile(file.get(), block, sizeof(block), &got, nullptr) && got > 0) text.append(block, got);
    return text;
}

// The emulator stand-in records its start in the folder it was installed to.
bool emulatorStarted(const std::wstring& folder) {
    return readFile(folder + L"fake_calls.log").find("reduvora\t") != std::string::npos;
}

bool emulatorInstalled(const std::wstring& folder) {
    return ::GetFileAttributesW((folder + L"reduvora.exe").c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring installerLog() {
    wchar_t appData[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    return std::wstring(appData) + L"\\downloader\\downloader.log";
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

// One whole installation: the install button is clicked once the window has
// painted, and the time runs from the click the window took to the emulator
// stand-in's start; memory is followed until the installer ends.
struct Installed {
    double clickToEmulatorMs = -1;  // or to `until`
    double peakBytes = -1;
    int peakThreads = 0;
    int lostClicks = 0;
    bool byCurl = false;  // the installer's log says its libcurl download succeeded
};

Installed install(const std::wstring& exe, const std::wstring& folder,
                  const std::function<bool()>& until = nullptr) {
    Installed run;
    emptyFolder(folder);
    ::DeleteFileW(installerLog().c_str());
    const double started = nowMs();
    Child child = start(quoted(exe));
    if (!child.process) return run;
    Painted painted = waitForPaint(child, L"updateMainframe", POINT{260, 256}, started);
    if (!painted.window) {
        finish(child, nullptr);
        return run;
    }
    // Under Wine the first click into a window just shown is now and then
    // lost; a user clicks again, and waits from the click that was taken.
    double clicked = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        click(painted.screen);
        clicked = nowMs();
        while (isGold(screenPixel(painted.screen)) && nowMs() - clicked < 3000 &&
               ::WaitForSingleObject(child.process.get(), 10) == WAIT_TIMEOUT) {
        }
        if (!isGold(screenPixel(painted.screen))) break;
        ++run.lostClicks;
    }
    // The download takes about 5 s at the cap; a run that has not started the
    // emulator after a minute failed (the window keeps its failure page).
    SIZE_T peak = 0;
    double lastThreads = 0;
    while (nowMs() - clicked < 60000) {
        const bool ended = ::WaitForSingleObject(child.process.get(), 10) == WAIT_OBJECT_0;
        peak = std::max(peak, peakPrivate(child.process.get()));
        if (run.clickToEmulatorMs < 0 && (until ? until() : emulatorStarted(folder))) {
            run.clickToEmulatorMs = nowMs() - clicked;
            if (until) break;  // the window is closed below
        }
        if (nowMs() - lastThreads > 200) {
            run.peakThreads = std::max(run.peakThreads, threadCount(child.pid));
            lastThreads = nowMs();
        }
        if (ended) break;
    }
    run.peakBytes = static_cast<double>(peak);
    finish(child, until ? painted.window : nullptr);
    run.byCurl = readFile(installerLog()).find("download player by curl end. ret :1") != std::string::npos;
    return run;
}

// The log's timeline lines, each from its moment on ("first paint at 90 ms,
// 15240 KB private").
std::vector<std::string> timelineLines(const std::string& log) {
    const std::string mark = "):timeline ";
    std::vector<std::string> lines;
    for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const std::size_t from = at + mark.size();
        const std::size_t end = log.find_first_of("\r\n", from);
        lines.push_back(log.substr(from, end == std::string::npos ? end : end - from));
    }
    return lines;
}

// The phases of the last installation as its log's timeline tells them.
void printTimeline(const std::string& log) {
    std::string moments;
    for (const std::string& line : timelineLines(log)) moments += (moments.empty() ? "" : "; ") + line;
    std::printf("timeline of the last installation: %s\n", moments.c_str());
}

// Runs a console program to its end; its time, peak private memory and exit.
struct Ran {
    double ms = -1;
    double peakBytes = -1;
    DWORD exitCode = 1;
};

Ran runToEnd(const std::wstring& line) {
    Ran ran;
    const double started = nowMs();
    Child child = start(line);
    if (!child.process) return ran;
    SIZE_T peak = 0;
    while (::WaitForSingleObject(child.process.get(), 10) == WAIT_TIMEOUT) {
        peak = std::max(peak, peakPrivate(child.process.get()));
        if (nowMs() - started > 180000) ::TerminateProcess(child.process.get(), 1);
    }
    ran.ms = nowMs() - started;
    ran.peakBytes = static_cast<double>(std::max(peak, peakPrivate(child.process.get())));
    ::GetExitCodeProcess(child.process.get(), &ran.exitCode);
    return ran;
}

std::wstring tempFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

// The baseline of an installation: the installer downloaded by the bare
// program with the installer's own libcurl client, then run alone, silently,
// into the emptied folder, as the installer runs it.
struct Bare {
    double downloadMs = -1;
    double runMs = -1;
    double downloadPeakBytes = -1;
};

Bare bareInstall(const std::wstring& bareExe, const std::wstring& url, const std::wstring& folder) {
    Bare bare;
    const std::wstring file = tempFile(L"zv_bare_installer.exe");
    Ran download = runToEnd(quoted(bareExe) + L" curl " + quoted(url) + L" " + quoted(file));
    if (download.exitCode == 0) {
        bare.downloadMs = download.ms;
        bare.downloadPeakBytes = download.peakBytes;
        emptyFolder(folder);
        // The folder's last backslash doubled before the closing quote, as
        // the Windows argument rules want it.
        Ran alone = runToEnd(quoted(file) + L" -silence -downloader -openid=402511 -path=\"" + folder + L"\\\"");
        if (alone.exitCode == 0 && emulatorInstalled(folder)) bare.runMs = alone.ms;
    }
    ::DeleteFileW(file.c_str());
    return bare;
}

// Peak private memory of the bare download shaped like the installer.
double shapedPeak(const std::wstring& bareExe, const std::wstring& url) {
    const std::wstring file = tempFile(L"zv_bare_shaped.bin");
    Ran download = runToEnd(quoted(bareExe) + L" curl " + quoted(url) + L" " + quoted(file) + L" shaped");
    ::DeleteFileW(file.c_str());
    return download.exitCode == 0 ? download.peakBytes : -1;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Where the installer's starts in the first-paint rounds went: the median
// of each moment of its log's timeline (from its process's creation), in
// the order they came.
void printStartPhases(const std::string& log) {
    std::vector<std::pair<std::string, std::vector<double>>> moments;
    for (const std::string& line : timelineLines(log)) {
        const std::size_t on = line.find(" at ");
        if (on == std::string::npos) continue;
        const std::string moment = line.substr(0, on);
        auto it = std::find_if(moments.begin(), moments.end(), [&](const auto& m) { return m.first == moment; });
        if (it == moments.end()) it = moments.insert(moments.end(), {moment, {}});
        it->second.push_back(std::atof(line.c_str() + on + 4));
    }
    std::string line;
    for (const auto& [moment, values] : moments)
        line += (line.empty() ? "" : ", ") + moment + " " + std::to_string(std::lround(median(values))) + " ms";
    std::printf("%30s the installer's start, medians from its process's creation: %s\n", "", line.c_str());
}

// The value at fraction `q` of the sorted values, between neighbours.
double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const std::size_t low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

// Far from the others of its kind: beyond three interquartile ranges of the
// quartiles and more than a quarter of the median away, as a stalled round
// or a machine busy elsewhere leaves it; ordinary spread is kept.
bool farOff(double value, const std::vector<double>& values) {
    if (values.size() < 4) return false;
    const double q1 = quantile(values, 0.25), q3 = quantile(values, 0.75), m = median(values);
    const double fence = 3 * (q3 - q1);
    return (value > q3 + fence || value < q1 - fence) && std::abs(value - m) > 0.25 * m;
}

// One round's figures, in a fixed order; a negative one marks a failed run.
using Figures = std::vector<double>;

struct Rounds {
    std::vector<Figures> kept;
    int repeated = 0;

    std::vector<double> column(std::size_t k) const {
        std::vector<double> values;
        for (const Figures& f : kept) values.push_back(f[k]);
        return values;
    }
};

// `rounds` rounds of `once` (given the round's number, -1 for the warm-up)
// whose figures are all valid and none far off; a round failing either is
// measured again, up to twice `rounds` extra rounds in all.
Rounds collect(int rounds, const std::function<Figures(int)>& once) {
    once(-1);
    Rounds result;
    int next = 0;
    const int limit = 3 * rounds;
    for (;;) {
        while (static_cast<int>(result.kept.size()) < rounds && next < limit) {
            Figures f = once(next++);
            if (std::any_of(f.begin(), f.end(), [](double v) { return v < 0; })) {
                ++result.repeated;
                continue;
            }
            result.kept.push_back(f);
        }
        std::vector<Figures> usual;
        for (const Figures& f : result.kept) {
            bool off = false;
            for (std::size_t k = 0; k < f.size(); ++k) off = off || farOff(f[k], result.column(k));
            if (!off) usual.push_back(f);
        }
        const bool settled = usual.size() == result.kept.size();
        result.repeated += static_cast<int>(result.kept.size() - usual.size());
        result.kept = std::move(usual);
        if (settled || next >= limit) return result;
    }
}

struct Unit {
    const char* name;
    double scale;
    int decimals;
};
constexpr Unit kMs{"ms", 1, 0};
constexpr Unit kSeconds{"s", 1000, 2};
constexpr Unit kMegabytes{"MB", 1048576, 1};

// "median [min-max]" of one kind of figure.
std::string figure(const std::vector<double>& values, Unit unit) {
    char text[96];
    if (values.empty()) return "n/a";
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::snprintf(text, sizeof(text), "%.*f %s [%.*f-%.*f]", unit.decimals, median(values) / unit.scale, unit.name,
                  unit.decimals, *low / unit.scale, unit.decimals, *high / unit.scale);
    return text;
}

double ratio(const std::vector<double>& of, const std::vector<double>& to) {
    const double base = median(to);
    return base > 0 && !of.empty() ? median(of) / base : 0;
}

void goalLine(const char* name, const std::vector<double>& installer, const std::vector<double>& baseline, Unit unit,
              double goal) {
    const double r = ratio(installer, baseline);
    std::printf("%-28s installer %-24s baseline %-24s ratio %.2f  (goal <= %.2f)%s\n", name,
                figure(installer, unit).c_str(), figure(baseline, unit).c_str(), r, goal,
                r > 0 && r <= goal ? "" : "  MISSED");
}

void roundsLine(const Rounds& rounds) {
    std::printf("%30s median of %d alternated rounds after a warm-up [min-max]; %d measured again (failed or far off)\n",
                "", static_cast<int>(rounds.kept.size()), rounds.repeated);
}

// The stand-in's control service (plain http on loopback): a POST of `body`
// to /_control/<name>.
bool control(const std::string& base, const char* name, const std::string& body) {
    std::string answer;
    return DeVidaDownloader().postRequest(body, answer, base + "/_control/" + name, {}, 10000);
}

// Body bytes the stand-in sent for the paths ending in "/" + `name`,
// summed over its requests (each record names its path before its count),
// and how many requests there were.
double servedBytes(const std::string& base, const std::string& name, int& requests) {
    std::string list;
    requests = 0;
    if (!DeVidaDownloader().downloadMemory(base + "/_control/requests", list, {})) return -1;
    double sum = 0;
    const std::string pathMark = "\"path\": \"", sentMark = "\"sent\": ", tail = "/" + name + "\"";
    for (std::size_t at = list.find(pathMark); at != std::string::npos; at = list.find(pathMark, at + 1)) {
        const std::size_t end = list.find('"', at + pathMark.size());
        const std::size_t sent = list.find(sentMark, at);
        if (end == std::string::npos || sent == std::string::npos || end + 1 < tail.size()) continue;
        if (list.compare(end + 1 - tail.size(), tail.size(), tail) == 0) {
            sum += std::atof(list.c_str() + sent + sentMark.size());
            ++requests;
        }
    }
    return sum;
}

// The installer served from `file` at the installer's own cap, as the
// click-to-game figure serves it, plus `more` route members.
bool serveInstaller(const std::string& base, const std::string& name, const std::string& file,
                    const std::string& more) {
    return control(base, "reset", "") &&
           control(base, "route", "{\"path\":\"*/" + name + "\",\"file\":\"" + file +
                                      "\",\"rate\":20971520" + more + "}");
}

int resumeBench(const std::wstring& channel, int rounds, wchar_t** argv) {
    std::wstring folder = argv[5];
    if (folder.back() != L'\\') folder += L'\\';
    const std::string base = utility::text::toUtf8(argv[6]), name = utility::text::toUtf8(argv[7]),
                      file = utility::text::toUtf8(argv[8]);
    const double size = _wtof(argv[9]);
    char drops[96];
    std::snprintf(drops, sizeof(drops), ",\"drops\":[%.0f,%.0f,%.0f]", size / 4, size / 2, size * 3 / 4);
    enum { kCleanMs, kDropsMs, kServed, kRequests };
    Rounds whole = collect(rounds, [&](int round) {
        Installed clean, dropped;
        double served = -1;
        int requests = 0;
        auto measureDrops = [&] {
            if (!serveInstaller(base, name, file, drops)) return;
            dropped = install(channel, folder);
            served = servedBytes(base, name, requests);
        };
        if (round % 2 == 0) measureDrops();
        if (serveInstaller(base, name, file, "")) clean = install(channel, folder);
        if (round % 2) measureDrops();
        std::fprintf(stderr, "round %d: clean %.2f s, three drops %.2f s, %.0f bytes served in %d requests\n", round,
                     clean.clickToEmulatorMs / 1000, dropped.clickToEmulatorMs / 1000, served, requests);
        return Figures{clean.clickToEmulatorMs, dropped.clickToEmulatorMs, served, static_cast<double>(requests)};
    });
    goalLine("click to emulator, 3 drops", whole.column(kDropsMs), whole.column(kCleanMs), kSeconds, 1.15);
    roundsLine(whole);
    const std::vector<double> served = whole.column(kServed);
    const double servedRatio = served.empty() ? 0 : median(served) / size;
    std::printf("%-28s %s in %.0f requests of a %.0f-byte installer  ratio %.3f  (goal <= 1.05)%s\n",
                "bytes served, 3 drops", figure(served, kMegabytes).c_str(), median(whole.column(kRequests)), size,
                servedRatio,
                servedRatio > 0 && servedRatio <= 1.05 ? "" : "  MISSED");

    // A trickle of 1 byte a second: the time from the click until the
    // download gives the connection up (a resume or the failure page).
    const double boundMs = 90000;
    control(base, "reset", "");
    control(base, "route", "{\"path\":\"*/" + name + "\",\"size\":" + std::to_string(static_cast<long long>(size)) +
                               ",\"mode\":\"trickle\",\"chunk\":1,\"delay_ms\":1000}");
    const Installed trickled = install(channel, folder, [] {
        const std::string log = readFile(installerLog());
        return log.find("connection lost at ") != std::string::npos ||
               log.find("download finished, success = 0") != std::string::npos;
    });
    const double r = trickled.clickToEmulatorMs > 0 ? trickled.clickToEmulatorMs / boundMs : 0;
    std::printf("%-28s gave up the connection after %.1f s  ratio %.2f of %.0f s  (goal <= 1.00)%s\n",
                "trickle at 1 byte/s", trickled.clickToEmulatorMs / 1000, r, boundMs / 1000,
                r > 0 && r <= 1 ? "" : "  MISSED");
    control(base, "reset", "");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool resume = argc == 10 && std::wstring(argv[4]) == L"resume";
    if (argc < 4 || (argc > 4 && !resume && (std::wstring(argv[4]) != L"install" || argc < 8))) {
        std::fprintf(stderr, "usage: window_start_bench <channel exe> <bare exe> <rounds> "
                             "[install <bare download exe> <url> <install folder> | resume <install folder> "
                             "<stand-in http base> <installer name> <installer unix path> <size>]\n");
        return 2;
    }
    const std::wstring channel = argv[1], bareWindow = argv[2];
    const int rounds = std::max(1, _wtoi(argv[3]));
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (resume) return resumeBench(channel, rounds, argv);

    enum { kBarePaint, kInstallerPaint, kBareOpenPeak, kInstallerOpenPeak };
    std::uint64_t logBefore = 0;  // none yet: the whole log is the rounds'
    utility::ufile::getFileSize(installerLog(), logBefore);
    Rounds paint = collect(rounds, [&](int round) {
        Opened bare, shown;
        // Alternated, and in turn first, so a drifting machine favours neither.
        if (round % 2) shown = openWindow(channel, L"updateMainframe", POINT{260, 256});
        bare = openWindow(bareWindow, L"ZvBareWindow", POINT{320, 200});
        if (round % 2 == 0) shown = openWindow(channel, L"updateMainframe", POINT{260, 256});
        std::fprintf(stderr, "round %d: first paint bare %.0f ms, installer %.0f ms\n", round, bare.firstPaintMs,
                     shown.firstPaintMs);
        return Figures{bare.firstPaintMs, shown.firstPaintMs, bare.peakBytes, shown.peakBytes};
    });
    const int dpi = screenDpi();
    const std::string paintGoal =
        dpi == 96 ? std::string("start to first paint") : "start to first paint at " + std::to_string(dpi) + " DPI";
    goalLine(paintGoal.c_str(), paint.column(kInstallerPaint), paint.column(kBarePaint), kMs, 1.25);
    roundsLine(paint);
    const std::string paintLog = readFile(installerLog());
    printStartPhases(paintLog.size() > logBefore ? paintLog.substr(static_cast<std::size_t>(logBefore)) : std::string());
    std::printf("peak private memory with the window open: bare window %s, installer %s\n",
                figure(paint.column(kBareOpenPeak), kMegabytes).c_str(),
                figure(paint.column(kInstallerOpenPeak), kMegabytes).c_str());
    if (argc < 8) return 0;

    const std::wstring bareDownload = argv[5], url = argv[6];
    std::wstring folder = argv[7];
    if (folder.back() != L'\\') folder += L'\\';
    enum { kInstallerMs, kBareMs, kInstallerPeak, kShapedPeak, kDownloadMs, kAloneMs, kDownloadPeak };
    int curlRounds = 0, installs = 0, lostClicks = 0, peakThreads = 0;
    Rounds whole = collect(rounds, [&](int round) {
        Installed installed;
        Bare bare;
        double shaped = -1;
        auto measureInstaller = [&] {
            installed = install(channel, folder);
            ++installs;
            curlRounds += installed.byCurl;
            lostClicks += installed.lostClicks;
            peakThreads = std::max(peakThreads, installed.peakThreads);
        };
        if (round % 2 == 0) measureInstaller();
        bare = bareInstall(bareDownload, url, folder);
        shaped = shapedPeak(bareDownload, url);
        if (round % 2) measureInstaller();
        const double bareMs = bare.downloadMs >= 0 && bare.runMs >= 0 ? bare.downloadMs + bare.runMs : -1;
        std::fprintf(stderr, "round %d: installer %.2f s, %.1f MB; bare download %.2f s + alone %.2f s; shaped %.1f MB\n",
                     round, installed.clickToEmulatorMs / 1000, installed.peakBytes / 1048576, bare.downloadMs / 1000,
                     bare.runMs / 1000, shaped / 1048576);
        return Figures{installed.clickToEmulatorMs, bareMs, installed.peakBytes, shaped,
                       bare.downloadMs, bare.runMs, bare.downloadPeakBytes};
    });
    goalLine("click to emulator started", whole.column(kInstallerMs), whole.column(kBareMs), kSeconds, 1.10);
    roundsLine(whole);
    std::printf("%30s baseline = bare libcurl download %s + the installer alone %s; the installer's log shows its "
                "libcurl download in %d of %d installations, %d lost clicks\n",
                "", figure(whole.column(kDownloadMs), kSeconds).c_str(),
                figure(whole.column(kAloneMs), kSeconds).c_str(), curlRounds, installs, lostClicks);
    goalLine("peak memory, whole install", whole.column(kInstallerPeak), whole.column(kShapedPeak), kMegabytes, 1.3);
    std::printf("%30s baseline: the bare download shaped like the installer (COM, accessibility, layered 640x400 "
                "window, three idle threads; none of its code or artwork); the installer ran at most %d threads\n",
                "", peakThreads);
    const std::vector<double> plain = whole.column(kDownloadPeak);
    std::printf("peak private memory of the bare libcurl download unshaped: %s; the shape adds %.2f x, the installer "
                "is %.2f x the unshaped download\n",
                figure(plain, kMegabytes).c_str(), ratio(whole.column(kShapedPeak), plain),
                ratio(whole.column(kInstallerPeak), plain));
    printTimeline(readFile(installerLog()));
    return 0;
}
