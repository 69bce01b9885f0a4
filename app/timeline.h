#pragma once
// One log line at each moment a user waits for (start, first paint, click,
// download, check, install, settings, emulator), stamped with milliseconds
// since the process was created, so the phases of a run can be told apart.
#include <windows.h>

namespace app {

// Milliseconds from the process's creation to now; 0 when the system does
// not say when it was created.
DWORD msSinceProcessStart();

// Writes "timeline <moment> at <ms> ms, <private> KB private": the phases'
// times and what each left in memory.
void timeline(const wchar_t* moment);

}  // namespace app
