/*
 * Stamps timeline log lines with the milliseconds since the process was created, measured from its
 * creation FILETIME against the system clock, and its private bytes from the process memory
 * counters.
 */
#include "app/timeline.h"

#include <psapi.h>

#include "utility/log.h"

namespace app {

namespace {

// Joins the two halves into one count of 100 ns units, so that two times can be subtracted.
ULONGLONG fileTimeValue(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

DWORD msSinceProcessStart() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG start = fileTimeValue(created);
    const ULONGLONG current = fileTimeValue(now);
    // Dividing by 10000 turns 100 ns units into ms: 15,000,000 units is 1500 ms. A clock behind
    // the start gives 0.
    return current > start ? static_cast<DWORD>((current - start) / 10000) : 0;  // 100 ns units
}

void timeline(const wchar_t* moment) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    writeLog("timeline", __LINE__, L"timeline %s at %u ms, %u KB private", moment,
             static_cast<unsigned>(msSinceProcessStart()), static_cast<unsigned>(counters.PagefileUsage / 1024));
}

}  // namespace app
